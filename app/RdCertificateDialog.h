#pragma once

#include "CertDetailInfo.h"

#include <QByteArray>
#include <QDialog>
#include <QList>

// Certificate viewer of a signer's certificate and its chain.
class RdCertificateDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RdCertificateDialog(QWidget* parent = nullptr);

    void setCertInfo(const CertDetailInfo& info, bool isValid);
    void setCertChain(const QList<CertDetailInfo>& chain);
    // The raw certificate, kept for exporting it.
    void setCertData(const QByteArray& data, int length);

private:
    CertDetailInfo m_info;
    bool m_valid = false;
    QList<CertDetailInfo> m_chain;
    QByteArray m_certData;
};
