#!/bin/bash
# Checks the dynamic symbols of the two deliverables, so that neither seal
# module can interpose the other's (both define the same asn1c runtime and
# would otherwise bind each other's decoders silently).
#   check-exports.sh library LIBSTAMPEL: only Stampel and CT_SealData members
#   check-exports.sh program NIMBRATOOL: the three seal data functions, no asn1c symbol
set -euo pipefail
mode=$1
symbols=$(nm -D --defined-only "$2" | awk '{print $3}' | c++filt)
[ -n "$symbols" ] || { echo "no exported symbols"; exit 1; }

fail() {
    echo "$1"
    echo "$2"
    exit 1
}

case $mode in
library)
    stray=$(grep -Ev '^(Stampel|CT_SealData)::' <<< "$symbols" || true)
    [ -z "$stray" ] || fail "unexpected exports:" "$stray"
    ;;
program)
    for name in GetGMSealDataWithType GetGM31SealDataWithType VerifyGMSignature; do
        grep -qx "$name" <<< "$symbols" || fail "missing export:" "$name"
    done
    runtime='^(asn_|ber_|der_|xer_|u?per_|_asn_|OCTET_STRING|BIT_STRING|INTEGER|Native|BOOLEAN|OBJECT_IDENTIFIER|GeneralizedTime|UTCTime|UTF8String|IA5String|SEQUENCE_|SET_OF_|CHOICE_)'
    stray=$(grep -E "$runtime" <<< "$symbols" || true)
    [ -z "$stray" ] || fail "asn1c symbols exported:" "$stray"
    ;;
*)
    fail "unknown mode" "$mode"
    ;;
esac
echo "$mode exports checked: $(wc -l <<< "$symbols") symbols"
