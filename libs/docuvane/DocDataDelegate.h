#pragma once

#include <QObject>
#include <QString>

class CT_SealData;
class Signatures;

// The document operations of one open document: its signature list, its
// temporary file or folder and its page height.
class DocDataDelegate : public QObject
{
    Q_OBJECT
public:
    explicit DocDataDelegate(QObject* parent = nullptr);

    // OFD only: the document's signature list (owned by the OFD model), before any page.
    void addSignatures(Signatures* signatures);
    Signatures* getSignatures() const;
    // The unpacked OFD folder, or the PDF's temporary copy.
    void setTempPath(const QString& path);
    QString getTempPath() const;
    // PDF only: page 0's height in points.
    void setPageHeight(int height);
    int pageHeight() const;

signals:
    void signals_SignOFDFinsh(CT_SealData* sealData, int pageIndex);

private:
    Signatures* m_signatures = nullptr;
    QString m_tempPath;
    int m_pageHeight = 0;
};
