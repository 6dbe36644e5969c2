#!/bin/bash
# Seal signature fixtures, made with the openssl tool alone (independent of
# the ASN.1 compiler): test certificates valid 2020-01-01 to 2045-01-01, and
# DER files of the program's SESSignature and SESSignatureGM forms and of the
# seal library's own form, each written with "openssl asn1parse -genconf".
#
# Usage: make-fixtures.sh OUTPUT_FOLDER
set -euo pipefail
. "$(dirname "$0")/../fixture-ca.sh"

out=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/seal-fixtures.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
cd "$work"

distid=distid:1234567812345678
sm2oid=1.2.156.10197.1.501

tohex() { od -An -v -tx1 | tr -d ' \n'; }
hexof() { tohex < "$1"; }
# hexbytes COUNT SEED: COUNT deterministic bytes as hex
hexbytes() { openssl enc -aes-128-ctr -nosalt -pass "pass:$2" -pbkdf2 -in /dev/zero 2>/dev/null | head -c "$1" | tohex; }

ca_config > ca.cnf
touch index.txt
echo 01 > serial

# certificate NAME KEYTYPE START END: self-signed certificate NAME.der
certificate() {
    local name=$1 type=$2 start=$3 end=$4
    if [ "$type" = sm2 ]; then
        openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:SM2 -out "$name.key" 2>/dev/null
        openssl req -new -key "$name.key" -subj "/CN=$name" -sm3 -sigopt $distid -out "$name.csr"
        openssl ca -batch -config ca.cnf -selfsign -keyfile "$name.key" -in "$name.csr" -md sm3 \
            -sigopt $distid -vfyopt $distid -startdate "$start" -enddate "$end" -notext \
            -out "$name.pem" 2>/dev/null
    else
        openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$name.key" 2>/dev/null
        openssl req -new -key "$name.key" -subj "/CN=$name" -sha256 -out "$name.csr"
        openssl ca -batch -config ca.cnf -selfsign -keyfile "$name.key" -in "$name.csr" -md sha256 \
            -startdate "$start" -enddate "$end" -notext -out "$name.pem" 2>/dev/null
    fi
    openssl x509 -in "$name.pem" -outform DER -out "$name.der"
}

certificate maker sm2 20200101000000Z 20450101000000Z
certificate signer sm2 20200101000000Z 20450101000000Z
certificate forger sm2 20200101000000Z 20450101000000Z
certificate rsasigner rsa 20200101000000Z 20450101000000Z

# raw_rs DER_FILE: an SM2 signature value as the raw 64 bytes r || s, in hex
raw_rs() {
    openssl asn1parse -inform DER -in "$1" | sed -n 's/.*INTEGER *://p' \
        | while read -r half; do printf '%64s' "$half" | tr ' ' 0; done
}

# sign KEY FILE: signature of FILE as hex (SM2 with SM3 and the GM user
# identifier, or SHA-256 with RSA); an SM2 value as raw r || s when rawsig is
# "yes", one byte short of that when it is "short"
sign() {
    if [ "$1" = rsasigner ]; then
        openssl dgst -sha256 -sign "$1.key" -out sig.bin "$2"
    else
        openssl dgst -sm3 -sign "$1.key" -sigopt $distid -out sig.bin "$2"
    fi
    case "$1:$rawsig" in
        rsasigner:*|*:) hexof sig.bin ;;
        *:yes) raw_rs sig.bin ;;
        *:short) raw_rs sig.bin | cut -c3- ;;
    esac
}

printf 'seal test document' > document.bin
if [ -n "${SEAL_DIGEST:-}" ]; then cp "$SEAL_DIGEST" "$out/digest.bin"; else openssl dgst -sm3 -binary -out "$out/digest.bin" document.bin; fi
cp signer.der maker.der "$out/"

# generate CONFIG SECTION FILE
generate() { openssl asn1parse -genconf "$1" -genstr "SEQUENCE:$2" -noout -out "$3" >/dev/null; }

# Settings of one file, overridden per variant.
defaults() {
    signerkey=signer; signercert=signer; makerkey=maker
    esid=IA5STRING:ES-0001; signtime_raw=; created_gt=20200601000000Z
    signtime_gt=20210601120000Z; signtime_ut=210601120000Z
    valid_end_gt=20441231000000Z; valid_end_ut=441231000000Z
    certlist_signer=yes; datahash=FORMAT:HEX,BITSTRING:$(hexof "$out/digest.bin")
    timestamp=; exdatas=; extid=$sm2oid; extvalue=EXTVALUE
    ocsp=implicit; crl=double; rawsig=; users=certs
}

