// PDF pages in a tab: rendered on demand, only where the user looks, at the
// tab's own zoom.

#include "CorpusGuard.h"
#include "FakePrompt.h"
#include "PassageMainWindow.h"
#include "PdfBuilder.h"
#include "RdCenterWidget.h"
#include "RdDocScene.h"
#include "RdDocView.h"
#include "RdLeftToolWidget.h"
#include "RdPageItem.h"
#include "RdPageToolWidget.h"
#include "RdPdfRenderer.h"
#include "TabRecords.h"
#include "RdScaleToolWidget.h"
#include "ResultDialogs.h"

#include <QApplication>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kPdf = QStringLiteral(NIMBRA_CORPUS_DIR "/pdf/");
const int kPages = 40;
const int kFewPages = 5;
const int kRotatedPage = 3;

// A PDF of pages 200 x 300 points, each filled dark grey; one page turned
// by 90 degrees.
QByteArray darkPages(int count)
{
    QList<PdfBuilder::Page> pages;
    for (int i = 0; i < count; ++i)
        pages.append({QSize(200, 300), "0.2 g 0 0 200 300 re f", i == kRotatedPage ? 90 : 0});
    return PdfBuilder::document(pages);
}

RdPdfRenderer* rendererOf(RdCenterWidget* tab)
{
    return tab->findChild<RdPdfRenderer*>();
}

RdDocView* viewOf(RdCenterWidget* tab)
{
    return tab->findChild<RdDocView*>();
}

// Waits until the renderer has been quiet for a while.
void settle(QSignalSpy& spy)
{
    int seen = -1;
    while (seen != spy.count()) {
        seen = spy.count();
        spy.wait(400);
    }
}

QList<int> renderedPages(const QSignalSpy& spy)
{
    QList<int> pages;
    for (const QList<QVariant>& call : spy)
        pages << call.at(0).toInt();
    return pages;
}

// The colour at the middle of a page as the view shows it.
QColor shownAt(RdCenterWidget* tab, int page)
{
    RdDocView* view = viewOf(tab);
    const RdPageItem* item = view->docScene()->pageItem(page);
    const QPoint at = view->mapFromScene(item->sceneBoundingRect().center());
    return view->viewport()->grab().toImage().pixelColor(at);
}

} // namespace

class TestPdfPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const char* name : {"dark.pdf", "other.pdf"}) {
            QFile file(m_dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(darkPages(kPages));
        }
        QFile few(m_dir.filePath("few.pdf"));
        QVERIFY(few.open(QIODevice::WriteOnly));
        few.write(darkPages(kFewPages));
    }

    void init()
    {
        m_window.reset(new PassageMainWindow);
        m_window->resize(900, 700);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    }

    void cleanup() { m_window.reset(); }

    // Page 0 is shown at once; the other pages and their count follow from
    // the walk of the page tree: the page tool shows the current tab's count
    // whichever walk ends last, and thumbnails shown before get every page.
    void firstPageBeforeTheWalk()
    {
        RdCenterWidget* many = open(m_dir.filePath("dark.pdf"));
        QVERIFY(many);
        QCOMPARE(viewOf(many)->docScene()->pageCount(), 1);
        auto* panel = many->findChild<RdLeftToolWidget*>();
        many->collapseLeftPanel();
        QCOMPARE(panel->thumbnailCount(), 1);
        RdCenterWidget* few = open(m_dir.filePath("few.pdf"));
        QVERIFY(few);
        QCOMPARE(viewOf(few)->docScene()->pageCount(), 1);
        QTRY_COMPARE(viewOf(many)->docScene()->pageCount(), kPages);
        QTRY_COMPARE(viewOf(few)->docScene()->pageCount(), kFewPages);
        QCOMPARE(many->pageCount(), kPages);
        QCOMPARE(few->pageCount(), kFewPages);
        QCOMPARE(m_window->findChild<RdPageToolWidget*>()->pageCount(), kFewPages);
        QCOMPARE(panel->thumbnailCount(), kPages);
    }

    // Opening renders the pages in sight and their neighbours, a zoom
    // renders them again at the new scale and nothing else.
    void onlyPagesInSightAreRendered()
    {
        RdCenterWidget* tab = open(m_dir.filePath("dark.pdf"));
        QVERIFY(tab);
        QSignalSpy spy(rendererOf(tab), &RdPdfRenderer::pageRendered);
        settle(spy);
        const QList<int> opened = renderedPages(spy);
        QVERIFY(opened.contains(0));
        QVERIFY2(opened.size() <= 5, qPrintable(QString::number(opened.size())));
        QCOMPARE(shownAt(tab, 0), QColor(51, 51, 51));

        spy.clear();
        m_window->findChild<RdScaleToolWidget*>()->onZoomInClicked();
        settle(spy);
        QCOMPARE(tab->scale(), 1.25);
        QVERIFY(!spy.isEmpty());
        QVERIFY2(spy.size() <= 5, qPrintable(QString::number(spy.size())));
        for (const QList<QVariant>& call : spy)
            QCOMPARE(call.at(1).toDouble(), 1.25);
        QCOMPARE(shownAt(tab, tab->currentPage()), QColor(51, 51, 51));
    }

    // A page far down is drawn once the view scrolls to it; a turned page
    // keeps its turned size at every zoom.
    void farPageDrawnAfterScrolling()
    {
        RdCenterWidget* tab = open(m_dir.filePath("dark.pdf"));
        QVERIFY(tab);
        QSignalSpy spy(rendererOf(tab), &RdPdfRenderer::pageRendered);
        settle(spy);
        const int far = kPages - 5;
        QVERIFY(!renderedPages(spy).contains(far));

        tab->selectPage(far);
        settle(spy);
        QVERIFY(renderedPages(spy).contains(far));
        QCOMPARE(shownAt(tab, far), QColor(51, 51, 51));

        const RdPageItem* turned = viewOf(tab)->docScene()->pageItem(kRotatedPage);
        for (double scale : {1.0, 3.0}) {
            tab->setScale(scale);
            QCOMPARE(turned->boundingRect().size(), QSizeF(300, 200));
        }
    }

    // Zooming one tab neither renders nor rescales another.
    void zoomReachesOnlyItsTab()
    {
        RdCenterWidget* first = open(m_dir.filePath("dark.pdf"));
        QVERIFY(first);
        QSignalSpy firstSpy(rendererOf(first), &RdPdfRenderer::pageRendered);
        settle(firstSpy);
        RdCenterWidget* second = open(m_dir.filePath("other.pdf"));
        QVERIFY(second != first);
        QSignalSpy secondSpy(rendererOf(second), &RdPdfRenderer::pageRendered);
        settle(secondSpy);

        firstSpy.clear();
        secondSpy.clear();
        m_window->findChild<RdScaleToolWidget*>()->onZoomInClicked();
        settle(secondSpy);
        QVERIFY(!secondSpy.isEmpty());
        QCOMPARE(second->scale(), 1.25);
        QCOMPARE(first->scale(), 1.0);
        first->selectPage(10);
        settle(firstSpy);
        for (const QList<QVariant>& call : firstSpy)
            QCOMPARE(call.at(1).toDouble(), 1.0);
    }

    // Tabs closed while their pages render, at a large zoom, go cleanly:
    // at once, while the page tree is walked, and after turns of the event
    // loop.
    void closingWhileRendering()
    {
        for (int turns = 0; turns < 3; ++turns) {
            RdCenterWidget* tab = open(m_dir.filePath("dark.pdf"));
            QVERIFY(tab);
            tab->setScale(8.0);
            tab->selectPage(20);
            for (int i = 0; i < turns; ++i)
                QCoreApplication::processEvents();
            m_window->closePassageRequest(m_window->centerWidgets().indexOf(tab));
        }
        QVERIFY(m_window->centerWidgets().isEmpty());
    }

    // A click inside a signature's rectangle opens its result at any zoom.
    void signatureFoundByClickAtEveryZoom()
    {
        NIMBRA_QTEST_NEEDS_CORPUS();
        RdCenterWidget* tab = open(kPdf + "minimal-signed-twice-both-created.pdf");
        QVERIFY(tab && waitForCheck(tab));
        // The first signature's widget spans x 204.5 to 279.5, y 95.1 to 128.3 (PDF units).
        const QPointF inside(240, 110);
        const QPointF outside(150, 110);
        for (double scale : {1.0, 2.0, 0.5}) {
            tab->setScale(scale);
            QCOMPARE(resultsShownByClick(tab, inside), 1);
            QCOMPARE(resultsShownByClick(tab, outside), 0);
        }
    }

    // The print dialog's choice of pages holds for a PDF: each printed
    // page's picture keeps its page's shape, so the turned page shows where
    // it is printed.
    void printPageRange_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QList<bool>>("landscape");
        QTest::newRow("pages 2 to 2") << int(QPrinter::PageRange) << 2 << 2 << QList<bool>{false};
        QTest::newRow("pages 3 to 5, the turned page amid")
            << int(QPrinter::PageRange) << 3 << 5 << QList<bool>{false, true, false};
        QTest::newRow("current page, the turned one") << int(QPrinter::CurrentPage) << 0 << 0 << QList<bool>{true};
    }
    void printPageRange()
    {
        QFETCH(int, range);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QList<bool>, landscape);
        FakePrompt prompt;
        RdCenterWidget* tab = open(m_dir.filePath("dark.pdf"));
        QVERIFY(tab);
        tab->selectPage(kRotatedPage);
        prompt.printFile = m_dir.filePath("printed.pdf");
        prompt.printRange = static_cast<QPrinter::PrintRange>(range);
        prompt.printFrom = from;
        prompt.printTo = to;
        m_window->printPassage();
        QFile printed(prompt.printFile);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        const QByteArray bytes = printed.readAll();
        const QString pdf = QString::fromLatin1(bytes.constData(), bytes.size());
        QCOMPARE(pdf.count("/Type /Page\n"), landscape.size());
        QList<bool> shapes;
        QRegularExpressionMatchIterator images =
            QRegularExpression("/Width (\\d+)\\s*/Height (\\d+)").globalMatch(pdf);
        while (images.hasNext()) {
            const QRegularExpressionMatch image = images.next();
            shapes << (image.captured(1).toInt() > image.captured(2).toInt());
        }
        QCOMPARE(shapes, landscape);
        QVERIFY(prompt.shown.isEmpty());
    }

private:
    RdCenterWidget* open(const QString& path)
    {
        // Nothing renders before the event loop runs again.
        m_window->openFile(path);
        return m_window->curCenterWidget();
    }

    // Clicks the page at a point in PDF units; the number of result dialogs shown.
    int resultsShownByClick(RdCenterWidget* tab, const QPointF& point)
    {
        RdDocView* view = viewOf(tab);
        const RdPageItem* page = view->docScene()->pageItem(0);
        const QPointF scenePoint = page->mapToScene(QPointF(point.x(), page->boundingRect().height() - point.y()));
        view->centerOn(scenePoint);
        return resultDialogsShownBy([&] {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->mapFromScene(scenePoint));
        });
    }

    QTemporaryDir m_dir;
    QScopedPointer<PassageMainWindow> m_window;
};

QTEST_MAIN(TestPdfPages)
#include "tst_pdfpages.moc"
