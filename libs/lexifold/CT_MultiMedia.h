#pragma once

#include "CT_Resource.h"
#include "ST_Loc.h"

#include <QString>

// An image, audio or video resource and its file in the package.
class CT_MultiMedia : public CT_Resource
{
public:
    explicit CT_MultiMedia(int id) : CT_Resource(MultiMedia, id) {}

    ST_Loc getMediaFile() const { return mediaFile; }

    QString type;
    QString format;
    ST_Loc mediaFile;
};
