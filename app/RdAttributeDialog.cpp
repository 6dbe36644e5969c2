/*
 * Shows the properties of one seal or signature record in a dialog with four tabs: signature,
 * timestamp, seal and certificate level. The pages are built in the constructor and placed by
 * layoutPages on every resize. onShowSealInfo fills every page from a CT_SealData record and keeps
 * the signer certificate, record format and trust, so the certificate buttons can later open the
 * shared RdCertificateDialog. setRecipientCertificate must come before onShowSealInfo for its line
 * to appear. setCurrentTab chooses the tab shown on the next showEvent.
 */
#include "RdAttributeDialog.h"

#include "BoundedImage.h"
#include "CT_SealData.h"
#include "CT_SignedInfo.h"
#include "RdCertificateDialog.h"
#include "RdSealVerdict.h"
#include "RdSignCheck.h"
#include "Stampel.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTextEdit>

#include <cstring>

namespace {

const char kIconRoot[] = ":/icons/source/icons/";
const char kButtonStyle[] = "background-color:rgb(59, 183, 119)";
const char kEditStyle[] = "border:1px solid rgb(150, 150, 150)";
constexpr int kTextWidth = 480;
constexpr int kSealPictureSize = 200;

QString iconPath(const QString& name)
{
    return kIconRoot + name;
}

// Policy identifiers of extended-validation certificates, which give level 4
// when the policies text is exactly one of them.
const char* const kEvPolicies[] = {
    "1.3.6.1.4.1.58361.14", "1.2.156.163852.14", "1.2.392.200091.100.721.1", "1.2.616.1.113527.2.5.1.1",
    "1.3.159.1.17.1", "1.3.171.1.1.10.5.2", "1.3.6.1.4.1.13177.10.1.3.10", "1.3.6.1.4.1.14370.1.6",
    "1.3.6.1.4.1.14777.6.1.1", "1.3.6.1.4.1.14777.6.1.2", "1.3.6.1.4.1.17326.10.14.2.1.2",
    "1.3.6.1.4.1.17326.10.14.2.2.2", "1.3.6.1.4.1.17326.10.8.12.1.2", "1.3.6.1.4.1.17326.10.8.12.2.2",
    "1.3.6.1.4.1.22234.2.5.2.3.1", "1.3.6.1.4.1.23223.1.1.1", "1.3.6.1.4.1.29836.1.10", "1.3.6.1.4.1.34697.2.1",
    "1.3.6.1.4.1.34697.2.2", "1.3.6.1.4.1.34697.2.3", "1.3.6.1.4.1.34697.2.4", "1.3.6.1.4.1.40869.1.1.22.3",
    "1.3.6.1.4.1.4146.1.1", "1.3.6.1.4.1.4788.2.202.1", "1.3.6.1.4.1.6334.1.100.1", "1.3.6.1.4.1.6449.1.2.1.5.1",
    "1.3.6.1.4.1.782.1.2.1.8.1", "1.3.6.1.4.1.7879.13.24.1", "1.3.6.1.4.1.8024.0.2.100.1.2", "2.16.156.112554.3",
    "2.16.528.1.1003.1.2.7", "2.16.578.1.26.1.3.3", "2.16.756.1.83.21.0", "2.16.756.1.89.1.2.1.1",
    "2.16.756.5.14.7.4.8", "2.16.792.3.0.4.1.1.4", "2.16.840.1.113733.1.7.23.6", "2.16.840.1.113733.1.7.48.1",
    "2.16.840.1.114028.10.1.2", "2.16.840.1.114171.500.9", "2.16.840.1.114404.1.1.2.4.1", "2.16.840.1.114412.2.1",
    "2.16.840.1.114413.1.7.23.3", "2.16.840.1.114414.1.7.23.3", "2.16.840.1.114414.1.7.24.3", "2.23.140.1.1",
};

// Policy identifiers contained in the text that give levels 1 to 4, tested in that order.
const char* const kLevelPolicies[][3] = {
    {"1.3.6.1.4.1.58361.11", "1.2.156.163852.11", "2.23.140.1.2.1"},
    {"1.3.6.1.4.1.58361.12", "1.2.156.163852.12", "2.23.140.1.2.3"},
    {"1.3.6.1.4.1.58361.13", "1.2.156.163852.13", "2.23.140.1.2.2"},
    {"1.3.6.1.4.1.58361.14", "1.2.156.163852.14", nullptr},
};

// A certificate text up to its first NUL.
QByteArray upToNul(const QByteArray& bytes)
{
    // qstrnlen stops at the first NUL or at the buffer size, so "ABC\0\0" (size 5) gives "ABC",
    // and a buffer without a NUL is kept whole.
    return QByteArray(bytes.constData(), static_cast<int>(qstrnlen(bytes.constData(), bytes.size())));
}

QString textOf(const std::string& text)
{
    return QString::fromUtf8(text.c_str());
}

// Details of the first certificate of a chain text (PEM, or DER one after another).
CertDetailInfo firstCertificate(const QByteArray& chain)
{
    CertDetailInfo info;
    Stampel stampel;
    stampel.getSignCertFromCertChain(chain.constData(), chain.size(), info);
    return info;
}

QLabel* newHeading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Bold);
    label->setFont(font);
    label->setStyleSheet("color:rgb(100, 100, 100);");
    return label;
}

