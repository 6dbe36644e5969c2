// Changes after signing. Each fixture is a signed document (an approval
// signature, a locked field, a certification with DocMDP P 1, 2 or 3) with
// an update appended later, as make-fixtures.sh draws it:
//
//   signed revision: catalog, page (content stream 7 drawing XObject 8;
//                    XObject 9 present but unused), signature widget, text field widget
//   update:          fill | annot (+popup, square) | widget | sig-kid | sig-field | doc-ts | page
//                    | content | contents-swap | xobject | shadow | catalog | packed-annot
//                    | longname | broken | broken-signed | repair | dss | ltv-first, then ltv-second
//                    | history-replaced | form-da-ap-null | doc-ts-visible | doc-ts-hidden | need-appearances
//
//   changes-roles:   as approval, but the text widget's appearance is XObject 8 (drawn by the
//                    page too), the signature widget's is 9, the page's /Contents [7 25] names a
//                    missing object, with an /Extensions dictionary, XMP metadata, an empty
//                    signature field whose appearance the page names under /FooBar, and a /DR font
//   changes-form:    as approval, every widget with a stream appearance: the text field's indirect
//                    appearance dictionary also the catalog's /Custom, a choice field, two check boxes
//                    sharing one appearance dictionary, the form's /DA naming /Helv, /DR /XObject /FRM;
//                    in changes-form-bare the text field has no appearance
//   changes-dss:     as approval, the signed /DSS listing content stream 7 under /Certs and the page
//                    under a key of its own
//   changes-hidden:  as approval, with a cross-reference section inside the signed bytes that
//                    redefines content stream 7 and whose /Prev names the signed section
//   changes-stm-after: as approval, content stream 7 left out of the table, the trailer's /XRefStm
//                    naming the end of the signed file
//   changes-info:    as approval, with document information 10 named by the trailer; in
//                    changes-info-shared it is also the page's /Resources
//
// Every object a later revision writes is compared with the signed one;
// annotations and forbidden changes are listed, and the status says whether
// the signature's permissions allow what changed.

#include "CorpusGuard.h"
#include "Verified.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using PdfTest::kCorpus;
using PdfTest::kFixtures;
using PdfTest::Verified;

// "Subtype:change_kind:violation" of each change (the /Type when there is
// no /Subtype), in order.
std::string describe(const pdf_signature_change* c)
{
    std::string out;
    for (; c; c = c->next)
        out += (out.empty() ? "" : " ") + std::string(c->subtype[0] ? c->subtype : c->type) + ":"
            + std::to_string(c->change_kind) + ":" + std::to_string(c->violation);
    return out;
}

struct ChangeCase {
    const char* name;
    const char* file;
    int status;
    const char* changes;
    int later;
};

