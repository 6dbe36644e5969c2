/*
 * Drives a PassageMainWindow through opening OFD packages and checks what the user sees: the page
 * count, the status line of the sign-tips label, the tab title, the signature tree and the seal
 * pictures. Tests open real corpus files, the sample package from the build tree, or packages that
 * writePages builds on the fly, and most of them wait on waitShown before asserting. FakePrompt
 * stands in for the dialogs: tests preset its answers and read back the messages it collected.
 * FirstShow is installed as an event filter right after openFile, so it can capture the tab's
 * state at the instant its view first appears, while loading still runs.
 */
#include "CorpusGuard.h"
#include "FakePrompt.h"
#include "OfdBuilder.h"
#include "PassageMainWindow.h"
#include "RdCenterWidget.h"
#include "RdDocScene.h"
#include "RdDocView.h"
#include "RdPageItem.h"
#include "RdPageToolWidget.h"
#include "RdProgressWidget.h"
#include "RdScaleToolWidget.h"
#include "RdSealItem.h"
#include "RdSignTipsWidget.h"
#include "ZipTool.h"
#include "../SlowSeals.h"

#include <QApplication>
#include <QDateTime>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

namespace {

// The path is built by joining string literals with a build-time macro. Every test that opens a
// file under it calls NIMBRA_QTEST_NEEDS_CORPUS first, while kSample sits in the build tree and
// needs no guard.
const QString kCorpus = QStringLiteral(NIMBRA_CORPUS_DIR "/ofd/");
const QString kSample = QStringLiteral(NIMBRA_BINARY_DIR "/samples/sample.ofd");
// These texts are compared verbatim with the label, so any change to the wording in the
// application must be mirrored here.
const QString kUnsigned = QStringLiteral("This document is unsigned and the publisher is unknown");
const QString kIdentityUnknown =
    QStringLiteral("The signer's identity of at least one signature could not be verified");
const QString kSealInvalid = QStringLiteral("At least one seal is invalid");

// The using-declaration lifts the window's dropEvent into this public section, so a test can call
// it directly with a hand-made QDropEvent instead of running a real drag.
class DropWindow : public PassageMainWindow
{
public:
    using PassageMainWindow::dropEvent;
};

QString tipsText(RdCenterWidget* tab)
{
    // Neither findChild result is checked, so the tab must already hold a sign-tips widget that
    // contains a QLabel.
    return tab->findChild<RdSignTipsWidget*>()->findChild<QLabel*>()->text();
}

// Waits until the current tab has all its pages and its final status.
bool waitShown(PassageMainWindow& window)
{
    // qWaitFor keeps the event loop running and polls the lambda for up to 60000 ms. It returns
    // false on timeout, which makes the callers' QVERIFY fail. All three conditions must hold at
    // once: a current tab exists, it has stopped loading, and the label is no longer empty.
    return QTest::qWaitFor([&] {
        RdCenterWidget* tab = window.curCenterWidget();
        return tab && !tab->isLoading() && !tipsText(tab).isEmpty();
    }, 60000);
}

// What the tab showed at the moment its view appeared; there and then it is
// asked to sign.
struct FirstShow : QObject
{
    RdCenterWidget* tab = nullptr;
    RdDocView* view = nullptr;
    int pagesInScene = -1;
    int signaturesListed = -1;
    int sealsDrawn = -1;
    bool loading = false;
    QString tips;
    bool overlayCoversTab = false;

    // Only the first Show of the watched view is recorded, because pagesInScene < 0 stops any
    // later one. The method then calls insertSeal there and then, so signing is requested while
    // the load may still be running. Returning false lets the Show event go on to the view.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == view && event->type() == QEvent::Show && pagesInScene < 0) {
            pagesInScene = view->docScene()->pageCount();
            signaturesListed = tab->findChild<QTreeWidget*>()->topLevelItemCount();
            // This assumes the scene already holds page 0 when the view is first shown.
            sealsDrawn = view->docScene()->pageItem(0)->sealItems().size();
            loading = tab->isLoading();
            tips = tipsText(tab);
            tab->insertSeal();
        }
        return false;
    }
};

// The darkest grey level in the view's grab.
int darkest(RdDocView* view)
{
    // Grayscale8 stores one byte per pixel. Rows are read through constScanLine because a row can
    // be padded past width(). The result starts at 255 (white) and takes the minimum of all
    // pixels, so an all-white grab returns 255 and any stroke pulls it down.
    const QImage grab = view->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    int level = 255;
    for (int y = 0; y < grab.height(); ++y) {
        const uchar* line = grab.constScanLine(y);
        for (int x = 0; x < grab.width(); ++x)
            level = qMin(level, int(line[x]));
    }
    return level;
}

