#pragma once

// The seal library's ASN.1 types (seal files and seal signature files),
// kept in a namespace of their own beside the program's seal module.
#include "Asn1Runtime.h"

namespace StpSealAsn1 {
#include "StpSESSignature.h"
}