// Every text page is read-only plain text; only the framed ones get the grey border.
QTextEdit* newTextEdit(const char* name, QWidget* parent, bool framed)
{
    auto* edit = new QTextEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setAcceptRichText(false);
    if (framed)
        edit->setStyleSheet(kEditStyle);
    return edit;
}

QPushButton* newCertButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setStyleSheet(kButtonStyle);
    return button;
}

// What a PDF revision written after the signature did, when the signature
// allows it; empty when nothing was written.
QString laterChangeText(int laterChange)
{
    // Each text starts with a newline because showValidity appends it to the "not changed" line.
    // Codes other than 1 to 3 add nothing.
    switch (laterChange) {
    case 1:
        return "\n签名后仅添加了验证数据或文档时间戳";
    case 2:
        return "\n签名后填写了表单或签署了签名域（允许的更改）";
    case 3:
        return "\n签名后添加、修改或删除了注释（允许的更改）";
    default:
        return QString();
    }
}

// Where the seal tab stands among the tabs.
constexpr int kSealTabIndex = 2;

QString sealErrorText(const CT_SealData& record)
{
    return "印章验证错误：" + sealReasonText(record);
}

} // namespace

RdAttributeDialog::RdAttributeDialog(QWidget* parent)
    : QDialog(parent)
{
    // Only a close button is offered. The certificate dialog is created once, hidden, and reused
    // by all three certificate buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    m_certDialog = new RdCertificateDialog(this);
    m_certDialog->hide();
    m_certDialog->resize(530, 680);
    buildSignaturePage();
    buildTimestampPage();
    buildSealPage();
    buildLevelPage();
    setWindowTitle("属性");
    // The pages exist before the tab widget is made, and they are added in the order that
    // kSealTabIndex relies on: the seal page is the third tab.
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName("tabWidget");
    m_tabWidget->addTab(m_signaturePage, "签名属性");
    m_tabWidget->addTab(m_timestampPage, "时间戳");
    m_tabWidget->addTab(m_sealPage, "印章");
    m_tabWidget->addTab(m_levelPage, "证书级别");
}

void RdAttributeDialog::buildSignaturePage()
{
    m_signaturePage = new QWidget;
    m_statusIcon = new QLabel(m_signaturePage);
    m_statusIcon->setObjectName("statusIcon");
    m_summaryEdit = newTextEdit("summaryEdit", m_signaturePage, true);
    m_validityLabel = newHeading("有效性小结", m_signaturePage);
    m_validityEdit = newTextEdit("validityEdit", m_signaturePage, true);
    m_signerLabel = newHeading("签名者信息", m_signaturePage);
    m_signerEdit = newTextEdit("signerEdit", m_signaturePage, false);
    m_signCertButton = newCertButton("显示签章证书", m_signaturePage);
    m_signCertButton->setObjectName("signCertButton");
    connect(m_signCertButton, &QPushButton::clicked, this, &RdAttributeDialog::onShowSignCert);
}

