#!/usr/bin/env bash
# Seed corpora of the fuzz targets, one folder per target, made from the
# outside corpus (when present) and the fixtures of this build.
# Usage: make-seeds.sh BUILD_DIR CORPUS_DIR OUT_DIR
set -euo pipefail
build=$1
corpus=$2
out=$3

rm -rf "$out"
for target in ofd_package seal_picture seal_exports seal_library pdf_contents pdf_file der_retyper pkcs12 update_info; do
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

seed ofd_package "$build"/samples/sample.ofd "$corpus"/ofd/*.ofd "$corpus"/ofd-render/*.ofd
seed seal_exports "${seals[@]}"
seed seal_library "${seals[@]}"
seed pdf_contents "${pkcs7[@]}" "${seals[@]}"
seed der_retyper "${pkcs7[@]}" "${pkcs12[@]}"
seed pkcs12 "${pkcs12[@]}"
seed pdf_file "$build"/tests/pdf/fixtures/*.pdf "$corpus"/pdf/*.pdf "$corpus"/pdf/*/*.pdf
"$build"/bin/pubsec_seeds "$build"/tests/gmcrypto/pki/rsa-leaf "$out/fuzz_pdf_file"

# Seal pictures as the seals carry them: every picture (PNG, JPEG, GIF or an
# OFD package) held in an OCTET STRING of a seal or seal signature file, those
# inside the outside OFD packages included; an OFD package of its own; and a
# PNG whose text chunk declares 1.7 GB in a file of a few dozen bytes.
seed seal_picture "$build"/samples/sample.ofd
python3 - "$out/fuzz_seal_picture" "${seals[@]}" "$corpus"/ofd/*.ofd <<'PY'
import hashlib, struct, sys, zipfile, zlib
out = sys.argv[1]
magics = (b'\x89PNG\r\n\x1a\n', b'\xff\xd8\xff', b'GIF8', b'PK\x03\x04')

def octet_string_at(data, start):
    """The OCTET STRING whose content begins at start, or None."""
    for width in range(0, 4):
        header = start - 2 - width
        if header < 0 or data[header] != 0x04:
            continue
        first = data[header + 1]
        if width == 0 and first < 0x80:
            length = first
        elif width > 0 and first == 0x80 + width:
            length = int.from_bytes(data[header + 2:start], 'big')
        else:
            continue
        if start + length <= len(data):
            return data[start:start + length]
    return None

def carve(data):
    for magic in magics:
        at = data.find(magic)
        while at >= 0:
            picture = octet_string_at(data, at)
            if picture:
                open('%s/picture-%s' % (out, hashlib.sha1(picture).hexdigest()[:16]), 'wb').write(picture)
            at = data.find(magic, at + 1)

for name in sys.argv[2:]:
    try:
        if name.endswith('.ofd'):
            with zipfile.ZipFile(name) as package:
                for member in package.namelist():
                    if member.endswith('SignedValue.dat'):
                        carve(package.read(member))
        else:
            carve(open(name, 'rb').read())
    except (OSError, zipfile.BadZipFile):
        continue

def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

header = chunk(b'IHDR', struct.pack('>IIBBBBB', 4, 4, 8, 2, 0, 0, 0))
rows = chunk(b'IDAT', zlib.compress((b'\0' + b'\xff\0\0' * 4) * 4))
open(out + '/png-chunk-past-the-end', 'wb').write(
    b'\x89PNG\r\n\x1a\n' + header + struct.pack('>I', 0x6A090019) + b'tEXtComment\0' + rows + chunk(b'IEND', b''))
PY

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
