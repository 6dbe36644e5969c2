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
# Pages with clips, shadings and composite objects, a unit drawing itself.
python3 - "$out/fuzz_ofd_package" <<'PY'
import sys, zipfile
out = sys.argv[1]
ns = 'xmlns:ofd="http://www.ofdspec.org/2016"'
def xml(root, body, attributes=''):
    return '<?xml version="1.0" encoding="UTF-8"?><ofd:%s %s %s>%s</ofd:%s>' % (root, ns, attributes, body, root)
def package(name, layer, res=''):
    with zipfile.ZipFile('%s/%s.ofd' % (out, name), 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('OFD.xml', xml('OFD', '<ofd:DocBody><ofd:DocInfo><ofd:DocID>0</ofd:DocID></ofd:DocInfo>'
                                         '<ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot></ofd:DocBody>', 'Version="1.0"'))
        z.writestr('Doc_0/Document.xml', xml('Document', '<ofd:CommonData><ofd:MaxUnitID>99</ofd:MaxUnitID><ofd:PageArea>'
            '<ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox></ofd:PageArea><ofd:PublicRes>PublicRes.xml</ofd:PublicRes>'
            '</ofd:CommonData><ofd:Pages><ofd:Page ID="1" BaseLoc="Pages/Page_0/Content.xml"/></ofd:Pages>'))
        z.writestr('Doc_0/PublicRes.xml', xml('Res', '<ofd:Fonts><ofd:Font ID="2" FontName="SimSun"/></ofd:Fonts>' + res,
                                              'BaseLoc="Res"'))
        z.writestr('Doc_0/Pages/Page_0/Content.xml',
                   xml('Page', '<ofd:Content><ofd:Layer ID="3">%s</ofd:Layer></ofd:Content>' % layer))
square = '<ofd:AbbreviatedData>M 0 0 L 40 0 L 40 40 L 0 40 C</ofd:AbbreviatedData>'
area = '<ofd:Area CTM="2 0 0 2 0 0"><ofd:Path Boundary="5 5 10 10">%s</ofd:Path></ofd:Area>' % square
text = '<ofd:Area><ofd:Text Boundary="0 0 40 40" Font="2" Size="30"><ofd:TextCode X="5" Y="30">A</ofd:TextCode></ofd:Text></ofd:Area>'
package('clips', '<ofd:PathObject ID="4" Boundary="20 20 40 40" Fill="true" CTM="2 0 0 2 0 0">%s'
                 '<ofd:Clips TransFlag="true"><ofd:Clip>%s%s</ofd:Clip><ofd:Clip>%s<ofd:Area/></ofd:Clip></ofd:Clips>'
                 '</ofd:PathObject>' % (square, area, text, area))
segments = ('<ofd:Segment Position="0"><ofd:Color Value="255 0 0"/></ofd:Segment><ofd:Segment>'
            '<ofd:Color Value="0 255 0"/></ofd:Segment><ofd:Segment Position="1"><ofd:Color Value="0 0 255"/></ofd:Segment>')
points = ''.join('<ofd:Point X="%d" Y="%d"><ofd:Color Value="%d 0 0"/></ofd:Point>' % (x, y, x) for x in (0, 40) for y in (0, 40))
shadings = ['<ofd:AxialShd StartPoint="0 0" EndPoint="40 0" MapType="Reflect" MapUnit="7" Extend="1">%s</ofd:AxialShd>' % segments,
            '<ofd:RadialShd StartPoint="20 20" EndPoint="25 20" StartRadius="2" EndRadius="20" Extend="3">%s</ofd:RadialShd>' % segments,
            '<ofd:GouraudShd>%s</ofd:GouraudShd>' % points,
            '<ofd:LaGouraudShd VerticesPerRow="2">%s</ofd:LaGouraudShd>' % points]
package('shadings', ''.join('<ofd:PathObject ID="%d" Boundary="20 %d 40 40" Fill="true"><ofd:FillColor>%s</ofd:FillColor>'
                            '<ofd:StrokeColor>%s</ofd:StrokeColor>%s</ofd:PathObject>' % (10 + i, 20 + 50 * i, s, s, square)
                            for i, s in enumerate(shadings)))
unit = ('<ofd:CompositeGraphicUnits><ofd:CompositeGraphicUnit ID="5" Width="40" Height="40"><ofd:Content>'
        '<ofd:PathObject ID="6" Boundary="0 0 40 40">%s</ofd:PathObject>'
        '<ofd:CompositeObject ID="7" Boundary="0 0 40 40" CTM="0.5 0 0 0.5 1 1" ResourceID="5"/>'
        '</ofd:Content></ofd:CompositeGraphicUnit></ofd:CompositeGraphicUnits>' % square)
package('composite', '<ofd:CompositeObject ID="8" Boundary="20 20 40 40" Alpha="128" ResourceID="5">'
                     '<ofd:Clips><ofd:Clip>%s</ofd:Clip></ofd:Clips></ofd:CompositeObject>' % area, unit)
PY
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

# OFD packages drawing page annotations, JBIG2 images and parts named in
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
# JBIG2 pages black unless cleared, covered by regions of white MMR rows
# (one bit a row), each replacing the top rows: a 16,384 x 16,384 picture
# on four pages, and 2,000 full-page regions (of known and unknown length).
def white_regions(side, region_height, regions, unknown=False):
    data = struct.pack('>IIIIBB', side, region_height, 0, 0, 4, 1) + b'\xff' * ((region_height + 7) // 8)
    if unknown:
        data += b'\0\0' + struct.pack('>I', region_height)
    stream = (b'\x97JB2\r\n\x1a\n\x01' + struct.pack('>I', 1)
              + segment(0, 48, struct.pack('>IIIIBH', side, side, 0, 0, 4, 0)))
    for i in range(regions):
        header = segment(1 + i, 38, data)
        stream += header[:7] + struct.pack('>I', 0xffffffff) + header[11:] if unknown else header
    return stream + segment(1 + regions, 49, b'')

full_page = '<ofd:ImageObject ID="11" ResourceID="3" Boundary="0 0 210 297" CTM="210 0 0 297 0 0"/>'
def image_pages(count):
    return '<ofd:Pages>%s</ofd:Pages>' % ''.join(
        '<ofd:Page ID="%d" BaseLoc="Pages/Page_0/Content.xml"/>' % (1 + i) for i in range(count))
for name, stream, count in (('jbig2-huge.ofd', white_regions(16384, 8192, 1), 4),
                            ('jbig2-regions.ofd', white_regions(4096, 4096, 2000), 1),
                            ('jbig2-regions-unknown-length.ofd', white_regions(4096, 4096, 2000, True), 1)):
    package(name, common % '' + image_pages(count), {
        'Doc_0/PublicRes.xml': resources('scan.jb2'),
        'Doc_0/Res/scan.jb2': stream,
        'Doc_0/Pages/Page_0/Content.xml': page(full_page),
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

# Pages with the text features: embedded fonts (a TrueType font of one
# square glyph for "a", made here, and the first 16 KiB of an installed
# collection) reached through their character maps and CGTransform,
# hexadecimal colours, HScale and a DeltaX shorter than its text.
python3 - "$out/fuzz_ofd_package" /usr/share/fonts/truetype/wqy/wqy-microhei.ttc <<'PY'
import struct, sys, zipfile
out, collection = sys.argv[1:3]

def square_font():
    glyph = struct.pack('>hhhhhHH4B4h4h', 1, 100, 0, 600, 500, 3, 0, 1, 1, 1, 1,
                        100, 500, 0, -500, 0, 0, 500, 0)
    glyph += b'\0' * (len(glyph) % 4)
    cmap4 = struct.pack('>7H2HH2H2H2H', 4, 32, 0, 4, 4, 1, 0, 0x61, 0xffff, 0, 0x61, 0xffff,
                        (1 - 0x61) & 0xffff, 1, 0, 0)
    tables = {
        b'cmap': struct.pack('>HHHHI', 0, 1, 3, 1, 12) + cmap4,
        b'glyf': glyph,
        b'head': struct.pack('>IIIIHHqqhhhhHHhhh', 0x10000, 0x10000, 0, 0x5F0F3CF5, 3, 1000, 0, 0,
                             0, 0, 600, 500, 0, 8, 2, 0, 0),
        b'hhea': struct.pack('>IhhhHhhhhhhhhhhhH', 0x10000, 800, -200, 0, 1000, 0, 0, 600, 1, 0, 0,
                             0, 0, 0, 0, 0, 2),
        b'hmtx': struct.pack('>HhHh', 1000, 0, 1000, 100),
        b'loca': struct.pack('>HHH', 0, 0, len(glyph) // 2),
        b'maxp': struct.pack('>IH13H', 0x10000, 2, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0),
        b'post': struct.pack('>IihhIIIII', 0x30000, 0, -100, 50, 0, 0, 0, 0, 0),
    }
    offset = 12 + 16 * len(tables)
    directory = struct.pack('>IHHHH', 0x10000, len(tables), 128, 3, 16 * len(tables) - 128)
    body = b''
    for tag in sorted(tables):
        data = tables[tag] + b'\0' * (-len(tables[tag]) % 4)
        directory += struct.pack('>4sIII', tag, 0, offset + len(body), len(tables[tag]))
        body += data
    return directory + body

try:
    slice_of_collection = open(collection, 'rb').read(16384)
except OSError:
    slice_of_collection = b''
ns = 'xmlns:ofd="http://www.ofdspec.org"'
ofd = ('<ofd:OFD %s Version="1.0"><ofd:DocBody><ofd:DocInfo><ofd:DocID>seed</ofd:DocID></ofd:DocInfo>'
       '<ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot></ofd:DocBody></ofd:OFD>' % ns)
document = ('<ofd:Document %s><ofd:CommonData><ofd:MaxUnitID>20</ofd:MaxUnitID><ofd:PageArea>'
            '<ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox></ofd:PageArea><ofd:PublicRes>PublicRes.xml</ofd:PublicRes>'
            '</ofd:CommonData><ofd:Pages><ofd:Page ID="1" BaseLoc="Pages/Page_0/Content.xml"/></ofd:Pages>'
            '</ofd:Document>' % ns)
res = ('<ofd:Res %s BaseLoc="Res"><ofd:Fonts><ofd:Font ID="2" FontName="WenQuanYi Micro Hei">'
       '<ofd:FontFile>font_2.cff</ofd:FontFile></ofd:Font></ofd:Fonts></ofd:Res>' % ns)
text = ('<ofd:TextObject ID="3" Boundary="10 10 100 20" Font="2" Size="10" HScale="0.5" CTM="2 0 0 2 0 0">'
        '<ofd:FillColor Value="#ee #20 #25"/>'
        '<ofd:CGTransform CodePosition="1" CodeCount="1" GlyphCount="3"><ofd:Glyphs>1 70000 x</ofd:Glyphs>'
        '</ofd:CGTransform><ofd:TextCode X="0" Y="10">aa</ofd:TextCode>'
        '<ofd:TextCode DeltaX="g 2 3">aaaa</ofd:TextCode></ofd:TextObject>')
seeds = {'embedded-font': square_font(), 'truncated-font': slice_of_collection}
for name, font in seeds.items():
    content = ('<ofd:Page %s><ofd:Content><ofd:Layer ID="4">%s</ofd:Layer></ofd:Content></ofd:Page>' % (ns, text))
    with zipfile.ZipFile('%s/%s.ofd' % (out, name), 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('OFD.xml', ofd)
        z.writestr('Doc_0/Document.xml', document)
        z.writestr('Doc_0/PublicRes.xml', res)
        z.writestr('Doc_0/Res/font_2.cff', font)
        z.writestr('Doc_0/Pages/Page_0/Content.xml', content)
PY

# Update-info files: a newer version, the format with a checksum, UTF-16.
info=$out/fuzz_update_info
printf '%s' '<?xml version="1.0" encoding="UTF-8"?><config><file name="NimbraTool"><version num="1.0.0.2"><desp-cn>notes</desp-cn></version></file></config>' > "$info/newer.xml"
printf '%s' '<?xml version="1.0"?><config><file name="NimbraTool"><sha256>00ff</sha256><version num="2.0"><desp-cn>x</desp-cn></version></file></config>' > "$info/sha256.xml"
printf '%s' '<?xml version="1.0" encoding="UTF-16"?><config><file><version num="1.0.0.2"><desp-cn>x</desp-cn></version></file></config>' \
  | iconv -f UTF-8 -t UTF-16 > "$info/utf16.xml"
seed update_info "$corpus"/xml/*.xml
