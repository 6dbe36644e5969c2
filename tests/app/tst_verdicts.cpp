/*
 * Opens signed OFD and PDF documents in the main window and checks that the status bar, the
 * signature list, the verify dialog and the properties dialog all give each document the same
 * verdict. Each _data slot fills the seven columns declared by addColumns, and both test slots
 * hand the current row to expectEveryViewAlike. That function opens the file, waits for the check
 * to finish, finds the first page holding a record and then compares each view in turn. The two
 * dialogs are opened modally through DialogTesting::whileModal and inspected while they are shown.
 */
#include "CorpusGuard.h"
#include "DialogTesting.h"
#include "FakePrompt.h"
#include "PassageMainWindow.h"
#include "RdCenterWidget.h"
#include "RdPkiDelegate.h"
#include "RdSignTipsWidget.h"
#include "SignaTriggerType.h"

#include "CT_SealData.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

// Both roots come from build-time macros and end in "/", so a row appends its file name directly:
// corpus rows use kCorpus, generated fixtures use kPdfFixtures.
const QString kCorpus = QStringLiteral(NIMBRA_CORPUS_DIR "/");
const QString kPdfFixtures = QStringLiteral(NIMBRA_BINARY_DIR "/tests/pdf/fixtures/");

// For example ("warning", true) gives "warning_16.png" and ("warning", false) gives
// "warning_1.png"; the list is checked with the small form, the status bar and dialogs with the
// large one.
QString iconName(const QString& kind, bool small)
{
    return kind + (small ? "_16.png" : "_1.png");
}

// QIcon has no equality, so both icons are rendered at 16 pixels and the images are compared; the
// expected icon is loaded from the resource prefix.
bool drawsIcon(const QIcon& icon, const QString& name)
{
    return icon.pixmap(16).toImage() == QIcon(":/icons/source/icons/" + name).pixmap(16).toImage();
}

// Gives an empty string when the dialog has no QTextEdit of that object name, so a missing edit
// fails the caller's startsWith check instead of dereferencing null.
QString textOf(QWidget* dialog, const char* name)
{
    auto* edit = dialog->findChild<QTextEdit*>(name);
    return edit ? edit->toPlainText() : QString();
}

// The status-bar text for documents whose seal fails; kSealInvalid repeats one headline for the
// list, verify dialog and properties dialog, in the order of the headlines column.
const QString kSealsInvalid = QStringLiteral("至少一个印章无效");
const QStringList kSealInvalid{"印章无效", "印章无效", "印章无效"};

// Polls for up to 60 seconds until a current tab exists, has stopped loading and its tips label
// shows text, which is taken as the check having finished; gives false on timeout. Once a tab
// exists its tips widget and label are dereferenced unchecked.
bool waitChecked(PassageMainWindow& window)
{
    return QTest::qWaitFor([&] {
        RdCenterWidget* tab = window.curCenterWidget();
        return tab && !tab->isLoading()
               && !tab->findChild<RdSignTipsWidget*>()->findChild<QLabel*>()->text().isEmpty();
    }, 60000);
}

// The page and index of the first record of a tab.
bool firstRecord(RdCenterWidget* tab, int* page)
{
    // Pages are scanned in order and the first whose delegate holds seal data wins; when none
    // does, *page is left equal to pageCount().
    for (*page = 0; *page < tab->pageCount(); ++*page) {
        const RdPkiDelegate* delegate = tab->getPageDelegate(*page);
        if (delegate && !delegate->getSealDataList().isEmpty())
            return true;
    }
    return false;
}

} // namespace

// Both test slots share one checker and one column layout, so seal rows and signature rows are
// compared in exactly the same way.
class TestVerdicts : public QObject
{
    Q_OBJECT
private slots:
    // Installed once before any row, since every expected string is the translated wording.
    void initTestCase() { DialogTesting::installTranslation(); }

