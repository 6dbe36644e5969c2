#pragma once

// Every asn1c runtime header a generated seal module refers to, included at
// global scope so that a module's types can then be included inside a C++
// namespace of their own.
#include "asn_application.h"
#include "asn_internal.h"
#include "BIT_STRING.h"
#include "BOOLEAN.h"
#include "GeneralizedTime.h"
#include "IA5String.h"
#include "INTEGER.h"
#include "NativeInteger.h"
#include "OBJECT_IDENTIFIER.h"
#include "OCTET_STRING.h"
#include "UTCTime.h"
#include "UTF8String.h"
#include "asn_SEQUENCE_OF.h"
#include "asn_SET_OF.h"
#include "ber_decoder.h"
#include "constr_SEQUENCE.h"
#include "constr_SEQUENCE_OF.h"
#include "constraints.h"
#include "der_encoder.h"
