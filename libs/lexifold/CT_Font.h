#pragma once

#include "CT_Resource.h"
#include "ST_Loc.h"

#include <QString>

class CT_Font : public CT_Resource
{
public:
    explicit CT_Font(int id) : CT_Resource(Font, id) {}

    QString getFontName() const { return fontName; }

    QString fontName;
    QString familyName;
    bool italic = false;
    bool bold = false;
    // The embedded font program, when the package carries one.
    ST_Loc fontFile;
};
