#pragma once

#include <QDialog>

class CT_SealData;

// Signature properties of one seal record, on two tabs (signature, time stamp).
class RdAttributeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RdAttributeDialog(QWidget* parent = nullptr);

    void onShowSealInfo(CT_SealData* sealData);
    void setCurrentTab(int index);

private:
    CT_SealData* m_sealData = nullptr;
    int m_currentTab = 0;
};
