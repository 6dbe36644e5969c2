#!/bin/bash
# Fails when the shared library defines a dynamic symbol outside the classes
# Stampel and CT_SealData (an asn1c symbol, for example, would let the
# program's seal module interpose the library's).
set -euo pipefail
symbols=$(nm -D --defined-only "$1" | awk '{print $3}' | c++filt)
[ -n "$symbols" ] || { echo "no exported symbols"; exit 1; }
stray=$(grep -Ev '^(Stampel|CT_SealData)::' <<< "$symbols" || true)
if [ -n "$stray" ]; then
    echo "unexpected exports:"
    echo "$stray"
    exit 1
fi
echo "exports: $(wc -l <<< "$symbols") symbols of Stampel and CT_SealData"
