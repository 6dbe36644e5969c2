// Incremental updates of the changes-* fixtures, as later writers append
// them to a signed document: form filling, annotations, signatures, time
// stamps, validation data, rewritten objects, and histories that hide a
// revision inside the signed bytes.

#include "ChangeUpdates.h"
#include "FixtureText.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

size_t previousXref(const std::string& pdf)
{
    return std::stoul(pdf.substr(pdf.rfind("startxref") + 10));
}

std::string writeObject(std::string& out, const NewObject& o)
{
    char line[32];
    std::snprintf(line, sizeof line, "%d 1\n%010zu 00000 n \n", o.num, out.size());
    out += std::to_string(o.num) + " 0 obj\n" + o.text + "\nendobj\n";
    return line;
}

// Appends plain objects, the packed ones in object stream 30, and a
// cross-reference stream (object 31).
std::string appendPackedUpdate(const std::string& pdf, const std::vector<NewObject>& plain,
    const std::vector<NewObject>& packed)
{
    std::string out = pdf;
    std::vector<std::vector<long>> entries; // number, type, field 2, field 3
    for (const NewObject& o : plain) {
        entries.push_back({ o.num, 1, static_cast<long>(out.size()), 0 });
        writeObject(out, o);
    }
    std::string header, body;
    for (size_t i = 0; i < packed.size(); i++) {
        header += std::to_string(packed[i].num) + " " + std::to_string(body.size()) + " ";
        body += packed[i].text + "\n";
        entries.push_back({ packed[i].num, 2, 30, static_cast<long>(i) });
    }
    entries.push_back({ 30, 1, static_cast<long>(out.size()), 0 });
    out += "30 0 obj\n<< /Type /ObjStm /N " + std::to_string(packed.size()) + " /First " + std::to_string(header.size())
        + " /Length " + std::to_string(header.size() + body.size()) + " >>\nstream\n" + header + body
        + "\nendstream\nendobj\n";
    const size_t at = out.size();
    entries.push_back({ 31, 1, static_cast<long>(at), 0 });
    std::string index, data;
    for (const auto& e : entries) {
        index += std::to_string(e[0]) + " 1 ";
        const unsigned long f2 = static_cast<unsigned long>(e[2]);
        const char row[] = { static_cast<char>(e[1]), static_cast<char>(f2 >> 24), static_cast<char>(f2 >> 16),
            static_cast<char>(f2 >> 8), static_cast<char>(f2), 0, static_cast<char>(e[3]) };
        data.append(row, sizeof row);
    }
    out += "31 0 obj\n<< /Type /XRef /Size 40 /Root 1 0 R /Prev " + std::to_string(previousXref(pdf))
        + " /W [1 4 2] /Index [" + index + "] /Length " + std::to_string(data.size()) + " >>\nstream\n" + data
        + "\nendstream\nendobj\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
    return out;
}

const char kMallory[] = "BT 10 150 Td (Pay 900 EUR to Mallory) Tj ET";
const char kSecondSig[] = "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached"
                          " /ByteRange [0 0 0 0] /Contents <3000> >>";

std::string formXObject(const std::string& content)
{
    return typedStream("/Type /XObject /Subtype /Form /BBox [0 0 100 20]", content);
}

std::string ref(int num)
{
    return std::to_string(num) + " 0 R";
}

