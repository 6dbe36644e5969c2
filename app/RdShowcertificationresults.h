#pragma once

#include <QDialog>

class CT_SealData;

// Verification result of one seal record.
class RdShowcertificationresults : public QDialog
{
    Q_OBJECT
public:
    explicit RdShowcertificationresults(QWidget* parent = nullptr);

    void setSealData(CT_SealData* sealData);

private:
    CT_SealData* m_sealData = nullptr;
};
