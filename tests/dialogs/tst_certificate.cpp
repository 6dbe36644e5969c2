// The certificate dialog: common page, chain and field values, saving.

#include "DialogTesting.h"
#include "FakePrompt.h"
#include "RdCertificateDialog.h"
#include "RdEditItem.h"
#include "RdEditWidget.h"
#include "RdTreeWidget.h"
#include "Stampel.h"

#include <QDir>
#include <QProcess>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

// Builds a bare certificate record whose notBefore is derived from its name, so record("Leaf",
// "03", 2) gives "from Leaf". The field pane's text then shows which certificate of a chain the
// dialog is displaying.
CertDetailInfo record(const char* name, const char* serial, int version)
{
    CertDetailInfo info;
    info.subjectCommonName = name;
    info.serialNumber = serial;
    info.version = version;
    info.notBefore = std::string("from ") + name;
    return info;
}

// End entity first, as callers pass chains.
const QList<CertDetailInfo> kChain = {record("Leaf", "03", 2), record("Middle", "02", 1), record("Root", "01", 0)};

// Returns the texts of the rows inside the edit group whose object name is "group" plus the
// number, such as "group0", in the order findChildren returns them. The expected lists below
// compare against that order.
QStringList groupValues(RdCertificateDialog& dialog, int group)
{
    QStringList values;
    for (RdEditItem* row : dialog.findChild<RdEditWidget*>(QString("group%1").arg(group))->findChildren<RdEditItem*>())
        values << row->text();
    return values;
}

QTreeWidget* chainTree(RdCertificateDialog& dialog)
{
    // The chain tree is found by object name, so renaming the widget in the dialog breaks every
    // check that uses this lookup.
    return dialog.findChild<QTreeWidget*>("chainTree");
}

QTreeWidget* fieldTree(RdCertificateDialog& dialog)
{
    // The field tree is an RdTreeWidget, and the QTreeWidget that holds its items is reached
    // through tree().
    return dialog.findChild<RdTreeWidget*>("fieldTree")->tree();
}

QString fieldValue(RdCertificateDialog& dialog)
{
    // Plain text of the pane that shows the value of the field selected in the field tree.
    return dialog.findChild<QTextEdit*>("fieldValueEdit")->toPlainText();
}

// The field tree's leaf with this text under the "Certificate" node.
QTreeWidgetItem* fieldLeaf(RdCertificateDialog& dialog, const QString& text)
{
    // MatchRecursive searches every level, so a leaf is found however deep it sits. If two items
    // had the same text, the first one found would be used. Returns null when no item matches.
    const QList<QTreeWidgetItem*> found = fieldTree(dialog)->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void clickItem(QTreeWidget* tree, QTreeWidgetItem* item)
{
    // Scrolling first keeps the item inside the viewport, so visualItemRect gives a rectangle that
    // can actually be clicked.
    tree->scrollToItem(item);
    // The click goes to the viewport because QTreeWidget receives its mouse events there, not on
    // the tree widget itself.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(item).center());
}

} // namespace

