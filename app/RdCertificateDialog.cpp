/*
 * Shows a certificate in a two-tab dialog. The common tab has the signer status, a purposes line
 * and four groups for subject, issuer, validity and fingerprints. The detail tab has the chain
 * tree, a fixed field tree and the chosen field's value. setCertInfo fills the common tab and must
 * come before setCertChain, which matches its serial and falls back to its subject name.
 * setCertChain computes each chain certificate's field texts once, keyed by its tree item, and
 * field clicks read them back. setCertData keeps raw bytes that the Ok button turns into DER and
 * writes to a .cer file, and resizeEvent lays everything out by hand.
 */
#include "RdCertificateDialog.h"

#include "RdEditWidget.h"
#include "RdPrompt.h"
#include "RdTreeWidget.h"
#include "Stampel.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstring>
#include <memory>

namespace {

const char kFolderIcon[] = ":/icons/source/icons/folder_closed.png";
const char kCertIcon[] = ":/icons/source/icons/cert16.png";
// Width of every group and detail widget; both layouts centre a column of this width in the tab
// widget.
constexpr int kGroupWidth = 500;
constexpr int kRowHeight = 30;

// Pairs a key-usage bit mask with its display text, which is shown as written and not passed
// through tr.
struct KeyUsageName
{
    int bit;
    const char* name;
};

const KeyUsageName kKeyUsageNames[] = {
    {0x0001, "Encipher Only"},     {0x0002, "CRL Signature"},       {0x0004, "Key Certificate Signature"},
    {0x0008, "Key Agreement"},     {0x0010, "Data Encipherment"},   {0x0020, "Key Encipherment"},
    {0x0040, "Non Pepudiation"},   {0x0080, "Digial Signature"},    {0x8000, "Decipher Only"},
};

// Maps an extended key usage OID to its name in the detail tab's field and to its line in the
// common tab's purposes line.
struct ExtKeyUsage
{
    const char* oid;
    const char* name; // translated
    const char* purpose; // fixed text of the purposes line
};

// OIDs not listed here add nothing to either text. QT_TRANSLATE_NOOP only marks the names for
// extraction; the constructor translates them with tr.
const ExtKeyUsage kExtKeyUsages[] = {
    {"1.3.6.1.5.5.7.3.1", QT_TRANSLATE_NOOP("RdCertificateDialog", "Server auth"), "服务器身份认证\n"},
    {"1.3.6.1.5.5.7.3.2", QT_TRANSLATE_NOOP("RdCertificateDialog", "Client auth"), "客户端身份验证\n"},
    {"1.3.6.1.5.5.7.3.3", QT_TRANSLATE_NOOP("RdCertificateDialog", "Code sign"), "代码签名验证\n"},
    {"1.3.6.1.5.5.7.3.4", QT_TRANSLATE_NOOP("RdCertificateDialog", "Secure email"), "安全电子邮件\n"},
    {"1.3.6.1.5.5.7.3.8", QT_TRANSLATE_NOOP("RdCertificateDialog", "Timestamp"), "时间戳签名验证\n"},
    {"1.3.6.1.5.5.7.3.9", QT_TRANSLATE_NOOP("RdCertificateDialog", "OCSP sign"), "OCSP验证\n"},
};

// A record's text up to its first NUL: nothing hides behind one.
QString textOf(const std::string& text)
{
    return QString::fromUtf8(text.c_str());
}

// A fixed character field, which need not end in a NUL.
QString textOf(const char* field, size_t size)
{
    // The length stops at the first NUL or at size bytes, so a full field with no NUL yields all
    // size bytes and nothing past them is read.
    return QString::fromUtf8(field, static_cast<int>(strnlen(field, size)));
}

// The key is the field id that fieldsOf maps to a text, so each leaf's id must have an entry
// there.
TreeNode* leaf(const QString& text, int key)
{
    return new TreeNode(text, kFolderIcon, true, key, 0);
}

TreeNode* folder(const QString& text)
{
    return new TreeNode(text, kFolderIcon);
}

QPushButton* newButton(const QString& text, const char* styleSheet, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setStyleSheet(styleSheet);
    return button;
}

QLabel* newLabel(const QString& text, QWidget* parent)
{
    // Plain text, so no text set on the label is read as rich text.
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

namespace {

using OwnedX509 = std::unique_ptr<X509, decltype(&X509_free)>;

// A certificate counts only if d2i_X509 used every byte; trailing data fails, so PEM or Base64
// text passed here gives null and certificateDer tries the next form.
OwnedX509 decodeDer(const QByteArray& der)
{
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    OwnedX509 certificate(d2i_X509(nullptr, &p, der.size()), X509_free);
    if (certificate && p != reinterpret_cast<const unsigned char*>(der.constData()) + der.size())
        certificate.reset();
    return certificate;
}

// Reads only the first certificate block of the text; the BIO reads pem's bytes in place and is
// freed before returning.
OwnedX509 decodePem(const QByteArray& pem)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), pem.size()), BIO_free);
    return OwnedX509(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr, X509_free);
}

} // namespace

