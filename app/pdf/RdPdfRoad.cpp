#include "RdPdfRoad.h"

#include "DocDataDelegate.h"
#include "PageInfo.h"
#include "RdCenterWidget.h"
#include "RdDocumentRoad.h"
#include "RdPrompt.h"
#include "RdRecipientKeys.h"
#include "RdSafeFile.h"
#include "TempFolder.h"
#include "rd-pdf-document.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRectF>
#include <QTimer>
#include <QVector>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Pages added to the view in one turn of the event loop.
const int kPagesPerTurn = 1000;
// Bytes the kernel is asked to copy at a time.
const size_t kCopyChunk = size_t(1) << 30;

} // namespace

RdPdfRoad::RdPdfRoad(QWidget* parent)
    : m_parent(parent)
{
}

RdPdfRoad::~RdPdfRoad()
{
    if (m_walker.joinable())
        m_walker.join();
    rd_pdf_close(m_context, m_document);
}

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
    m_context = rd_pdf_new_context(m_message, sizeof m_message);
    if (!m_context)
        return fail("cannot create mupdf context");
    if (m_copy.isEmpty())
        return fail("cannot open document:");
    const QStringList recipients = RdRecipientKeys::instance().prepare(m_parent, m_context, m_copy, certPath);
    const rd_pdf_open_result opened = rd_pdf_open_document(m_context, copyPath.constData(), &m_document, m_message,
                                                           sizeof m_message);
    if (opened != RD_PDF_OPENED)
        return fail("cannot open document:", encryptionRefusal(opened, recipients));
    // The first page is measured now; the page tree is walked on a worker
    // meanwhile, while the tab is made. Each page is rendered when it comes
    // into sight.
    m_firstPageFailed = rd_pdf_bound_pages(m_context, m_document, &m_firstPage, 1, m_firstPageMessage,
                                           sizeof m_firstPageMessage)
                        > 0;
    fz_context* walkContext = rd_pdf_clone_context(m_context);
    if (!walkContext) {
        qstrncpy(m_message, "cannot clone the engine context", sizeof m_message);
        return fail("cannot count number of pages:");
    }
    m_walker = std::thread([this, walkContext] { walkPages(walkContext); });
    return true;
}

// On the worker, with a context of its own and the document, which no other
// thread uses until the worker is joined.
void RdPdfRoad::walkPages(fz_context* context)
{
    m_walk.result = rd_pdf_count_pages(context, m_document, PageInfo::kMaxPageCount, &m_walk.count, m_walk.message,
                                       sizeof m_walk.message);
    if (m_walk.result == 0 && m_walk.count >= 1 && m_walk.count <= PageInfo::kMaxPageCount) {
        m_walk.bounds.resize(m_walk.count);
        if (rd_pdf_bound_pages(context, m_document, m_walk.bounds.data(), m_walk.count, m_walk.message,
                               sizeof m_walk.message)
            > 0)
            qWarning() << "RdPdfRoad::walkPages" << "cannot load page:" << m_walk.message;
    }
    rd_pdf_close(context, nullptr);
}

bool RdPdfRoad::measurePages()
{
    if (!m_walker.joinable())
        return m_pageCount > 0;
    m_walker.join();
    if (m_walk.result != 0) {
        qstrncpy(m_message, m_walk.message, sizeof m_message);
        return fail("cannot count number of pages:");
    }
    if (m_walk.count > PageInfo::kMaxPageCount)
        return fail("too many pages", RdDocumentRoad::tooManyPages(m_filePath));
    if (m_walk.count < 1) {
        qWarning() << "RdPdfRoad::open" << "page number out of range: " << 1 << "page count:" << m_walk.count;
        qstrncpy(m_message, "the document has no page", sizeof m_message);
        return fail("");
    }
    if (m_firstPageFailed) {
        qstrncpy(m_message, m_firstPageMessage, sizeof m_message);
        return fail("cannot load page:");
    }
    m_pageCount = m_walk.count;
    return true;
}

void RdPdfRoad::fillTab(RdCenterWidget* tab)
{
    measurePages();
    tab->setTempPath(m_copy);
    tab->compareDocumentWith(m_copy);
    auto* delegate = new DocDataDelegate;
    delegate->setTempPath(m_copy);
    tab->connectDelegate(delegate);
    tab->setPdfDocument(m_context, m_document);
    // The tab owns the engine from now on.
    m_context = nullptr;
    m_document = nullptr;
    tab->setPageHeight(int(m_firstPage.y1));
    tab->setPageCount(m_pageCount);
    tab->addPages({pageSize(m_firstPage)});
    tab->setLoading(true);
    tab->showView();
    QVector<QSize> sizes;
    sizes.reserve(m_walk.bounds.size());
    for (int i = 1; i < m_walk.bounds.size(); ++i)
        sizes.append(pageSize(fz_is_empty_rect(m_walk.bounds[i]) ? m_firstPage : m_walk.bounds[i]));
    QTimer::singleShot(0, tab, [tab, sizes] { addOtherPages(tab, sizes, 0); });
}

QSize RdPdfRoad::pageSize(const fz_rect& bounds)
{
    return QRectF(bounds.x0, bounds.y0, bounds.x1 - bounds.x0, bounds.y1 - bounds.y0).toAlignedRect().size();
}

void RdPdfRoad::addOtherPages(RdCenterWidget* tab, const QVector<QSize>& sizes, int from)
{
    const int to = std::min(sizes.size(), from + kPagesPerTurn);
    tab->addPages(sizes.mid(from, to - from));
    if (to < sizes.size()) {
        QTimer::singleShot(0, tab, [tab, sizes, to] { addOtherPages(tab, sizes, to); });
        return;
    }
    tab->checkPdfSignatures();
}

// The copy made by the kernel, without the bytes passing through the
// program; false, with nothing left behind, when the kernel cannot make it.
bool RdPdfRoad::copyInKernel(const QString& from, const QString& to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const QByteArray target = QFile::encodeName(to);
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ssize_t copied = out < 0 ? -1 : 1;
    while (copied > 0)
        copied = copy_file_range(in, nullptr, out, nullptr, kCopyChunk, 0);
    ::close(in);
    if (out >= 0 && ::close(out) != 0)
        copied = -1;
    if (copied == 0)
        return true;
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
    const QString signedCopy = tab->docDelegate() ? tab->docDelegate()->signedCopy() : QString();
    if (!signedCopy.isEmpty())
        tab->checkNewPdfSignature(signedCopy);
}

bool RdPdfRoad::save(const RdCenterWidget* tab)
{
    const QString signedCopy = tab->docDelegate() ? tab->docDelegate()->signedCopy() : QString();
    return !signedCopy.isEmpty() && RdSafeFile::copyReplacing(signedCopy, tab->documentPath());
}
