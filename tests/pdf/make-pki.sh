#!/usr/bin/env bash
# Test PKI of the PDF verifier tests, made with the openssl CLI. Validity is
# fixed to 2020..2045 so the tests never age.
#
#   Quiltar Test Root (RSA) ─┬ rsa-signer, rsa-second   signing certificates
#                            ├ rsa-old-signer           signing, valid 2020..2022 only
#                            ├ ec256-, ec384-, ec521-signer   ECDSA P-256, P-384, P-521
#                            ├ ed25519-signer           EdDSA, which the verifier does not take
#                            ├ ed448-signer             EdDSA over a SHAKE256 digest, not taken either
#                            └ rsa-tsa                  time stamping
#   rogue-tsa                                           self-made time-stamp authority, trusted by no one
#   SM2 Test Root ─ sm2-signer                          SM2-with-SM3, GM identifier
#
# Also rsa-signer.p12 (password "test") for mutool and an NSS database nss/
# with the same key for pdfsig.
#
# Usage: make-pki.sh OUTDIR
set -euo pipefail
. "$(dirname "$0")/../fixture-ca.sh"
out=$1
mkdir -p "$out"
cd "$out"
gmid=distid:1234567812345678

{
  ca_config
  cat <<'CNF'
[v3_ca]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
[v3_leaf]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
[v3_tsa]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
extendedKeyUsage = critical,timeStamping
CNF
} > ca.cnf
: > index.txt
echo 01 > serial

# issue NAME CN ISSUER EXTENSIONS KEYTYPE [END]: NAME.key and NAME.pem; ISSUER "self" for a root
issue() {
    local name=$1 cn=$2 issuer=$3 ext=$4 type=$5 end=${6:-20450101000000Z}
    local md=sha256 sigopt=() reqmd=(-sha256)
    case $type in
    sm2)
        openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:SM2 -out "$name.key" 2>/dev/null
        md=sm3; reqmd=(-sm3); sigopt=(-sigopt "$gmid" -vfyopt "$gmid") ;;
    P-*)
        openssl genpkey -algorithm EC -pkeyopt "ec_paramgen_curve:$type" -out "$name.key" 2>/dev/null ;;
    ed25519|ed448)
        openssl genpkey -algorithm "${type^^}" -out "$name.key" 2>/dev/null
        reqmd=() ;;
    *)
        openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$name.key" 2>/dev/null ;;
    esac
    openssl req -new -key "$name.key" -subj "/CN=$cn" "${reqmd[@]}" "${sigopt[@]:0:2}" -out "$name.csr"
    local signer=(-selfsign -keyfile "$name.key")
    [ "$issuer" != self ] && signer=(-cert "$issuer.pem" -keyfile "$issuer.key")
    openssl ca -batch -config ca.cnf "${signer[@]}" -in "$name.csr" -md "$md" "${sigopt[@]}" \
        -startdate 20200101000000Z -enddate "$end" -extensions "v3_$ext" -notext \
        -out "$name.pem" 2>/dev/null
}

issue quiltar-root "Quiltar Test Root" self ca rsa
issue rsa-signer "RSA Test Signer" quiltar-root leaf rsa
issue rsa-second "RSA Second Signer" quiltar-root leaf rsa
issue rsa-old-signer "RSA Old Signer" quiltar-root leaf rsa 20220101000000Z
issue rsa-tsa "RSA Test TSA" quiltar-root tsa rsa
for curve in 256 384 521; do
    issue "ec$curve-signer" "ECDSA P-$curve Signer" quiltar-root leaf "P-$curve"
done
issue ed25519-signer "Ed25519 Signer" quiltar-root leaf ed25519
issue ed448-signer "Ed448 Signer" quiltar-root leaf ed448
issue rogue-tsa "Rogue Test TSA" self tsa rsa
issue sm2-root "SM2 Test Root" self ca sm2
issue sm2-signer "SM2 Test Signer" sm2-root leaf sm2

openssl pkcs12 -export -inkey rsa-signer.key -in rsa-signer.pem -certfile quiltar-root.pem \
    -name signer -passout pass:test -out rsa-signer.p12
rm -rf nss && mkdir nss
certutil -N -d sql:nss --empty-password
pk12util -i rsa-signer.p12 -d sql:nss -W test >/dev/null
certutil -M -d sql:nss -n "Quiltar Test Root" -t CT,C,C 2>/dev/null || true