// Histories: on changes-hidden, whose signed bytes hide a cross-reference
// section that redefines the content stream and names the signed section
// with /Prev; on changes-stm-after, whose signed trailer names a
// cross-reference stream past the signed bytes; on the approval layout, a
// section without /Prev.
std::string appendHistoryChange(const std::string& pdf, const std::string& kind)
{
    const size_t hidden = pdf.find("xref\n7 1\n");
    if (kind == "history-replaced") { // every object listed again, the content stream rewritten, no /Prev
        std::string out = pdf;
        const size_t content = out.size();
        out += "7 0 obj\n" + stream(kMallory) + "\nendobj\n";
        std::string xref = "xref\n0 10\n0000000000 65535 f \n";
        for (int num = 1; num < 10; num++) {
            char line[32];
            const size_t at = num == 7 ? content : pdf.find("\n" + std::to_string(num) + " 0 obj\n") + 1;
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
            xref += line;
        }
        const size_t at = out.size();
        return out + xref + "trailer\n<< /Size 10 /Root 1 0 R >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
    }
    if (kind == "stm-after") { // at the end the signed /XRefStm names: a stream defining content stream 7
        const std::string content = "7 0 obj\n" + stream(kMallory) + "\nendobj\n";
        const std::string head = "31 0 obj\n<< /Type /XRef /Size 32 /W [1 4 2] /Index [7 1] /Length 7 >>\nstream\n";
        const size_t at = pdf.size() + head.size() + 7 + std::strlen("\nendstream\nendobj\n");
        const char row[] = { 1, static_cast<char>(at >> 24), static_cast<char>(at >> 16), static_cast<char>(at >> 8),
            static_cast<char>(at), 0, 0 };
        return pdf + head + std::string(row, sizeof row) + "\nendstream\nendobj\n" + content;
    }
    check(hidden != std::string::npos, "no hidden section");
    if (kind == "hidden-startxref") // the final startxref names the hidden section
        return pdf + "startxref\n" + std::to_string(hidden) + "\n%%EOF\n";
    if (kind == "hidden-prev") // an empty section appended whose /Prev names it
        return pdf + "xref\ntrailer\n<< /Size 10 /Root 1 0 R /Prev " + std::to_string(hidden) + " >>\nstartxref\n"
            + std::to_string(pdf.size()) + "\n%%EOF\n";
    throw std::runtime_error("unknown update " + kind);
}

// Validation data: on changes-dss, whose signed /DSS lists the content
// stream under /Certs and names the page under a key of its own, those
// objects rewritten; on the approval layout, a first and a second LTV update.
std::string appendDssChange(const std::string& pdf, const std::string& kind)
{
    if (kind == "dss-content") // the content stream that /Certs lists rewritten
        return appendUpdate(pdf, { { 7, stream(kMallory) } });
    if (kind == "dss-page") // the page that /DSS names under /Pg given another content stream
        return appendUpdate(pdf, { { 3, changesPage("4 0 R 6 0 R", "10 0 R") }, { 10, stream(kMallory) } });
    if (kind == "ltv-first") // /DSS with indirect /Certs and /VRI, a certificate and a VRI entry
        return appendUpdate(pdf, { { 1, withText(newestObject(pdf, 1), "/Type /Catalog", "/Type /Catalog /DSS 10 0 R") },
            { 10, "<< /Type /DSS /Certs 11 0 R /VRI 12 0 R >>" }, { 11, "[13 0 R]" },
            { 12, "<< /0123456789ABCDEF0123456789ABCDEF01234567 14 0 R >>" }, { 13, stream("certificate 1") },
            { 14, "<< /Cert [13 0 R] /TU (D:20240101000000Z) >>" } });
    if (kind == "ltv-second") // the /Certs array and the VRI entry rewritten in place, a response added
        return appendUpdate(pdf, { { 10, "<< /Type /DSS /Certs 11 0 R /OCSPs [16 0 R] /VRI 12 0 R >>" },
            { 11, "[13 0 R 15 0 R]" }, { 14, "<< /Cert [13 0 R 15 0 R] /OCSP [16 0 R] /TU (D:20240201000000Z) >>" },
            { 15, stream("certificate 2") }, { 16, stream("response 1") } });
    return appendHistoryChange(pdf, kind);
}