TEST(PdfChanges, VerdictsByPermission)
{
    const ChangeCase kTests[] = {
        { "approval, no update", "changes-approval.pdf", PDF_SIG_OK, "", PDF_LATER_NONE },
        { "approval, form filled", "changes-approval-fill.pdf", PDF_SIG_OK, "Widget:2:0", PDF_LATER_FORM },
        { "approval, note with popup and untyped square added", "changes-approval-annot.pdf", PDF_SIG_OK, "Text:1:0 Square:1:0", PDF_LATER_ANNOTS },
        { "approval, note in an object stream", "changes-approval-packed-annot.pdf", PDF_SIG_OK, "Text:0:0", PDF_LATER_ANNOTS },
        { "approval, new text field", "changes-approval-widget.pdf", PDF_SIG_CHANGED, "Catalog:2:1 Page:2:1 Widget:1:1", PDF_LATER_OTHER },
        { "approval, second signature field below a parent", "changes-approval-sig-kid.pdf", PDF_SIG_OK, "", PDF_LATER_FORM },
        { "approval, second signature field without parent", "changes-approval-sig-field.pdf", PDF_SIG_OK, "", PDF_LATER_FORM },
        { "approval, document time stamp", "changes-approval-doc-ts.pdf", PDF_SIG_OK, "", PDF_LATER_LTV },
        { "approval, page added", "changes-approval-page.pdf", PDF_SIG_CHANGED, "Pages:2:1", PDF_LATER_OTHER },
        { "approval, content stream rewritten", "changes-approval-content.pdf", PDF_SIG_CHANGED, ":2:1", PDF_LATER_OTHER },
        { "approval, page given another content stream", "changes-approval-contents-swap.pdf", PDF_SIG_CHANGED, "Page:2:1", PDF_LATER_OTHER },
        { "approval, XObject rewritten", "changes-approval-xobject.pdf", PDF_SIG_CHANGED, "Form:2:1", PDF_LATER_OTHER },
        { "approval, hidden XObject made visible", "changes-approval-shadow.pdf", PDF_SIG_CHANGED, "Page:2:1", PDF_LATER_OTHER },
        { "approval, open action added to the catalog", "changes-approval-catalog.pdf", PDF_SIG_CHANGED, "Catalog:2:1", PDF_LATER_OTHER },
        { "approval, validation data", "changes-approval-dss.pdf", PDF_SIG_OK, "", PDF_LATER_LTV },
        { "approval, the note's entry points into the signed revision", "changes-approval-broken.pdf", PDF_SIG_UNKNOWN, "", PDF_LATER_NONE },
        { "approval, file repaired on opening", "changes-approval-repair.pdf", PDF_SIG_UNKNOWN, "", PDF_LATER_NONE },
        { "approval, reading the signed revision repairs the file", "changes-approval-broken-signed.pdf", PDF_SIG_CHANGED, "", PDF_LATER_NONE },
        { "approval, content stream rewritten posing as metadata", "changes-approval-posing-metadata.pdf", PDF_SIG_CHANGED, "Metadata:2:1", PDF_LATER_OTHER },
        { "locked, no update", "changes-locked.pdf", PDF_SIG_OK, "", PDF_LATER_NONE },
        { "locked, form filled", "changes-locked-fill.pdf", PDF_SIG_CHANGED, "Widget:2:1", PDF_LATER_OTHER },
        { "locked, note added", "changes-locked-annot.pdf", PDF_SIG_CHANGED, "Page:2:1 Text:1:1 Popup:1:1 Square:1:1", PDF_LATER_OTHER },
        { "locked, validation data", "changes-locked-dss.pdf", PDF_SIG_OK, "", PDF_LATER_LTV },
        { "locked, validation data, then a note", "changes-locked-dss-annot.pdf", PDF_SIG_CHANGED, "Page:2:1 Text:1:1 Popup:1:1 Square:1:1", PDF_LATER_OTHER },
        { "locked, validation data, then the field filled", "changes-locked-dss-fill.pdf", PDF_SIG_CHANGED, "Widget:2:1", PDF_LATER_OTHER },
        { "P 1, no update", "changes-p1.pdf", PDF_SIG_OK, "", PDF_LATER_NONE },
        { "P 1, form filled", "changes-p1-fill.pdf", PDF_SIG_CHANGED, "Widget:2:1", PDF_LATER_OTHER },
        { "P 1, validation data", "changes-p1-dss.pdf", PDF_SIG_OK, "", PDF_LATER_LTV },
        { "P 1, document time stamp", "changes-p1-doc-ts.pdf", PDF_SIG_OK, "", PDF_LATER_LTV },
        { "P 1, second signature field", "changes-p1-sig-field.pdf", PDF_SIG_CHANGED, "Catalog:2:1 Page:2:1 Widget:1:1", PDF_LATER_OTHER },
        { "P 2, no update", "changes-p2.pdf", PDF_SIG_OK, "", PDF_LATER_NONE },
        { "P 2, form filled", "changes-p2-fill.pdf", PDF_SIG_OK, "Widget:2:0", PDF_LATER_FORM },
        { "P 2, note added", "changes-p2-annot.pdf", PDF_SIG_CHANGED, "Page:2:1 Text:1:1 Popup:1:1 Square:1:1", PDF_LATER_OTHER },
        { "P 2, note in an object stream", "changes-p2-packed-annot.pdf", PDF_SIG_CHANGED, "Page:2:1 Text:0:1", PDF_LATER_OTHER },
        { "P 2, new text field", "changes-p2-widget.pdf", PDF_SIG_CHANGED, "Catalog:2:1 Page:2:1 Widget:1:1", PDF_LATER_OTHER },
        { "P 2, second signature field below a parent", "changes-p2-sig-kid.pdf", PDF_SIG_OK, "", PDF_LATER_FORM },
        { "P 2, page added", "changes-p2-page.pdf", PDF_SIG_CHANGED, "Pages:2:1", PDF_LATER_OTHER },
        { "P 2, content stream rewritten", "changes-p2-content.pdf", PDF_SIG_CHANGED, ":2:1", PDF_LATER_OTHER },
        { "P 2, validation data", "changes-p2-dss.pdf", PDF_SIG_OK, "", PDF_LATER_LTV },
        { "P 3, note added", "changes-p3-annot.pdf", PDF_SIG_OK, "Text:1:0 Square:1:0", PDF_LATER_ANNOTS },
        { "P 3, new text field", "changes-p3-widget.pdf", PDF_SIG_CHANGED, "Catalog:2:1 Page:2:1 Widget:1:1", PDF_LATER_OTHER },
        { "P 3, hidden XObject made visible", "changes-p3-shadow.pdf", PDF_SIG_CHANGED, "Page:2:1", PDF_LATER_OTHER },
        { "P 3, subtype of 20 characters", "changes-p3-longname.pdf", PDF_SIG_OK, "ABCDEFGHIJKLMNO:1:0", PDF_LATER_ANNOTS },

        // What an object is for: numbers referred to before, shared appearances, signed fields, metadata, form defaults.
        { "roles, the missing object the page draws defined", "changes-roles-dangling.pdf", PDF_SIG_CHANGED, ":1:1", PDF_LATER_OTHER },
        { "info, the document information rewritten", "changes-info-rewritten.pdf", PDF_SIG_OK, "", PDF_LATER_NONE },
        { "info, the document information that is also the page's resources rewritten", "changes-info-shared-rewritten.pdf", PDF_SIG_CHANGED, ":2:1", PDF_LATER_OTHER },
        { "roles, page XObject that is also a field appearance rewritten", "changes-roles-shared-xobject.pdf", PDF_SIG_CHANGED, "Form:2:1", PDF_LATER_OTHER },
        { "roles, the same disguised as a form fill", "changes-roles-shared-fill.pdf", PDF_SIG_CHANGED, "Widget:2:0 Form:2:1", PDF_LATER_OTHER },
        { "roles, a form fill rewrites an appearance the page names under a custom key", "changes-roles-custom-key.pdf", PDF_SIG_CHANGED, "Form:2:1", PDF_LATER_OTHER },
        { "roles, the signed field's appearance rewritten", "changes-roles-sig-appearance.pdf", PDF_SIG_CHANGED, "Form:2:1", PDF_LATER_OTHER },
        { "approval, the signed widget given a new appearance", "changes-approval-sig-new-ap.pdf", PDF_SIG_CHANGED, "Widget:2:1", PDF_LATER_OTHER },
        { "approval, catalog metadata pointed at the content stream", "changes-approval-metadata-content.pdf", PDF_SIG_CHANGED, "Catalog:2:1", PDF_LATER_OTHER },
        { "approval, catalog metadata pointed at a stream that is no XML", "changes-approval-metadata-text.pdf", PDF_SIG_CHANGED, "Catalog:2:1", PDF_LATER_OTHER },
        { "roles, metadata rewritten with text that is no XML", "changes-roles-metadata-text.pdf", PDF_SIG_CHANGED, "XML:2:1", PDF_LATER_OTHER },
        { "approval, catalog version added", "changes-approval-version.pdf", PDF_SIG_OK, "", PDF_LATER_NONE },
        { "roles, extension dictionary that only /Extensions reaches rewritten", "changes-roles-extensions.pdf", PDF_SIG_OK, "", PDF_LATER_NONE },
        { "roles, second signature adds the form's /DA and a /DR font", "changes-roles-second-form.pdf", PDF_SIG_OK, "", PDF_LATER_FORM },
        { "approval, form /DA changed while a widget without appearance inherits it", "changes-approval-form-da.pdf", PDF_SIG_CHANGED, "Catalog:2:1", PDF_LATER_OTHER },
        { "roles, second signer sets /F 132 on its widget", "changes-roles-second-locked.pdf", PDF_SIG_OK, "", PDF_LATER_FORM },
        { "approval, text field filled with /DA and /Q", "changes-approval-fill-da-q.pdf", PDF_SIG_OK, "Widget:2:0", PDF_LATER_FORM },
        { "approval, signature field whose widget only an indirect /Kids reaches", "changes-approval-sig-kids-array.pdf", PDF_SIG_OK, "", PDF_LATER_FORM },

        // The signed revision is the section the signed bytes' last startxref names.
        { "hidden, the final startxref names a section hidden inside the signed bytes", "changes-hidden-startxref.pdf", PDF_SIG_CHANGED, ":0:1", PDF_LATER_OTHER },
        { "hidden, an appended section's /Prev names a section hidden inside the signed bytes", "changes-hidden-prev.pdf", PDF_SIG_CHANGED, ":0:1", PDF_LATER_OTHER },
        { "stm-after, the signed trailer's /XRefStm names a stream appended after signing", "changes-stm-after-update.pdf", PDF_SIG_CHANGED, ":0:1", PDF_LATER_OTHER },
        { "approval, a section without /Prev replaces the history", "changes-approval-history-replaced.pdf", PDF_SIG_CHANGED, ":0:1", PDF_LATER_OTHER },

        // Validation data are only the /DSS structure that nothing else refers to.
        { "dss, the content stream that /DSS /Certs lists rewritten", "changes-dss-content.pdf", PDF_SIG_CHANGED, ":2:1", PDF_LATER_OTHER },
        { "dss, the page that an unknown key of /DSS names rewritten", "changes-dss-page.pdf", PDF_SIG_CHANGED, "Page:2:1", PDF_LATER_OTHER },
        { "approval, a second LTV update rewrites the /Certs array and a VRI entry in place", "changes-approval-ltv-second.pdf", PDF_SIG_OK, "", PDF_LATER_LTV },

        // A document time stamp is validation data only while its widget shows nothing.
        { "P 1, visible document time stamp", "changes-p1-doc-ts-visible.pdf", PDF_SIG_CHANGED, "Catalog:2:1 Page:2:1 Widget:1:1", PDF_LATER_OTHER },
        { "P 1, document time stamp whose widget is hidden", "changes-p1-doc-ts-hidden.pdf", PDF_SIG_OK, "", PDF_LATER_LTV },
        { "approval, visible document time stamp", "changes-approval-doc-ts-visible.pdf", PDF_SIG_OK, "", PDF_LATER_FORM },

        // The form's defaults: what draws from them, and what signers and fillers write.
        { "roles, /NeedAppearances and a white form /DA", "changes-roles-need-appearances.pdf", PDF_SIG_CHANGED, "Catalog:2:1", PDF_LATER_OTHER },
        { "approval, /NeedAppearances turned on", "changes-approval-need-appearances.pdf", PDF_SIG_OK, "", PDF_LATER_FORM },
        { "P 1, /NeedAppearances turned on", "changes-p1-need-appearances.pdf", PDF_SIG_CHANGED, "Catalog:2:1", PDF_LATER_OTHER },
        { "roles, a white form /DA while the text widget has an appearance", "changes-roles-white-da.pdf", PDF_SIG_CHANGED, "Catalog:2:1", PDF_LATER_OTHER },
        { "approval, form /DA made white while the text widget's /AP /N is no stream", "changes-approval-form-da-ap-null.pdf", PDF_SIG_CHANGED, "Catalog:2:1 Widget:2:0", PDF_LATER_OTHER },
        { "form bare, /DR gains the /Helv the text field's /DA names, glyphs remapped", "changes-form-bare-helv-differences.pdf", PDF_SIG_CHANGED, "Catalog:2:1", PDF_LATER_OTHER },
        { "form bare, a second signature adds the standard /Helv", "changes-form-bare-helv-second.pdf", PDF_SIG_OK, "", PDF_LATER_FORM },
        { "form, text widget's /AP replaced while the catalog's /Custom names the old one", "changes-form-ap-shared.pdf", PDF_SIG_CHANGED, "Widget:2:1", PDF_LATER_OTHER },
        { "form, second and third signatures name /DR /XObject /FRM anew", "changes-form-frm-third.pdf", PDF_SIG_OK, "", PDF_LATER_FORM },
        { "form, choice field filled with /V and /I", "changes-form-choice-fill.pdf", PDF_SIG_OK, "Widget:2:0", PDF_LATER_FORM },
        { "form, one of two check boxes sharing an appearance dictionary checked", "changes-form-checkbox-fill.pdf", PDF_SIG_OK, "Widget:2:0", PDF_LATER_FORM },
    };
    for (const ChangeCase& t : kTests) {
        SCOPED_TRACE(t.name);
        Verified v(kFixtures + "/" + t.file);
        ASSERT_EQ(v.rc, 0) << v.error;
        const pdf_signature_record* r = v.field("Signature1");
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->status, t.status);
        EXPECT_EQ(describe(r->changes), t.changes);
        EXPECT_EQ(r->later_change, t.later);
    }
}

