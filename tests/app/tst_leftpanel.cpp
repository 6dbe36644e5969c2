/*
 * Drives the left side panel and its signature list through their public calls and checks what a
 * user would see. It covers which page the tool bar selects, the collapse signal and width,
 * thumbnail layout, and the text, tooltip, font and icon of each signature entry. Signature
 * entries are built from a CT_SealData record plus a CertDetailInfo, then read back from the
 * RdSignaturePage tree as a flat list of row texts. The last test builds an RdSignaturePage on its
 * own and presses its rows with the mouse to see which presses emit sigItemClicked, and with what
 * arguments.
 */
#include "CT_SealData.h"
#include "CertDetailInfo.h"
#include "QtCheckedBtn.h"
#include "RdLeftTitleWidget.h"
#include "RdLeftToolBar.h"
#include "RdLeftToolWidget.h"
#include "RdSignaturePage.h"
#include "RdThumbnailPage.h"
#include "TreeItem.h"
#include "pdf-verify.h"
#include "seal-reason.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Only the common name is filled in; the entry titles checked below, such as the "Signed by"
// lines, are made from it.
CertDetailInfo signer(const char* name)
{
    CertDetailInfo details;
    details.subjectCommonName = name;
    return details;
}

// A row's text, empty when the row is missing.
QString rowText(QTreeWidgetItem* parent, int index)
{
    QTreeWidgetItem* row = parent->child(index);
    return row ? row->text(0) : QString();
}

// Flattens one entry into nine texts in a fixed order: 0 the title, 1 the validity row, 2 to 4 the
// top's children 1 to 3, 5 to 7 the validity row's children, and 8 the first child of child 1. The
// top's children 1 to 3 and that grandchild are read without a check, so every entry tested must
// have them; only the validity row's children may be absent, and then they read as empty, as for
// an unsigned field.
QStringList rowTexts(QTreeWidgetItem* top)
{
    QTreeWidgetItem* validity = top->child(0);
    return {top->text(0), validity->text(0), top->child(1)->text(0), top->child(2)->text(0), top->child(3)->text(0),
            rowText(validity, 0), rowText(validity, 1), rowText(validity, 2), top->child(1)->child(0)->text(0)};
}

// How a test row classifies its record; entryTexts turns each into CT_SealData flags: Modified
// sets docModified, Unverifiable sets unverifiable plus a reason, Unsigned sets unsignedField, and
// Intact sets none of them.
enum Verdict { Intact, Modified, Unverifiable, Unsigned };

} // namespace

class TestLeftPanel : public QObject
{
    Q_OBJECT
private slots:
    // Registering the enum lets QSignalSpy store the SignaTriggerType argument of sigItemClicked,
    // so rowPresses can read it back with value().
    void initTestCase() { qRegisterMetaType<SignaTriggerType>(); }

    void switchingAndCollapsing()
    {
        RdLeftToolWidget panel;
        panel.resize(240, 600);
        panel.show();
        auto* bar = panel.findChild<RdLeftToolBar*>();
        auto* title = panel.findChild<RdLeftTitleWidget*>();
        QSignalSpy collected(&panel, &RdLeftToolWidget::sigCollected);
        // The panel opens on the thumbnail page.
        QCOMPARE(title->title(), QString("Thumbnail"));

        // Clicking the button that is already checked changes nothing and emits no sigCollected.
        QTest::mouseClick(bar->buttons()[0], Qt::LeftButton);
        QCOMPARE(collected.count(), 0);

        // Switching to another page reports false, meaning the panel is open, and unchecks the
        // first button.
        QTest::mouseClick(bar->buttons()[1], Qt::LeftButton);
        QCOMPARE(collected.count(), 1);
        QCOMPARE(collected.last().first().toBool(), false);
        QCOMPARE(title->title(), QString("Signature"));
        QVERIFY(!bar->buttons()[0]->isChecked());

        // onCollected(false) shrinks the panel to the 38-pixel bar and unchecks both buttons, then
        // reports true, the collapsed state.
        panel.onCollected(false);
        QCOMPARE(panel.width(), 38);
        QVERIFY(panel.isCollapsed());
        QVERIFY(!bar->buttons()[0]->isChecked() && !bar->buttons()[1]->isChecked());
        QCOMPARE(collected.last().first().toBool(), true);

        // Reopening with a button click takes the remembered width, 300 here, not the 240 the
        // panel had before collapsing.
        panel.setRememberedWidth(300);
        QTest::mouseClick(bar->buttons()[0], Qt::LeftButton);
        QCOMPARE(panel.width(), 300);
        QVERIFY(!panel.isCollapsed());
        QCOMPARE(title->title(), QString("Thumbnail"));

        // The total of five counts every sigCollected since the spy was made, from the switch and
        // the collapse on; after two calls the last one still reports the panel open.
        panel.showSignaturePage();
        panel.showSignaturePage();
        QCOMPARE(collected.count(), 5);
        QCOMPARE(collected.last().first().toBool(), false);
    }