// A further approval signature as signing libraries write it: a new field
// (objects from first on) with a stream appearance, listed by the form and
// the page, the catalog's other edits already in root.
std::string appendSignature(const std::string& pdf, int first, const std::string& root, std::vector<NewObject> objects)
{
    std::string page = newestObject(pdf, 3);
    page.insert(page.rfind(']'), " " + ref(first));
    objects.push_back({ 1, withText(root, "] /SigFlags", " " + ref(first) + "] /SigFlags") });
    objects.push_back({ 3, page });
    objects.push_back({ first, std::string("<< ") + kWidget + " /T (Signature" + std::to_string(first) + ") /P 3 0 R /V "
            + ref(first + 2) + " /AP << /N " + ref(first + 1) + " >> >>" });
    objects.push_back({ first + 1, formXObject("BT 0 5 Td (Signed) Tj ET") });
    objects.push_back({ first + 2, kSecondSig });
    return appendUpdate(pdf, objects);
}

// Updates of the form's values and defaults: changes-form (every widget
// with a stream appearance), changes-form-bare (the text field without one),
// changes-roles and the approval layout.
std::string appendFormChange(const std::string& pdf, const std::string& kind)
{
    const std::string root = newestObject(pdf, 1);
    if (kind == "form-frm-second" || kind == "form-frm-third") { // /DR /XObject /FRM named anew by each signature
        const int first = kind == "form-frm-second" ? 30 : 34;
        std::string edited = root;
        const size_t frm = edited.find("/FRM ") + 5;
        edited.replace(frm, edited.find(" 0 R", frm) + 4 - frm, ref(first + 3));
        return appendSignature(pdf, first, edited, { { first + 3, formXObject("") } });
    }
    if (kind == "bare-helv-second") // a second signature adds the standard /Helv the text field's /DA names
        return appendSignature(pdf, 30, withText(root, "/DR << ", "/DR << /Font << /Helv 33 0 R >> "),
            { { 33, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /Name /Helv >>" } });
    if (kind == "bare-helv-differences") // /DR gains that /Helv with glyphs remapped: "1" drawn as "9"
        return appendUpdate(pdf, { { 1, withText(root, "/DR << ", "/DR << /Font << /Helv 30 0 R >> ") },
            { 30, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [49 /nine] >> >>" } });
    if (kind == "form-choice-fill") // the choice field filled: /V, /I and the appearance
        return appendUpdate(pdf, { { 10, withText(newestObject(pdf, 10), "/V (EUR) /I [0] /AP << /N 16 0 R >>",
                                             "/V (USD) /I [1] /AP << /N 30 0 R >>") },
            { 30, formXObject("BT 0 5 Td (USD) Tj ET") } });
    if (kind == "form-checkbox-fill") // one of two check boxes sharing an appearance dictionary checked
        return appendUpdate(pdf, { { 11, withText(newestObject(pdf, 11), "/V /Off /AS /Off", "/V /Yes /AS /Yes") } });
    if (kind == "form-ap-shared") // the text field's appearance dictionary, also the catalog's /Custom, replaced
        return appendUpdate(pdf, { { 6, withText(newestObject(pdf, 6), "/V (Alice) /AP 20 0 R", "/V (Mallory) /AP << /N 30 0 R >>") },
            { 30, formXObject("BT 0 5 Td (Mallory) Tj ET") } });
    if (kind == "roles-need-appearances") // /NeedAppearances and a white /DA: the text field redrawn unseen
        return appendUpdate(pdf, { { 1, withText(root, "/SigFlags 3", "/SigFlags 3 /NeedAppearances true /DA (/Helv 0 Tf 1 g)") } });
    if (kind == "need-appearances") // /NeedAppearances alone: readers draw the text field anew from its value
        return appendUpdate(pdf, { { 1, withText(root, "/SigFlags 3", "/SigFlags 3 /NeedAppearances true") } });
    if (kind == "roles-white-da") // a white /DA for the text field, which has an appearance
        return appendUpdate(pdf, { { 1, withText(root, "/SigFlags 3", "/SigFlags 3 /DA (/Helv 0 Tf 1 g)") } });
    if (kind == "form-da-ap-null") // the form's /DA made white while the text widget's /AP /N is no stream
        return appendUpdate(pdf, { { 1, withText(root, "/SigFlags 3", "/SigFlags 3 /DA (/Helv 0 Tf 1 g)") },
            { 6, withText(kTextWidget, "/T (name)", "/T (name) /AP << /N 0 >>") } });
    return appendDssChange(pdf, kind);
}

// Updates that show what an object is for: a number referred to before it
// existed, appearances with another role or of a signed field, metadata, the
// catalog's version and extensions, and the form's defaults. The roles-*
// kinds apply to changes-roles.
std::string appendRoleChange(const std::string& pdf, const std::string& kind)
{
    const std::string root = newestObject(pdf, 1);
    const std::string stamp = typedStream("/Type /XObject /Subtype /Form /BBox [0 0 100 20]", "BT 0 5 Td (Signed by Bob, CEO) Tj ET");
    const std::string notXml = typedStream("/Type /Metadata /Subtype /XML", "Pay 900 EUR to Mallory");
    const std::string secondSig = "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached"
                                  " /ByteRange [0 0 0 0] /Contents <3000> >>";
    const std::string signed2 = std::string("<< ") + kWidget + " /T (Signature2) /P 3 0 R /V 20 0 R /AP << /N 21 0 R >> >>";
    if (kind == "roles-dangling") // the missing object the page draws, defined
        return appendUpdate(pdf, { { 25, stream("BT 10 150 Td (Pay 900 EUR to Mallory) Tj ET") } });
    if (kind == "roles-shared-xobject") // the page's XObject, also the text widget's appearance, rewritten
        return appendUpdate(pdf, { { 8, kHiddenXObject } });
    if (kind == "roles-shared-fill") // the same, disguised as filling the text field
        return appendUpdate(pdf, { { 6, withText(newestObject(pdf, 6), "/T (name)", "/T (name) /V (Alice)") },
            { 8, kHiddenXObject } });
    if (kind == "roles-sig-appearance") // the signed field's appearance rewritten
        return appendUpdate(pdf, { { 9, stamp } });
    if (kind == "sig-new-ap") // the signed widget given a new appearance
        return appendUpdate(pdf, { { 4, withText(newestObject(pdf, 4), "/V 5 0 R", "/V 5 0 R /AP << /N 10 0 R >>") },
            { 10, stamp } });
    if (kind == "roles-metadata-text") // the XMP stream rewritten with text that is no XML
        return appendUpdate(pdf, { { 11, notXml } });
    if (kind == "metadata-content") // the catalog's /Metadata pointed at the page's content stream
        return appendUpdate(pdf, { { 1, withText(root, "/Type /Catalog", "/Type /Catalog /Metadata 7 0 R") } });
    if (kind == "metadata-text") // the catalog's /Metadata pointed at a new stream that is no XML
        return appendUpdate(pdf, { { 1, withText(root, "/Type /Catalog", "/Type /Catalog /Metadata 10 0 R") },
            { 10, notXml } });
    if (kind == "version") // the catalog's /Version added
        return appendUpdate(pdf, { { 1, withText(root, "/Type /Catalog", "/Type /Catalog /Version /2.0") } });
    if (kind == "roles-extensions") // the indirect extension dictionary rewritten
        return appendUpdate(pdf, { { 10, "<< /ADBE << /BaseVersion /1.7 /ExtensionLevel 8 >> >>" } });
    if (kind == "roles-second-form") // a second signature adds the form's /DA and a /DR font
        return appendUpdate(pdf, { { 1, withText(withText(root, "/SigFlags 3", "/SigFlags 3 /DA (/Helv 0 Tf 0 g)"),
                                            "/Helv 13 0 R", "/Helv 13 0 R /F2 22 0 R") },
            { 12, signed2 }, { 20, secondSig }, { 21, stamp }, { 22, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>" } });
    if (kind == "roles-second-locked") // a second signature locks its own widget: /F 132
        return appendUpdate(pdf, { { 12, withText(signed2, "/F 4", "/F 132") }, { 20, secondSig }, { 21, stamp } });
    if (kind == "roles-custom-key") // the second field signed, its appearance, also under the page's /FooBar, rewritten
        return appendUpdate(pdf, { { 12, withText(signed2, "/N 21 0 R", "/N 14 0 R") }, { 20, secondSig }, { 14, stamp } });
    if (kind == "form-da") // the form's /DA made white while the text widget has no appearance
        return appendUpdate(pdf, { { 1, withText(root, "/SigFlags 3", "/SigFlags 3 /DA (/Helv 0 Tf 1 g)") } });
    if (kind == "fill-da-q") // the text field filled, its /DA and /Q set
        return appendUpdate(pdf, { { 6, withText(kTextWidget, "/T (name)", "/T (name) /V (Alice) /DA (/Helv 0 Tf 0 g) /Q 1") } });
    if (kind == "info") // the document information rewritten: its /X1 is the hidden XObject
        return appendUpdate(pdf, { { 10, "<< /Producer (edited) /XObject << /X1 9 0 R >> >>" } });
    if (kind == "sig-kids-array") // a second signature field whose widget only its indirect /Kids reaches
        return appendUpdate(pdf, { { 1, withText(root, "6 0 R]", "6 0 R 10 0 R]") }, { 3, changesPage("4 0 R 6 0 R 12 0 R") },
            { 10, "<< /FT /Sig /T (second) /Kids 11 0 R >>" }, { 11, "[12 0 R]" },
            { 12, "<< /Type /Annot /Subtype /Widget /P 3 0 R /F 4 /Rect [10 130 110 180] >>" } });
    return appendFormChange(pdf, kind);
}

} // namespace

// The newest text of object num.
std::string newestObject(const std::string& pdf, int num)
{
    const std::string head = "\n" + std::to_string(num) + " 0 obj\n";
    const size_t start = pdf.rfind(head);
    check(start != std::string::npos, "no such object");
    return pdf.substr(start + head.size(), pdf.find("\nendobj", start) - start - head.size());
}

// Appends the objects with a cross-reference table.
std::string appendUpdate(const std::string& pdf, const std::vector<NewObject>& objects)
{
    std::string out = pdf;
    std::string xref = "xref\n";
    for (const NewObject& o : objects)
        xref += writeObject(out, o);
    const size_t at = out.size();
    out += xref + "trailer\n<< /Size 40 /Root 1 0 R /Prev " + std::to_string(previousXref(pdf)) + " >>\nstartxref\n"
        + std::to_string(at) + "\n%%EOF\n";
    return out;
}

// Updates of a changes-* PDF as other writers make them after signing; new
// objects from 10 on.
std::string appendChange(const std::string& pdf, const std::string& kind)
{
    const std::string annots = changesPage("4 0 R 6 0 R 10 0 R");
    const char text[] = "<< /Type /Annot /Subtype /Text /P 3 0 R /Rect [20 140 40 160] /Contents (note) >>";
    const auto withField = [&pdf] { return withText(newestObject(pdf, 1), "6 0 R]", "6 0 R 10 0 R]"); };
    if (kind == "fill") // a value for the text field, whose widget existed when signed
        return appendUpdate(pdf, { { 6, withText(kTextWidget, "/T (name)", "/T (name) /V (Alice)") } });
    if (kind == "annot") // a note with its popup, and a square without the optional /Type
        return appendUpdate(pdf, { { 3, changesPage("4 0 R 6 0 R 10 0 R 11 0 R 12 0 R") }, { 10, text },
            { 11, "<< /Type /Annot /Subtype /Popup /Parent 10 0 R /P 3 0 R /Rect [40 140 140 200] >>" },
            { 12, "<< /Subtype /Square /Rect [150 150 190 190] >>" } });
    if (kind == "widget") // a new text field
        return appendUpdate(pdf, { { 1, withField() }, { 3, annots },
            { 10, withText(kTextWidget, "/T (name)", "/T (late)") } });
    if (kind == "sig-kid") // a second signature field whose widget inherits /FT from its parent
        return appendUpdate(pdf, { { 1, withField() }, { 3, changesPage("4 0 R 6 0 R 11 0 R") },
            { 10, "<< /FT /Sig /T (second) /Kids [11 0 R] >>" },
            { 11, "<< /Type /Annot /Subtype /Widget /Parent 10 0 R /P 3 0 R /F 4 /Rect [10 130 110 180] >>" } });
    if (kind == "sig-field") // a second signature field, field and widget in one
        return appendUpdate(pdf, { { 1, withField() }, { 3, annots },
            { 10, std::string("<< ") + kWidget + " /T (second) /P 3 0 R >>" } });
    if (kind.rfind("doc-ts", 0) == 0) { // a document time stamp in a new field: invisible, visible or hidden
        const std::string widget = kind == "doc-ts" ? withText(kWidget, "/Rect [10 10 110 60]", "/Rect [0 0 0 0]")
            : kind == "doc-ts-hidden"               ? withText(kWidget, "/F 4", "/F 6")
                                                    : kWidget;
        return appendUpdate(pdf, { { 1, withField() }, { 3, annots },
            { 10, "<< " + widget + " /T (stamp) /P 3 0 R /V 11 0 R >>" },
            { 11, "<< /Type /DocTimeStamp /Filter /Adobe.PPKLite /SubFilter /ETSI.RFC3161 /Contents <3000> >>" } });
    }
    if (kind == "page")
        return appendUpdate(pdf, { { 2, "<< /Type /Pages /Kids [3 0 R 10 0 R] /Count 2 >>" },
            { 10, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>" } });
    if (kind == "content") // the signed content stream rewritten
        return appendUpdate(pdf, { { 7, stream("q 1 0 0 1 20 60 cm /X1 Do Q") } });
    if (kind == "posing-metadata") // the signed content stream rewritten, its dictionary posing as metadata
        return appendUpdate(pdf, { { 7, typedStream("/Type /Metadata", "q 1 0 0 1 20 60 cm /X1 Do Q") } });
    if (kind == "contents-swap") // the page given another content stream
        return appendUpdate(pdf, { { 3, changesPage("4 0 R 6 0 R", "10 0 R") }, { 10, stream("") } });
    if (kind == "xobject") // the drawn form XObject rewritten
        return appendUpdate(pdf, { { 8, kHiddenXObject } });
    if (kind == "shadow") // hide and replace: the hidden XObject, signed, made the drawn one
        return appendUpdate(pdf, { { 3, changesPage("4 0 R 6 0 R", "7 0 R", "9 0 R") } });
    if (kind == "catalog") // an action to run on opening
        return appendUpdate(pdf, { { 1, withText(newestObject(pdf, 1), "/Type /Catalog", "/Type /Catalog /OpenAction 10 0 R") },
            { 10, "<< /S /JavaScript /JS (app.alert(1)) >>" } });
    if (kind == "packed-annot") // the note inside an object stream
        return appendPackedUpdate(pdf, { { 3, annots } }, { { 10, text } });
    if (kind == "longname") // a /Subtype of 20 characters
        return appendUpdate(pdf, { { 3, annots }, { 10, withText(text, "/Text", "/ABCDEFGHIJKLMNOPQRST") } });
    if (kind == "broken") { // the note's cross-reference entry points into the first revision
        std::string out = appendChange(pdf, "annot");
        out.replace(out.find("\n", out.rfind("\n10 1\n") + 1) + 1, 10, "0000000050");
        return out;
    }
    if (kind == "broken-signed") { // the form filled, then the signed content stream's header broken:
        std::string out = appendChange(pdf, "fill"); // reading the signed revision rebuilds the file
        return out.replace(out.find("\n7 0 obj") + 1, 7, "7 0 xbj");
    }
    if (kind == "repair") { // the newest startxref points nowhere: the engine rebuilds the file
        std::string out = appendChange(pdf, "fill");
        const size_t at = out.rfind("startxref\n") + 10;
        return out.replace(at, out.find('\n', at) - at, "17");
    }
    return appendRoleChange(pdf, kind);
}

