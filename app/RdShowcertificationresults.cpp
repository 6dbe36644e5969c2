#include "RdShowcertificationresults.h"

RdShowcertificationresults::RdShowcertificationresults(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
}

void RdShowcertificationresults::setSealData(CT_SealData* sealData)
{
    m_sealData = sealData;
}