// The DER of the first certificate of a PEM text, or of the certificate a
// Base64 text or DER bytes hold; empty when none reads.
QByteArray RdCertificateDialog::certificateDer(const QByteArray& text)
{
    // The PEM marker chooses PEM; anything else is first tried as raw DER.
    OwnedX509 certificate = text.contains("-----BEGIN CERTIFICATE-----") ? decodePem(text) : decodeDer(text);
    if (!certificate)
        certificate = decodeDer(QByteArray::fromBase64(text.trimmed()));
    // The failed decode attempts leave entries in the OpenSSL error queue; clearing them keeps
    // later OpenSSL calls on this thread from seeing stale errors.
    ERR_clear_error();
    if (!certificate)
        return QByteArray();
    // With a null output i2d_X509 only returns the length; the second call writes into der. A
    // length mismatch returns an empty array.
    const int length = i2d_X509(certificate.get(), nullptr);
    QByteArray der(length > 0 ? length : 0, '\0');
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    return length > 0 && i2d_X509(certificate.get(), &out) == length ? der : QByteArray();
}

RdCertificateDialog::RdCertificateDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    // The pages are built before buildFrame, which adds them to the tab widget and so gives them a
    // parent.
    buildCommonPage();
    buildDetailPage();
    buildFrame();
    for (const KeyUsageName& usage : kKeyUsageNames)
        m_keyUsageNames.insert(usage.bit, usage.name);
    for (const ExtKeyUsage& usage : kExtKeyUsages)
        m_ekuNames.insert(usage.oid, tr(usage.name));
}

RdEditWidget* RdCertificateDialog::newGroup(const QString& title, const QStringList& rows)
{
    auto* group = new RdEditWidget(m_commonPage);
    // Names run group0, group1 and so on in creation order, which is also their top-to-bottom
    // order in layoutCommonPage.
    group->setObjectName(QString("group%1").arg(m_groups.size()));
    group->setFixedWidth(kGroupWidth);
    group->setTitle(title);
    group->addRows(rows);
    m_groups.append(group);
    return group;
}

void RdCertificateDialog::buildCommonPage()
{
    m_commonPage = new QWidget;
    m_statusLabel = newLabel(tr("The identity of the signer is unknown"), m_commonPage);
    m_purposesEdit = new QLineEdit(m_commonPage);
    m_statusLabel->setObjectName("statusLabel");
    m_purposesEdit->setObjectName("purposesEdit");
    m_purposesEdit->setReadOnly(true);
    m_purposesEdit->setStyleSheet("background:rgb(240, 240, 240);");
    const QStringList names = {tr("common name"), tr("organization"), tr("Organizational Unit")};
    // Issued to gets the three name rows plus serial and Issuer gets only the three names;
    // setCertInfo must pass values in this row order.
    m_issuedToGroup = newGroup(tr("Issued to"), names + QStringList(tr("serial")));
    m_issuerGroup = newGroup(tr("Issuer"), names);
    m_validityGroup = newGroup(tr("Expiration date"), {tr("Issue date"), tr("deadline")});
    m_fingerprintGroup = newGroup(tr("Fingerprint"), {tr("SM3 Fingerprint"), tr("SHA-1 Fingerprint")});
}