class TestCertificate : public QObject
{
    Q_OBJECT
private slots:
    // Test mode makes QStandardPaths point at test locations, so the dialogs' saved state does not
    // reach the user's own folders.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The expected strings are the Chinese texts, so the translation has to be installed
        // before any dialog is built.
        DialogTesting::installTranslation();
    }

    // Each row maps a key-usage bit mask to the names of its set bits, followed by the mask in
    // lower-case hex in parentheses. A mask of 0 gives only "(0)". In 0x10080 the bit above 0x8000
    // adds no name and is absent from the hex, so the text matches that of 0x80.
    void keyUsage_data()
    {
        QTest::addColumn<uint>("bits");
        QTest::addColumn<QString>("text");
        QTest::newRow("c0") << 0xC0u << "Non Pepudiation, Digial Signature (c0)";
        QTest::newRow("80") << 0x80u << "Digial Signature (80)";
        QTest::newRow("none") << 0u << "(0)";
        QTest::newRow("8006") << 0x8006u << "CRL Signature, Key Certificate Signature, Decipher Only (8006)";
        QTest::newRow("high bits ignored") << 0x10080u << "Digial Signature (80)";
    }
    void keyUsage()
    {
        QFETCH(uint, bits);
        QFETCH(QString, text);
        RdCertificateDialog dialog;
        // formatKeyUsage is called without any certificate set, so it works from the bit mask
        // alone.
        QCOMPARE(dialog.formatKeyUsage(bits), text);
    }

    void extendedKeyUsages()
    {
        // The extended usages sit in indexed slots that need not be contiguous, here 0, 3 and 19.
        // The OID in slot 3 yields no line, and each of the other two yields one line ending in a
        // newline.
        CertDetailInfo info = record("Leaf", "03", 2);
        info.extendedKeyUsages[0] = "1.3.6.1.5.5.7.3.2";
        info.extendedKeyUsages[3] = "1.2.3.4";
        info.extendedKeyUsages[19] = "1.3.6.1.5.5.7.3.4";
        RdCertificateDialog dialog;
        QCOMPARE(dialog.formatExtKeyUsage(info), QString("客户端身份验证\n安全电子邮件\n"));
        dialog.setCertInfo(info, true);
        dialog.setCertChain({info});
        // The leaf is selected first, and then the click handler is called directly with the field
        // type, just as a click on that leaf would call it.
        fieldTree(dialog)->setCurrentItem(fieldLeaf(dialog, "扩展密钥用法"));
        dialog.onTreeClicked(RdCertificateDialog::ExtKeyUsageField, 0);
        // The field pane and the purposes line are each compared with their own expected text.
        QCOMPARE(fieldValue(dialog), QString("客户端身份认证\n安全电子邮件\n"));
        QCOMPARE(dialog.findChild<QLineEdit*>("purposesEdit")->text(), QString("客户端身份验证\n安全电子邮件\n"));
    }

    // The chain is passed end entity first but shown root first: the last element becomes the only
    // top-level item, and each earlier element is nested under the one after it.
    void chainNesting()
    {
        RdCertificateDialog dialog;
        dialog.setCertInfo(kChain[0], false);
        dialog.setCertChain(kChain);
        QTreeWidget* tree = chainTree(dialog);
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* root = tree->topLevelItem(0);
        QCOMPARE(root->text(0), QString("Root"));
        QCOMPARE(root->childCount(), 1);
        QCOMPARE(root->child(0)->text(0), QString("Middle"));
        QCOMPARE(root->child(0)->child(0)->text(0), QString("Leaf"));
        // The intermediate node is expanded, so the leaf is visible without any user action.
        QVERIFY(root->child(0)->isExpanded());
        // The current item is the certificate that was given to setCertInfo, here the leaf.
        QCOMPARE(tree->currentItem(), root->child(0)->child(0));
        // The field tree's top node takes the name of the current certificate.
        QCOMPARE(fieldTree(dialog)->topLevelItem(0)->text(0), QString("Leaf"));
        // The version field reads "V" followed by version plus one, so version 2 shows "V3" and
        // version 0 shows "V1".
        QCOMPARE(fieldValue(dialog), QString("V3"));
    }

    // The current chain item is the one whose serial number matches the certificate shown. A
    // serial that matches nothing, such as 99, falls back to the end entity, which is the first
    // element of the list.
    void currentCertificate_data()
    {
        QTest::addColumn<QString>("shownSerial");
        QTest::addColumn<QString>("current");
        QTest::newRow("leaf") << "03" << "Leaf";
        QTest::newRow("intermediate") << "02" << "Middle";
        QTest::newRow("no match: end entity") << "99" << "Leaf";
    }
    void currentCertificate()
    {
        QFETCH(QString, shownSerial);
        QFETCH(QString, current);
        RdCertificateDialog dialog;
        // A first round with Root selected comes before the second round, so these checks show
        // that a later setCertInfo and setCertChain replace that selection instead of keeping
        // Root.
        dialog.setCertInfo(record("Root", "01", 0), true);
        dialog.setCertChain(kChain);
        dialog.setCertInfo(record("Shown", shownSerial.toUtf8().constData(), 0), true);
        dialog.setCertChain(kChain);
        QCOMPARE(chainTree(dialog)->currentItem()->text(0), current);
    }

    void singleCertificate()
    {
        RdCertificateDialog dialog;
        dialog.setCertInfo(kChain[2], true);
        dialog.setCertChain({kChain[2]});
        QCOMPARE(chainTree(dialog)->topLevelItemCount(), 1);
        QCOMPARE(chainTree(dialog)->topLevelItem(0)->childCount(), 0);
        QCOMPARE(fieldValue(dialog), QString("V1"));

        // An empty chain clears the chain tree and the value pane, but the field tree keeps the
        // Root name from setCertInfo.
        dialog.setCertChain({});
        QCOMPARE(chainTree(dialog)->topLevelItemCount(), 0);
        QCOMPARE(fieldValue(dialog), QString());
        QCOMPARE(fieldTree(dialog)->topLevelItem(0)->text(0), QString("Root"));
    }

    void fieldFollowsChainClicks()
    {
        RdCertificateDialog dialog;
        // The size leaves room for both trees' items to be visible, so the clicks below land on
        // them.
        dialog.resize(530, 670);
        dialog.setCertInfo(kChain[0], true);
        dialog.setCertChain(kChain);
        dialog.show();
        // Mouse clicks reach the widgets reliably only once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* tabs = dialog.findChild<QTabWidget*>("tabWidget");
        // Page 1 holds the chain and the field trees, and clickItem needs them visible to hit
        // their items.
        tabs->setCurrentIndex(1);
        clickItem(fieldTree(dialog), fieldLeaf(dialog, "生效时间"));
        QCOMPARE(fieldValue(dialog), QString("from Leaf"));
        // Clicking Root keeps the same field selected, so the value pane switches to Root's
        // notBefore and the field tree's top node is renamed to Root.
        clickItem(chainTree(dialog), chainTree(dialog)->topLevelItem(0));
        QCOMPARE(fieldValue(dialog), QString("from Root"));
        QCOMPARE(fieldTree(dialog)->topLevelItem(0)->text(0), QString("Root"));

        // Leaving the page and coming back resets the current chain item to the certificate given
        // to setCertInfo, here Leaf.
        tabs->setCurrentIndex(0);
        tabs->setCurrentIndex(1);
        QCOMPARE(chainTree(dialog)->currentItem()->text(0), QString("Leaf"));
    }

    // The signer certificate from a PEM chain, as the properties dialog reads it.
    void realCertificate()
    {
        const QByteArray chain = DialogTesting::fixture("chain.pem");
        // fixture returns an empty array when the file cannot be read, so an empty result is
        // caught here before it can cause confusing failures later.
        QVERIFY(!chain.isEmpty());
        Stampel stampel;
        CertDetailInfo info;
        stampel.getSignCertFromCertChain(chain.constData(), chain.size(), info);
        QList<CertDetailInfo> list;
        stampel.getCertChainInfo(chain.constData(), chain.size(), list);
        QCOMPARE(list.size(), 3);

        RdCertificateDialog dialog;
        // The raw chain is given before setCertInfo and setCertChain, in the same order the
        // properties dialog uses.
        dialog.setCertData(chain, chain.size());
        dialog.setCertInfo(info, false);
        dialog.setCertChain(list);
        QCOMPARE(dialog.findChild<QLabel*>("statusLabel")->text(), QString("签名者的身份未知"));
        // The status label uses plain text, so markup inside certificate names is shown as
        // written.
        QCOMPARE(dialog.findChild<QLabel*>("statusLabel")->textFormat(), Qt::PlainText);
        const QStringList issuedTo = groupValues(dialog, 0);
        // The subject's markup is shown as literal text. Only the first three rows are fixed,
        // because the fourth depends on the fixture in a way that is only checked to be non-empty.
        QCOMPARE(issuedTo.mid(0, 3), QStringList({"<b>Signer & Co<br>", "Nimbra Seals", "Legal"}));
        QVERIFY(!issuedTo[3].isEmpty());
        // The issuer group ends with an empty row because the fixture's issuer has no value for
        // it.
        QCOMPARE(groupValues(dialog, 1), QStringList({"Dialog Test CA", "Nimbra Test", ""}));
        // Group 3 has exactly two rows, and only its second row is checked to be non-empty.
        QCOMPARE(groupValues(dialog, 3).size(), 2);
        QVERIFY(!groupValues(dialog, 3)[1].isEmpty());
        QTreeWidget* tree = chainTree(dialog);
        QCOMPARE(tree->topLevelItem(0)->text(0), QString("Dialog Test Root"));
        QCOMPARE(tree->currentItem()->text(0), QString("<b>Signer & Co<br>"));
        fieldTree(dialog)->setCurrentItem(fieldLeaf(dialog, "证书秘钥用法"));
        dialog.onTreeClicked(RdCertificateDialog::KeyUsageField, 0);
        QCOMPARE(fieldValue(dialog), QString("Non Pepudiation, Digial Signature (c0)"));
        dialog.onTreeClicked(RdCertificateDialog::PoliciesField, 0);
        // QVERIFY2 prints the pane's actual text if the policy OID is missing.
        QVERIFY2(fieldValue(dialog).contains("1.2.156.163852.12"), qPrintable(fieldValue(dialog)));
    }

    // The file holds the one certificate as DER, which openssl reads, for
    // an OFD record (Base64 of the DER) and a PDF record (a PEM chain) alike.
    void save_data()
    {
        // answer is the file name the fake prompt returns for the save dialog, and empty stands
        // for cancelling. length is passed to setCertData. written says whether a file must
        // appear, and warned says whether exactly one message was shown.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("warned");
        QTest::newRow("OFD record") << "cert.cer" << "signer.b64" << 99999 << true << false;
        QTest::newRow("PDF record, chain") << "chain.cer" << "chain.pem" << 99999 << true << false;
        QTest::newRow("non-ASCII name") << "证书.cer" << "signer.b64" << 99999 << true << false;
        // Only 8 bytes of the Base64 text are used, so no certificate can be decoded: a warning
        // appears and no file is written.
        QTest::newRow("text cut short") << "part.cer" << "signer.b64" << 8 << false << true;
        QTest::newRow("cancelled") << "" << "signer.b64" << 99999 << false << false;
        // The subfolder does not exist, so writing fails and a warning is shown.
        QTest::newRow("unwritable") << "missing/cert.cer" << "signer.b64" << 99999 << false << true;
    }
    void save()
    {
        QFETCH(QString, answer);
        QFETCH(QString, fixture);
        QFETCH(int, length);
        QFETCH(bool, written);
        QFETCH(bool, warned);
        QTemporaryDir folder;
        FakePrompt prompt;
        // Paths are placed in the temporary folder, which QTemporaryDir deletes when it goes out
        // of scope.
        prompt.saveAnswer = answer.isEmpty() ? QString() : folder.filePath(answer);
        RdCertificateDialog dialog;
        const QByteArray text = DialogTesting::fixture(qPrintable(fixture));
        dialog.setCertData(text, length);
        dialog.onSaveSignCert();
        QCOMPARE(prompt.saveCaptions, QStringList("另存为"));
        // The failure rows show one message, and the success and cancel rows show none.
        QCOMPARE(prompt.shown.size(), warned ? 1 : 0);
        if (!written) {
            // Failed or cancelled saves leave the folder empty, so no partial file is left behind.
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
            return;
        }
        QProcess openssl;
        // openssl parses the saved file as DER and prints only the subject. Exit code 0 together
        // with "Signer" in the output proves that the signer's certificate was written.
        openssl.start("openssl", {"x509", "-inform", "DER", "-in", prompt.saveAnswer, "-noout", "-subject"});
        QVERIFY(openssl.waitForFinished(30000));
        QCOMPARE(openssl.exitCode(), 0);
        QVERIFY2(openssl.readAllStandardOutput().contains("Signer"), "the signer's certificate");
        QFile file(prompt.saveAnswer);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Both fixture rows must write exactly the bytes of the decoded signer.b64, so the PEM
        // chain row saves only the signer certificate and not the whole chain. trimmed drops the
        // trailing newline before decoding.
        QCOMPARE(file.readAll(), QByteArray::fromBase64(DialogTesting::fixture("signer.b64").trimmed()));
    }
};

QTEST_MAIN(TestCertificate)
#include "tst_certificate.moc"
