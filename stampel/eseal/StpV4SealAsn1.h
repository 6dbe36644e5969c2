#pragma once

// The 2018 seal forms read by the seal library, in a namespace of their own.
#include "Asn1Runtime.h"

namespace StpV4SealAsn1 {
#include "StpV4SESSignature.h"
}
