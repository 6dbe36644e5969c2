#pragma once

#include <QByteArray>
#include <QDialog>
#include <QImage>

class CT_SealData;
class QLabel;
class QPushButton;
class QTabWidget;
class QTextEdit;
class RdCertificateDialog;

// Properties of one seal or signature record on four tabs: signature
// properties, time stamp, seal (OFD only) and certificate level. The signer's
// and the time-stamp authority's certificates open in its own certificate
// dialog.
class RdAttributeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RdAttributeDialog(QWidget* parent = nullptr);

    // Tab selected whenever the dialog is shown: 0 signature properties, 1 time stamp.
    void setCurrentTab(int index);
    // Certificate level 1 to 4 from a certificate-policies text, 0 when none applies.
    static int certLevel(const char* policies);
    static QString sealStateText(const CT_SealData& record);
    void setLevelIcon(int level);
    // The certificate a certificate-encrypted document was opened for, named
    // in the summary of every record; empty for other documents.
    void setRecipientCertificate(const QString& text);
    QString recipientCertificate() const { return m_recipient; }

public slots:
    // Fills every tab from the record; a null record changes nothing. The
    // seal tab shows picture, or without one the picture file the record names.
    void onShowSealInfo(CT_SealData* psealdata, const QImage& picture = QImage());
    void onShowTsaCert();
    void onShowSignCert();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildSignaturePage();
    void buildTimestampPage();
    void buildSealPage();
    void buildLevelPage();
    void showSeal(const CT_SealData& record, const QString& signTime, const QImage& picture);
    void showSummary(const CT_SealData& record, const QString& signTime, const QString& algorithm);
    void showValidity(const CT_SealData& record, const QString& signTime);
    void showTimestamp(const CT_SealData& record, const QString& signTime);
    void showLevel(const CT_SealData& record);
    void showCertificate(const QByteArray& certificate, bool fromBase64, bool trusted);
    void layoutPages();

    QString m_recipient;
    QTabWidget* m_tabWidget = nullptr;
    int m_currentTab = 0;
    QWidget* m_signaturePage = nullptr;
    QLabel* m_statusIcon = nullptr;
    QTextEdit* m_summaryEdit = nullptr;
    QLabel* m_validityLabel = nullptr;
    QTextEdit* m_validityEdit = nullptr;
    QLabel* m_signerLabel = nullptr;
    QTextEdit* m_signerEdit = nullptr;
    QPushButton* m_signCertButton = nullptr;
    QLabel* m_timestampIcon = nullptr;
    QWidget* m_timestampPage = nullptr;
    QTextEdit* m_timestampEdit = nullptr;
    QPushButton* m_tsaCertButton = nullptr;
    QWidget* m_sealPage = nullptr;
    QTextEdit* m_sealEdit = nullptr;
    QLabel* m_sealPictureLabel = nullptr;
    QLabel* m_sealPicture = nullptr;
    QLabel* m_levelIcon = nullptr;
    QWidget* m_levelPage = nullptr;
    QTextEdit* m_levelEdit = nullptr;
    QPushButton* m_levelCertButton = nullptr;
    QByteArray m_tsaCertBytes;
    QByteArray m_signCertBytes;
    int m_recordFormat = 2;
    bool m_signerTrusted = false;
    RdCertificateDialog* m_certDialog = nullptr;
};
