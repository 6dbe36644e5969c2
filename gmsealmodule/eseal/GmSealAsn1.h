#pragma once

// The program's seal ASN.1 types (SESSignature and SESSignatureGM families),
// kept in a namespace of their own beside the seal library's module.
#include "Asn1Runtime.h"

namespace GmSealAsn1 {
#include "SESSignature.h"
#include "SESSignatureGM.h"
}
