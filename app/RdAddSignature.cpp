#include "RdAddSignature.h"

RdAddSignature::RdAddSignature(QWidget* parent)
    : QWidget(parent)
{
}

void RdAddSignature::setStampPath(const QString& path)
{
    m_stampPath = path;
}

void RdAddSignature::setCertPath(const QString& path)
{
    m_certPath = path;
}
