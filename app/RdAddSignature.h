#pragma once

#include <QWidget>

// Seal side panel: chooses the signing certificate and the seal.
class RdAddSignature : public QWidget
{
    Q_OBJECT
public:
    explicit RdAddSignature(QWidget* parent = nullptr);

    void setStampPath(const QString& path);
    void setCertPath(const QString& path);

signals:
    void signals_setCertPath_RdSW(QString path);
    void signals_setStampPath_RdSW(QString path);

private:
    QString m_stampPath;
    QString m_certPath;
};