# The seal part shared by the 2018 form (GeneralizedTime) and the GM form (UTCTime).
seal_sections() {
    local timetype=$1 created=$2 start=$3 end=$4 certtype=$5
    cat <<CNF
[sealinfo]
header = SEQUENCE:header
esID = $esid
property = SEQUENCE:property
picture = SEQUENCE:picture
[header]
id = IA5STRING:ES
version = INTEGER:4
vid = IA5STRING:NimbraTest
[picture]
type = IA5STRING:PNG
data = FORMAT:HEX,OCTETSTRING:89504E470D0A1A0A
width = INTEGER:40
height = INTEGER:40
[certlist]
CNF
    if [ "$users" = digests ]; then
        [ "$certlist_signer" = yes ] && echo "c1 = SEQUENCE:digest_signer"
        echo "c2 = SEQUENCE:digest_maker"
        for who in signer maker; do
            local cert=$who
            [ $who = signer ] && cert=$signercert
            echo "[digest_$who]"
            echo "type = PRINTABLESTRING:SHA256"
            echo "value = FORMAT:HEX,OCTETSTRING:$(openssl dgst -sha256 -binary $cert.der | tohex)"
        done
    else
        [ "$certlist_signer" = yes ] && echo "c1 = FORMAT:HEX,OCTETSTRING:$(hexof $signercert.der)"
        echo "c2 = FORMAT:HEX,OCTETSTRING:$(hexof maker.der)"
    fi
    echo "[property]"
    echo "type = INTEGER:1"
    echo "name = FORMAT:UTF8,UTF8String:测试印章"
    [ "$certtype" = yes ] && echo "certListType = INTEGER:$([ "$users" = digests ] && echo 2 || echo 1)"
    cat <<CNF
certlist = SEQUENCE:certlist
createDate = $timetype:$created
validStart = $timetype:$start
validEnd = $timetype:$end
CNF
}

# sign_seal TIMETYPE CREATED START END WITH_CERTLISTTYPE: writes seal.cnf and
# prints the seal maker's signature over its esealInfo
sign_seal() {
    seal_sections "$@" > seal.cnf
    generate seal.cnf sealinfo sealinfo.der
    sign $makerkey sealinfo.der
}

# The 2018 form: SESSignature { TBSSign, cert, signatureAlgID, signature, [0] timeStamp }
write_signature() {
    local file=$1
    local sealsig sig
    sealsig=$(sign_seal GENTIME "$created_gt" 20200601000000Z "$valid_end_gt" yes)
    {
        cat seal.cnf
        cat <<CNF
[seal]
esealInfo = SEQUENCE:sealinfo
cert = FORMAT:HEX,OCTETSTRING:$(hexof maker.der)
signAlgID = OID:$sm2oid
signedValue = FORMAT:HEX,BITSTRING:$sealsig
[tosign]
version = INTEGER:4
eseal = SEQUENCE:seal
timeInfo = ${signtime_raw:-GENTIME:$signtime_gt}
dataHash = $datahash
propertyInfo = IA5STRING:/Doc_0/Signs/Sign_0/Signature.xml
CNF
        case $exdatas in
            yes) echo "exDatas = SEQUENCE:exdatas" ;;
            tagged) echo "exDatas = EXPLICIT:0C,SEQUENCE:exdatas" ;;
        esac
        cat <<CNF
[exdatas]
e1 = SEQUENCE:ext
[ext]
extnID = OID:$extid
extnValue = OCTETSTRING:$extvalue
CNF
    } > tosign.cnf
    generate tosign.cnf tosign tosign.der
    sig=$(sign $signerkey tosign.der)
    local alg=$sm2oid
    [ "$signercert" = rsasigner ] && alg=sha256WithRSAEncryption
    {
        cat tosign.cnf
        cat <<CNF
[signature]
toSign = SEQUENCE:tosign
cert = FORMAT:HEX,OCTETSTRING:$(hexof $signercert.der)
signatureAlgID = OID:$alg
signature = FORMAT:HEX,BITSTRING:$sig
CNF
        [ -n "$timestamp" ] && echo "timeStamp = EXPLICIT:0C,$timestamp"
        true
    } > signature.cnf
    generate signature.cnf signature "$out/$file"
}

