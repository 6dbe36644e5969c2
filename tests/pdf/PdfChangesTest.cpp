// Changes after signing. Each fixture is a signed document (an approval
// signature, a locked field, a certification with DocMDP P 1, 2 or 3) with
// an update appended later, as make-fixtures.sh draws it:
//
//   signed revision: catalog, page, signature widget, text field widget
//   update:          fill | annot (+popup, square) | widget | sig-kid | page | packed-annot | longname | broken | dss
//
// Annotations written after the signed range are listed; the status says
// whether the signature's permissions allow them.

#include "Verified.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using PdfTest::kCorpus;
using PdfTest::kFixtures;
using PdfTest::Verified;

// "Subtype:change_kind:violation" of each change, in order.
std::string describe(const pdf_signature_change* c)
{
    std::string out;
    for (; c; c = c->next)
        out += (out.empty() ? "" : " ") + std::string(c->subtype) + ":" + std::to_string(c->change_kind) + ":"
            + std::to_string(c->violation);
    return out;
}

struct ChangeCase {
    const char* name;
    const char* file;
    int status;
    const char* changes;
};

TEST(PdfChanges, VerdictsByPermission)
{
    const ChangeCase kTests[] = {
        { "approval, no update", "changes-approval.pdf", PDF_SIG_OK, "" },
        { "approval, form filled", "changes-approval-fill.pdf", PDF_SIG_OK, "Widget:2:0" },
        { "approval, note with popup and untyped square added", "changes-approval-annot.pdf", PDF_SIG_OK, "Text:1:0 Square:1:0" },
        { "approval, note in an object stream", "changes-approval-packed-annot.pdf", PDF_SIG_OK, "Text:0:0" },
        { "approval, new field", "changes-approval-widget.pdf", PDF_SIG_CHANGED, "Widget:1:1" },
        { "approval, second signature field below a parent", "changes-approval-sig-kid.pdf", PDF_SIG_OK, "" },
        { "approval, page added", "changes-approval-page.pdf", PDF_SIG_CHANGED, "" },
        { "approval, validation data", "changes-approval-dss.pdf", PDF_SIG_OK, "" },
        { "approval, the note's entry points into the signed revision", "changes-approval-broken.pdf", PDF_SIG_UNKNOWN, "Text:1:0" },
        { "locked, no update", "changes-locked.pdf", PDF_SIG_OK, "" },
        { "locked, form filled", "changes-locked-fill.pdf", PDF_SIG_CHANGED, "Widget:2:0" },
        { "locked, note added", "changes-locked-annot.pdf", PDF_SIG_CHANGED, "Text:1:1 Square:1:1" },
        { "locked, validation data", "changes-locked-dss.pdf", PDF_SIG_OK, "" },
        { "locked, validation data, then a note", "changes-locked-dss-annot.pdf", PDF_SIG_CHANGED, "Text:1:1 Square:1:1" },
        { "P 1, no update", "changes-p1.pdf", PDF_SIG_OK, "" },
        { "P 1, form filled", "changes-p1-fill.pdf", PDF_SIG_CHANGED, "Widget:2:0" },
        { "P 1, validation data", "changes-p1-dss.pdf", PDF_SIG_CHANGED, "" },
        { "P 2, no update", "changes-p2.pdf", PDF_SIG_OK, "" },
        { "P 2, form filled", "changes-p2-fill.pdf", PDF_SIG_OK, "Widget:2:0" },
        { "P 2, note added", "changes-p2-annot.pdf", PDF_SIG_CHANGED, "Text:1:1 Square:1:1" },
        { "P 2, note in an object stream", "changes-p2-packed-annot.pdf", PDF_SIG_CHANGED, "Text:0:1" },
        { "P 2, new field", "changes-p2-widget.pdf", PDF_SIG_CHANGED, "Widget:1:1" },
        { "P 2, second signature field below a parent", "changes-p2-sig-kid.pdf", PDF_SIG_OK, "" },
        { "P 2, page added", "changes-p2-page.pdf", PDF_SIG_CHANGED, "" },
        { "P 2, validation data", "changes-p2-dss.pdf", PDF_SIG_OK, "" },
        { "P 3, note added", "changes-p3-annot.pdf", PDF_SIG_OK, "Text:1:0 Square:1:0" },
        { "P 3, new field", "changes-p3-widget.pdf", PDF_SIG_CHANGED, "Widget:1:1" },
        { "P 3, subtype of 20 characters", "changes-p3-longname.pdf", PDF_SIG_OK, "ABCDEFGHIJKLMNO:1:0" },
    };
    for (const ChangeCase& t : kTests) {
        SCOPED_TRACE(t.name);
        Verified v(kFixtures + "/" + t.file);
        ASSERT_EQ(v.rc, 0) << v.error;
        const pdf_signature_record* r = v.field("Signature1");
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->status, t.status);
        EXPECT_EQ(describe(r->changes), t.changes);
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
    const ChangeCase kTests[] = {
        { "form filled after an approval signature", "form-update-override-appearance-stream.pdf", PDF_SIG_OK, "" },
        { "second signature in a later revision", "minimal-signed-twice-both-created.pdf", PDF_SIG_OK, "" },
    };
    for (const ChangeCase& t : kTests) {
        SCOPED_TRACE(t.name);
        Verified v(kCorpus + t.file);
        ASSERT_EQ(v.rc, 0) << v.error;
        for (const pdf_signature_record* r = v.info.head; r; r = r->next) {
            SCOPED_TRACE(r->field_name);
            EXPECT_EQ(r->status, t.status);
            EXPECT_EQ(describe(r->changes), t.changes);
        }
    }
}

} // namespace
