#pragma once

#include "CertDetailInfo.h"
#include "RdOpenedFile.h"
#include "RdPageSeals.h"
#include "RdSealSummary.h"
#include "RdSealSigning.h"
#include "SignaTriggerType.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QSharedPointer>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>

class CT_SealData;
class DocDataDelegate;
struct fz_context;
struct fz_document;
class OFD;
class OfdDrawData;
class QPrinter;
class QTimer;
class RdAttributeDialog;
class RdDocView;
class RdLeftToolWidget;
class RdPkiDelegate;
class RdProgressWidget;
class RdShowcertificationresults;
class RdSignTipsWidget;
class RdTabDocument;

// The page of one open document in the main window's tab widget: status bar,
// left panel, page view and loading overlay. It owns the document object
// (RdTabDocument), which reads the document and hands over pages and seal
// records, the seal lists, the signing delegate and the temporary files.
class RdCenterWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RdCenterWidget(QWidget* parent = nullptr);
    ~RdCenterWidget() override;

    void setDocType(int type) { m_docType = type; }
    void setDocumentPath(const QString& path);
    void setTempPath(const QString& path) { m_tempPath = path; }
    void collapseLeftPanel();
    // Takes the delegate over.
    void connectDelegate(DocDataDelegate* delegate);
    // Takes the document object over as a child; it draws into the tab's view.
    void setTabDocument(RdTabDocument* document);
    // The scene draws from the OFD's model; the seal records point into it,
    // and the document object keeps it.
    void setDocument(const QSharedPointer<OFD>& document);
    void setPageCount(int count);
    void setPageHeight(int height);
    void addOfdPage(const QSizeF* size, const QList<OfdDrawData*>& dataList);
    // Which OFD pages keep the records they come with (RdDocScene::recordsKept).
    std::function<bool(int page)> recordsKept() const;
    // PDF pages of these sizes in points: pages of the view, each rendered
    // while it is in or next to the viewport.
    void addPages(const QVector<QSize>& sizes);
    // A PDF's engine context and document, held by its document object;
    // null for an OFD.
    fz_context* pdfContext() const;
    fz_document* pdfDocument() const;
    // Draws the PDF pages in or next to the viewport again, at the view's
    // scale, once control is back in the event loop.
    void renderPdfPages();
    // Verifies the document's signatures in the background; until the
    // records are in, the status bar says they are being checked and
    // signing waits.
    void checkPdfSignatures();
    // Verifies a signed copy of the PDF in the background and lists the
    // signature just written; the status bar says it is being checked and
    // signing waits until it is listed.
    void checkNewPdfSignature(const QString& signedCopy);
    // The verifier failed: the status bar says the signatures could not be
    // verified.
    void setCheckFailed() { m_summary.setCheckFailed(); }
    // Takes the page's seal list over.
    void loadPageSignatures(RdPkiDelegate* delegate);
    // Takes a page's seal list over: the next page's, or a page's checked
    // list in place of the one it came with.
    void takePageSeals(int page, RdPkiDelegate* seals);
    // Takes the checked seal list of a page already added over, in place of
    // the empty one the page came with.
    void setPageSeals(int page, RdPkiDelegate* seals);
    // Signatures of the document beyond those checked: the summary says so,
    // and never that all signatures are valid.
    void setUncheckedSignatures(int count) { m_summary.setUnchecked(count); }
    // Lists the newest record of a page's seal list after a PDF was signed;
    // a list the tab did not have is taken over.
    void addPdfSignature(RdPkiDelegate* delegate);
    // Lists the record of a signature just written to a PDF, with the
    // picture its seal carries, with the page of its pageIndex; the tab
    // takes it over.
    void addSignedRecord(CT_SealData* record, const QImage& picture);
    // The page count is known (a PDF's once its page tree was walked):
    // sigPagesCounted follows.
    void onPagesCounted(int count);
    void setLoadProgress(double percent);
    // Shows the view; while the document is still loading the status bar
    // says that signatures are being checked.
    void showView();
    // A document's pages are arriving; signing waits until the last is in.
    // The end of loading sets the final signature status.
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    RdPkiDelegate* getPageDelegate(int page) const;
    int currentPageSealCount() const;

    void setScale(double scale);
    void selectPage(int page);
    void setCertPath(const QString& path) { m_signing.setCertPath(path); }
    void setSealPath(const QString& path) { m_signing.setSealPath(path); }
    // The recipient certificate of a certificate-encrypted PDF, as text.
    void setRecipientCertificate(const QString& text);
    QString recipientCertificate() const;
    QString certPath() const { return m_signing.certPath(); }
    QString sealPath() const { return m_signing.sealPath(); }
    // "Insert seal": checks the signing material, asks for the PIN once per
    // tab, logs in to the seal and starts placing the seal's picture.
    void insertSeal();

    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_currentPage; }
    int docType() const { return m_docType; }
    double scale() const;
    QString tempPath() const { return m_tempPath; }
    QString documentPath() const { return m_documentPath; }
    DocDataDelegate* docDelegate() const { return m_docDelegate; }

    virtual bool isModified() const { return m_modified; }
    // True when another program changed the document file since the tab
    // opened it or last wrote it.
    bool documentChanged() const;
    // The document file as it is now counts as the one opened (the user
    // chose to overwrite what changed in it).
    void adoptDocumentState();
    // The document file must keep the bytes of this private copy made at open.
    void compareDocumentWith(const QString& copy);
    // Writes the document back to its file; false when nothing was written,
    // also when the file changed since it was opened.
    virtual bool saveDocument();
    // Why the last saveDocument failed, as the system said; empty when it
    // gave no reason.
    QString saveError() const { return m_saveError; }
    // Removes the temporary copy, or, also when the document has unsaved work,
    // the unpacked folder once the tab and the model let go of it.
    virtual void removeTempFiles();
    // Prints the pages the user chose on a printer the user chose.
    void printDocument();
    // Draws the pages of the printer's range, one printer page each, fitted
    // at the top left.
    void printPages(QPrinter& printer);

    void updateSignTips();

