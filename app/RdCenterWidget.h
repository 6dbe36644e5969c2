#pragma once

#include <QString>
#include <QWidget>

// The page of one open document in the main window's tab widget.
class RdCenterWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RdCenterWidget(QWidget* parent = nullptr);
    ~RdCenterWidget() override;

    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_currentPage; }
    int docType() const { return m_docType; }
    double scale() const { return m_scale; }
    QString tempPath() const { return m_tempPath; }

    void setScale(double scale);
    void selectPage(int page);
    void setCertPath(const QString& path);
    void setSealPath(const QString& path);

    virtual bool isModified() const;
    // Writes the document back to its file; false when nothing was written.
    virtual bool saveDocument();
    virtual void removeTempFiles();

private:
    int m_currentPage = 0;
    int m_pageCount = 0;
    int m_docType = 1;
    double m_scale = 1.0;
    bool m_modified = false;
    QString m_sealPath;
    QString m_certPath;
    QString m_tempPath;
};
