#pragma once

#include "CertDetailInfo.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QMap>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class RdEditWidget;
class RdTreeWidget;
class TreeNode;

// Certificate viewer: a common page with the identity status, purposes and
// the main names, dates and fingerprints; a detail page with the chain, a
// tree of certificate fields and the chosen field's value. The certificate
// text can be saved as a .cer file.
class RdCertificateDialog : public QDialog
{
    Q_OBJECT
public:
    // Keys of the certificate fields (the field tree's leaf types).
    enum FieldKey
    {
        VersionField = 0,
        SerialField = 1,
        AlgorithmField = 2,
        IssuerField = 3,
        SubjectField = 5,
        NotBeforeField = 6,
        NotAfterField = 7,
        KeyAlgorithmField = 8,
        PublicKeyField = 9,
        KeyUsageField = 10,
        ExtKeyUsageField = 11,
        BasicConstraintsField = 12,
        SubjectKeyIdField = 13,
        AuthorityKeyIdField = 14,
        InfoAccessField = 15,
        CrlField = 16,
        PoliciesField = 17,
        SignatureAlgorithmField = 18,
        SignatureValueField = 19
    };

    explicit RdCertificateDialog(QWidget* parent = nullptr);

    // The certificate text (its first length bytes) whose certificate the save button writes.
    void setCertData(const QByteArray& data, int length);
    static QByteArray certificateDer(const QByteArray& text);
    // Fills the common page; valid tells whether the signer's identity is trusted.
    void setCertInfo(const CertDetailInfo& info, bool isValid);
    // Fills the detail page from a chain given end-entity certificate first.
    void setCertChain(const QList<CertDetailInfo>& chain);
    // The purposes line: one fixed name per known extended key usage.
    QString formatExtKeyUsage(const CertDetailInfo& info) const;
    // The key-usage text, for example "Non Pepudiation, Digial Signature (c0)".
    QString formatKeyUsage(quint32 keyUsage) const;

public slots:
    void onTreeClicked(int type, int index);
    void onSaveSignCert();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildCommonPage();
    void buildDetailPage();
    void buildFrame();
    TreeNode* newFieldTree() const;
    RdEditWidget* newGroup(const QString& title, const QStringList& rows);
    QMap<int, QString> fieldsOf(const CertDetailInfo& info) const;
    void showItemFields(QTreeWidgetItem* item);
    void layoutCommonPage();
    void layoutDetailPage();

    QPushButton* m_saveButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QTabWidget* m_tabWidget = nullptr;
    QWidget* m_commonPage = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLineEdit* m_purposesEdit = nullptr;
    RdEditWidget* m_issuedToGroup = nullptr;
    RdEditWidget* m_issuerGroup = nullptr;
    RdEditWidget* m_validityGroup = nullptr;
    RdEditWidget* m_fingerprintGroup = nullptr;
    QList<RdEditWidget*> m_groups;
    QWidget* m_detailPage = nullptr;
    QLabel* m_structureLabel = nullptr;
    QLabel* m_fieldsLabel = nullptr;
    QLabel* m_fieldValueLabel = nullptr;
    QTreeWidget* m_chainTree = nullptr;
    RdTreeWidget* m_fieldTree = nullptr;
    QTextEdit* m_fieldValueEdit = nullptr;
    QString m_subjectName;
    QMap<int, QString> m_keyUsageNames;
    QMap<QTreeWidgetItem*, QMap<int, QString>> m_itemFields;
    CertDetailInfo m_certInfo;
    QTreeWidgetItem* m_currentCertItem = nullptr;
    QMap<QString, QString> m_ekuNames;
    QByteArray m_certBytes;
    int m_certLength = 0;
};