# The GM form: SESSignatureGM { TBSSignGM, signature, [0] TIMESTAMPGM }
write_signature_gm() {
    local file=$1
    local sealsig sig
    sealsig=$(sign_seal UTCTIME 200601000000Z 200601000000Z "$valid_end_ut" no)
    {
        cat seal.cnf
        cat <<CNF
[chain1]
c1 = FORMAT:HEX,OCTETSTRING:$(hexbytes 1000 chain-a)
c2 = FORMAT:HEX,OCTETSTRING:$(hexbytes 1200 chain-b)
[chain2]
c1 = FORMAT:HEX,OCTETSTRING:$(hexof maker.der)
[ocsps]
r1 = FORMAT:HEX,OCTETSTRING:$(hexbytes 300 ocsp-a)
r2 = FORMAT:HEX,OCTETSTRING:$(hexbytes 301 ocsp-b)
[wrapped]
list = SEQUENCE:ocsps
[crls]
c1 = FORMAT:HEX,OCTETSTRING:$(hexbytes 200 crl-a)
[signinfo]
cert = FORMAT:HEX,OCTETSTRING:$(hexof maker.der)
certChain = SEQUENCE:chain2
signatureAlgorithm = OID:$sm2oid
signData = FORMAT:HEX,BITSTRING:$sealsig
[seal]
esealInfo = SEQUENCE:sealinfo
signInfo = SEQUENCE:signinfo
[archival]
CNF
        case $crl in
            double) echo "crl = EXPLICIT:0C,EXPLICIT:0C,SEQUENCE:crls" ;;
            single) echo "crl = EXPLICIT:0C,SEQUENCE:crls" ;;
        esac
        case $ocsp in
            implicit) echo "ocsp = IMPLICIT:1C,SEQUENCE:ocsps" ;;
            wrapped) echo "ocsp = IMPLICIT:1C,SEQUENCE:wrapped" ;;
        esac
        [ "$crl" = double ] && echo "otherRevInfo = EXPLICIT:2C,EXPLICIT:2C,SEQUENCE:crls"
        cat <<CNF
[revinfo]
revID = OID:1.3.6.1.5.5.7.48.1
revValue = SEQUENCE:archival
[tosign]
version = INTEGER:4
eseal = SEQUENCE:seal
timeInfo = UTCTIME:$signtime_ut
dataHash = $datahash
propertyInfo = IA5STRING:signature.pdf
cert = FORMAT:HEX,OCTETSTRING:$(hexof $signercert.der)
CNF
        [ "$crl" = double ] && echo "signerChain = SEQUENCE:chain1"
        cat <<CNF
signatureAlgorithm = OID:$sm2oid
revInfo = SEQUENCE:revinfo
CNF
    } > tosign.cnf
    generate tosign.cnf tosign tosign.der
    sig=$(sign $signerkey tosign.der)
    {
        cat tosign.cnf
        cat <<CNF
[timestampgm]
timeStampID = OID:1.2.840.113549.1.9.16.1.4
timeStamp = FORMAT:HEX,BITSTRING:$(hexbytes 64 tst)
[signature]
toSign = SEQUENCE:tosign
signature = FORMAT:HEX,BITSTRING:$sig
CNF
        [ -n "$timestamp" ] && echo "timeStamp = EXPLICIT:0C,SEQUENCE:timestampgm"
        true
    } > signature.cnf
    generate signature.cnf signature "$out/$file"
}

# The seal library's form: StpSESeal and StpSESSignature, no context tags,
# signed for real; the seal's users are the signer (or, with "absent", the
# seal maker only).
library_cnf() {
    local who=$1 sealsig=$2 sig=$3
    local user=signer
    [ "$who" = absent ] && user=maker
    cat <<CNF
[header]
id = IA5STRING:ES
version = INTEGER:1
vid = IA5STRING:NimbraTest
[certlist]
c1 = FORMAT:HEX,OCTETSTRING:$(hexof $user.der)
[property]
type = INTEGER:1
name = FORMAT:UTF8,UTF8String:测试印章
certlist = SEQUENCE:certlist
createDate = UTCTIME:200601000000Z
validStart = UTCTIME:200601000000Z
validEnd = UTCTIME:441231000000Z
[picture]
type = IA5STRING:PNG
data = FORMAT:HEX,OCTETSTRING:89504E470D0A1A0A
width = INTEGER:40
height = INTEGER:40
[sealinfo]
header = SEQUENCE:header
esID = IA5STRING:ES-0002
property = SEQUENCE:property
picture = SEQUENCE:picture
[signinfo]
cert = FORMAT:HEX,OCTETSTRING:$(hexof maker.der)
signatureAlgorithm = OID:$sm2oid
signData = FORMAT:HEX,BITSTRING:$sealsig
[seal]
esealInfo = SEQUENCE:sealinfo
signInfo = SEQUENCE:signinfo
[tosign]
version = INTEGER:1
eseal = SEQUENCE:seal
timeInfo = FORMAT:HEX,BITSTRING:$(printf '2021-06-01 12:00:00' | tohex)
dataHash = FORMAT:HEX,BITSTRING:$(hexof "$out/digest.bin")
propertyInfo = IA5STRING:SignedValue.dat
cert = FORMAT:HEX,OCTETSTRING:$(hexof signer.der)
signatureAlgorithm = OID:$sm2oid
[signature]
toSign = SEQUENCE:tosign
signature = FORMAT:HEX,BITSTRING:$sig
CNF
}

