#include "RdCertificateDialog.h"

RdCertificateDialog::RdCertificateDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
}

void RdCertificateDialog::setCertInfo(const CertDetailInfo& info, bool isValid)
{
    m_info = info;
    m_valid = isValid;
}

void RdCertificateDialog::setCertChain(const QList<CertDetailInfo>& chain)
{
    m_chain = chain;
}

void RdCertificateDialog::setCertData(const QByteArray& data, int length)
{
    m_certData = data.left(length);
}
