// The signature properties dialog and the verification result dialog.

#include "CT_SealData.h"
#include "CT_SignedInfo.h"
#include "Stampel.h"
#include "DialogTesting.h"
#include "RdAttributeDialog.h"
#include "RdCertificateDialog.h"
#include "RdParseOfd.h"
#include "RdSealVerdict.h"
#include "RdShowcertificationresults.h"
#include "pdf-verify.h"
#include "seal-reason.h"

#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

QString text(QWidget& dialog, const char* name)
{
    // Plain text of the named text edit, so texts the dialog writes as HTML compare as plain
    // strings.
    return dialog.findChild<QTextEdit*>(name)->toPlainText();
}

QStringList tabTexts(QWidget& dialog)
{
    // The tab texts in order, used to see which pages are present.
    auto* tabs = dialog.findChild<QTabWidget*>("tabWidget");
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

// A PDF signature record with the fixture chain as signer certificate.
void makePdfRecord(CT_SealData& record)
{
    // docFormat 1 is what these tests use for a PDF record. Times and the algorithm are fixed, so
    // the expected summary lines can be written literally.
    record.docFormat = 1;
    record.setSignTime("2024-05-06 07:08:09");
    record.setSignAlgorithm("SM2");
    // The PEM chain's signer certificate carries the policies that lead to level 2 in
    // levelFromCertificate.
    record.setSignCert(DialogTesting::fixture("chain.pem"));
}

// The status line of the certificate dialog that the action opens.
QString certificateStatus(const std::function<void()>& action)
{
    // The status stays empty if the modal dialog is not a certificate dialog, and "no dialog" is
    // returned if none opened, so the three outcomes compare differently.
    QString status;
    const bool ran = DialogTesting::whileModal(action, [&](QWidget* dialog) {
        if (qobject_cast<RdCertificateDialog*>(dialog))
            status = dialog->findChild<QLabel*>("statusLabel")->text();
    });
    return ran ? status : QString("no dialog");
}

} // namespace