    void thumbnails()
    {
        RdLeftToolWidget panel;
        panel.resize(240, 600);
        // Four thumbnails give a container 4 * 114 - 10 = 446 pixels high, and thumbnailCount
        // matches what was added.
        panel.addThumbnails(4);
        auto* thumbs = panel.findChild<RdThumbnailPage*>();
        QCOMPARE(thumbs->itemContainer()->height(), 4 * 114 - 10);
        QCOMPARE(panel.thumbnailCount(), 4);
        // The spy starts after the thumbnails are added; calling onThumbChecked directly emits no
        // sigThumbnailChange.
        QSignalSpy changed(&panel, &RdLeftToolWidget::sigThumbnailChange);
        panel.onThumbChecked(2);
        QCOMPARE(changed.count(), 0);
    }

    void entryTexts_data()
    {
        // Each row gives the verdict, the raw certVerifyResult, certifyFlag and hasTsa, and names
        // the expected icon and five texts: title, validity line, then the validity row's three
        // children, which are the change, the identity and the time.
        QTest::addColumn<int>("verdict");
        QTest::addColumn<int>("certResult");
        QTest::addColumn<int>("certify");
        QTest::addColumn<bool>("tsa");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QStringList>("want");
        QTest::newRow("valid") << int(Intact) << 0 << 0 << false << "signature_16"
            << QStringList{"Signed by Alice", "Valid verified document",
                           "The document has not been modified since this signature was applied",
                           "Signer's identity is valid", "Signer time comes from the clock on the signer's local computer"};
        // A modified document is invalid whatever the identity; with hasTsa set, the time line
        // becomes the Chinese timestamp text instead of the local-clock wording.
        QTest::newRow("modified, identity fine") << int(Modified) << 0 << 0 << true << "signerror_16"
            << QStringList{"Signed by Alice", "Invalid signaturet", "The document has been changed since it was signed",
                           "Signer's identity is valid", QStringLiteral("签名包含受信任的时间戳")};
        // certifyFlag 1 changes only the title, to its Chinese form, and the icon, to certify_16.
        QTest::newRow("certified") << int(Intact) << 0 << 1 << false << "certify_16"
            << QStringList{QStringLiteral("由 Alice 验证"), "Valid verified document",
                           "The document has not been modified since this signature was applied",
                           "Signer's identity is valid", "Signer time comes from the clock on the signer's local computer"};
        // Intact, the signer not trusted: a warning that names the reason.
        QTest::newRow("certified, bad certificate") << int(Intact) << 20 << 1 << false << "warning_16"
            << QStringList{QStringLiteral("由 Alice 验证"),
                           "The signature is valid, but the signer's identity could not be verified",
                           "The document has not been modified since this signature was applied",
                           "Signer's identity has not been verified: the signer's certificate is not trusted",
                           "Signer time comes from the clock on the signer's local computer"};
        // certVerifyResult 10 gives the expired wording and 20, above, the not-trusted wording;
        // either one turns an intact entry into the warning case.
        QTest::newRow("certificate expired") << int(Intact) << 10 << 0 << false << "warning_16"
            << QStringList{"Signed by Alice", "The signature is valid, but the signer's identity could not be verified",
                           "The document has not been modified since this signature was applied",
                           "Signer's identity has not been verified: the signer's certificate has expired",
                           "Signer time comes from the clock on the signer's local computer"};
        // Neither valid nor changed: the reason stands where the change would.
        QTest::newRow("could not be verified") << int(Unverifiable) << 0 << 0 << false << "unknown_16"
            << QStringList{"Signed by Alice", "The signature could not be verified",
                           "Reason: unsupported signature algorithm", "Signer's identity has not been verified",
                           "Signer time comes from the clock on the signer's local computer"};
        // The title uses the seal name from setSealName, not the signer, and the validity row has
        // no children, so rowText yields three empty strings.
        QTest::newRow("unsigned field") << int(Unsigned) << PDF_CHAIN_NOT_CHECKED << 0 << false << "unsigned_16"
            << QStringList{"Unsigned signature field Signature2", "Unsigned signature field", "", "", ""};
    }
    void entryTexts()
    {
        QFETCH(int, verdict);
        QFETCH(int, certResult);
        QFETCH(int, certify);
        QFETCH(bool, tsa);
        QFETCH(QString, icon);
        QFETCH(QStringList, want);
        RdLeftToolWidget panel;
        CT_SealData record;
        record.setSealName("Signature2");
        // Each flag is true for exactly one verdict, so Intact leaves all three false.
        record.docModified = verdict == Modified;
        record.unverifiable = verdict == Unverifiable;
        // Only the unverifiable row carries a reason, which then stands in its change line.
        if (verdict == Unverifiable)
            record.setReason(SEAL_REASON_UNSUPPORTED_SIGNATURE);
        record.unsignedField = verdict == Unsigned;
        record.certVerifyResult = certResult;
        record.certifyFlag = certify;
        record.hasTsa = tsa;
        // The last two arguments are the page and the entry's index; runningAreaNumber shows how
        // they reach the area row.
        panel.addSignatureItem(&record, signer("Alice"), 0, 0);
        QTreeWidget* tree = panel.findChild<RdSignaturePage*>()->tree();
        const QStringList texts = rowTexts(tree->topLevelItem(0));
        // Of the nine texts, 0, 1 and 5 to 7 depend on the row; the others are checked as fixed
        // below.
        QCOMPARE((QStringList{texts[0], texts[1], texts[5], texts[6], texts[7]}), want);
        QCOMPARE(texts[2], QString("Signature details"));
        QCOMPARE(texts[8], QString("Certificate details"));
        // The inspection time varies from run to run, so only its fixed prefix is checked.
        QVERIFY(texts[3].startsWith("Last inspection time "));
        QCOMPARE(tree->topLevelItem(0)->toolTip(0), texts[0]);
        QCOMPARE(tree->topLevelItem(0)->font(0).pixelSize(), 12);
        // QIcon has no equality, so both icons are rendered at 16 pixels and the images compared;
        // the expected icon is loaded from the resource path built from the row's icon name.
        const QImage drawn = tree->topLevelItem(0)->icon(0).pixmap(16).toImage();
        QCOMPARE(drawn, QIcon(":/icons/source/icons/" + icon + ".png").pixmap(16).toImage());
    }