TEST(PdfChanges, EntryFacts)
{
    Verified v(kFixtures + "/changes-p2-fill.pdf");
    ASSERT_NE(v.info.head, nullptr);
    const pdf_signature_change* c = v.info.head->changes;
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->type, "Annot");
    EXPECT_STREQ(c->ft, "Tx");
    EXPECT_EQ(c->page, 0);
    EXPECT_FLOAT_EQ(c->rect[0], 10);
    EXPECT_FLOAT_EQ(c->rect[1], 100);
    EXPECT_FLOAT_EQ(c->rect[2], 110);
    EXPECT_FLOAT_EQ(c->rect[3], 120);
    EXPECT_EQ(v.info.head->certified, 1);
    EXPECT_EQ(v.info.head->docmdp_p, 2);
}

TEST(PdfChanges, Corpus)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    struct CorpusCase {
        const char* name;
        const char* file;
        int status[2]; // of the first two records; the time stamps' authorities are not trusted
        int later[2];
    };
    const CorpusCase kTests[] = {
        { "form filled after an approval signature", "form-update-override-appearance-stream.pdf", { PDF_SIG_OK, PDF_SIG_OK }, { PDF_LATER_FORM, PDF_LATER_NONE } },
        { "second signature in a later revision", "minimal-signed-twice-both-created.pdf", { PDF_SIG_TIMESTAMP_INVALID, PDF_SIG_TIMESTAMP_INVALID }, { PDF_LATER_FORM, PDF_LATER_NONE } },
        { "validation data and a document time stamp", "pades-lta-dss-indirect-arrs-test.pdf", { PDF_SIG_TIMESTAMP_INVALID, PDF_SIG_OK }, { PDF_LATER_LTV, PDF_LATER_LTV } },
    };
    for (const CorpusCase& t : kTests) {
        SCOPED_TRACE(t.name);
        Verified v(kCorpus + t.file);
        ASSERT_EQ(v.rc, 0) << v.error;
        int i = 0;
        for (const pdf_signature_record* r = v.info.head; r; r = r->next, i++) {
            SCOPED_TRACE(r->field_name);
            EXPECT_EQ(r->status, t.status[i]);
            EXPECT_EQ(describe(r->changes), "");
            EXPECT_EQ(r->later_change, t.later[i]);
        }
    }
}

// A change entry names the object and what happened to it.
TEST(PdfChanges, ForbiddenChangeNamesTheObject)
{
    struct NamedCase {
        const char* file;
        int num;
        const char* what;
    };
    const NamedCase kTests[] = {
        { "changes-approval-content.pdf", 7, "changed" },
        { "changes-roles-dangling.pdf", 25, "defines an object the signed revision referred to" },
        { "changes-dss-content.pdf", 7, "changed" },
        { "changes-hidden-startxref.pdf", 0, "a revision hidden inside the signed bytes" },
        { "changes-approval-history-replaced.pdf", 0, "the signed revision is not in the file's history" },
    };
    for (const NamedCase& t : kTests) {
        SCOPED_TRACE(t.file);
        Verified v(kFixtures + "/" + t.file);
        const pdf_signature_record* r = v.field("Signature1");
        ASSERT_NE(r, nullptr);
        const pdf_signature_change* c = r->changes;
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->num, t.num);
        EXPECT_STREQ(c->what, t.what);
        EXPECT_EQ(c->violation, 1);
    }
}

} // namespace
