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

# OFD packages drawing page annotations, a JBIG2 image and parts named in
# another letter case than their entries.
python3 - "$out/fuzz_ofd_package" <<'PY'
import struct, sys, zipfile
out = sys.argv[1]
NS = 'xmlns:ofd="http://www.ofdspec.org/2016"'

def xml(root, body, attributes=''):
    return '<?xml version="1.0" encoding="UTF-8"?><ofd:%s %s %s>%s</ofd:%s>' % (root, NS, attributes, body, root)

def package(name, document, entries):
    ofd = xml('OFD', '<ofd:DocBody><ofd:DocInfo><ofd:DocID>0</ofd:DocID></ofd:DocInfo>'
              '<ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot>'
              '<ofd:Signatures>Doc_0/Signs/Signatures.xml</ofd:Signatures></ofd:DocBody>', 'Version="1.0"')
    with zipfile.ZipFile('%s/%s' % (out, name), 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('OFD.xml', ofd)
        z.writestr('Doc_0/Document.xml', xml('Document', document))
        for entry, data in entries.items():
            z.writestr(entry, data)

common = ('<ofd:CommonData><ofd:MaxUnitID>99</ofd:MaxUnitID><ofd:PageArea><ofd:PhysicalBox>0 0 210 297'
          '</ofd:PhysicalBox></ofd:PageArea><ofd:PublicRes>PublicRes.xml</ofd:PublicRes>%s</ofd:CommonData>')
pages = '<ofd:Pages><ofd:Page ID="1" BaseLoc="Pages/Page_0/Content.xml"/></ofd:Pages>'
square = ('<ofd:PathObject ID="10" Boundary="0 0 20 10" Fill="true"><ofd:FillColor Value="255 0 0"/>'
          '<ofd:AbbreviatedData>M 0 0 L 20 0 L 20 10 C</ofd:AbbreviatedData></ofd:PathObject>')
image = '<ofd:ImageObject ID="11" ResourceID="3" Boundary="20 20 32 16" CTM="32 0 0 16 0 0"/>'
def page(objects):
    return xml('Page', '<ofd:Content><ofd:Layer ID="2">%s</ofd:Layer></ofd:Content>' % objects)
def resources(media):
    return xml('Res', '<ofd:MultiMedias><ofd:MultiMedia ID="3" Type="Image" Format="GBIG2">'
               '<ofd:MediaFile>%s</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>' % media, 'BaseLoc="Res"')

# One page of 32 x 16 pixels: an immediate lossless generic region, MMR=1, around a G4 strip.
def segment(number, kind, data):
    return struct.pack('>IBBBI', number, kind, 0, 1, len(data)) + data
strip = bytes.fromhex('f362fffffe393506a2361b80080080')
jbig2 = (b'\x97JB2\r\n\x1a\n\x01' + struct.pack('>I', 1)
         + segment(0, 48, struct.pack('>IIIIBH', 32, 16, 0, 0, 0, 0))
         + segment(1, 39, struct.pack('>IIIIBB', 32, 16, 0, 0, 0, 1) + strip) + segment(2, 49, b''))

annots = xml('PageAnnot', '<ofd:Annot ID="20" Type="Stamp"><ofd:Appearance Boundary="30 25 20 10">%s%s'
             '</ofd:Appearance></ofd:Annot><ofd:Annot ID="21" Type="Watermark" Visible="false" Print="false">'
             '<ofd:Appearance Boundary="0 0 20 10">%s</ofd:Appearance></ofd:Annot>' % (square, image, square))
package('annotations.ofd', common % '' + pages + '<ofd:Annotations>Annots/Annotations.xml</ofd:Annotations>', {
    'Doc_0/PublicRes.xml': resources('qr.jb2'),
    'Doc_0/Res/qr.jb2': jbig2,
    'Doc_0/Pages/Page_0/Content.xml': page(square),
    'Doc_0/Annots/Annotations.xml': xml('Annotations', '<ofd:Page PageID="1"><ofd:FileLoc>Page_0/Annot_0.xml'
                                        '</ofd:FileLoc><ofd:FileLoc>Page_0/None.xml</ofd:FileLoc></ofd:Page>'),
    'Doc_0/Annots/Page_0/Annot_0.xml': annots,
})
package('jbig2.ofd', common % '' + pages, {
    'Doc_0/PublicRes.xml': resources('qr.jb2'),
    'Doc_0/Res/qr.jb2': jbig2,
    'Doc_0/Pages/Page_0/Content.xml': page(image),
})
package('letter-case.ofd', common % '<ofd:TemplatePage ID="5" BaseLoc="TPLS/Tpl_0/Content.xml"/>'
        + pages, {
    'DOC_0/PublicRes.xml': resources('QR.JB2'),
    'Doc_0/res/qr.jb2': jbig2,
    'Doc_0/Tpls/Tpl_0/Content.xml': page(square),
    'Doc_0/tpls/Tpl_0/Content.xml': page(image),
    'Doc_0/pages/page_0/content.xml': page(image),
    'Doc_0/Signs/Signatures.xml': xml('Signatures', '<ofd:Signature ID="1" BaseLoc="Sign_0/signature.xml"/>'),
    'Doc_0/Signs/Sign_0/Signature.xml': xml('Signature', '<ofd:SignedInfo/>'),
})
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