    // A signature followed by permitted changes names them where the list
    // would say the document was not modified.
    void laterChangesNamed_data()
    {
        QTest::addColumn<int>("later");
        QTest::addColumn<QString>("change");
        QTest::newRow("nothing") << int(PDF_LATER_NONE)
                                 << "The document has not been modified since this signature was applied";
        QTest::newRow("validation data") << int(PDF_LATER_LTV) << "Validation data was added after signing";
        QTest::newRow("form filled") << int(PDF_LATER_FORM) << "A form was filled in after signing";
        QTest::newRow("annotations") << int(PDF_LATER_ANNOTS) << "Annotations were added after signing";
    }
    void laterChangesNamed()
    {
        QFETCH(int, later);
        QFETCH(QString, change);
        RdLeftToolWidget panel;
        CT_SealData record;
        // Nothing else is set, so the validity line stays valid: a permitted later change only
        // replaces the change line and does not count as modification.
        record.docFormat = 1;
        record.laterChange = later;
        panel.addSignatureItem(&record, signer("Alice"), 0, 0);
        const QStringList texts = rowTexts(panel.findChild<RdSignaturePage*>()->tree()->topLevelItem(0));
        QCOMPARE(texts[1], QString("Valid verified document"));
        QCOMPARE(texts[5], change);
    }

