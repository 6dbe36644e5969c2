#include "RdPdfCheck.h"

#include "CT_SealData.h"
#include "RdPdfRecords.h"
#include "RdPkiDelegate.h"
#include "RdRecipientKeys.h"

#include <QDebug>

RdPdfCheck::RdPdfCheck(fz_context* context, const QString& path, Purpose purpose, int pageCount, int page)
    : m_path(path.toUtf8())
    , m_purpose(purpose)
    , m_pageCount(pageCount)
    , m_page(page)
    , m_context(rd_pdf_clone_context(context))
    , m_info(context)
{
    connect(this, &RdPdfCheck::checked, this, &RdPdfCheck::deliver, Qt::QueuedConnection);
    if (!m_context) {
        qWarning() << "RdPdfCheck::RdPdfCheck" << "cannot clone the engine context";
        m_result = -1;
        m_message = "cannot clone the engine context";
        emit checked();
        return;
    }
    m_thread = std::thread([this] { run(); });
}

RdPdfCheck::~RdPdfCheck()
{
    wait();
    qDeleteAll(m_lists);
}

void RdPdfCheck::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void RdPdfCheck::run()
{
    pdf_info info;
    char message[256] = {};
    const int result = rd_pdf_verify(m_context.get(), m_path.constData(), &info, message, sizeof message);
    m_context.reset();
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_info.take(&info);
        m_result = result;
        m_message = message;
        if (m_result == 0 && m_purpose == Purpose::Opening)
            makeLists();
    }
    emit checked();
}

void RdPdfCheck::makeLists()
{
    RdPkiDelegate::SignerDetailsRead read;
    for (const pdf_signature_record* record = m_info->head; record; record = record->next) {
        // An invisible signature is listed with the first page.
        const int page = qMax(record->page, 0);
        if (page >= m_pageCount || m_lists.contains(page))
            continue;
        auto* delegate = new RdPkiDelegate;
        RdPdfRecords::fillPage(delegate, *m_info, page);
        delegate->readSignerDetails(&read);
        // The listing hands it over on the GUI thread.
        delegate->moveToThread(thread());
        m_lists.insert(page, delegate);
    }
}

// Lists the records (at open, over several event-loop turns), then ends. A
// signed copy that cannot be verified lists nothing; the signatures checked
// at open stand.
void RdPdfCheck::deliver()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_result == 0 && m_purpose == Purpose::Opening) {
        startListing();
        return;
    }
    if (m_result != 0) {
        qWarning() << "RdPdfCheck::deliver" << "cannot verify document:" << m_message;
        if (m_purpose == Purpose::Opening)
            emit sigCheckFailed();
    } else if (const RdPdfRecord added = RdPdfRecords::newest(*m_info, m_page); added.seal) {
        emit sigSignatureAdded(added.seal, added.picture);
    }
    finish();
}

void RdPdfCheck::startListing()
{
    if (m_info->encrypt_kind == PDF_ENCRYPTED_CERTIFICATE && m_info->recipient_cert_len > 0)
        emit sigRecipientCertificate(RdRecipientKeys::describe(
            QByteArray(reinterpret_cast<const char*>(m_info->recipient_cert), m_info->recipient_cert_len)));
    emit sigUncheckedSignatures(m_info->unchecked_fields);
    listNextPage();
}

// Maps the records page by page, one page per event-loop turn so that the
// window keeps answering while many signatures are listed.
void RdPdfCheck::listNextPage()
{
    if (m_nextPage >= m_pageCount) {
        finish();
        return;
    }
    RdPkiDelegate* delegate = m_lists.take(m_nextPage);
    if (!delegate)
        delegate = new RdPkiDelegate;
    emit sigRecordsReady(m_nextPage++, delegate);
    QMetaObject::invokeMethod(this, &RdPdfCheck::listNextPage, Qt::QueuedConnection);
}

void RdPdfCheck::finish()
{
    m_info.clear();
    emit sigDone();
}