void RdCertificateDialog::buildDetailPage()
{
    m_detailPage = new QWidget;
    m_structureLabel = newLabel(tr("Structure"), m_detailPage);
    m_chainTree = new QTreeWidget(m_detailPage);
    m_chainTree->setObjectName("chainTree");
    m_chainTree->setColumnCount(1);
    m_chainTree->setHeaderHidden(true);
    // Clicking another certificate renames the field tree's top node and emits its current item
    // again, so the value pane is refilled from the newly chosen certificate's map.
    connect(m_chainTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        m_fieldTree->setTopItem(item->text(column), QString());
        m_fieldTree->emitCurrentItem();
    });
    m_fieldsLabel = newLabel("证书字段", m_detailPage);
    m_fieldTree = new RdTreeWidget(m_detailPage);
    m_fieldTree->setObjectName("fieldTree");
    // The field tree is built once; only the texts looked up per certificate change.
    m_fieldTree->showData(newFieldTree());
    m_fieldTree->expandAll();
    connect(m_fieldTree, &RdTreeWidget::sigItemClicked, this, &RdCertificateDialog::onTreeClicked);
    m_fieldValueLabel = newLabel(tr("Field value"), m_detailPage);
    m_fieldValueEdit = new QTextEdit(m_detailPage);
    m_fieldValueEdit->setObjectName("fieldValueEdit");
    m_fieldValueEdit->setReadOnly(true);
    m_fieldValueEdit->setAcceptRichText(false);
    m_fieldValueEdit->setStyleSheet("font-size:12px; color:rgb(50, 50, 50)");
}

// The nodes follow the certificate's layout: the top node carries the name, a Certificate folder
// holds the signed fields, and the signature algorithm and value sit beside it. AlgorithmField and
// SignatureAlgorithmField get the same text in fieldsOf.
TreeNode* RdCertificateDialog::newFieldTree() const
{
    auto* root = new TreeNode;
    // The top node's text is replaced by the shown certificate's name.
    TreeNode* top = root->addChild(folder("333"));
    TreeNode* certificate = top->addChild(folder(tr("Certificate")));
    certificate->addChild(leaf(tr("Version"), VersionField));
    certificate->addChild(leaf(tr("Serial"), SerialField));
    certificate->addChild(leaf(tr("Certificate algorithm"), AlgorithmField));
    certificate->addChild(leaf(tr("Issuer"), IssuerField));
    TreeNode* validity = certificate->addChild(folder(tr("Expiration date")));
    validity->addChild(leaf(tr("Effective date"), NotBeforeField));
    validity->addChild(leaf(tr("Expire date"), NotAfterField));
    certificate->addChild(leaf(tr("User"), SubjectField));
    TreeNode* key = certificate->addChild(folder(tr("User public key")));
    key->addChild(leaf(tr("User public key algorithm"), KeyAlgorithmField));
    key->addChild(leaf(tr("User public key"), PublicKeyField));
    TreeNode* extensions = certificate->addChild(folder(tr("Expand")));
    extensions->addChild(leaf(tr("Usage"), KeyUsageField));
    extensions->addChild(leaf(tr("Extended key usage"), ExtKeyUsageField));
    extensions->addChild(leaf(tr("Certificate basic constraints"), BasicConstraintsField));
    extensions->addChild(leaf(tr("User Identifier"), SubjectKeyIdField));
    extensions->addChild(leaf(tr("Issuer Identifier"), AuthorityKeyIdField));
    extensions->addChild(leaf(tr("Issuer information access"), InfoAccessField));
    extensions->addChild(leaf(tr("CRL"), CrlField));
    extensions->addChild(leaf(tr("Certificate strategy"), PoliciesField));
    top->addChild(leaf(tr("Certificate algorithm"), SignatureAlgorithmField));
    top->addChild(leaf(tr("Certificate value"), SignatureValueField));
    return root;
}

