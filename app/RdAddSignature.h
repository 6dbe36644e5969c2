#pragma once

#include <QWidget>

class QRadioButton;
class QStackedWidget;
class RdSignatureWidget;

// Seal side panel: chooses the signing certificate and the seal.
class RdAddSignature : public QWidget
{
    Q_OBJECT
public:
    explicit RdAddSignature(QWidget* parent = nullptr);

    void setStampPath(const QString& path);
    void setCertPath(const QString& path);
    // Shows a document tab's material without passing it on.
    void showMaterial(const QString& certPath, const QString& stampPath);

signals:
    void signals_setCertPath_RdSW(QString qsCertPath);
    void signals_setStampPath_RdSW(QString qsStampPath);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUi();

    QWidget* m_topFrame = nullptr;
    QStackedWidget* m_stack = nullptr;
    QRadioButton* m_signatureRadio = nullptr;
    QRadioButton* m_verifyRadio = nullptr;
    RdSignatureWidget* m_signaturePage = nullptr;
};
