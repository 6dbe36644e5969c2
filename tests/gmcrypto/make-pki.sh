#!/usr/bin/env bash
# Builds the test PKI with the openssl CLI: an RSA and an SM2 hierarchy
# (root -> intermediate -> leaf), an expired and revoked leaf, CRLs, OCSP
# responders with their good and revoked answers, and
# a time-stamp signer. Validity dates are fixed so the tests never age.
#
#   rsa-root ─ rsa-inter ─┬ rsa-leaf            2020..2045
#                         ├ rsa-expired         2020..2021
#                         └ rsa-ocsp, rsa-tsa
#   sm2-root ─ sm2-inter ─┬ sm2-leaf            SM2-with-SM3, GM identifier
#                         └ sm2-ocsp, sm2-tsa
#   other-root ─ other-leaf                     never trusted by the tests
#
# Usage: make-pki.sh OUTDIR
set -euo pipefail
out=$1
rm -rf "$out" && mkdir -p "$out"
cd "$out"
GMID=1234567812345678
export CA=none

cat > ca.cnf <<'CNF'
[ca]
default_ca = ca_default
[ca_default]
dir = ./db/$ENV::CA
database = $dir/index.txt
new_certs_dir = $dir/new
serial = $dir/serial
crlnumber = $dir/crlnumber
policy = policy_any
unique_subject = no
copy_extensions = none
default_md = sha256
[policy_any]
commonName = supplied
organizationName = optional
[req]
distinguished_name = dn
prompt = no
[dn]
CN = unused
[v3_ca]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[v3_leaf]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[v3_ocsp]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = critical,OCSPSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[v3_tsa]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
extendedKeyUsage = critical,timeStamping
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF

key() { # name algorithm
  case $2 in
    rsa) openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1.key" 2>/dev/null ;;
    sm2) openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:SM2 -out "$1.key" ;;
  esac
}

sigopts() { # algorithm
  if [ "$1" = sm2 ]; then echo "-md sm3 -sigopt distid:$GMID"; else echo "-md sha256"; fi
}

newdb() {
  mkdir -p "db/$1/new" && : > "db/$1/index.txt" && echo 1000 > "db/$1/serial" && echo 01 > "db/$1/crlnumber"
}

# cert NAME ALG ISSUER EXT START END  (ISSUER "self" for a root)
cert() {
  local name=$1 alg=$2 issuer=$3 ext=$4 start=$5 end=$6
  key "$name" "$alg"
  local sopt
  sopt=$(sigopts "$alg")
  # The request is only a carrier of the key and name: signed without an identifier.
  openssl req -new -config ca.cnf -key "$name.key" -subj "/O=Nimbra Test/CN=$name" -out "$name.csr"
  if [ "$issuer" = self ]; then
    newdb "$name"
    CA=$name openssl ca -batch -config ca.cnf -selfsign -keyfile "$name.key" -in "$name.csr" -extensions "$ext" \
      -startdate "$start" -enddate "$end" $sopt -notext -out "$name.pem" 2>/dev/null
  else
    CA=$issuer openssl ca -batch -config ca.cnf -cert "$issuer.pem" -keyfile "$issuer.key" -in "$name.csr" -extensions "$ext" \
      -startdate "$start" -enddate "$end" $sopt -notext -out "$name.pem" 2>/dev/null
    [ "$ext" = v3_ca ] && newdb "$name"
  fi
  openssl x509 -in "$name.pem" -outform DER -out "$name.der"
  rm -f "$name.csr"
}

crl() { # ISSUER ALG
  local sopt
  sopt=$(sigopts "$2")
  CA=$1 openssl ca -batch -config ca.cnf -gencrl -cert "$1.pem" -keyfile "$1.key" $sopt \
    -crl_lastupdate 20240101000000Z -crl_nextupdate 20440101000000Z -out "$1.crl.pem" 2>/dev/null
  openssl crl -in "$1.crl.pem" -outform DER -out "$1.crl"
}

for alg in rsa sm2; do
  cert $alg-root $alg self v3_ca 20200101000000Z 20450101000000Z
  cert $alg-inter $alg $alg-root v3_ca 20200101000000Z 20450101000000Z
  cert $alg-leaf $alg $alg-inter v3_leaf 20200101000000Z 20450101000000Z
  cert $alg-ocsp $alg $alg-inter v3_ocsp 20200101000000Z 20450101000000Z
  cert $alg-tsa $alg $alg-inter v3_tsa 20200101000000Z 20450101000000Z
done
cert rsa-expired rsa rsa-inter v3_leaf 20200101000000Z 20210101000000Z
cert other-root rsa self v3_ca 20200101000000Z 20450101000000Z
cert other-leaf rsa other-root v3_leaf 20200101000000Z 20450101000000Z

# Revoke the expired leaf, then issue the CRLs.
CA=rsa-inter openssl ca -batch -config ca.cnf -cert rsa-inter.pem -keyfile rsa-inter.key -revoke rsa-expired.pem 2>/dev/null
crl rsa-inter rsa
crl sm2-inter sm2
crl rsa-root rsa

# OCSP responses about the leaves, signed by the delegated responders.
for alg in rsa sm2; do
  ropt=()
  [ $alg = sm2 ] && ropt=(-rsigopt "distid:$GMID" -rmd sm3)
  openssl ocsp -issuer $alg-inter.pem -cert $alg-leaf.pem -no_nonce -reqout $alg-ocsp-req.der 2>/dev/null
  openssl ocsp -index db/$alg-inter/index.txt -rsigner $alg-ocsp.pem -rkey $alg-ocsp.key -CA $alg-inter.pem \
    -reqin $alg-ocsp-req.der -respout $alg-ocsp-resp.der -ndays 7300 "${ropt[@]}" >/dev/null 2>&1
done

# A "good" response without nextUpdate: it speaks only of the time it was made.
openssl ocsp -index db/rsa-inter/index.txt -rsigner rsa-ocsp.pem -rkey rsa-ocsp.key -CA rsa-inter.pem \
  -reqin rsa-ocsp-req.der -respout rsa-ocsp-open.der >/dev/null 2>&1

# A response saying the revoked leaf is revoked.
openssl ocsp -issuer rsa-inter.pem -cert rsa-expired.pem -no_nonce -reqout rsa-ocsp-revoked-req.der 2>/dev/null
openssl ocsp -index db/rsa-inter/index.txt -rsigner rsa-ocsp.pem -rkey rsa-ocsp.key -CA rsa-inter.pem \
  -reqin rsa-ocsp-revoked-req.der -respout rsa-ocsp-revoked.der -ndays 7300 >/dev/null 2>&1

# Chains as one PEM file (leaf first) and as concatenated DER.
cat rsa-leaf.pem rsa-inter.pem rsa-root.pem > rsa-chain.pem
cat rsa-leaf.der rsa-inter.der > rsa-pair.der
rm -rf db
