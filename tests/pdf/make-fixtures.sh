#!/usr/bin/env bash
# Signed PDF fixtures of the verifier tests, all made here from installed
# tools: the test PKI (make-pki.sh), pdf_fixture for what no tool makes,
# GM seal signatures from the seal tests' generator over each PDF's SM3
# digest, mutool sign and poppler's pdfsig with an NSS database.
#
# Usage: make-fixtures.sh PDF_FIXTURE SEAL_GENERATOR OUTDIR
set -euo pipefail
fixture=$1 sealgen=$2 out=$3
rm -rf "$out" && mkdir -p "$out"
pki=$out/pki
bash "$(dirname "$0")/make-pki.sh" "$pki" >/dev/null
cd "$out"

"$fixture" skeleton pkcs7-skeleton.pdf pkcs7
for v in rsa rsa-forged rsa-two rsa-two-nocert sm2 sm2-forged rsa-ts rsa-ts-forged rsa-ts-rogue rsa-old-ts \
    rsa-old-ts-rogue ec256 ec384 ec521 ec256-forged ed25519 ed448; do
    "$fixture" pkcs7 pkcs7-skeleton.pdf "$v.pdf" "$pki" "$v"
done
# A CMS signer named by its subjectKeyIdentifier, which PKCS#7 cannot hold.
openssl cms -sign -binary -keyid -in pkcs7-skeleton.pdf -signer "$pki/rsa-signer.pem" -inkey "$pki/rsa-signer.key" \
    -outform DER -out ski.p7
"$fixture" embed pkcs7-skeleton.pdf ski.p7 ski.pdf
"$fixture" skeleton sha1-skeleton.pdf sha1
"$fixture" pkcs7 sha1-skeleton.pdf sha1.pdf "$pki" rsa
"$fixture" tamper rsa.pdf rsa-tampered.pdf
"$fixture" dss rsa.pdf rsa-dss.pdf
"$fixture" skeleton kids-skeleton.pdf kids
"$fixture" pkcs7 kids-skeleton.pdf kids.pdf "$pki" rsa
"$fixture" skeleton mixed-skeleton.pdf mixed
"$fixture" pkcs7 mixed-skeleton.pdf mixed.pdf "$pki" rsa

# A document time stamp whose token lacks its authority's certificate.
"$fixture" skeleton doc-ts-skeleton.pdf doc-ts
"$fixture" doc-ts doc-ts-skeleton.pdf doc-ts-nocert.pdf "$pki"

# seal_signatures LAYOUT: seal signatures over the SM3 digest of the layout's skeleton in seals-LAYOUT/
seal_signatures() {
    "$fixture" skeleton "$1-skeleton.pdf" "$1"
    "$fixture" digest "$1-skeleton.pdf" sm3 "$1.sm3"
    SEAL_DIGEST=$PWD/$1.sm3 bash "$sealgen" "$PWD/seals-$1" >/dev/null
}
seal_signatures seal
for v in sig-valid sig-forged sig-forged-seal sig-signer-absent sig-seal-expired sig-seal-ended sig-bad-esid \
    sig-made-before-maker; do
    "$fixture" embed seal-skeleton.pdf "seals-seal/$v.der" "seal-$v.pdf"
done
"$fixture" tamper seal-sig-valid.pdf seal-tampered.pdf
seal_signatures gm0031
for v in gm-valid gm-forged gm-forged-seal gm-seal-ended; do
    "$fixture" embed gm0031-skeleton.pdf "seals-gm0031/$v.der" "gm0031-$v.pdf"
done
seal_signatures pkcs7
"$fixture" pkcs7 pkcs7-skeleton.pdf rsa-seal.pdf "$pki" rsa-seal seals-pkcs7/sig-valid.der
"$fixture" pkcs7 pkcs7-skeleton.pdf rsa-seal-gm.pdf "$pki" rsa-seal seals-pkcs7/gm-valid.der
"$fixture" pkcs7 pkcs7-skeleton.pdf rsa-seal-forged.pdf "$pki" rsa-seal seals-pkcs7/sig-forged.der

# Second PKCS#7s: an SM3 one in embedgmsig, and one in the tail of a large /Contents.
"$fixture" p7der pkcs7-skeleton.pdf sm2.p7 "$pki" sm2
"$fixture" p7der pkcs7-skeleton.pdf sm2-forged.p7 "$pki" sm2-forged
"$fixture" pkcs7 pkcs7-skeleton.pdf rsa-sm2.pdf "$pki" rsa-seal sm2.p7
"$fixture" pkcs7 pkcs7-skeleton.pdf rsa-sm2-forged.pdf "$pki" rsa-seal sm2-forged.p7
"$fixture" skeleton large-skeleton.pdf large
"$fixture" p7der large-skeleton.pdf large-inner.p7 "$pki" rsa-two
"$fixture" p7der large-skeleton.pdf large-inner-forged.p7 "$pki" rsa-forged
"$fixture" trailing large-skeleton.pdf large-with-inner.pdf large-inner.p7
"$fixture" pkcs7 large-with-inner.pdf large.pdf "$pki" rsa
"$fixture" trailing large-skeleton.pdf large-with-forged.pdf large-inner-forged.p7
"$fixture" pkcs7 large-with-forged.pdf large-forged.pdf "$pki" rsa