// Builds a package with count identical pages, each holding one layer with a single path object.
// The result is an empty QString if the write fails, and some callers pass it straight to
// openFile.
QString writePages(const QTemporaryDir& dir, const QString& name, int count)
{
    OfdBuilder builder;
    QList<QByteArray> pages;
    for (int i = 0; i < count; ++i) {
        pages << OfdBuilder::xml("Page", "<ofd:Content><ofd:Layer ID=\"900\"><ofd:PathObject ID=\"901\" "
                                         "Boundary=\"10 10 50 50\"><ofd:AbbreviatedData>M 0 0 L 40 40"
                                         "</ofd:AbbreviatedData></ofd:PathObject></ofd:Layer></ofd:Content>");
    }
    // All pages go into one document of the package.
    builder.addDocument(pages);
    const QString path = dir.filePath(name);
    return builder.write(path) ? path : QString();
}

} // namespace

class TestOpenOfd : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives a file, the page count expected once loading ends, and the exact status text.
    void statusOfDocuments_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("text");
        QTest::newRow("sample, unsigned") << kSample << 2 << kUnsigned;
        // The corpus seals chain to no trusted root, and their periods have
        // ended since their use: the seals are invalid.
        QTest::newRow("999") << kCorpus + "999.ofd" << 5 << kSealInvalid;
        QTest::newRow("h") << kCorpus + "h.ofd" << 5 << kSealInvalid;
        QTest::newRow("expired signer") << kCorpus + "SESV4SignDoc.ofd" << 1 << kIdentityUnknown;
        // A bare signature value with no certificate could not be verified: not changed, not valid.
        QTest::newRow("bare signature") << kCorpus + "DigitalSign.ofd" << 1 << kIdentityUnknown;
    }

    // The signature list of a document whose signature could not be
    // verified says so, with the reason, and names the signer it can.
    void unverifiableSignatureListed()
    {
        NIMBRA_QTEST_NEEDS_CORPUS();
        PassageMainWindow window;
        window.openFile(kCorpus + "DigitalSign.ofd");
        QVERIFY(waitShown(window));
        const QTreeWidget* tree = window.curCenterWidget()->findChild<QTreeWidget*>();
        QVERIFY(tree);
        // The tree is expected to have one top-level entry per signature. Under it sits a verdict
        // line, and under that a line with the reason.
        QCOMPARE(tree->topLevelItemCount(), 1);
        const QTreeWidgetItem* entry = tree->topLevelItem(0);
        QCOMPARE(entry->text(0), QStringLiteral("Signed by unknown signer"));
        QCOMPARE(entry->child(0)->text(0), QStringLiteral("The signature could not be verified"));
        QVERIFY(entry->child(0)->child(0)->text(0).contains(QStringLiteral("without the signer's certificate")));
    }
    void statusOfDocuments()
    {
        QFETCH(QString, path);
        QFETCH(int, pages);
        QFETCH(QString, text);
        // Only corpus rows are skipped when the corpus is absent, so the sample row always runs.
        if (path.startsWith(kCorpus))
            NIMBRA_QTEST_NEEDS_CORPUS();
        PassageMainWindow window;
        window.openFile(path);
        QVERIFY(waitShown(window));
        RdCenterWidget* tab = window.curCenterWidget();
        QCOMPARE(tab->pageCount(), pages);
        QCOMPARE(tipsText(tab), text);
        // The tab title is the bare file name, not the full path.
        QCOMPARE(window.findChild<QTabWidget*>()->tabText(0), QFileInfo(path).fileName());
        // The page tool in the toolbar must agree with the tab's own page count.
        QCOMPARE(window.findChild<RdPageToolWidget*>()->pageCount(), pages);
    }

    void openByMenuAndDrop()
    {
        NIMBRA_QTEST_NEEDS_CORPUS();
        FakePrompt prompt;
        // With openAnswer preset, openFile() with no argument (the menu path) opens kSample
        // without showing a dialog.
        prompt.openAnswer = kSample;
        DropWindow window;
        QVERIFY(window.openFile());
        QVERIFY(waitShown(window));

        QMimeData mime;
        // Two URLs are dropped, helloworld first and the already open sample second. The
        // assertions below expect exactly two tabs with helloworld current, so the second URL must
        // add no tab and must not take the focus away.
        mime.setUrls({QUrl::fromLocalFile(kCorpus + "helloworld.ofd"), QUrl::fromLocalFile(kSample)});
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        window.dropEvent(&drop);
        QVERIFY(waitShown(window));
        QCOMPARE(window.centerWidgets().size(), 2);
        QCOMPARE(window.curCenterWidget()->documentPath(), kCorpus + "helloworld.ofd");
    }

    // A file dropped on the page, or on the grey background beside it,
    // opens as one dropped on the window. The drag goes, as Qt sends it, to
    // the nearest widget under the point that accepts drops.
    void dropOnTheViewOpens_data()
    {
        QTest::addColumn<bool>("onPage");
        QTest::newRow("on the page") << true;
        QTest::newRow("on the background") << false;
    }
    void dropOnTheViewOpens()
    {
        QFETCH(bool, onPage);
        FakePrompt prompt;
        QTemporaryDir folder;
        // The sample is copied under a new name so the drop opens a second tab. Dropping kSample
        // itself would be treated as the same package already open, as samePackageTwice shows.
        const QString dropped = folder.filePath("dropped.ofd");
        QVERIFY(QFile::copy(kSample, dropped));
        PassageMainWindow window;
        // The window is sized and shown so that the view has real geometry; childAt and
        // mapFromScene give nothing useful for a hidden widget.
        window.resize(1000, 800);
        window.show();
        window.openFile(kSample);
        QVERIFY(waitShown(window));
        // Small enough for grey on both sides of the page.
        window.curCenterWidget()->setScale(0.3);
        auto* view = window.curCenterWidget()->findChild<RdDocView*>();
        QWidget* viewport = view->viewport();
        // The rectangle of page 0 in viewport coordinates.
        const QRect page = view->mapFromScene(view->docScene()->pageItem(0)->sceneBoundingRect()).boundingRect();
        // At least a few grey pixels must lie left of the page. For example, with page.left() at
        // 300 the background point is (150, page.top() + 4).
        QVERIFY(page.left() > 4);
        // On the page, the point is the centre of the page's visible part, intersected with the
        // viewport so that it stays inside the viewport.
        const QPoint at = onPage ? page.intersected(viewport->rect()).center() : QPoint(page.left() / 2, page.top() + 4);
        // The point must hit the viewport itself, with no child widget covering it, so the walk
        // below starts from the widget that Qt would find.
        QCOMPARE(window.childAt(viewport->mapTo(&window, at)), viewport);

        // This copies Qt's search for a drop target: climb the parents until one accepts drops,
        // stopping at the window.
        QWidget* target = viewport;
        while (target && !target->isWindow() && !target->acceptDrops())
            target = target->parentWidget();
        QVERIFY(target && target->acceptDrops());
        const QPoint local = viewport->mapTo(target, at);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(dropped)});
        // A real drag delivers the drop only after the enter event was accepted, so the enter is
        // sent first and checked.
        QDragEnterEvent enter(local, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(local, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // The new tab is counted right after the drop event, before its load finishes; waitShown
        // then waits for the load.
        QCOMPARE(window.centerWidgets().size(), 2);
        QCOMPARE(window.curCenterWidget()->documentPath(), dropped);
        QVERIFY(waitShown(window));
    }

    void samePackageTwice()
    {
        NIMBRA_QTEST_NEEDS_CORPUS();
        PassageMainWindow window;
        window.openFile(kSample);
        QVERIFY(waitShown(window));
        window.openFile(kCorpus + "helloworld.ofd");
        QVERIFY(waitShown(window));
        // This is the unpack folder of the first tab, which holds the sample.
        const QString folder = window.centerWidgets().first()->tempPath();

        // The same package named by a different path, through "..", must be recognised as the open
        // one. The expected result is that no third tab appears and the first tab becomes current
        // again.
        window.openFile(QFileInfo(kSample).absolutePath() + "/../samples/sample.ofd");
        QCOMPARE(window.centerWidgets().size(), 2);
        QCOMPARE(window.curCenterWidget(), window.centerWidgets().first());
        // Reopening must leave the first tab's unpack folder in place.
        QVERIFY(QFileInfo(folder + "/OFD.xml").exists());
    }

    void failedLoadClosesTab()
    {
        FakePrompt prompt;
        QTemporaryDir dir;
        QFile broken(dir.filePath("broken.ofd"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a zip");
        broken.close();
        PassageMainWindow window;
        // A missing file and a file of non-zip bytes. Each must leave no tab behind within 10 s,
        // and QTRY keeps polling until then.
        for (const QString& path : {dir.filePath("missing.ofd"), broken.fileName()}) {
            window.openFile(path);
            QTRY_VERIFY_WITH_TIMEOUT(window.centerWidgets().isEmpty(), 10000);
        }
        // One message per failure is expected, and the second names the broken file.
        QCOMPARE(prompt.shown.size(), 2);
        QVERIFY(prompt.shown[1].contains("broken.ofd"));
    }

    // The view comes with the first page while the loader still converts the
    // rest; the status bar waits for the last page's seals, signing waits too.
    void firstPageShownWhileLoading()
    {
        FakePrompt prompt;
        QTemporaryDir dir;
        // 300 pages make the load last long enough for the first Show to happen while loading is
        // still running.
        const QString path = writePages(dir, "long.ofd", 300);
        PassageMainWindow window;
        window.resize(1000, 800);
        window.show();
        window.openFile(path);
        // The filter is installed after openFile has returned. The assertions rely on the view not
        // having been shown yet at that point.
        FirstShow first;
        first.tab = window.curCenterWidget();
        first.view = first.tab->findChild<RdDocView*>();
        first.view->installEventFilter(&first);
        // Both paths point at the package itself. The only result checked for signing is the
        // message saying it has to wait.
        first.tab->setCertPath(path);
        first.tab->setSealPath(path);
        QTRY_VERIFY_WITH_TIMEOUT(first.pagesInScene >= 0, 20000);
        // Exactly one page in the scene at the first Show: the view came before the rest of the
        // pages.
        QCOMPARE(first.pagesInScene, 1);
        QVERIFY(first.loading);
        QCOMPARE(first.tips, QStringLiteral("Signatures are being checked"));
        // The insertSeal call made from the filter during the load produced exactly one message,
        // and it says signing has to wait.
        QCOMPARE(prompt.shown.size(), 1);
        QVERIFY(prompt.shown.first().contains("still being loaded and checked"));
        QVERIFY(waitShown(window));
        QCOMPARE(first.view->docScene()->pageCount(), 300);
        QCOMPARE(tipsText(first.tab), kUnsigned);
        QCOMPARE(window.findChild<RdPageToolWidget*>()->pageCount(), 300);
    }

    // The first page shows before any seal is checked: no signature listed or
    // drawn yet, the status bar says they are being checked and signing
    // waits; the checked seals come after it with their pictures.
    void sealsArriveAfterFirstPage()
    {
        NIMBRA_QTEST_NEEDS_CORPUS();
        FakePrompt prompt;
        PassageMainWindow window;
        window.resize(1000, 800);
        window.show();
        window.openFile(kCorpus + "h.ofd");
        FirstShow first;
        first.tab = window.curCenterWidget();
        first.view = first.tab->findChild<RdDocView*>();
        first.view->installEventFilter(&first);
        QTRY_VERIFY_WITH_TIMEOUT(first.pagesInScene >= 0, 20000);
        QCOMPARE(first.pagesInScene, 1);
        // At the first Show, no signature is listed yet and page 0 draws no seal.
        QCOMPARE(first.signaturesListed, 0);
        QCOMPARE(first.sealsDrawn, 0);
        QCOMPARE(first.tips, QStringLiteral("Signatures are being checked"));
        QCOMPARE(prompt.shown.size(), 1);
        QVERIFY(prompt.shown.first().contains("still being loaded and checked"));
        QVERIFY(waitShown(window));
        QCOMPARE(tipsText(first.tab), kSealInvalid);
        QVERIFY(first.tab->findChild<QTreeWidget*>()->topLevelItemCount() > 0);
        const QList<RdSealItem*> seals = first.view->docScene()->pageItem(0)->sealItems();
        // Once the checks end, page 0 carries two seal items, and the first one has a non-empty
        // bounding rectangle, meaning its picture arrived.
        QCOMPARE(seals.size(), 2);
        QVERIFY(!seals.first()->boundingRect().isEmpty());
    }

    // A page far down is drawn, lines and all, as soon as the view is there.
    void farPageDrawnAfterScrolling()
    {
        QTemporaryDir dir;
        PassageMainWindow window;
        window.resize(1000, 800);
        window.show();
        window.openFile(writePages(dir, "far.ofd", 300));
        QVERIFY(waitShown(window));
        RdCenterWidget* tab = window.curCenterWidget();
        auto* view = tab->findChild<RdDocView*>();
        // This jumps to page 280; currentPage must report that same number back.
        window.onPageTurn(280);
        QCOMPARE(tab->currentPage(), 280);
        // A scene point at the top centre of the viewport, 1 pixel down, must lie on page 280,
        // which shows that the page is scrolled to the top.
        const QPointF top = view->mapToScene(QPoint(view->viewport()->width() / 2, 1));
        QCOMPARE(view->docScene()->pageIndexAt(top.y()), 280);
        // A grey level below 128 shows the path's line is painted, not only a blank page frame.
        QVERIFY2(darkest(view) < 128, "the page's line is drawn");
    }

    void closeWhileLoading()
    {
        QTemporaryDir dir;
        const QString big = writePages(dir, "big.ofd", 300);
        PassageMainWindow window;
        window.openFile(big);
        // The tab is closed straight after openFile, while the 300 pages are still loading.
        window.closePassageRequest(0);
        QVERIFY(window.centerWidgets().isEmpty());
        // 300 ms of event loop lets anything still pending from the closed load run. Opening
        // another file afterwards must give exactly one tab, so nothing from the closed load comes
        // back.
        QTest::qWait(300);
        window.openFile(kSample);
        QVERIFY(waitShown(window));
        QCOMPARE(window.centerWidgets().size(), 1);
    }

    void closeWhileCheckingSeals_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::newRow("seals being checked") << true;
        QTest::newRow("loaded") << false;
    }

    // Closing the tab while its seals are checked stops the checks: the
    // unpack folder is given up and the window goes without waiting for them.
    // The folder is gone once given up, also after a finished load.
    void closeWhileCheckingSeals()
    {
        QFETCH(bool, loading);
        QTemporaryDir dir;
        const QString path = dir.filePath("slow.ofd");
        // The loading row builds the package with a delay argument of 2000 and the loaded row with
        // 0.
        QVERIFY(slowSealsPackage(loading ? 2000 : 0).write(path));
        QString folder;
        {
            PassageMainWindow window;
            window.openFile(path);
            RdCenterWidget* tab = window.curCenterWidget();
            auto* view = tab->findChild<RdDocView*>();
            // Only the first page is awaited, so in the loading row the seal checks are still
            // running.
            QVERIFY(QTest::qWaitFor([view] { return view->docScene()->pageCount() > 0; }, 20000));
            if (!loading)
                QVERIFY(QTest::qWaitFor([tab] { return !tab->isLoading(); }, 20000));
            // Confirms each row's premise before closing.
            QCOMPARE(tab->isLoading(), loading);
            folder = tab->tempPath();
            QVERIFY(QFileInfo(folder + "/OFD.xml").exists());
            window.closePassageRequest(0);
            QVERIFY(window.centerWidgets().isEmpty());
        }
        // The unpack folder must first stop being in use, and then it must be gone.
        QVERIFY(QTest::qWaitFor([&folder] { return !ZipTool::isFolderInUse(folder); }, 20000));
        QVERIFY(!QFileInfo::exists(folder));
    }

    void overlayForLongDocuments()
    {
        QTemporaryDir dir;
        // 31 pages are expected to bring up the progress overlay.
        const QString path = writePages(dir, "long.ofd", 31);
        PassageMainWindow window;
        window.openFile(path);
        // The overlay is looked up before the load ends, while it may still be visible.
        RdProgressWidget* overlay = window.curCenterWidget()->findChild<RdProgressWidget*>();
        QVERIFY(waitShown(window));
        // The overlay must reach 100 and then hide; QTRY allows for that happening a little after
        // the status appears.
        QTRY_COMPARE_WITH_TIMEOUT(overlay->value(), 100, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(overlay->isHidden(), 3000);
        QCOMPARE(window.curCenterWidget()->pageCount(), 31);
    }

    void zoomKeepsCurrentPage_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("zoom in") << "in";
        QTest::newRow("zoom out") << "out";
        QTest::newRow("typed") << "typed";
        QTest::newRow("Ctrl+wheel") << "wheel";
    }
    void zoomKeepsCurrentPage()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        PassageMainWindow window;
        window.resize(1200, 900);
        window.openFile(writePages(dir, "pages.ofd", 12));
        QVERIFY(waitShown(window));
        RdCenterWidget* tab = window.curCenterWidget();
        window.onPageTurn(3);
        QCOMPARE(tab->currentPage(), 3);
        auto* zoom = window.findChild<RdScaleToolWidget*>();
        // The four rows zoom through the zoom-in and zoom-out buttons, a typed 250%, and the tab's
        // sigZoomIn signal, which stands in for Ctrl+wheel.
        if (how == "in")
            zoom->onZoomInClicked();
        else if (how == "out")
            zoom->onZoomOutClicked();
        else if (how == "typed")
            zoom->onSelectChanged("250%");
        else
            emit tab->sigZoomIn();
        // 50 ms lets any queued relayout after the zoom run before the page is checked.
        QTest::qWait(50);
        QCOMPARE(tab->currentPage(), 3);
        QCOMPARE(window.findChild<RdPageToolWidget*>()->currentPage(), 3);
    }

    void saveUnmodifiedWritesNothing()
    {
        QTemporaryDir dir;
        const QString path = writePages(dir, "three.ofd", 3);
        const QDateTime before = QFileInfo(path).lastModified();
        PassageMainWindow window;
        window.openFile(path);
        QVERIFY(waitShown(window));
        // Saving with nothing changed must return false and leave the file's modification time as
        // it was.
        QVERIFY(!window.curCenterWidget()->saveDocument());
        QCOMPARE(QFileInfo(path).lastModified(), before);
    }

    // The print dialog's choice of pages holds: all, from-to (of those the
    // document has), or the current page; a cancelled dialog prints nothing
    // and a printer that cannot start is reported.
    void printPageRange_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("pages");
        QTest::newRow("all pages") << int(QPrinter::AllPages) << 0 << 0 << 3;
        QTest::newRow("pages 2 to 2") << int(QPrinter::PageRange) << 2 << 2 << 1;
        QTest::newRow("pages 2 to 9 of three") << int(QPrinter::PageRange) << 2 << 9 << 2;
        QTest::newRow("current page") << int(QPrinter::CurrentPage) << 0 << 0 << 1;
    }
    void printPageRange()
    {
        QFETCH(int, range);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, pages);
        FakePrompt prompt;
        QTemporaryDir dir;
        PassageMainWindow window;
        window.openFile(writePages(dir, "three.ofd", 3));
        QVERIFY(waitShown(window));
        // Page 1 is selected so the "current page" row prints exactly one page.
        window.curCenterWidget()->selectPage(1);
        // With no printFile set yet, the prompt gives no print target, and nothing may be written.
        window.curCenterWidget()->printDocument();
        QVERIFY(!QFileInfo::exists(dir.filePath("printed.pdf")));

        prompt.printFile = dir.filePath("printed.pdf");
        prompt.printRange = static_cast<QPrinter::PrintRange>(range);
        prompt.printFrom = from;
        prompt.printTo = to;
        window.printPassage();
        QFile printed(prompt.printFile);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        // Each printed page object is counted as "/Type /Page" followed by a newline, which "/Type
        // /Pages" does not match. For the range 2 to 9 of a three-page document, only pages 2 and
        // 3 exist, so the count is 2.
        QCOMPARE(printed.readAll().count("/Type /Page\n"), pages);
        QVERIFY(prompt.shown.isEmpty());

        // A target in a folder that does not exist keeps the printer from starting. The expected
        // message is the title and the text joined by '|'.
        prompt.printFile = dir.filePath("no/such/folder/printed.pdf");
        window.printPassage();
        QCOMPARE(prompt.shown, QStringList{QStringLiteral("提示|The printer could not be started.")});
    }

    void saveAs()
    {
        FakePrompt prompt;
        QTemporaryDir dir;
        PassageMainWindow window;
        window.openFile(kSample);
        QVERIFY(waitShown(window));

        prompt.saveAnswer = dir.filePath("copy.ofd");
        window.saveFileAs();
        const QString folder = dir.filePath("unpacked");
        // The saved copy must unpack as a zip with OFD.xml at its root.
        QVERIFY(ZipTool::extractDir(prompt.saveAnswer, folder).ok());
        QVERIFY(QFileInfo(folder + "/OFD.xml").isFile());
        QVERIFY(prompt.shown.isEmpty());

        // An unwritable target gives exactly one message.
        prompt.saveAnswer = dir.filePath("no/such/folder/copy.ofd");
        window.saveFileAs();
        QCOMPARE(prompt.shown.size(), 1);
    }
};

QTEST_MAIN(TestOpenOfd)
#include "tst_openofd.moc"