void RdCertificateDialog::buildFrame()
{
    setWindowTitle(tr("Certificate information"));
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName("tabWidget");
    m_tabWidget->addTab(m_commonPage, tr("Common"));
    m_tabWidget->addTab(m_detailPage, tr("Detail"));
    connect(m_tabWidget, &QTabWidget::currentChanged, this, [this](int index) {
        // Returning to Detail selects the shown certificate again, even after the user clicked
        // another one in the chain.
        if (index == 1)
            m_chainTree->setCurrentItem(m_currentCertItem);
    });
    m_saveButton = newButton(tr("Ok"),
                             "QPushButton { background-color:rgb(59, 183, 119); border-radius:3px;color:white; }"
                             "QPushButton:hover { background-color:rgb(74, 202, 109); border-radius:3px;color:white; }"
                             "QPushButton:pressed { background-color:rgb(148, 205, 164); border-radius:3px;"
                             "color:white; }",
                             this);
    // Ok saves the certificate; Cancel only hides the dialog, so it keeps its widgets for the next
    // certificate.
    connect(m_saveButton, &QPushButton::clicked, this, &RdCertificateDialog::onSaveSignCert);
    m_cancelButton = newButton(tr("Cancel"),
                               "QPushButton { background-color:rgb(225, 225, 225); border:1px solid rgb(150, 150, "
                               "150); border-radius:3px; }QPushButton:hover { background-color:rgb(200, 200, 200); "
                               "border-radius:3px; }QPushButton:pressed { background-color:rgb(188, 188, 188); "
                               "border-radius:3px; }",
                               this);
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::hide);
}

void RdCertificateDialog::setCertData(const QByteArray& data, int length)
{
    m_certBytes = data;
    // The length is clamped to the buffer: -5 gives 0 bytes and 3000 for 2048 bytes gives 2048.
    // Only these bytes are saved.
    m_certLength = qBound(0, length, data.size());
}

void RdCertificateDialog::setCertInfo(const CertDetailInfo& info, bool isValid)
{
    m_statusLabel->setText(isValid ? tr("Signer's identity is valid") : tr("The identity of the signer is unknown"));
    m_certInfo = info;
    m_purposesEdit->setText(formatExtKeyUsage(info));
    m_purposesEdit->setCursorPosition(0);
    m_subjectName = textOf(info.subjectCommonName);
    m_fieldTree->setTopItem(m_subjectName, QString());
    m_issuedToGroup->setValues({m_subjectName, textOf(info.subjectOrganization),
                                textOf(info.subjectOrganizationalUnit), textOf(info.serialNumber)});
    m_issuerGroup->setValues(
        {textOf(info.issuerCommonName), textOf(info.issuerOrganization), textOf(info.issuerOrganizationalUnit)});
    m_validityGroup->setValues({textOf(info.notBefore), textOf(info.notAfter)});
    m_fingerprintGroup->setValues({textOf(info.sm3Fingerprint), textOf(info.sha1Fingerprint)});
    // Each new certificate opens on the common tab.
    m_tabWidget->setCurrentWidget(m_commonPage);
}

// Walks the record's OIDs in their order and appends each known one's fixed purpose line, so a
// repeated OID gives a repeated line.
QString RdCertificateDialog::formatExtKeyUsage(const CertDetailInfo& info) const
{
    QString purposes;
    for (const std::string& usage : info.extendedKeyUsages) {
        for (const ExtKeyUsage& known : kExtKeyUsages) {
            if (usage.c_str() == QLatin1String(known.oid))
                purposes += QString::fromUtf8(known.purpose);
        }
    }
    return purposes;
}