# Tools: mutool signs the empty field (object 4); pdfsig adds a field of its own.
"$fixture" skeleton unsigned.pdf unsigned
mutool sign -s "$pki/rsa-signer.p12" -P test -o mutool.pdf unsigned.pdf 4 >/dev/null
pdfsig -nssdir "sql:$pki/nss" -add-signature -nick signer -reason "pdfsig test" \
    -new-signature-field-name pdfsig unsigned.pdf pdfsig.pdf >pdfsig.log 2>&1
"$fixture" tamper pdfsig.pdf pdfsig-tampered.pdf
# Twenty-five signatures, each in a revision of its own.
cp unsigned.pdf signed-0-times.pdf
for i in $(seq 1 25); do
    pdfsig -nssdir "sql:$pki/nss" -add-signature -nick signer -new-signature-field-name "sig$i" \
        "signed-$((i - 1))-times.pdf" "signed-$i-times.pdf" >>pdfsig.log 2>&1
    rm "signed-$((i - 1))-times.pdf"
done

# Changes after signing: an approval signature, a locked field and
# certifications with P 1, 2 and 3, each signed, then updated by a later writer.
for mode in approval locked p1 p2 p3; do
    "$fixture" skeleton "changes-$mode-skeleton.pdf" "changes-$mode"
    "$fixture" pkcs7 "changes-$mode-skeleton.pdf" "changes-$mode.pdf" "$pki" rsa
    for update in fill annot widget sig-kid sig-field doc-ts doc-ts-visible doc-ts-hidden page content contents-swap \
        xobject shadow catalog packed-annot longname dss; do
        "$fixture" update "changes-$mode.pdf" "changes-$mode-$update.pdf" "$update"
    done
done
"$fixture" update changes-locked-dss.pdf changes-locked-dss-annot.pdf annot
for update in broken broken-signed repair posing-metadata; do
    "$fixture" update changes-approval.pdf "changes-approval-$update.pdf" "$update"
done
"$fixture" update changes-locked-dss.pdf changes-locked-dss-fill.pdf fill

# Roles of objects: numbers referred to before they existed, appearances
# shared with the page or of a signed field, metadata, extensions and the
# form's defaults, on the approval layout and on changes-roles.
for update in sig-new-ap metadata-content metadata-text version form-da fill-da-q sig-kids-array form-da-ap-null \
    ltv-first history-replaced; do
    "$fixture" update changes-approval.pdf "changes-approval-$update.pdf" "$update"
done
"$fixture" skeleton changes-roles-skeleton.pdf changes-roles
"$fixture" pkcs7 changes-roles-skeleton.pdf changes-roles.pdf "$pki" rsa
for update in dangling shared-xobject shared-fill sig-appearance metadata-text extensions second-form second-locked \
    custom-key need-appearances white-da; do
    "$fixture" update changes-roles.pdf "changes-roles-$update.pdf" "roles-$update"
done

"$fixture" update changes-approval-ltv-first.pdf changes-approval-ltv-second.pdf ltv-second
for mode in approval p1; do
    "$fixture" update "changes-$mode.pdf" "changes-$mode-need-appearances.pdf" need-appearances
done

# The form's values and defaults (changes-form, changes-form-bare), validation
# data whose structure names objects with other roles (changes-dss), a
# cross-reference section hidden inside the signed bytes (changes-hidden) and
# a signed section that names a stream written after it (changes-stm-after).
sign_layout() {
    "$fixture" skeleton "changes-$1-skeleton.pdf" "changes-$1"
    "$fixture" pkcs7 "changes-$1-skeleton.pdf" "changes-$1.pdf" "$pki" rsa
}
sign_layout form
for update in form-frm-second form-choice-fill form-checkbox-fill form-ap-shared; do
    "$fixture" update changes-form.pdf "changes-$update.pdf" "$update"
done
"$fixture" update changes-form-frm-second.pdf changes-form-frm-third.pdf form-frm-third
sign_layout form-bare
for update in helv-second helv-differences; do
    "$fixture" update changes-form-bare.pdf "changes-form-bare-$update.pdf" "bare-$update"
done
sign_layout dss
for update in content page; do
    "$fixture" update changes-dss.pdf "changes-dss-$update.pdf" "dss-$update"
done
sign_layout hidden
for update in hidden-startxref hidden-prev; do
    "$fixture" update changes-hidden.pdf "changes-$update.pdf" "$update"
done
sign_layout stm-after
"$fixture" update changes-stm-after.pdf changes-stm-after-update.pdf stm-after

# The document information rewritten, alone and while it is also the page's
# resources.
for layout in info info-shared; do
    "$fixture" skeleton "changes-$layout-skeleton.pdf" "changes-$layout"
    "$fixture" pkcs7 "changes-$layout-skeleton.pdf" "changes-$layout.pdf" "$pki" rsa
    "$fixture" update "changes-$layout.pdf" "changes-$layout-rewritten.pdf" info
done
