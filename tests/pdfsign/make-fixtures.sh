#!/usr/bin/env bash
# Fixtures of the PDF signing tests, made from installed tools:
#   pki/            the PDF verifier's test PKI (RSA and SM2 roots, 2020..2045;
#                   rsa-signer.p12 with PIN "test"; nss/ for pdfsig)
#   pki/sm2-signer.p12   the SM2 signer and its key, PIN "test"
#   two-pages.pdf   a plain document of two A4 pages
#   one-page.pdf    its first page alone
#   rotated.pdf     one A4 page shown turned by 90 degrees
#
# Usage: make-fixtures.sh OUTDIR
set -euo pipefail
out=$1
rm -rf "$out" && mkdir -p "$out"
bash "$(dirname "$0")/../pdf/make-pki.sh" "$out/pki" >/dev/null
cd "$out"
openssl pkcs12 -export -inkey pki/sm2-signer.key -in pki/sm2-signer.pem -passout pass:test -out pki/sm2-signer.p12

cat > page.txt <<'PAGE'
%%MediaBox 0 0 595 842
%%Font Helv Helvetica
BT /Helv 24 Tf 72 760 Td (A page to sign) Tj ET
PAGE
mutool create -o two-pages.pdf page.txt page.txt
mutool create -o one-page.pdf page.txt
{ echo '%%Rotate 90'; cat page.txt; } > rotated.txt
mutool create -o rotated.pdf rotated.txt