    // One record, four views: the status bar, the list, the result dialog
    // and the properties dialog say the same of it.
    void everyViewAlike_data()
    {
        NIMBRA_QTEST_NEEDS_CORPUS();
        addColumns();
        const QString identity = "至少一个签名的签名者身份无法验证";
        const QString warned = "签名有效，但签名者身份未能验证";
        // The same headline in all three places, in the list, verify dialog, properties dialog
        // order of the headlines column.
        const QStringList warnedEverywhere{warned, warned, warned};
        const QStringList unverified{"无法验证此签名", "无法验证此签名", "无法验证此签名"};
        // Used as the change column for rows whose document is untouched after signing.
        const QString unchanged = "文档自验证后未被更改";
        // The corpus seals chain to no trusted root, and their seals' periods
        // have ended since they were used.
        QTest::newRow("invoice, seal expired since its use")
            << kCorpus + "ofd/999.ofd" << kSealsInvalid << "signerror" << "signerror" << kSealInvalid << "印章已过有效期"
            << "原因：印章已过有效期";
        QTest::newRow("OFD signer expired before signing") << kCorpus + "ofd/SESV4SignDoc.ofd" << identity << "warning" << "warning"
                                                           << warnedEverywhere << "签名时签名者证书不在有效期内"
                                                           << unchanged;
        // The status bar keeps the warning icon here while the list and dialogs show the unknown
        // icon, so statusIcon and icon differ; the change column holds the reason line instead of
        // a change.
        QTest::newRow("OFD bare signature value") << kCorpus + "ofd/DigitalSign.ofd" << identity << "warning" << "unknown" << unverified
                                                  << "只有签名值，没有签名者证书" << "原因：只有签名值，没有签名者证书";
        QTest::newRow("PDF form filled after signing")
            << kCorpus + "pdf/form-update-override-appearance-stream.pdf" << identity << "warning" << "warning" << warnedEverywhere
            << "签名者证书已过期" << "签名后填写了表单";
        QTest::newRow("PDF validation data added, time stamp not trusted")
            << kCorpus + "pdf/pades-lta-dss-indirect-arrs-test.pdf" << identity << "warning" << "warning" << warnedEverywhere
            << "时间戳不受信任" << "签名后添加了验证数据";
        QTest::newRow("PDF certification, signer expired") << kCorpus + "pdf/certified-with-indirect-refs-in-dir.pdf"
                                                           << identity << "warning" << "warning" << warnedEverywhere
                                                           << "签名者证书已过期" << unchanged;
        // As with the bare signature value, an undecodable signature gets the unknown icon in the
        // list and dialogs and the reason line in the change column.
        QTest::newRow("PDF contents a placeholder") << kCorpus + "pdf/coverage-anomalies/base.pdf" << identity << "warning" << "unknown"
                                                    << unverified << "无法解码签名数据" << "原因：无法解码签名数据";
        // A changed document keeps each view's own wording of it.
        QTest::newRow("PDF tail not covered") << kCorpus + "pdf/coverage-anomalies/tail-uncovered.pdf" << "至少一个签名是无效"
                                              << "signerror" << "signerror"
                                              << QStringList{"签名无效", "签章验证失败", "签名无效"} << "签名后已被更改"
                                              << "文档签名后已被更改";
    }
    void everyViewAlike() { expectEveryViewAlike(); }

