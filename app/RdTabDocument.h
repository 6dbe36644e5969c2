#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

class CT_SealData;
class RdDocView;
class RdPkiDelegate;
struct fz_context;
struct fz_document;

// The document behind one tab, one class per kind: it reads the document
// on its workers and hands the tab finished pages and seal records through
// its signals, which the kind's road connects to the tab. The tab holds it
// through this interface and never learns the kind's classes.
//
// A load's signals come in this order: page 0 (shown by the PDF road, sent
// by the OFD document), sigPagesCounted, the other pages; each page's
// records (sigRecordsReady, in page order) after the page, a PDF's once all
// pages are in; sigLoadingDone last. Or sigOpenFailed; sigCheckFailed comes
// before sigLoadingDone. After close() nothing is emitted.
class RdTabDocument : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The engine context and document of a PDF; null for other kinds.
    virtual fz_context* pdfContext() const { return nullptr; }
    virtual fz_document* pdfDocument() const { return nullptr; }
    // The view the pages are shown in, given once by the tab.
    virtual void attachView(RdDocView* view) = 0;
    // The view's sight or scale changed: pages are drawn again as needed.
    virtual void viewChanged() {}
    // True when the document draws its pages itself (pageImage,
    // requestThumbnail); the tab draws from the scene otherwise.
    virtual bool drawsPages() const { return false; }
    // A page as an image at the scale (1 = one pixel per point), drawn on
    // the calling thread; null when it cannot be drawn.
    virtual QImage pageImage(int /*page*/, double /*scale*/) const { return QImage(); }
    // A thumbnail fitted into the box, delivered by sigThumbnail.
    virtual void requestThumbnail(int /*page*/, const QSize& /*box*/) {}
    // Signing and printing read the whole document: waits until it is.
    virtual void waitForDocument() = 0;
    // False when the document cannot take a new signature.
    virtual bool canSign() const { return true; }
    // Verifies the signatures in the background (a PDF's, once its pages
    // are in; an OFD's loader checks them while it loads).
    virtual void check() {}
    // Verifies a signed copy in the background and delivers the signature
    // just written by sigSignatureAdded; page is where an invisible one goes.
    virtual void checkNewSignature(const QString& /*signedCopy*/, int /*page*/) {}
    // The workers reading the document's files are done with them; what
    // they found still comes.
    virtual void releaseFiles() {}
    // Stops every worker; nothing is emitted afterwards.
    virtual void close() = 0;

signals:
    void sigPagesCounted(int count);
    // A page's seal records, taken over by the receiver: pages in order,
    // a page sent again replaces its records.
    void sigRecordsReady(int page, RdPkiDelegate* seals);
    // Signatures found beyond those checked.
    void sigUncheckedSignatures(int count);
    void sigCheckFailed();
    // The last signal of a load or a check.
    void sigLoadingDone();
    // The document cannot be shown after all; refusal, when not empty, says why.
    void sigOpenFailed(const QString& refusal);
    void sigThumbnail(int page, QImage image);
    // The record of a signature just written, taken over by the receiver,
    // with the picture its seal carries (null when none); its pageIndex is
    // the page it goes with.
    void sigSignatureAdded(CT_SealData* record, const QImage& picture);
};
