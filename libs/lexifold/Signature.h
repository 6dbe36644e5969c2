#pragma once

#include "CT_SignedInfo.h"
#include "ST_Loc.h"

#include <memory>

// One Signature.xml: what was signed and where the signature value lies.
class Signature
{
public:
    CT_SignedInfo* getSignedInfo() const { return signedInfo.get(); }
    ST_Loc getSignedValue() const { return signedValue; }

    std::unique_ptr<CT_SignedInfo> signedInfo = std::make_unique<CT_SignedInfo>();
    ST_Loc signedValue;
};
