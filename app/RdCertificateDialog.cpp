#include "RdCertificateDialog.h"

RdCertificateDialog::RdCertificateDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
}
