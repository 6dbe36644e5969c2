#pragma once

#include "CT_SealData.h"
#include "CertDetailInfo.h"
#include "stampel_global.h"

// Seal files, seal records and certificate queries.
class STAMPEL_EXPORT Stampel
{
public:
    Stampel();
};
