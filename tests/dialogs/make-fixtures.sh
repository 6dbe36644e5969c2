#!/bin/bash
# Certificates for the dialog tests, made with the openssl tool and fixed
# dates (2020-01-01 to 2045-01-01), EC P-256 keys:
#   root -> intermediate -> signer     the signer has the level-2 policy
#                                      1.2.156.163852.12, client-auth and
#                                      e-mail purposes, and a common name
#                                      that looks like markup
#   root -> tsa                        a time-stamp authority
# Outputs:
#   chain.pem    signer, intermediate, root (PEM)
#   signer.b64   the signer's DER as one line of Base64 (as OFD seals carry it)
#   tsa.pem      the time-stamp authority's certificate
#
# Usage: make-fixtures.sh OUTPUT_FOLDER
set -euo pipefail
. "$(dirname "$0")/../fixture-ca.sh"

out=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/dialog-fixtures.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
cd "$work"

{
  ca_config
  cat <<'CNF'
[ca_ext]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[signer_ext]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
extendedKeyUsage = clientAuth,emailProtection
certificatePolicies = 1.2.156.163852.12
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[tsa_ext]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = critical,timeStamping
CNF
} > ca.cnf
touch index.txt
echo 1001 > serial

# issue NAME SUBJECT ISSUER EXTENSIONS: NAME.pem
issue() {
    local name=$1 subject=$2 issuer=$3 ext=$4
    openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$name.key" 2>/dev/null
    openssl req -new -key "$name.key" -subj "$subject" -sha256 -out "$name.csr"
    local signing=(-cert "$issuer.pem" -keyfile "$issuer.key")
    [ "$issuer" = "$name" ] && signing=(-selfsign -keyfile "$name.key")
    openssl ca -batch -config ca.cnf "${signing[@]}" -in "$name.csr" -md sha256 \
        -startdate 20200101000000Z -enddate 20450101000000Z -extensions "$ext" -notext -out "$name.pem" 2>/dev/null
}

issue root "/CN=Dialog Test Root/O=Nimbra Test" root ca_ext
issue intermediate "/CN=Dialog Test CA/O=Nimbra Test" root ca_ext
issue signer "/CN=<b>Signer & Co<br>/O=Nimbra Seals/OU=Legal" intermediate signer_ext
issue tsa "/CN=Dialog Test TSA/O=Nimbra Test" root tsa_ext

cat signer.pem intermediate.pem root.pem > "$out/chain.pem"
openssl x509 -in signer.pem -outform DER | base64 -w0 > "$out/signer.b64"
cp tsa.pem "$out/tsa.pem"