void RdAttributeDialog::buildTimestampPage()
{
    m_timestampPage = new QWidget;
    m_timestampIcon = new QLabel(m_timestampPage);
    m_timestampEdit = newTextEdit("timestampEdit", m_timestampPage, true);
    m_tsaCertButton = newCertButton("显示时间戳证书", m_timestampPage);
    m_tsaCertButton->setObjectName("tsaCertButton");
    // Hidden until a record with a timestamp is shown; showTimestamp toggles it.
    m_tsaCertButton->hide();
    connect(m_tsaCertButton, &QPushButton::clicked, this, &RdAttributeDialog::onShowTsaCert);
}

void RdAttributeDialog::buildSealPage()
{
    m_sealPage = new QWidget;
    m_sealEdit = newTextEdit("sealEdit", m_sealPage, false);
    m_sealPictureLabel = new QLabel("印章图片", m_sealPage);
    m_sealPicture = new QLabel(m_sealPage);
    m_sealPicture->setObjectName("sealPicture");
    m_sealPicture->setAlignment(Qt::AlignCenter);
}

void RdAttributeDialog::buildLevelPage()
{
    m_levelPage = new QWidget;
    m_levelIcon = new QLabel(m_levelPage);
    m_levelIcon->setObjectName("levelIcon");
    m_levelEdit = newTextEdit("levelEdit", m_levelPage, true);
    m_levelCertButton = newCertButton("显示签名证书", m_levelPage);
    // The level page's button opens the same signer certificate as the signature page's button.
    connect(m_levelCertButton, &QPushButton::clicked, this, &RdAttributeDialog::onShowSignCert);
}

// The index is kept so showEvent can apply it again. When the seal tab has been removed, the
// indices shift: 2 then selects the level tab.
void RdAttributeDialog::setCurrentTab(int index)
{
    m_tabWidget->setCurrentIndex(index);
    m_currentTab = index;
}

void RdAttributeDialog::onShowSealInfo(CT_SealData* psealdata, const QImage& picture)
{
    // A null record leaves every page showing the previous record.
    if (!psealdata)
        return;
    const CT_SealData& record = *psealdata;
    // The record's local time and algorithm name; an OFD record that has
    // none (a seal just made) shows its signed-info object's, in the same form.
    const CT_SignedInfo* signedInfo = record.docFormat == 1 ? nullptr : record.getSignedInfo();
    QString signTime = record.getSignTime();
    QString algorithm = record.getSignAlgorithm();
    if (signedInfo && signTime.isEmpty())
        signTime = RdSignCheck::localTimeText(RdSignCheck::declaredTime(signedInfo->getSignatureDateTime()));
    if (signedInfo && algorithm.isEmpty())
        algorithm = RdSignCheck::algorithmName(signedInfo->getSignatureMethod());
    showSeal(record, signTime, picture);
    showSummary(record, signTime, algorithm);
    showValidity(record, signTime);
    m_signerEdit->setPlainText(sealIdentityVerified(record) ? "签名者的身份已验证" : "签名者的身份尚未被验证");
    m_timestampIcon->setPixmap(QPixmap(iconPath("T_1.png")));
    showTimestamp(record, signTime);
    showLevel(record);
    // Stored last, for onShowSignCert: the format chooses Base64 decoding (format 2), and the
    // trust flag is passed to the certificate dialog.
    m_recordFormat = record.docFormat;
    m_signerTrusted = sealIdentityVerified(record);
    m_signCertBytes = record.getSignCert();
}

// What the seal tab and the validity tab say about the seal, alike: an
// error with its reason only when a check of the seal itself failed.
QString RdAttributeDialog::sealStateText(const CT_SealData& record)
{
    return sealFaulted(record) ? sealErrorText(record) : QString("印章有效");
}

