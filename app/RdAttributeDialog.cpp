#include "RdAttributeDialog.h"

RdAttributeDialog::RdAttributeDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
}

void RdAttributeDialog::onShowSealInfo(CT_SealData* sealData)
{
    m_sealData = sealData;
}

void RdAttributeDialog::setCurrentTab(int index)
{
    m_currentTab = index;
}