QString RdCertificateDialog::formatKeyUsage(quint32 keyUsage) const
{
    // Only the low 16 bits count. For 0x00A0 the QMap yields keys in ascending order, giving "Key
    // Encipherment, Digial Signature, ". Removing the comma leaves the space, so the result is
    // "Key Encipherment, Digial Signature (a0)"; no bits gives "(0)".
    const int bits = static_cast<int>(keyUsage & 0xffff);
    QString text;
    for (auto it = m_keyUsageNames.constBegin(); it != m_keyUsageNames.constEnd(); ++it) {
        if (bits & it.key())
            text += it.value() + ", ";
    }
    if (!text.isEmpty())
        text.remove(text.size() - 2, 1);
    return text + QString("(%1)").arg(bits, 0, 16);
}

// All field texts of one certificate, keyed by the ids the field tree's leaves carry.
QMap<int, QString> RdCertificateDialog::fieldsOf(const CertDetailInfo& info) const
{
    QString extKeyUsages;
    for (const std::string& usage : info.extendedKeyUsages) {
        const auto found = m_ekuNames.constFind(textOf(usage));
        if (found != m_ekuNames.constEnd())
            extKeyUsages += *found + "\n";
    }
    // A fixed array read up to its size; the same text serves both algorithm fields.
    const QString algorithm = textOf(info.signatureAlgorithm, sizeof info.signatureAlgorithm);
    return {
        {VersionField, QString("V%1").arg(static_cast<qint64>(info.version) + 1)},
        {SerialField, textOf(info.serialNumber)},
        {AlgorithmField, algorithm},
        {IssuerField, textOf(info.issuerName)},
        {SubjectField, textOf(info.subjectName)},
        {NotBeforeField, textOf(info.notBefore)},
        {NotAfterField, textOf(info.notAfter)},
        {KeyAlgorithmField, textOf(info.publicKeyAlgorithm, 4)},
        {PublicKeyField, textOf(info.publicKey)},
        {KeyUsageField, formatKeyUsage(info.keyUsage)},
        {ExtKeyUsageField, extKeyUsages},
        {BasicConstraintsField, textOf(info.basicConstraints)},
        {SubjectKeyIdField, textOf(info.subjectKeyIdentifier)},
        {AuthorityKeyIdField, textOf(info.authorityKeyIdentifier)},
        {InfoAccessField, textOf(info.authorityInfoAccess)},
        {CrlField, textOf(info.crlDistributionPoints)},
        {PoliciesField, textOf(info.certificatePolicies)},
        {SignatureAlgorithmField, algorithm},
        {SignatureValueField, textOf(info.signatureValue)},
    };
}

void RdCertificateDialog::setCertChain(const QList<CertDetailInfo>& chain)
{
    m_chainTree->clear();
    m_itemFields.clear();
    m_currentCertItem = nullptr;
    // When several chain entries carry this serial, the last one matched wins, which is the
    // earliest in the chain, because the walk runs backwards.
    const std::string shownSerial = m_certInfo.serialNumber.c_str();
    QTreeWidgetItem* parentItem = nullptr;
    // The chain's last entry becomes the top-level item and each earlier one a child of the
    // previous, so [A, B, C] shows C > B > A.
    for (auto it = chain.crbegin(); it != chain.crend(); ++it) {
        const QStringList text(textOf(it->subjectCommonName));
        QTreeWidgetItem* item = parentItem ? new QTreeWidgetItem(parentItem, text) : new QTreeWidgetItem(m_chainTree, text);
        item->setIcon(0, QIcon(kCertIcon));
        if (it->serialNumber.c_str() == shownSerial)
            m_currentCertItem = item;
        // Keyed by item pointer and cleared together with the tree above, so no entry outlives its
        // item.
        m_itemFields.insert(item, fieldsOf(*it));
        parentItem = item;
    }
    // Without a match the end-entity certificate stands for the shown one.
    if (!m_currentCertItem)
        m_currentCertItem = parentItem;
    m_chainTree->expandAll();
    m_chainTree->setCurrentItem(m_currentCertItem);
    // With an empty chain there is no item, and the subject name set by setCertInfo names the top
    // node.
    m_fieldTree->setTopItem(m_currentCertItem ? m_currentCertItem->text(0) : m_subjectName, QString());
    m_fieldTree->emitCurrentItem();
}

