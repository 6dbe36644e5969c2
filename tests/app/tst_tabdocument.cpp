// The document objects behind tabs send what they read in the order the tab
// relies on: page 0 before the count, the records after the pages, "loading
// done" last, and nothing once closed, whenever the close comes.

#include "CT_SealData.h"
#include "DocDataDelegate.h"
#include "OfdDrawData.h"
#include "PdfBuilder.h"
#include "RdOfdDocument.h"
#include "RdParseOfd.h"
#include "RdPdfDocument.h"
#include "RdPdfRoad.h"
#include "RdPkiDelegate.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QString kSample = QStringLiteral(NIMBRA_BINARY_DIR "/samples/sample.ofd");
const int kPdfPages = 5;

// Writes down every signal of a document object, taking over what they
// hand on; once the close it was asked for ran, any signal is a fault.
class Recorder : public QObject
{
public:
    // closeAt: the number of signals after which the document is closed,
    // on the next turn of the event loop as a user's click would; -1 never.
    Recorder(RdTabDocument* document, int closeAt)
        : m_document(document)
        , m_closeAt(closeAt)
    {
        connect(document, &RdTabDocument::sigPagesCounted, this, [this](int count) { note("count", count); });
        connect(document, &RdTabDocument::sigRecordsReady, this, [this](int page, RdPkiDelegate* seals) {
            qDeleteAll(seals->getSealDataList());
            delete seals;
            note("records", page);
        });
        connect(document, &RdTabDocument::sigUncheckedSignatures, this, [this](int count) { note("unchecked", count); });
        connect(document, &RdTabDocument::sigCheckFailed, this, [this] { note("check failed"); });
        connect(document, &RdTabDocument::sigLoadingDone, this, [this] { note("done"); });
        connect(document, &RdTabDocument::sigOpenFailed, this, [this] { note("open failed"); });
        if (closeAt == 0)
            closeLater();
    }

    void note(const char* what, int value = -1)
    {
        QString entry = QString::fromLatin1(what);
        if (value >= 0)
            entry += QLatin1Char(' ') + QString::number(value);
        if (m_closed)
            m_afterClose << entry;
        log << entry;
        if (log.size() == m_closeAt)
            closeLater();
    }

    // True once the load ended or the close ran and the event loop was
    // left alone a while after it.
    bool waitForEnd()
    {
        if (!QTest::qWaitFor([this] { return m_closed || log.contains("done") || log.contains("open failed"); },
                             60000))
            return false;
        QTest::qWait(200);
        return true;
    }

    QStringList log;
    QStringList afterClose() const { return m_afterClose; }

private:
    void closeLater()
    {
        QTimer::singleShot(0, this, [this] {
            m_document->close();
            m_closed = true;
        });
    }

    RdTabDocument* m_document = nullptr;
    int m_closeAt = -1;
    bool m_closed = false;
    QStringList m_afterClose;
};

// The pages an OFD document sends, their drawing records taken over.
void takeOfdPages(RdOfdDocument* document, Recorder* recorder)
{
    QObject::connect(document, &RdOfdDocument::sigPageReady, recorder,
                     [recorder](int page, const QString&, const QSizeF&, const QList<OfdDrawData*>& records) {
                         qDeleteAll(records);
                         recorder->note("page", page);
                     });
    QObject::connect(document, &RdOfdDocument::sigDelegateReady, recorder,
                     [](DocDataDelegate* delegate) { delete delegate; });
}

// Each row closes after that many signals of the complete load; the first
// closes before any, the last never.
void closeRows(const QStringList& complete)
{
    QTest::addColumn<int>("closeAt");
    for (int i = 0; i <= complete.size(); ++i) {
        const QString name = i == 0 ? QStringLiteral("closed at once")
                             : i == complete.size() ? QStringLiteral("not closed")
                                                    : QStringLiteral("closed after ") + complete.at(i - 1);
        QTest::newRow(qPrintable(name)) << (i == complete.size() ? -1 : i);
    }
}

// The signals of a load closed after closeAt of them: the complete load's
// first ones, perhaps a few more sent before the close came round, then none.
void expectPrefix(const Recorder& recorder, const QStringList& complete, int closeAt)
{
    QVERIFY2(recorder.afterClose().isEmpty(), qPrintable(recorder.afterClose().join(", ")));
    QVERIFY2(complete.mid(0, recorder.log.size()) == recorder.log, qPrintable(recorder.log.join(", ")));
    if (closeAt < 0)
        QCOMPARE(recorder.log, complete);
    else
        QVERIFY(recorder.log.size() >= closeAt);
}

} // namespace

class TestTabDocument : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_pdf;

    // A PDF document of kPdfPages pages on a private copy, its pages walked.
    RdPdfDocument* openPdf()
    {
        const QString copy = RdPdfRoad::CreateTempFile(m_pdf);
        char message[256] = {};
        RdPdfContext context(rd_pdf_new_context(message, sizeof message));
        fz_document* opened = nullptr;
        if (!context
            || rd_pdf_open_document(context.get(), copy.toUtf8().constData(), &opened, message, sizeof message) != 0)
            return nullptr;
        RdPdfDocumentHandle document(opened, RdPdfDocumentDrop(context.get()));
        return new RdPdfDocument(std::move(context), std::move(document), copy, m_pdf);
    }

    static QStringList completePdfLoad()
    {
        QStringList log{"count 5", "pages", "unchecked 0"};
        for (int page = 0; page < kPdfPages; ++page)
            log << QString("records %1").arg(page);
        return log << "done";
    }

    static QStringList completeOfdLoad()
    {
        return {"unchecked 0", "page 0", "records 0", "count 2", "page 1", "records 1", "done"};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_pdf = m_dir.filePath("pages.pdf");
        QList<PdfBuilder::Page> pages;
        for (int i = 0; i < kPdfPages; ++i)
            pages.append({QSize(200, 300), "0.2 g 0 0 200 300 re f"});
        QFile file(m_pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(PdfBuilder::document(pages));
        qputenv("TMPDIR", m_dir.path().toUtf8());
    }

    void pdfSignalsInOrder_data() { closeRows(completePdfLoad()); }
    void pdfSignalsInOrder()
    {
        QFETCH(int, closeAt);
        std::unique_ptr<RdPdfDocument> document(openPdf());
        QVERIFY(document);
        Recorder recorder(document.get(), closeAt);
        connect(document.get(), &RdPdfDocument::sigPagesReady, &recorder,
                [&recorder](const QVector<QSize>& sizes) {
                    QCOMPARE(sizes.size(), kPdfPages - 1);
                    recorder.note("pages");
                });
        document->walkPages(QSize(200, 300));
        QVERIFY(recorder.waitForEnd());
        expectPrefix(recorder, completePdfLoad(), closeAt);
    }

    void ofdSignalsInOrder_data() { closeRows(completeOfdLoad()); }
    void ofdSignalsInOrder()
    {
        QFETCH(int, closeAt);
        // A loader still running at the close is kept, and deleted with the keeper at the latest.
        QObject keeper;
        RdOfdDocument document(new RdParseOfd, &keeper);
        Recorder recorder(&document, closeAt);
        takeOfdPages(&document, &recorder);
        document.start(kSample, [](int) { return true; });
        QVERIFY(recorder.waitForEnd());
        expectPrefix(recorder, completeOfdLoad(), closeAt);
    }
};

QTEST_MAIN(TestTabDocument)
#include "tst_tabdocument.moc"
