#pragma once

#include "RdPdfHandles.h"
#include "RdTabDocument.h"

#include <QString>
#include <QVector>

#include <memory>

class RdPdfCheck;
class RdPdfPageCache;
class RdPdfPageWalk;

// The PDF behind a tab: the engine context and document opened on the
// private copy, the pages drawn into the tab's view (RdPdfPageCache), the
// walk of the page tree (RdPdfPageWalk) and the check of the signatures
// (RdPdfCheck), whose records it hands on.
class RdPdfDocument : public RdTabDocument
{
    Q_OBJECT
public:
    // Takes the context and the document, opened on the private copy, over;
    // documentPath is the file the user opened.
    RdPdfDocument(RdPdfContext context, RdPdfDocumentHandle document, const QString& copy,
                  const QString& documentPath, QObject* parent = nullptr);
    // Closes: the workers stop before the engine goes.
    ~RdPdfDocument() override;

    fz_context* pdfContext() const override { return m_context.get(); }
    fz_document* pdfDocument() const override { return m_document.get(); }
    // Walks the page tree in the background; page 0, of this size, is
    // already shown. The other pages follow, then the signatures are checked.
    void walkPages(const QSize& firstPage);

    void attachView(RdDocView* view) override;
    void viewChanged() override;
    bool drawsPages() const override { return true; }
    QImage pageImage(int page, double scale) const override;
    void requestThumbnail(int page, const QSize& box) override;
    void waitForDocument() override;
    // A document encrypted for a certificate cannot: its new objects would
    // have to be encrypted with the recipient's file key.
    bool canSign() const override;
    void check() override;
    void checkNewSignature(const QString& signedCopy, int page) override;
    void releaseFiles() override;
    void close() override;

signals:
    // Pages 1 and on, in order, sizes in points.
    void sigPagesReady(const QVector<QSize>& sizes);
    // The recipient certificate of a certificate-encrypted document, as text.
    void sigRecipientCertificate(const QString& text);

private:
    void startCheck(const QString& path, bool opening, int page);

    RdPdfContext m_context;
    RdPdfDocumentHandle m_document;
    QString m_copy;
    QString m_documentPath;
    int m_pageCount = 1;
    std::unique_ptr<RdPdfPageCache> m_pages;
    std::unique_ptr<RdPdfPageWalk> m_walk;
    std::unique_ptr<RdPdfCheck> m_check;
};