void RdAttributeDialog::showSeal(const CT_SealData& record, const QString& signTime, const QImage& image)
{
    // A picture from the caller wins. Otherwise the record's picture file is loaded, and if that
    // also fails an empty pixmap clears the old one. Pictures are fitted into 200 x 200 keeping
    // their aspect ratio, so 400 x 300 becomes 200 x 150.
    const QPixmap picture =
        QPixmap::fromImage(image.isNull() ? TCommon::BoundedImage::fromFile(record.getPicPath()) : image);
    m_sealPicture->setPixmap(picture.isNull() ? picture
                                              : picture.scaled(kSealPictureSize, kSealPictureSize, Qt::KeepAspectRatio,
                                                               Qt::SmoothTransformation));
    // A PDF record without a seal has no seal tab; the other tabs keep their
    // order.
    const int sealTab = m_tabWidget->indexOf(m_sealPage);
    if (record.docFormat == 1 && !record.carriesSeal) {
        if (sealTab != -1)
            m_tabWidget->removeTab(sealTab);
        return;
    }
    // The dialog is reused across records, so a seal tab removed for an earlier PDF record is put
    // back at index 2, between the timestamp and level tabs.
    if (sealTab == -1)
        m_tabWidget->insertTab(kSealTabIndex, m_sealPage, "印章");
    m_sealEdit->setPlainText(sealStateText(record) + "，由 " + record.getVidOfCompany() + " 制作\n" + "印章名称：" + record.getSealName()
                             + "\n" + "印章制作日期：" + record.getSealCreateTime() + "\n" + "印章有效日期："
                             + record.getSealvaildStart() + "至" + record.getSealvaildEnd() + "\n\n" + "签章日期："
                             + signTime);
}

void RdAttributeDialog::showSummary(const CT_SealData& record, const QString& signTime, const QString& algorithm)
{
    // The headline comes from the verdict. Unverifiable replaces it with the unverified text,
    // SealInvalid adds the reason on a new line, and Valid with a vendor names that vendor. Other
    // verdicts keep the headline. The time, the algorithm and, when set, the recipient line follow
    // it.
    const RdVerdictText shown = sealVerdictText(record, RdVerdictView::Properties);
    QString summary = shown.headline;
    const QString vendor = record.getVidOfCompany();
    if (shown.verdict == RdSealVerdict::Unverifiable)
        summary = sealUnverifiedText(record);
    else if (shown.verdict == RdSealVerdict::SealInvalid)
        summary += "\n" + shown.reason;
    else if (shown.verdict == RdSealVerdict::Valid && !vendor.isEmpty())
        summary = QString("文档验证有效，由 %1 验证").arg(vendor);
    m_statusIcon->setPixmap(QPixmap(sealIconPath(shown.icon, false)));
    QString text = summary + QString("\n签名时间：%1\n签名算法：%2").arg(signTime, algorithm);
    if (!m_recipient.isEmpty())
        text += QString("\n文档加密证书：%1").arg(m_recipient);
    m_summaryEdit->setPlainText(text);
}

void RdAttributeDialog::setRecipientCertificate(const QString& text)
{
    m_recipient = text;
}

void RdAttributeDialog::showValidity(const CT_SealData& record, const QString& signTime)
{
    const RdSealVerdict verdict = sealVerdict(record);
    // An invalid record that gives its reason (a seal that is not authentic,
    // a page it does not protect) says that, not that the document changed.
    const QString invalid = record.reasonCode == 0 ? QString("文档签名后已被更改")
                                                   : "签名无效：" + sealReasonText(record);
    // Modified gives the changed or reason text, and Unverifiable gives its own text. Every other
    // verdict, SealInvalid included, opens with the unchanged text plus any later-change line; the
    // seal error or identity failure is then appended near the end. The LTV line appears only for
    // ltvEnabled == 1.
    QString text = verdict == RdSealVerdict::Modified       ? invalid
                   : verdict == RdSealVerdict::Unverifiable ? sealUnverifiedText(record)
                                                            : "文档自验证后未被更改" + laterChangeText(record.laterChange);
    text += "\n\n\n";
    text += sealIdentityVerified(record) ? "签名者的身份已验证" : "签名者的身份尚未被验证";
    text += "\n\n\n";
    text += record.hasTsa ? "签名包含受信任的时间戳\n" : "签名时间来自签名者本地计算机上的时钟\n";
    text += QString("签名时间: %1\n\n\n").arg(signTime);
    if (record.ltvEnabled == 1)
        text += "签名已启用LTV";
    if (verdict == RdSealVerdict::SealInvalid)
        text += sealErrorText(record);
    if (verdict == RdSealVerdict::IdentityUnverified)
        text += "签名者身份未能验证：" + sealReasonText(record);
    if (record.onlineSkipped)
        text += "\n" + tr("Online certificate checks were skipped: the time for them ran out.");
    if (!record.unprotectedFiles.isEmpty())
        text += "\n\n未受此印章保护的文件：\n" + record.unprotectedFiles.join('\n');
    m_validityEdit->setPlainText(text);
}

