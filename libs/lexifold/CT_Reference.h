#pragma once

#include "ST_Loc.h"

#include <QString>

// One signed file and the digest recorded for it.
class CT_Reference
{
public:
    ST_Loc getFileRef() const { return fileRef; }
    // The digest as Base64 text.
    QString getCheckValue() const { return checkValue; }

    ST_Loc fileRef;
    QString checkValue;
};