class TestSeal : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        DialogTesting::installTranslation();
    }

    void certLevel_data()
    {
        QTest::addColumn<QByteArray>("policies");
        QTest::addColumn<int>("level");
        // The certificate's policy text is split by line. With two known policies, the one giving
        // level 2 wins over level 3. The extended-validation policy alone gives 4 but gives 0 when
        // another policy is present. A "Policy: " prefix and a trailing newline still match. The
        // "substring" row expects level 1. Empty or unknown text gives 0.
        QTest::newRow("level 2 before level 3") << QByteArray("1.2.156.163852.12\n2.23.140.1.2.2") << 2;
        QTest::newRow("extended validation alone") << QByteArray("2.16.840.1.114412.2.1") << 4;
        QTest::newRow("extended validation with more") << QByteArray("2.16.840.1.114412.2.1\n1.2.3.4") << 0;
        QTest::newRow("substring") << QByteArray("1.2.156.163852.110") << 1;
        QTest::newRow("level 3") << QByteArray("2.23.140.1.2.2") << 3;
        QTest::newRow("level 4") << QByteArray("Policy: 1.3.6.1.4.1.58361.14\n") << 4;
        QTest::newRow("last table entry") << QByteArray("2.23.140.1.1\n") << 4;
        QTest::newRow("empty") << QByteArray("") << 0;
        QTest::newRow("unknown") << QByteArray("1.2.3.4") << 0;
    }
    void certLevel()
    {
        QFETCH(QByteArray, policies);
        QFETCH(int, level);
        QCOMPARE(RdAttributeDialog::certLevel(policies.constData()), level);
    }

    void levelIcons()
    {
        RdAttributeDialog dialog;
        auto* icon = dialog.findChild<QLabel*>("levelIcon");
        // Levels 0 and 5 both show the question icon, and levels 1 to 4 show their own icons.
        const char* const names[] = {"lv_Question_1.png", "lv1_1.png", "lv2_1.png", "lv3_1.png", "lv4_1.png",
                                     "lv_Question_1.png"};
        for (int level = 0; level <= 5; ++level) {
            dialog.setLevelIcon(level);
            QVERIFY2(DialogTesting::showsIcon(icon, names[level]), names[level]);
        }
    }

    // Records the verifier did not check (OFD bare signatures, PDF chains
    // not checked yet) are never shown as valid.
    void verdicts_data()
    {
        QTest::addColumn<int>("certResult");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("certify");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("signer");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("certificateStatus");
        QTest::addColumn<int>("reason");
        const QString untrusted = "签名者的身份尚未被验证";
        const QString trusted = "签名者的身份已验证";
        // certResult 0 is a trusted signer. Any other value, including 5, kNotVerified and
        // PDF_CHAIN_NOT_CHECKED, gives the warning icon and the untrusted texts. A reason code
        // alone makes the record unverifiable.
        QTest::newRow("valid") << 0 << false << 0 << "signature_1.png" << "签名有效" << trusted
                               << "签章验证成功\n-文档自验证后未被修改\n-签名者的身份真实可信"
                               << "签名者的身份有效" << 0;
        QTest::newRow("valid certification") << 0 << false << 1 << "certify_22.png" << "签名有效" << trusted
                                             << "签章验证成功\n-文档自验证后未被修改\n-签名者的身份真实可信"
                                             << "签名者的身份有效" << 0;
        QTest::newRow("modified") << 0 << true << 1 << "signerror_1.png" << "签名无效" << trusted
                                  << "签章验证失败\n-文档自签名后已被更改或损坏\n-签名者的身份真实可信"
                                  << "签名者的身份有效" << 0;
        // Intact, the signer not established: valid with a warning and the reason, in both dialogs.
        const QString identity = "签名有效，但签名者身份未能验证";
        QTest::newRow("untrusted") << 5 << false << 0 << "warning_1.png" << identity << untrusted
                                   << identity + "\n-文档自验证后未被修改\n-签名者证书不受信任" << "签名者的身份未知"
                                   << 0;
        QTest::newRow("OFD signature not verified")
            << RdParseOfd::kNotVerified << false << 0 << "warning_1.png" << identity << untrusted
            << identity + "\n-文档自验证后未被修改\n-签名者证书未经检查" << "签名者的身份未知" << 0;
        QTest::newRow("PDF chain not checked")
            << PDF_CHAIN_NOT_CHECKED << false << 0 << "warning_1.png" << identity << untrusted
            << identity + "\n-文档自验证后未被修改\n-签名者证书未经检查" << "签名者的身份未知" << 0;
        // Checked nothing: neither changed nor unchanged, and the identity not shown as verified.
        QTest::newRow("could not be verified")
            << 0 << false << 0 << "unknown_1.png" << "无法验证此签名：不支持此签名算法" << untrusted
            << "无法验证此签名：不支持此签名算法\n-签名者的身份不信任\n" << "签名者的身份未知"
            << int(SEAL_REASON_UNSUPPORTED_SIGNATURE);
    }

    void verdicts()
    {
        QFETCH(int, certResult);
        QFETCH(bool, modified);
        QFETCH(int, certify);
        QFETCH(QString, icon);
        QFETCH(QString, summary);
        QFETCH(QString, signer);
        QFETCH(QString, result);
        QFETCH(QString, certificateStatus);
        QFETCH(int, reason);
        CT_SealData record;
        makePdfRecord(record);
        record.certVerifyResult = certResult;
        record.docModified = modified;
        record.certifyFlag = certify;
        // The record is marked unverifiable only when a reason is given, as the verifier would do.
        record.unverifiable = reason != SEAL_REASON_NONE;
        record.setReason(reason);

        RdAttributeDialog dialog;
        dialog.onShowSealInfo(&record);
        // The summary is the verdict line followed by the time and algorithm set in makePdfRecord.
        QCOMPARE(text(dialog, "summaryEdit"), summary + "\n签名时间：2024-05-06 07:08:09\n签名算法：SM2");
        QVERIFY(DialogTesting::showsIcon(dialog.findChild<QLabel*>("statusIcon"), icon));
        QCOMPARE(text(dialog, "signerEdit"), signer);
        // The level text ends with the identity phrase exactly when the signer is shown as
        // verified.
        QCOMPARE(text(dialog, "levelEdit").endsWith("身份真实可信"), signer == "签名者的身份已验证");
        QVERIFY(text(dialog, "validityEdit").startsWith(reason == SEAL_REASON_NONE ? "文档" : "无法验证此签名"));
        QVERIFY(!text(dialog, "validityEdit").contains("印章验证错误"));
        // The "signer identity could not be verified" line appears exactly when certResult is
        // non-zero.
        QCOMPARE(text(dialog, "validityEdit").contains("签名者身份未能验证："), certResult != 0);
        // The :: prefix reaches the helper function, because the local string certificateStatus
        // hides its name here.
        QCOMPARE(::certificateStatus([&] { dialog.onShowSignCert(); }), certificateStatus);

        // The result dialog is given the same record and must show the same icon as the properties
        // dialog.
        RdShowcertificationresults results;
        results.setSealData(&record);
        QCOMPARE(results.findChild<QLabel*>("textLabel")->text(), result);
        QVERIFY(DialogTesting::showsIcon(results.findChild<QLabel*>("iconLabel"), icon));
    }

    // The verifiers' reason codes reach the user in Chinese, a value they
    // name kept; a code without a text shows nothing.
    void reasonsTranslated_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("page not protected") << int(SEAL_REASON_PAGE_UNPROTECTED) << QString() << "印章未保护其所在的页面";
        QTest::newRow("digest method named") << int(SEAL_REASON_UNKNOWN_DIGEST_METHOD) << "1.2.3.4"
                                             << "未知的摘要算法 1.2.3.4";
        QTest::newRow("types disagree") << int(SEAL_REASON_ENTRY_TYPES_DISAGREE) << QString()
                                        << "不同类型的签名条目指向同一个 Signature.xml";
        QTest::newRow("PDF data undecodable") << int(SEAL_REASON_UNDECODABLE) << QString() << "无法解码签名数据";
        QTest::newRow("no reason") << int(SEAL_REASON_NONE) << QString() << QString();
    }
    void reasonsTranslated()
    {
        QFETCH(int, reason);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QCOMPARE(sealReasonOfCode(reason, value), shown);
    }

    // A record that gives a reason no verdict rule explains (intact, signer
    // trusted, nothing marked unverifiable) is not shown as valid.
    void unexplainedReasonNotValid()
    {
        CT_SealData record;
        makePdfRecord(record);
        // A timestamp-untrusted reason on an otherwise intact, trusted record gives Unverifiable
        // and the unknown icon. Clearing the reason brings back Valid, which shows the reason
        // alone decides the verdict.
        record.setReason(SEAL_REASON_TIMESTAMP_UNTRUSTED);
        QCOMPARE(sealVerdict(record), RdSealVerdict::Unverifiable);
        RdShowcertificationresults results;
        results.setSealData(&record);
        QVERIFY(DialogTesting::showsIcon(results.findChild<QLabel*>("iconLabel"), "unknown_1.png"));
        record.setReason(SEAL_REASON_NONE);
        QCOMPARE(sealVerdict(record), RdSealVerdict::Valid);
    }

    // A seal just made has no time or algorithm of its own yet: its
    // properties show its signed-info's in the form a reopened one has.
    void justMadeSealAsReopened()
    {
        CT_SignedInfo info;
        // The date is in compact UTC form, 2026-12-13 03:34:56 UTC. It must appear in local time
        // in the same format as a reopened seal. The method must appear as "SM2-SM3".
        info.signatureDateTime = "20261213033456Z";
        info.signatureMethod = "1.2.156.10197.1.501";
        CT_SealData record;
        record.setSignedInfo(&info);
        RdAttributeDialog dialog;
        dialog.onShowSealInfo(&record);
        // The expectation is converted to local time too, so the test passes in any time zone.
        const QString local = QDateTime(QDate(2026, 12, 13), QTime(3, 34, 56), Qt::UTC)
                                  .toLocalTime()
                                  .toString("yyyy-MM-dd hh:mm:ss");
        QVERIFY2(text(dialog, "summaryEdit").endsWith("签名时间：" + local + "\n签名算法：SM2-SM3"),
                 qPrintable(text(dialog, "summaryEdit")));
    }

    void recipientCertificateInSummary()
    {
        CT_SealData record;
        makePdfRecord(record);
        RdAttributeDialog dialog;
        dialog.setRecipientCertificate("CN=Reader (issuer: CN=Reader, serial number: 0A)");
        dialog.onShowSealInfo(&record);
        // The recipient certificate line comes last, after the algorithm line.
        QVERIFY(text(dialog, "summaryEdit").endsWith("签名算法：SM2\n文档加密证书：CN=Reader (issuer: CN=Reader, serial number: 0A)"));
    }

    // A signature that allows what was written after it says what that was.
    void laterChanges_data()
    {
        // laterChange 0 adds no line. Values 1 to 3 each add one line describing the permitted
        // change after "unchanged since verification".
        QTest::addColumn<int>("laterChange");
        QTest::addColumn<QString>("first");
        QTest::newRow("nothing") << 0 << "文档自验证后未被更改\n";
        QTest::newRow("validation data") << 1 << "文档自验证后未被更改\n签名后仅添加了验证数据或文档时间戳\n";
        QTest::newRow("form filled") << 2 << "文档自验证后未被更改\n签名后填写了表单或签署了签名域（允许的更改）\n";
        QTest::newRow("annotations") << 3 << "文档自验证后未被更改\n签名后添加、修改或删除了注释（允许的更改）\n";
    }
    void laterChanges()
    {
        QFETCH(int, laterChange);
        QFETCH(QString, first);
        CT_SealData record;
        makePdfRecord(record);
        record.laterChange = laterChange;
        RdAttributeDialog dialog;
        dialog.onShowSealInfo(&record);
        QVERIFY2(text(dialog, "validityEdit").startsWith(first), qPrintable(text(dialog, "validityEdit")));
    }

    // Online checks the document's time did not allow are named, not hidden.
    void onlineChecksSkipped()
    {
        CT_SealData record;
        makePdfRecord(record);
        RdAttributeDialog dialog;
        // The line is looked up with tr, so it matches in whatever language is installed. It is
        // absent until onlineSkipped is set, and it then becomes the last line of the same
        // dialog's text.
        const QString line = RdAttributeDialog::tr("Online certificate checks were skipped: the time for them ran out.");
        dialog.onShowSealInfo(&record);
        QVERIFY(!text(dialog, "validityEdit").contains(line));
        record.onlineSkipped = true;
        dialog.onShowSealInfo(&record);
        QVERIFY2(text(dialog, "validityEdit").endsWith("\n" + line), qPrintable(text(dialog, "validityEdit")));
    }

    void validityText()
    {
        CT_SealData record;
        makePdfRecord(record);
        // Without a TSA, the time is described as coming from the signer's local clock. ltvEnabled
        // 1 adds the LTV line at the end.
        record.hasTsa = false;
        record.ltvEnabled = 1;
        RdAttributeDialog dialog;
        dialog.onShowSealInfo(&record);
        QCOMPARE(text(dialog, "validityEdit"), QString("文档自验证后未被更改\n\n\n签名者的身份已验证\n\n\n"
                                                       "签名时间来自签名者本地计算机上的时钟\n"
                                                       "签名时间: 2024-05-06 07:08:09\n\n\n签名已启用LTV"));
        QCOMPARE(text(dialog, "timestampEdit"),
                 QString("签名时间: 2024-05-06 07:08:09,签名时间来自签名者本地计算机上的时钟"));
    }

    // Files no reference covers are listed after the validity; the verdict stays.
    void unprotectedFiles()
    {
        CT_SealData record;
        makePdfRecord(record);
        // The unprotected files are listed after the validity in the order given, while the
        // summary still begins with "valid".
        record.unprotectedFiles = QStringList{"/Doc_0/Tpls/Tpl_0/Content.xml", "/Doc_0/PublicRes.xml"};
        RdAttributeDialog dialog;
        dialog.onShowSealInfo(&record);
        QVERIFY(text(dialog, "validityEdit").startsWith("文档自验证后未被更改"));
        QVERIFY2(text(dialog, "validityEdit")
                     .endsWith("\n\n未受此印章保护的文件：\n/Doc_0/Tpls/Tpl_0/Content.xml\n/Doc_0/PublicRes.xml"),
                 qPrintable(text(dialog, "validityEdit")));
        QVERIFY(text(dialog, "summaryEdit").startsWith("签名有效"));
    }

    void pdfRecordTabs()
    {
        RdAttributeDialog dialog;
        // All four tabs exist before any record is shown. A PDF record removes the seal tab, and a
        // second PDF record removes no further tab.
        QCOMPARE(tabTexts(dialog), QStringList({"签名属性", "时间戳", "印章", "证书级别"}));
        CT_SealData first;
        makePdfRecord(first);
        dialog.onShowSealInfo(&first);
        QCOMPARE(tabTexts(dialog), QStringList({"签名属性", "时间戳", "证书级别"}));
        CT_SealData second;
        makePdfRecord(second);
        dialog.onShowSealInfo(&second);
        QCOMPARE(tabTexts(dialog), QStringList({"签名属性", "时间戳", "证书级别"}));
    }

    // The signer certificate's policies give level 2; its names are shown as text.
    void levelFromCertificate()
    {
        CT_SealData record;
        makePdfRecord(record);
        RdAttributeDialog dialog;
        dialog.onShowSealInfo(&record);
        QVERIFY(DialogTesting::showsIcon(dialog.findChild<QLabel*>("levelIcon"), "lv2_1.png"));
        // The names are shown as literal text, so the markup in the subject appears as written.
        QCOMPARE(text(dialog, "levelEdit"), QString("签名者：<b>Signer & Co<br>, 单位：Nimbra Seals, 身份真实可信"));
    }

    // Seal failures say what failed: a seal that is not authentic, used
    // outside its period, expired since its use, made outside the trust
    // store or when its maker's certificate was not valid, or that does not
    // conform to its format is a seal error of its own, "印章无效" with its reason, neither a
    // changed document nor an unverified signer; a changed document stays
    // one.
    void sealFailureTexts_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("certResult");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("validity");
        QTest::addColumn<QString>("sealState");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("summary");
        const QString notAuthentic = "印章不真实：制章者的签名验证失败";
        const QString trusted = "\n-签名者的身份真实可信";
        // sealRow builds the expected texts for a seal error on an unchanged document. The result
        // ends with the trusted line only when certResult is 0, and otherwise with the untrusted
        // line.
        const auto sealRow = [&](const char* name, int certResult, int reason, const QString& text) {
            QTest::newRow(name) << false << certResult << reason << "文档自验证后未被更改"
                                << "印章验证错误：" + text
                                << "印章无效\n-" + text + "\n-文档自验证后未被修改"
                                       + (certResult == 0 ? trusted : QString("\n-签名者的身份不信任"))
                                << "印章无效\n" + text + "\n";
        };
        sealRow("maker's signature broken", 0, int(SEAL_REASON_SEAL_NOT_AUTHENTIC), notAuthentic);
        // A changed document keeps its own texts: the seal is still valid, and the verdict is that
        // the signature is invalid.
        QTest::newRow("document changed") << true << 0 << 0 << "文档签名后已被更改" << "印章有效"
                                          << "签章验证失败\n-文档自签名后已被更改或损坏" + trusted << "签名无效\n";
        sealRow("seal outside its period", 0, int(SEAL_REASON_SEAL_NOT_IN_PERIOD), "签章时印章不在有效期内");
        sealRow("seal expired since its use", 0, int(SEAL_REASON_SEAL_EXPIRED), "印章已过有效期");
        sealRow("maker not trusted", 0, int(SEAL_REASON_MAKER_UNTRUSTED), "印章制作者不受信任");
        sealRow("signer not among the seal's users", 0, int(SEAL_REASON_SIGNER_NOT_IN_SEAL), "签名者未获印章授权");
        sealRow("maker's certificate not valid when the seal was made", 0, int(SEAL_REASON_MAKER_NOT_VALID_THEN),
                "制章时制章者证书不在有效期内");
        // 28 is a non-zero certResult, so the signer is also shown as untrusted.
        sealRow("seal's data malformed, signer untrusted", 28, int(SEAL_REASON_SEAL_MALFORMED), "印章数据不符合格式要求");
        // With no reason code, the certResult kSealExpired alone yields the same seal error text.
        sealRow("seal result only", int(Stampel::kSealExpired), 0, "印章已过有效期");
    }
    void sealFailureTexts()
    {
        QFETCH(bool, modified);
        QFETCH(int, certResult);
        QFETCH(int, reason);
        QFETCH(QString, validity);
        QFETCH(QString, sealState);
        QFETCH(QString, result);
        QFETCH(QString, summary);
        CT_SealData record;
        // The vendor is set so the seal text names its maker in every row.
        record.setVidOfCompany("Vendor");
        record.docModified = modified;
        record.certVerifyResult = certResult;
        record.setReason(reason);
        RdAttributeDialog dialog;
        dialog.onShowSealInfo(&record);
        QVERIFY2(text(dialog, "summaryEdit").startsWith(summary), qPrintable(text(dialog, "summaryEdit")));
        QVERIFY2(text(dialog, "validityEdit").startsWith(validity), qPrintable(text(dialog, "validityEdit")));
        QVERIFY2(text(dialog, "sealEdit").startsWith(sealState + "，由 Vendor 制作\n"), qPrintable(text(dialog, "sealEdit")));
        RdShowcertificationresults results;
        results.setSealData(&record);
        QCOMPARE(results.findChild<QLabel*>("textLabel")->text(), result);
    }

    // An OFD seal with a vendor: the seal page, the vendor sentence, and no
    // level left over from the record shown before.
    void vendorRecord()
    {
        // The first dialog shows a PDF record. The second shows the PDF record and then the OFD
        // one, so the level-2 icon left over must give way to the question icon.
        RdAttributeDialog dialog;
        CT_SealData pdf;
        makePdfRecord(pdf);
        dialog.onShowSealInfo(&pdf);

        RdAttributeDialog ofdDialog;
        ofdDialog.onShowSealInfo(&pdf);
        CT_SealData record;
        record.setSealName("<i>Finance</i>");
        record.setVidOfCompany("Vendor & Co");
        record.setSealCreateTime("2021-01-02 03:04:05");
        record.setSealvaildStart("2021-01-01 00:00:00");
        record.setSealvaildEnd("2031-01-01 00:00:00");
        record.setSignTime("2024-05-06 07:08:09");
        record.setSignCert(DialogTesting::fixture("signer.b64"));
        ofdDialog.onShowSealInfo(&record);
        QVERIFY(text(ofdDialog, "summaryEdit").startsWith("文档验证有效，由 Vendor & Co 验证\n"));
        QCOMPARE(text(ofdDialog, "levelEdit"), QString("签名者：<i>Finance</i>, 单位：Vendor & Co"));
        QVERIFY(DialogTesting::showsIcon(ofdDialog.findChild<QLabel*>("levelIcon"), "lv_Question_1.png"));
        QCOMPARE(text(ofdDialog, "sealEdit"), QString("印章有效，由 Vendor & Co 制作\n印章名称：<i>Finance</i>\n"
                                                      "印章制作日期：2021-01-02 03:04:05\n"
                                                      "印章有效日期：2021-01-01 00:00:00至2031-01-01 00:00:00\n\n"
                                                      "签章日期：2024-05-06 07:08:09"));
        // The seal tab and the validity tab agree on a seal whose signer is
        // not one of its users.
        record.certVerifyResult = Stampel::kSignerNotInSeal;
        // The seal tab's first line and the end of the validity tab both state the same seal
        // error.
        ofdDialog.onShowSealInfo(&record);
        QVERIFY(text(ofdDialog, "sealEdit").startsWith("印章验证错误：签名者未获印章授权，由 Vendor & Co 制作\n"));
        QVERIFY(text(ofdDialog, "validityEdit").endsWith("印章验证错误：签名者未获印章授权"));
        // certVerifyResult is reset here, but the dialog keeps the texts it showed last, because
        // onShowSealInfo is not called again.
        record.certVerifyResult = 0;
        // The OFD signer certificate is one certificate in Base64.
        QString subject;
        // If no dialog opens, subject stays empty and the comparison below fails.
        DialogTesting::whileModal([&] { ofdDialog.onShowSignCert(); }, [&](QWidget* certificate) {
            subject = certificate->findChild<QTreeWidget*>("chainTree")->currentItem()->text(0);
        });
        QCOMPARE(subject, QString("<b>Signer & Co<br>"));
    }

    void timestamp()
    {
        CT_SealData record;
        makePdfRecord(record);
        record.hasTsa = true;
        record.setTsaCert(DialogTesting::fixture("tsa.pem"));
        RdAttributeDialog dialog;
        dialog.onShowSealInfo(&record);
        auto* button = dialog.findChild<QPushButton*>("tsaCertButton");
        // The TSA certificate button is visible only for a record with a TSA, and it is hidden
        // again for a record without one.
        QVERIFY(!button->isHidden());
        QVERIFY(text(dialog, "timestampEdit").startsWith("时间戳有效，由 Dialog Test TSA\n签名时间戳时间：2024-05-06 07:08:09，"));
        QCOMPARE(::certificateStatus([&] { dialog.onShowTsaCert(); }), QString("签名者的身份有效"));

        CT_SealData plain;
        makePdfRecord(plain);
        dialog.onShowSealInfo(&plain);
        QVERIFY(button->isHidden());
    }

    void oddRecords()
    {
        RdAttributeDialog dialog;
        CT_SealData record;
        makePdfRecord(record);
        dialog.onShowSealInfo(&record);
        const QString summary = text(dialog, "summaryEdit");
        // Null leaves the texts of the previous record in place.
        dialog.onShowSealInfo(nullptr);
        QCOMPARE(text(dialog, "summaryEdit"), summary);

        // An OFD record without its signed-info object and with unreadable certificates.
        CT_SealData bare;
        bare.setSignTime("2024-01-01 00:00:00");
        bare.setSignCert("not a certificate");
        bare.hasTsa = true;
        bare.setTsaCert(QByteArray("\0\1junk", 6));
        // Even with certificates that cannot be read, the sign time is shown, the level falls back
        // to the question icon, and both certificate dialogs still open.
        dialog.onShowSealInfo(&bare);
        QVERIFY(text(dialog, "summaryEdit").contains("签名时间：2024-01-01 00:00:00"));
        QVERIFY(DialogTesting::showsIcon(dialog.findChild<QLabel*>("levelIcon"), "lv_Question_1.png"));
        QCOMPARE(::certificateStatus([&] { dialog.onShowSignCert(); }), QString("签名者的身份有效"));
        QCOMPARE(::certificateStatus([&] { dialog.onShowTsaCert(); }), QString("签名者的身份有效"));
    }

    void rememberedTab()
    {
        RdAttributeDialog dialog;
        auto* tabs = dialog.findChild<QTabWidget*>("tabWidget");
        // The remembered tab is applied on every show, so changes to the current tab made while
        // the dialog is hidden are overridden.
        dialog.setCurrentTab(1);
        tabs->setCurrentIndex(0);
        dialog.show();
        QCOMPARE(tabs->currentIndex(), 1);
        dialog.hide();
        tabs->setCurrentIndex(2);
        dialog.show();
        QCOMPARE(tabs->currentIndex(), 1);
    }

    void resultDialogFrame()
    {
        RdShowcertificationresults results;
        results.resize(530, 550);
        results.show();
        // The result dialog keeps its fixed 380 by 140 size despite the earlier resize.
        QCOMPARE(results.size(), QSize(380, 140));
        QCOMPARE(results.windowTitle(), QString("签名验证状态"));
        QVERIFY(DialogTesting::showsIcon(results.findChild<QLabel*>("iconLabel"), "icon_no_sign.png"));
        QCOMPARE(results.findChild<QPushButton*>("showButton")->geometry(), QRect(190, 103, 80, 23));
        QCOMPARE(results.findChild<QLabel*>("textLabel")->textFormat(), Qt::PlainText);
    }

    void resultOpensProperties()
    {
        CT_SealData record;
        makePdfRecord(record);
        record.certVerifyResult = 5;
        RdShowcertificationresults results;
        results.setSealData(&record);
        results.show();
        QString summary;
        bool resultsHidden = false;
        const bool ran = DialogTesting::whileModal([&] { results.findChild<QPushButton*>("showButton")->click(); },
                                                   [&](QWidget* dialog) {
                                                       // The results dialog is checked while the properties
                                                       // dialog runs, so this captures that it was hidden
                                                       // before the modal dialog opened.
                                                       resultsHidden = !results.isVisible();
                                                       summary = text(*dialog, "summaryEdit");
                                                   });
        QVERIFY(ran);
        QVERIFY(resultsHidden);
        QVERIFY(summary.startsWith("签名有效，但签名者身份未能验证\n"));

        RdShowcertificationresults empty;
        // Without a record, the properties dialog still opens, with an empty summary.
        empty.setSealData(nullptr);
        QVERIFY(DialogTesting::whileModal([&] { empty.onShowSignData(); },
                                          [&](QWidget* dialog) { summary = text(*dialog, "summaryEdit"); }));
        QCOMPARE(summary, QString());
    }
};

QTEST_MAIN(TestSeal)
#include "tst_seal.moc"