signals:
    void sigSignaturDetail(CertDetailInfo cerInfo, QList<CertDetailInfo> certList, bool isValid);
    void sigPageChange(int page);
    void sigZoomIn();
    void sigZoomOut();
    void sigCerEmpty();
    // A placement on a PDF ended; the argument is the delegate's temporary path.
    void signals_SignFinsh(QString qsFilePath);
    void sigGetCertDetail(QByteArray qbCert, int nLenCert);
    // A text for the window's status bar; empty clears it.
    void sigStatusMessage(const QString& text);
    // The PDF's page tree was walked: the tab has its page count.
    void sigPagesCounted();
    // The document cannot be shown after all (a PDF whose walk found no page
    // or too many): refusal, when not empty, says why.
    void sigOpenFailed(const QString& refusal);

public slots:
    void onCollected(bool collect);
    void onThumbnailChange(int index);
    void onResizeUi();
    void onScrollChange(int page);
    void onLoadThumbnail();
    void onSealClicked(int pageIndex, int sealIndex);
    void onItemClicked(SignaTriggerType type, int page, int index);
    void getSealDataWithNoRect(int pageIndex, QPointF qpoint);
    // A seal was placed on page index at pos (page coordinates at 100 %: OFD
    // pixels, PDF points): sign there.
    void onStampFinish(int index, QPointF pos);
    // The placing ended without a seal.
    void onStampCancel();
    // An OFD signing ended with a new record; the tab takes it over.
    void onFinshSignOFD(CT_SealData* sealData, int npageno);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Signing and printing read the whole document: an OFD still being
    // unpacked, or a PDF whose pages are still being counted, is waited for.
    void waitForDocument();
    void listPage(RdPkiDelegate* delegate);
    void listRecord(RdPkiDelegate* delegate, CT_SealData* record, int page, int index, bool draw);
    void listSigned(RdPkiDelegate* delegate, CT_SealData* record);
    RdAttributeDialog* attributeDialog();
    void showProperties(CT_SealData* record, int tab);
    void showResult(CT_SealData* record);
    // A page as an image about the scale (1 = one pixel per point) for
    // printing; null when it cannot be drawn.
    QImage pageImage(int page, double scale);

    RdLeftToolWidget* m_leftPanel = nullptr;
    RdSignTipsWidget* m_tipsBar = nullptr;
    RdDocView* m_docView = nullptr;
    RdProgressWidget* m_progress = nullptr;
    bool m_resizingPanel = false;
    QPoint m_lastMousePos;
    int m_currentPage = 0;
    int m_pageCount = 0;
    RdSealSummary m_summary;
    DocDataDelegate* m_docDelegate = nullptr;
    RdSealSigning m_signing;
    QString m_documentPath;
    QString m_saveError;
    RdOpenedFile m_openedFile;
    QString m_tempPath;
    RdPageSeals m_pageSeals;
    RdAttributeDialog* m_attributeDialog = nullptr;
    bool m_modified = false;
    int m_docType = 1;
    bool m_firstShow = false;
    bool m_loading = false;
    RdShowcertificationresults* m_resultDialog = nullptr;
    QTimer* m_thumbTimer = nullptr;
    // Pages whose thumbnail was drawn or asked for.
    QVector<bool> m_thumbAsked;
    RdTabDocument* m_document = nullptr;
    bool m_removeTempFiles = false;
};
