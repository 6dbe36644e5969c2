#!/usr/bin/env bash
# Seed corpora of the fuzz targets, one folder per target, made from the
# outside corpus (when present) and the fixtures of this build.
# Usage: make-seeds.sh BUILD_DIR CORPUS_DIR OUT_DIR
set -euo pipefail
build=$1
corpus=$2
out=$3

rm -rf "$out"
for target in ofd_package seal_exports seal_library pdf_contents der_retyper pkcs12 update_info; do
  mkdir -p "$out/fuzz_$target"
done

# Copies the existing files among the arguments into the target's folder.
seed() {
  local target=$1
  shift
  for file in "$@"; do
    [ -f "$file" ] && cp "$file" "$out/fuzz_$target/"
  done
  return 0
}

seals=("$build"/tests/seal/fixtures/*.der "$corpus"/seal/*.dat "$corpus"/seal/*.esl)
pkcs7=("$build"/tests/gmcrypto/pki/*.p7)
pkcs12=("$build"/tests/gmcrypto/pki/*.p12 "$corpus"/seal/*.p12)

seed ofd_package "$build"/samples/sample.ofd "$corpus"/ofd/*.ofd
seed seal_exports "${seals[@]}"
seed seal_library "${seals[@]}"
seed pdf_contents "${pkcs7[@]}" "${seals[@]}"
seed der_retyper "${pkcs7[@]}" "${pkcs12[@]}"
seed pkcs12 "${pkcs12[@]}"

# Signature contents of the outside PDF files, padding cut off.
python3 - "$out/fuzz_pdf_contents" "$corpus"/pdf/*.pdf <<'PY'
import hashlib, re, sys
out = sys.argv[1]
for name in sys.argv[2:]:
    try:
        data = open(name, 'rb').read()
    except OSError:
        continue
    for match in re.finditer(rb'/Contents\s*<([0-9A-Fa-f\s]+)>', data):
        raw = bytes.fromhex(re.sub(rb'\s', b'', match.group(1)).decode()).rstrip(b'\0')
        if raw:
            open('%s/pdf-%s' % (out, hashlib.sha1(raw).hexdigest()[:16]), 'wb').write(raw)
PY

# Update-info files: a newer version, the format with a checksum, UTF-16.
info=$out/fuzz_update_info
printf '%s' '<?xml version="1.0" encoding="UTF-8"?><config><file name="NimbraTool"><version num="1.0.0.2"><desp-cn>notes</desp-cn></version></file></config>' > "$info/newer.xml"
printf '%s' '<?xml version="1.0"?><config><file name="NimbraTool"><sha256>00ff</sha256><version num="2.0"><desp-cn>x</desp-cn></version></file></config>' > "$info/sha256.xml"
printf '%s' '<?xml version="1.0" encoding="UTF-16"?><config><file><version num="1.0.0.2"><desp-cn>x</desp-cn></version></file></config>' \
  | iconv -f UTF-8 -t UTF-16 > "$info/utf16.xml"
seed update_info "$corpus"/xml/*.xml