void RdCertificateDialog::onTreeClicked(int type, int)
{
    // QMap::value returns an empty map for an unknown item and an empty text for an id it lacks,
    // so folders and an empty chain clear the pane.
    m_fieldValueEdit->setPlainText(m_itemFields.value(m_chainTree->currentItem()).value(type));
}

// The exported file is the one certificate as DER, whatever form the record
// keeps it in (Base64 of the DER for an OFD seal, a PEM chain for a PDF signature).
void RdCertificateDialog::onSaveSignCert()
{
    const QString path = RdPrompt::instance()->getSaveFileName(this, "另存为", tr("cer files(*.cer)"), "cer");
    // An empty path returns without writing anything.
    if (path.isEmpty())
        return;
    const QByteArray der = certificateDer(m_certBytes.left(m_certLength));
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
    // Only a return of 1 counts as written; an empty DER or any other result falls through to the
    // warning.
    if (!der.isEmpty()
        && Stampel::Save2File(path.toLocal8Bit().toStdString(), bytes, static_cast<unsigned long>(der.size())) == 1)
        return;
    qWarning() << "RdCertificateDialog::onSaveSignCert cannot write" << path;
    RdPrompt::instance()->warning(this, QStringLiteral("提示"), tr("The certificate could not be saved."));
}

void RdCertificateDialog::layoutCommonPage()
{
    // Centres the fixed-width column in the tab widget's current width.
    const int x = m_tabWidget->width() / 2 - kGroupWidth / 2;
    m_statusLabel->setGeometry(x, 0, kGroupWidth, kRowHeight);
    m_purposesEdit->setGeometry(x, 30, kGroupWidth, kRowHeight);
    // Groups stack from y 70, below the status label and purposes edit, each at its own height.
    int y = 70;
    for (RdEditWidget* group : m_groups) {
        group->move(x, y);
        y += group->height();
    }
}

void RdCertificateDialog::layoutDetailPage()
{
    const int x = m_tabWidget->width() / 2 - kGroupWidth / 2;
    m_structureLabel->setGeometry(x, 20, kGroupWidth, kRowHeight);
    // geometry().bottom() is top plus height minus 1, so +1 puts the next widget directly below
    // and +11 leaves a 10-pixel gap before each label.
    m_chainTree->setGeometry(x, m_structureLabel->geometry().bottom() + 1, kGroupWidth, 80);
    m_fieldsLabel->setGeometry(x, m_chainTree->geometry().bottom() + 11, kGroupWidth, kRowHeight);
    m_fieldTree->setGeometry(x, m_fieldsLabel->geometry().bottom() + 1, kGroupWidth, 256);
    m_fieldValueLabel->setGeometry(x, m_fieldTree->geometry().bottom() + 11, kGroupWidth, kRowHeight);
    m_fieldValueEdit->setGeometry(x, m_fieldValueLabel->geometry().bottom() + 1, kGroupWidth, 96);
}

void RdCertificateDialog::resizeEvent(QResizeEvent* event)
{
    // The buttons stay 38 pixels above the bottom at fixed x positions, and the tab widget gets
    // all but the bottom 50 pixels.
    const int buttonY = height() - 38;
    m_saveButton->setGeometry(346, buttonY, 80, 28);
    m_cancelButton->setGeometry(436, buttonY, 80, 28);
    m_tabWidget->setGeometry(0, 0, width(), height() - 50);
    // The pages are laid out after the tab widget is resized because both layouts read its new
    // width.
    layoutCommonPage();
    layoutDetailPage();
    QDialog::resizeEvent(event);
}
