/*
 * A colour space resource: its type, bits per component (8 unless set) and its profile location.
 */
#pragma once

#include "CT_Resource.h"
#include "ST_Loc.h"

#include <QString>

class CT_ColorSpace : public CT_Resource
{
public:
    explicit CT_ColorSpace(int id) : CT_Resource(ColorSpace, id) {}

    // "GRAY", "RGB" or "CMYK" as written.
    QString getType() const { return type; }

    QString type;
    int bitsPerComponent = 8;
    ST_Loc profile;
};