void RdAttributeDialog::showTimestamp(const CT_SealData& record, const QString& signTime)
{
    // Without a timestamp the button is hidden and the time is said to come from the signer's
    // clock. With one, the issuer shown is the subject common name of the first certificate in the
    // timestamp chain.
    m_tsaCertButton->setVisible(record.hasTsa);
    if (!record.hasTsa) {
        m_timestampEdit->setPlainText(QString("签名时间: %1,签名时间来自签名者本地计算机上的时钟").arg(signTime));
        return;
    }
    const QByteArray tsaCert = record.getTsaCert();
    const CertDetailInfo info = firstCertificate(tsaCert);
    m_tsaCertBytes = upToNul(tsaCert);
    m_timestampEdit->setPlainText(
        QString("时间戳有效，由 %1\n签名时间戳时间：%2，此时间来源于受信任的时间戳，防伪造，防篡改，不可抵赖")
            .arg(textOf(info.subjectCommonName), signTime));
}

void RdAttributeDialog::showLevel(const CT_SealData& record)
{
    const QString vendor = record.getVidOfCompany();
    // A record with a vendor shows the seal name and vendor with the question icon, so the level
    // icon of an earlier record does not stay. Otherwise the level and names come from the
    // signer's first certificate.
    if (!vendor.isEmpty()) {
        // The seal names no certificate level; no level of an earlier record stays.
        setLevelIcon(0);
        m_levelEdit->setPlainText(QString("签名者：%1, 单位：%2").arg(record.getSealName(), vendor));
        return;
    }
    const CertDetailInfo info = firstCertificate(record.getSignCert());
    setLevelIcon(certLevel(info.certificatePolicies.c_str()));
    QString text = QString("签名者：%1, 单位：%2").arg(textOf(info.subjectCommonName), textOf(info.subjectOrganization));
    if (sealIdentityVerified(record))
        text += ", 身份真实可信";
    m_levelEdit->setPlainText(text);
}

// A null text gives 0. Newlines are removed first, so a policy list wrapped over several lines
// still matches. The level rows are searched as substrings from level 1 upward and the first hit
// wins: "2.23.140.1.2.2" matches in row index 2 and returns 3. The EV list then needs the whole
// text to equal one identifier. Row 4 shares identifiers with that list, so they give 4 even
// alongside other text.
int RdAttributeDialog::certLevel(const char* policies)
{
    if (!policies)
        return 0;
    const QString text = QString::fromLatin1(policies).remove('\n');
    for (int level = 0; level < 4; ++level) {
        for (const char* identifier : kLevelPolicies[level]) {
            if (identifier && text.contains(QLatin1String(identifier)))
                return level + 1;
        }
    }
    for (const char* identifier : kEvPolicies) {
        if (text == QLatin1String(identifier))
            return 4;
    }
    return 0;
}

void RdAttributeDialog::setLevelIcon(int level)
{
    // Levels 1 to 4 pick "lvN_1.png"; 0 or any other value picks the question icon.
    const QString name = level >= 1 && level <= 4 ? QString("lv%1_1.png").arg(level) : QString("lv_Question_1.png");
    m_levelIcon->setPixmap(QPixmap(iconPath(name)));
}

void RdAttributeDialog::onShowSignCert()
{
    showCertificate(m_signCertBytes, m_recordFormat == 2, m_signerTrusted);
}

void RdAttributeDialog::onShowTsaCert()
{
    // The timestamp certificate is always read as a chain and always shown as trusted.
    showCertificate(m_tsaCertBytes, false, true);
}

