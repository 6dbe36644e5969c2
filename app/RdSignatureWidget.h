#pragma once

#include <QWidget>

class QLabel;
class RdSelectItem;

// The signing page of the seal side panel: one chooser row for the
// certificate and one for the seal.
class RdSignatureWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RdSignatureWidget(QWidget* parent = nullptr);

    // Emit the matching signal for a non-empty path.
    void setCertPath(const QString& path);
    void setStampPath(const QString& path);
    // Shows the paths in the rows, empty ones too, without signalling.
    void showPaths(const QString& certPath, const QString& stampPath);

signals:
    void signals_setCertPath(QString qsCertPath);
    void signals_setStampPath(QString qsStampPath);

public slots:
    void SetCertPath();
    void SetStampPath();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUi();

    QLabel* m_certLabel = nullptr;
    QLabel* m_stampLabel = nullptr;
    RdSelectItem* m_certItem = nullptr;
    RdSelectItem* m_stampItem = nullptr;
};