# write_library_forms USERS SEAL_FILE SIGNATURE_FILE
write_library_forms() {
    local who=$1 sealsig sig
    defaults
    library_cnf "$who" 00 00 > library.cnf
    generate library.cnf sealinfo sealinfo.der
    sealsig=$(sign maker sealinfo.der)
    library_cnf "$who" "$sealsig" 00 > library.cnf
    generate library.cnf tosign tosign.der
    sig=$(sign signer tosign.der)
    library_cnf "$who" "$sealsig" "$sig" > library.cnf
    [ -n "$2" ] && generate library.cnf seal "$out/$2"
    generate library.cnf signature "$out/$3"
}

# form FILE SETTINGS...: one variant of a form, settings as name=value
variant() {
    local writer=$1 file=$2
    shift 2
    defaults
    local setting
    for setting in "$@"; do
        eval "$setting"
    done
    $writer "$file"
}

variant write_signature sig-valid.der
variant write_signature sig-extras.der timestamp=FORMAT:HEX,BITSTRING:54535430 exdatas=yes \
    signtime_gt=20200903070320Z
variant write_signature sig-empty-extras.der timestamp=BITSTRING: exdatas=yes \
    extvalue=
variant write_signature sig-other-extension.der exdatas=yes extid=1.2.156.10197.1.401
variant write_signature sig-rsa.der signerkey=rsasigner signercert=rsasigner
variant write_signature sig-forged.der signerkey=forger
variant write_signature sig-forged-seal.der makerkey=forger
variant write_signature sig-signer-absent.der certlist_signer=no
variant write_signature sig-at-cert-start.der signtime_gt=20200101000000Z
variant write_signature sig-seal-expired.der valid_end_gt=20210101000000Z
# Valid when used (2021-06-01), expired since (2022-01-01).
variant write_signature sig-seal-ended.der valid_end_gt=20220101000000Z
variant write_signature sig-signed-before-seal.der signtime_gt=20200301000000Z
variant write_signature sig-bad-esid.der esid=IMPLICIT:22U,FORMAT:HEX,OCTETSTRING:45C3A9
# Made (2019-12-01) before its maker's certificate was valid (2020-01-01).
variant write_signature sig-made-before-maker.der created_gt=20191201000000Z
variant write_signature sig-empty-hash.der datahash=BITSTRING:
variant write_signature sig-bad-time.der signtime_raw=IMPLICIT:24U,OCTETSTRING:2021XX01120000Z
variant write_signature sig-ext-tagged.der exdatas=tagged
variant write_signature sig-raw-rs.der rawsig=yes
variant write_signature sig-raw-short.der rawsig=short
variant write_signature sig-user-digests.der users=digests
variant write_signature sig-user-digests-absent.der users=digests certlist_signer=no

variant write_signature_gm gm-valid.der timestamp=yes
variant write_signature_gm gm-minimal.der crl=none ocsp=none
variant write_signature_gm gm-forged.der signerkey=forger
variant write_signature_gm gm-forged-seal.der makerkey=forger
variant write_signature_gm gm-seal-expired.der valid_end_ut=210101000000Z
variant write_signature_gm gm-seal-ended.der valid_end_ut=220101000000Z
variant write_signature_gm gm-ocsp-wrapped.der ocsp=wrapped
variant write_signature_gm gm-crl-single.der crl=single
variant write_signature_gm gm-raw-rs.der timestamp=yes rawsig=yes

write_library_forms signer stp-seal.der stp-signature.der
write_library_forms absent '' stp-signer-absent.der