    // A seal's own fault, whatever its signer's chain says: "印章无效" with
    // the invalid icon and the reason on the next line in every view, the
    // document not changed.
    void sealFaultsEveryViewAlike_data()
    {
        // These rows read generated build fixtures rather than the corpus, so the corpus macro is
        // not used here.
        addColumns();
        // Only the file and the reason vary between seal rows; the change column is the reason
        // with the list's "原因：" prefix, since the list's first line under the validity entry is
        // the reason itself.
        const auto row = [](const char* name, const char* file, const QString& reason) {
            QTest::newRow(name) << kPdfFixtures + file << kSealsInvalid << "signerror" << "signerror" << kSealInvalid
                                << reason << "原因：" + reason;
        };
        row("seal expired since its use", "seal-sig-seal-ended.pdf", "印章已过有效期");
        row("GM.0031 seal expired since its use", "gm0031-gm-seal-ended.pdf", "印章已过有效期");
        row("seal used outside its period", "seal-sig-seal-expired.pdf", "签章时印章不在有效期内");
        row("maker's signature broken", "seal-sig-forged-seal.pdf", "印章不真实：制章者的签名验证失败");
        row("maker not trusted", "seal-sig-valid.pdf", "印章制作者不受信任");
        row("made before its maker's certificate was valid", "seal-sig-made-before-maker.pdf",
            "制章时制章者证书不在有效期内");
        row("seal does not conform to its format", "seal-sig-bad-esid.pdf", "印章数据不符合格式要求");
    }
    void sealFaultsEveryViewAlike() { expectEveryViewAlike(); }

private:
    static void addColumns()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("statusIcon");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QStringList>("headlines"); // list, result dialog, properties dialog
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("change"); // the list's row on changes after signing
    }

    // The status bar, the list, the result dialog and the properties dialog
    // of the row's document.
    static void expectEveryViewAlike()
    {
        // The columns come from the current data row; this is called only from the two test slots,
        // whose _data slots declared them through addColumns.
        QFETCH(QString, file);
        QFETCH(QString, status);
        QFETCH(QString, statusIcon);
        QFETCH(QString, icon);
        QFETCH(QStringList, headlines);
        QFETCH(QString, reason);
        QFETCH(QString, change);
        // Declared before the window, so it is destroyed after it and spans the whole check.
        FakePrompt prompt;
        PassageMainWindow window;
        window.openFile(file);
        QVERIFY(waitChecked(window));
        RdCenterWidget* tab = window.curCenterWidget();
        int page = 0;
        // Fails the row when no page has a record; otherwise page selects the record passed to
        // onItemClicked below.
        QVERIFY(firstRecord(tab, &page));

        auto* tips = tab->findChild<RdSignTipsWidget*>();
        QCOMPARE(tips->findChild<QLabel*>()->text(), status);
        // The tips widget's first push button shows the status icon through its style sheet, so
        // the large icon's file name must appear in it; the style sheet is printed on failure.
        const QString tipsIcon = tips->findChildren<QPushButton*>()[0]->styleSheet();
        QVERIFY2(tipsIcon.contains(iconName(statusIcon, false)), qPrintable(tipsIcon));

        const QTreeWidgetItem* entry = tab->findChild<QTreeWidget*>()->topLevelItem(0);
        QVERIFY(drawsIcon(entry->icon(0), iconName(icon, true)));
        // The record's first child is its validity line; that line's first child must equal
        // change, which for seal and undecodable rows is the reason line.
        const QTreeWidgetItem* validity = entry->child(0);
        QCOMPARE(validity->text(0), headlines[0]);
        QCOMPARE(validity->child(0)->text(0), change);
        // The reason may sit in the first or the second line under the validity entry; only the
        // second is printed on failure.
        QVERIFY2(validity->child(0)->text(0).contains(reason) || validity->child(1)->text(0).contains(reason),
                 qPrintable(validity->child(1)->text(0)));

        // whileModal runs the trigger and hands the modal dialog to the inspector; its bool result
        // is verified, so the row fails when it reports false.
        QVERIFY(DialogTesting::whileModal([&] { tab->onItemClicked(TriggerVerify, page, 0); }, [&](QWidget* dialog) {
            const QString text = dialog->findChild<QLabel*>("textLabel")->text();
            QVERIFY2(text.startsWith(headlines[1]) && text.contains(reason), qPrintable(text));
            // A change permitted after signing is named here as in the list.
            if (change.startsWith("签名后"))
                QVERIFY2(text.contains(change) && !text.contains("未被修改"), qPrintable(text));
            QVERIFY(DialogTesting::showsIcon(dialog->findChild<QLabel*>("iconLabel"), iconName(icon, false)));
        }));
        QVERIFY(DialogTesting::whileModal([&] { tab->onItemClicked(TriggerProperty, page, 0); }, [&](QWidget* dialog) {
            const QString summary = textOf(dialog, "summaryEdit");
            QVERIFY2(summary.startsWith(headlines[2]), qPrintable(summary));
            // The reason may appear in either edit, so the summary and validity texts are joined
            // before searching.
            QVERIFY2((summary + textOf(dialog, "validityEdit")).contains(reason), qPrintable(textOf(dialog, "validityEdit")));
            QVERIFY(DialogTesting::showsIcon(dialog->findChild<QLabel*>("statusIcon"), iconName(icon, false)));
        }));
    }
};

// QTEST_MAIN supplies main and the application object; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestVerdicts)
#include "tst_verdicts.moc"
