/*
 * Opens a PDF for a tab in two steps that must run in this order. open copies the file into a
 * fresh private folder, creates an engine context, gathers recipient keys, then opens the copy and
 * measures its first page. fillTab then moves the context and document into an RdPdfDocument that
 * the tab keeps. Until fillTab runs, the road holds both handles itself. Each failure is logged
 * with the engine's message buffer and reported to the user once, through fail.
 */
#include "RdPdfRoad.h"

#include "DocDataDelegate.h"
#include "RdCenterWidget.h"
#include "RdDocumentRoad.h"
#include "RdPdfDocument.h"
#include "RdPdfPageWalk.h"
#include "RdPrompt.h"
#include "RdRecipientKeys.h"
#include "TempFolder.h"
#include "rd-pdf-document.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Bytes the kernel is asked to copy at a time.
const size_t kCopyChunk = size_t(1) << 30;

} // namespace

RdPdfRoad::RdPdfRoad(QWidget* parent)
    : m_parent(parent)
{
}

RdPdfRoad::~RdPdfRoad() = default;

// Shows the generic open failure when refusal is empty, otherwise the specific reason; it always
// returns false so open can return its result directly.
bool RdPdfRoad::fail(const char* what, const QString& refusal)
{
    qWarning() << "RdPdfRoad::open" << what << m_message;
    if (refusal.isEmpty())
        RdDocumentRoad::showOpenFailed(m_parent, m_filePath);
    else
        RdPrompt::instance()->warning(m_parent, QStringLiteral("提示"), refusal);
    return false;
}

bool RdPdfRoad::open(const QString& filePath, const QString& certPath)
{
    m_filePath = filePath;
    m_copy = CreateTempFile(filePath);
    const QByteArray copyPath = m_copy.toUtf8();
    m_context.reset(rd_pdf_new_context(m_message, sizeof m_message));
    if (!m_context)
        return fail("cannot create mupdf context");
    if (m_copy.isEmpty())
        return fail("cannot open document:");
    // Passphrases are asked for before the engine opens the copy, so its key lookup already holds
    // a recipient's key; the returned recipient lines serve only the refusal text below.
    const QStringList recipients = RdRecipientKeys::instance().prepare(m_parent, m_context.get(), m_copy, certPath);
    fz_document* document = nullptr;
    const rd_pdf_open_result opened = rd_pdf_open_document(m_context.get(), copyPath.constData(), &document,
                                                           m_message, sizeof m_message);
    // The handle is set before the result is checked; on failure the engine has returned no
    // document, so it holds nothing.
    m_document = RdPdfDocumentHandle(document, RdPdfDocumentDrop(m_context.get()));
    if (opened != RD_PDF_OPENED)
        return fail("cannot open document:", encryptionRefusal(opened, recipients));
    // The first page is measured now; the document object walks the page tree.
    if (rd_pdf_bound_pages(m_context.get(), m_document.get(), &m_firstPage, 1, m_message, sizeof m_message) > 0)
        return fail("cannot load page:");
    return true;
}

void RdPdfRoad::fillTab(RdCenterWidget* tab)
{
    tab->setTempPath(m_copy);
    tab->compareDocumentWith(m_copy);
    auto* delegate = new DocDataDelegate;
    delegate->setTempPath(m_copy);
    tab->connectDelegate(delegate);
    // The tab owns the engine from now on, through the document object.
    auto* document = new RdPdfDocument(std::move(m_context), std::move(m_document), m_copy, tab->documentPath());
    QObject::connect(document, &RdPdfDocument::sigPagesReady, tab, &RdCenterWidget::addPages);
    QObject::connect(document, &RdPdfDocument::sigRecipientCertificate, tab, &RdCenterWidget::setRecipientCertificate);
    RdDocumentRoad::connectDocument(document, tab);
    tab->setTabDocument(document);
    // The tab starts with one page of the first page's height, y1 truncated to whole points;
    // sigPagesReady is connected above, before walkPages starts adding the other pages.
    tab->setPageHeight(int(m_firstPage.y1));
    tab->setPageCount(1);
    const QSize firstPage = RdPdfPageWalk::pageSize(m_firstPage);
    tab->addPages({firstPage});
    tab->setLoading(true);
    tab->showView();
    document->walkPages(firstPage);
}

// The copy made by the kernel, without the bytes passing through the
// program; false, with nothing left behind, when the kernel cannot make it.
bool RdPdfRoad::copyInKernel(const QString& from, const QString& to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const QByteArray target = QFile::encodeName(to);
    // O_EXCL refuses an existing target, so a file is never overwritten, and mode 0600 keeps it
    // the owner's.
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Starting at -1 when the target did not open skips the loop and ends in failure; 1 just
    // enters it.
    ssize_t copied = out < 0 ? -1 : 1;
    // Each call copies up to kCopyChunk bytes and advances both offsets; the loop ends at 0, end
    // of file, or -1, error: a 2.5 GiB file takes three copying calls and a fourth that returns 0.
    while (copied > 0)
        copied = copy_file_range(in, nullptr, out, nullptr, kCopyChunk, 0);
    ::close(in);
    // A failed close can lose written data, so it counts as a failed copy.
    if (out >= 0 && ::close(out) != 0)
        copied = -1;
    if (copied == 0)
        return true;
    // The partial target is removed so the QFile::copy fallback, which does not overwrite, can
    // create it.
    if (out >= 0)
        ::unlink(target.constData());
    return false;
}

QString RdPdfRoad::CreateTempFile(const QString& filePath)
{
    // A fresh folder of our own for every copy: an existing file is never
    // reused, and the name stays the document's.
    const QString folder = TCommon::TempFolder::createFolder("pdf-");
    if (folder.isEmpty())
        return QString();
    const QString target = folder + "/" + QFileInfo(filePath).fileName();
    if (!copyInKernel(filePath, target) && !QFile::copy(filePath, target)) {
        qWarning() << "RdPdfRoad::CreateTempFile" << "cannot copy" << filePath;
        return QString();
    }
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

// Any result other than these four returns empty, and open then shows the generic failure; for a
// missing key the recipient lines follow, so the user can tell which certificate is needed.
QString RdPdfRoad::encryptionRefusal(int openResult, const QStringList& recipients)
{
    switch (openResult) {
    case RD_PDF_NO_RECIPIENT_KEY:
        return tr("This document is encrypted for a certificate whose private key is not available") + "\n"
            + recipients.join('\n');
    case RD_PDF_RECIPIENT_REVOKED:
        return tr("The certificate this document is encrypted for has been revoked");
    case RD_PDF_NEEDS_PASSWORD:
        return tr("This document is protected by a password");
    case RD_PDF_ENCRYPTION_FAILED:
        return tr("The encryption of this document cannot be opened");
    default:
        return QString();
    }
}

void RdPdfRoad::listNewSignature(RdCenterWidget* tab)
{
    // A tab without a delegate, or whose delegate has no signed copy, is left as it is.
    const QString signedCopy = tab->docDelegate() ? tab->docDelegate()->signedCopy() : QString();
    if (!signedCopy.isEmpty())
        tab->checkNewPdfSignature(signedCopy);
}
