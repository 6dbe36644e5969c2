#!/bin/bash
# Seal library fixtures, made with the openssl tool and fixed dates:
#   root.der       SM2 root, 2020-01-01 to 2045-01-01
#   signer.der     SM2 signer issued by root, same dates
#   expired.der    SM2 signer issued by root, 2020-01-01 to 2021-01-01
#   rsa.der        self-signed RSA certificate with the usual extensions
#   chain.pem, chain.der   signer then root (PEM, and DER one after another)
#   signer.pub     the signer's public key (PEM, for openssl dgst)
#   signer-default.pfx, signer-sm4.pfx, signer-legacy.pfx   the signer with
#                  its key in the three PKCS#12 encodings, PIN 123456
#   expired.pfx    the expired signer, PIN 123456
#   stranger.pfx   a self-signed SM2 certificate outside the test PKI and its
#                  key, 2020-01-01 to 2045-01-01, PIN 123456
#   tsa.pfx        RSA time-stamp authority issued by root (timeStamping),
#                  2020-01-01 to 2045-01-01, PIN 123456
#   seal/          both seal forms, from the seal tests' fixture script
#
# Usage: make-fixtures.sh OUTPUT_FOLDER
set -euo pipefail
. "$(dirname "$0")/../fixture-ca.sh"

here=$(cd "$(dirname "$0")" && pwd)
out=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/stampel-fixtures.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
cd "$work"

distid=distid:1234567812345678
pin=pass:123456

{
  ca_config
  cat <<'CNF'
[root_ext]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[signer_ext]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
extendedKeyUsage = emailProtection,codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[tsa_ext]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
extendedKeyUsage = critical,timeStamping
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF
} > ca.cnf
touch index.txt
echo 1001 > serial

sm2key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:SM2 -out "$1.key" 2>/dev/null; }

# issue NAME SUBJECT ISSUER START END EXTENSIONS: NAME.pem and NAME.der
issue() {
    local name=$1 subject=$2 issuer=$3 start=$4 end=$5 ext=$6
    sm2key "$name"
    openssl req -new -key "$name.key" -subj "$subject" -sm3 -sigopt $distid -out "$name.csr"
    local signing=(-cert "$issuer.pem" -keyfile "$issuer.key")
    [ "$issuer" = "$name" ] && signing=(-selfsign -keyfile "$name.key")
    openssl ca -batch -config ca.cnf "${signing[@]}" -in "$name.csr" -md sm3 -sigopt $distid -vfyopt $distid \
        -startdate "$start" -enddate "$end" -extensions "$ext" -notext -out "$name.pem" 2>/dev/null
    openssl x509 -in "$name.pem" -outform DER -out "$out/$name.der"
}

issue root "/CN=Stampel Test Root/O=Nimbra Test" root 20200101000000Z 20450101000000Z root_ext
issue signer "/CN=Stampel Signer/O=Nimbra Test/OU=Seals" root 20200101000000Z 20450101000000Z signer_ext
issue expired "/CN=Stampel Expired/O=Nimbra Test" root 20200101000000Z 20210101000000Z signer_ext
issue stranger "/CN=Stampel Stranger/O=Elsewhere" stranger 20200101000000Z 20450101000000Z signer_ext

openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out rsa.key 2>/dev/null
openssl req -new -key rsa.key -subj "/CN=RSA Test/O=Nimbra Test/OU=Certificates" -sha256 -out rsa.csr
openssl ca -batch -config ca.cnf -selfsign -keyfile rsa.key -in rsa.csr -md sha256 \
    -startdate 20200101000000Z -enddate 20450101000000Z -extensions signer_ext -notext -out rsa.pem 2>/dev/null
openssl x509 -in rsa.pem -outform DER -out "$out/rsa.der"

openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out tsa.key 2>/dev/null
openssl req -new -key tsa.key -subj "/CN=Stampel TSA/O=Nimbra Test" -sha256 -out tsa.csr
openssl ca -batch -config ca.cnf -cert root.pem -keyfile root.key -in tsa.csr -md sm3 -sigopt $distid \
    -startdate 20200101000000Z -enddate 20450101000000Z -extensions tsa_ext -notext -out tsa.pem 2>/dev/null

openssl pkey -in signer.key -pubout -out "$out/signer.pub"
cat signer.pem root.pem > "$out/chain.pem"
cat "$out/signer.der" "$out/root.der" > "$out/chain.der"

openssl pkcs12 -export -inkey signer.key -in signer.pem -passout $pin -out "$out/signer-default.pfx"
openssl pkcs12 -export -inkey signer.key -in signer.pem -passout $pin -keypbe SM4-CBC -certpbe SM4-CBC \
    -macalg SM3 -out "$out/signer-sm4.pfx"
openssl pkcs12 -export -legacy -inkey signer.key -in signer.pem -passout $pin -out "$out/signer-legacy.pfx"
openssl pkcs12 -export -inkey expired.key -in expired.pem -passout $pin -out "$out/expired.pfx"
openssl pkcs12 -export -inkey stranger.key -in stranger.pem -passout $pin -out "$out/stranger.pfx"
openssl pkcs12 -export -inkey tsa.key -in tsa.pem -passout $pin -out "$out/tsa.pfx"

bash "$here/../seal/make-fixtures.sh" "$out/seal"