// An OFD signer certificate is Base64 text of one DER certificate; the
// others are chains of PEM or DER certificates.
void RdAttributeDialog::showCertificate(const QByteArray& certificate, bool fromBase64, bool trusted)
{
    // The text cut at the first NUL is used for chain parsing and given to the dialog, while the
    // full buffer size is passed as the length. If no chain is found, the single certificate
    // stands as the chain. exec blocks until the certificate dialog closes.
    const QByteArray text = upToNul(certificate);
    Stampel stampel;
    CertDetailInfo info;
    if (fromBase64)
        stampel.getCertInfo(QString::fromLatin1(text), certificate.size(), info);
    else
        stampel.getSignCertFromCertChain(certificate.constData(), certificate.size(), info);
    QList<CertDetailInfo> chain;
    stampel.getCertChainInfo(text.constData(), text.size(), chain);
    if (chain.isEmpty())
        chain.append(info);
    m_certDialog->setCertData(text, certificate.size());
    m_certDialog->setCertInfo(info, trusted);
    m_certDialog->setCertChain(chain);
    m_certDialog->exec();
    stampel.UndeleteCertDetail(info);
}

// All four pages are laid out every time, in a column 480 pixels wide centred in the tab widget; a
// 600-pixel-wide tab widget gives x = 300 - 240 = 60. The other pages reuse the summary's
// position, so their text starts at the same place.
void RdAttributeDialog::layoutPages()
{
    const int pageWidth = m_tabWidget->width();
    const int pageHeight = m_tabWidget->height();
    const int x = pageWidth / 2 - kTextWidth / 2;
    m_statusIcon->setGeometry(x, 20, 22, 22);
    m_summaryEdit->setGeometry(x, 52, kTextWidth, 74);
    const QRect summary = m_summaryEdit->geometry();
    m_validityLabel->setGeometry(summary.x(), summary.bottom() + 5, kTextWidth, 30);
    m_validityEdit->setGeometry(summary.x(), m_validityLabel->geometry().bottom() + 1, kTextWidth, 190);
    m_signerLabel->setGeometry(summary.x(), m_validityEdit->geometry().bottom() + 5, kTextWidth, 30);
    m_signerEdit->setGeometry(summary.x(), m_signerLabel->geometry().bottom() + 1, kTextWidth, 60);
    m_signCertButton->setGeometry(pageWidth / 2 - 60, m_signerEdit->geometry().bottom() + 5, 120, 30);

    m_timestampIcon->setGeometry(x, 20, 24, 20);
    m_timestampEdit->setGeometry(summary.x(), summary.y(), kTextWidth, 100);
    m_tsaCertButton->setGeometry(kTextWidth / 2 - 20, m_timestampEdit->geometry().bottom() + 15, 120, 30);

    m_sealEdit->setGeometry(summary.x(), summary.y(), kTextWidth, 210);
    m_sealPictureLabel->setGeometry(summary.x(), m_sealEdit->geometry().bottom() + 20, 200, 30);
    m_sealPicture->setGeometry(pageWidth / 2 - 100, pageHeight / 2, kSealPictureSize, kSealPictureSize);

    m_levelIcon->setGeometry(x, 20, 24, 17);
    m_levelEdit->setGeometry(summary.x(), summary.y(), kTextWidth, 100);
    m_levelCertButton->setGeometry(kTextWidth / 2 - 20, m_levelEdit->geometry().bottom() + 15, 120, 30);
}

void RdAttributeDialog::resizeEvent(QResizeEvent* event)
{
    // The tab widget leaves 40 pixels free at the bottom. It is resized before layoutPages,
    // because that method reads the tab widget's new size.
    m_tabWidget->setGeometry(0, 0, width(), height() - 40);
    layoutPages();
    QDialog::resizeEvent(event);
}

void RdAttributeDialog::showEvent(QShowEvent* event)
{
    // The index last given to setCurrentTab is applied again on every show, replacing any tab the
    // user picked before the dialog was hidden.
    m_tabWidget->setCurrentIndex(m_currentTab);
    QDialog::showEvent(event);
}