    // An invalid record that gives its reason (a seal that is not authentic)
    // shows the reason where the change would stand.
    void invalidWithReason()
    {
        RdLeftToolWidget panel;
        CT_SealData record;
        // The validity line is the same invalid text as the modified row in entryTexts; only the
        // change line differs.
        record.docModified = true;
        record.setReason(SEAL_REASON_SEAL_NOT_AUTHENTIC);
        panel.addSignatureItem(&record, signer("Alice"), 0, 0);
        const QStringList texts = rowTexts(panel.findChild<RdSignaturePage*>()->tree()->topLevelItem(0));
        QCOMPARE(texts[1], QString("Invalid signaturet"));
        QCOMPARE(texts[5], QString("Reason: the seal is not authentic: its maker's signature does not verify"));
    }

    void runningAreaNumber()
    {
        RdLeftToolWidget panel;
        CT_SealData record;
        // The same record is added three times. The area row numbers entries in the order they
        // were added, not by the index argument, so C, added with index 1, reads S3. The page
        // argument is shown one-based: 0 reads page 1 and 3 reads page 4.
        panel.addSignatureItem(&record, signer("A"), 0, 0);
        panel.addSignatureItem(&record, signer("B"), 3, 0);
        panel.addSignatureItem(&record, signer("C"), 3, 1);
        QTreeWidget* tree = panel.findChild<RdSignaturePage*>()->tree();
        QCOMPARE(tree->topLevelItem(0)->child(3)->text(0), QString("Area:S1 is on the 1 page"));
        QCOMPARE(tree->topLevelItem(2)->child(3)->text(0), QString("Area:S3 is on the 4 page"));
    }

    void rowPresses()
    {
        RdSignaturePage page;
        page.resize(300, 400);
        page.show();
        QStringList texts;
        // Placeholder texts t0, t1, and so on fill every slot addItem expects; no icon name is
        // given.
        for (int i = 0; i < RdSignaturePage::TextCount; ++i)
            texts << QString("t%1").arg(i);
        // Page 2 and index 1 come back below as the locate signal's arguments.
        page.addItem(texts, QString(), 2, 1);
        QSignalSpy clicked(&page, &RdSignaturePage::sigItemClicked);
        QTreeWidget* tree = page.tree();
        QTreeWidgetItem* top = tree->topLevelItem(0);
        // Child rows must be expanded to have an on-screen rectangle to press.
        tree->expandAll();
        QTreeWidgetItem* certificate = top->child(1)->child(0);
        QTreeWidgetItem* place = top->child(3);

        // Presses and releases at the row's centre on the viewport, where the tree takes its mouse
        // events.
        auto press = [&](QTreeWidgetItem* item, Qt::MouseButton button) {
            QTest::mousePress(tree->viewport(), button, {}, tree->visualItemRect(item).center());
            QTest::mouseRelease(tree->viewport(), button, {}, tree->visualItemRect(item).center());
        };
        // Of these five presses only the left press on the certificate row and the left press on
        // the place row emit. The right press on the certificate row and the left presses on the
        // title and validity rows emit nothing.
        press(certificate, Qt::LeftButton);
        press(certificate, Qt::RightButton);
        press(place, Qt::LeftButton);
        press(top, Qt::LeftButton);
        press(top->child(0), Qt::LeftButton);
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(clicked[0][0].value<SignaTriggerType>(), TriggerCertificate);
        QCOMPARE(clicked[1][0].value<SignaTriggerType>(), TriggerLocate);
        QCOMPARE(clicked[1][1].toInt(), 2);
        QCOMPARE(clicked[1][2].toInt(), 1);

        bool menuShown = false;
        // The zero-delay timer runs from the event loop while the context menu opened by the right
        // press is up. It notes that the menu is visible, triggers its second action and closes
        // the menu so that the press can return.
        QTimer::singleShot(0, [&] {
            menuShown = page.menu()->isVisible();
            page.menu()->actions()[1]->trigger();
            page.menu()->close();
        });
        press(top, Qt::RightButton);
        QVERIFY(menuShown);
        // The second menu action emits the verify trigger.
        QCOMPARE(clicked.count(), 3);
        QCOMPARE(clicked[2][0].value<SignaTriggerType>(), TriggerVerify);
    }
};

QTEST_MAIN(TestLeftPanel)
#include "tst_leftpanel.moc"
