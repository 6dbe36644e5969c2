#pragma once

#include <QDialog>

// Certificate viewer of a signer's certificate and its chain.
class RdCertificateDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RdCertificateDialog(QWidget* parent = nullptr);
};
