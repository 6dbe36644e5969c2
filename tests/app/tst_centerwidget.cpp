/*
 * Tests of the document tab RdCenterWidget: the signature summary it shows for given seal records,
 * the signals a certificate request sends, its page delegates, where an OFD seal answers a press,
 * the loading overlay, thumbnail building and order, PDF checking on a worker, and the left
 * panel's resizing. Most tests make seal records by hand through Seal and pageOf and load one
 * delegate per page. The PDF tests open a corpus file through RdPdfRoad and wait for the tab to
 * finish checking before reading its records.
 */
#include "CT_SealData.h"
#include "CorpusGuard.h"
#include "RdCenterWidget.h"
#include "RdLeftToolWidget.h"
#include "RdPkiDelegate.h"
#include "RdDocScene.h"
#include "RdDocView.h"
#include "RdPageItem.h"
#include "RdPdfRoad.h"
#include "RdProgressWidget.h"
#include "RdSignTipsWidget.h"
#include "RdTabDocument.h"
#include "RdThumbnailPage.h"
#include "ResultDialogs.h"
#include "TabRecords.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One hand-made seal record: its page index, whether the document was modified after signing, the
// certificate check result (0 in the trusted rows), the time stamp, the certify flag, and two
// flags that most rows leave false.
struct Seal {
    int page;
    bool modified;
    int certResult;
    bool tsa;
    int certify;
    bool unverifiable = false;
    bool unsignedField = false;
};

// Builds a fresh delegate holding a new record for each seal on that page, or none, copying each
// Seal field into its record; called once per page, so each seal lands in exactly one delegate.
RdPkiDelegate* pageOf(const QList<Seal>& seals, int page)
{
    auto* delegate = new RdPkiDelegate;
    for (const Seal& seal : seals) {
        if (seal.page != page)
            continue;
        auto* record = new CT_SealData;
        record->pageIndex = seal.page;
        record->docModified = seal.modified;
        record->certVerifyResult = seal.certResult;
        record->hasTsa = seal.tsa;
        record->certifyFlag = seal.certify;
        record->unverifiable = seal.unverifiable;
        record->unsignedField = seal.unsignedField;
        delegate->addSealData(record);
    }
    return delegate;
}

// A document that draws its own pages and notes the thumbnails asked of it.
class ThumbnailDocument : public RdTabDocument
{
public:
    // Because drawsPages returns true, the tab asks this document for thumbnails; the other
    // overrides do nothing, and asked keeps the pages in the order they were requested.
    void attachView(RdDocView*) override {}
    bool drawsPages() const override { return true; }
    void requestThumbnail(int page, const QSize&) override { asked.append(page); }
    void waitForDocument() override {}
    void close() override {}

    QList<int> asked;
};

// These three helpers depend on the tips widget's child order: its first QLabel holds the summary
// text, its first push button shows the state icon through its style sheet, and its second push
// button is the time stamp button.
QString tipsText(RdCenterWidget& tab)
{
    return tab.findChild<RdSignTipsWidget*>()->findChild<QLabel*>()->text();
}

QString stateIcon(RdCenterWidget& tab)
{
    return tab.findChild<RdSignTipsWidget*>()->findChildren<QPushButton*>()[0]->styleSheet();
}

bool timestampShown(RdCenterWidget& tab)
{
    return !tab.findChild<RdSignTipsWidget*>()->findChildren<QPushButton*>()[1]->isHidden();
}

// Presses the left button on page 0 at a point of the page; the number of
// result dialogs shown.
int resultsShownByPress(RdCenterWidget& tab, const QPointF& point)
{
    auto* view = tab.findChild<RdDocView*>();
    const QPointF scenePoint = view->docScene()->pageItem(0)->mapToScene(point);
    // Centring first keeps the point inside the viewport, so the mapped click lands on the page
    // even in a small window.
    view->centerOn(scenePoint);
    return resultDialogsShownBy([&] {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->mapFromScene(scenePoint));
    });
}

} // namespace

// Lets QFETCH and the data columns carry these types.
Q_DECLARE_METATYPE(QList<Seal>)
Q_DECLARE_METATYPE(CertDetailInfo)

class TestCenterWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Registered so that QSignalSpy can store signal arguments of these types, which the
        // certificate test reads back with value().
        qRegisterMetaType<CertDetailInfo>();
        qRegisterMetaType<QList<CertDetailInfo>>();
    }

    void summary_data()
    {
        QTest::addColumn<QList<Seal>>("seals");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("timestamp");
        QTest::newRow("unsigned") << QList<Seal>{} << "unknown_1.png"
                                  << "This document is unsigned and the publisher is unknown" << false;
        QTest::newRow("valid, one time stamp")
            << QList<Seal>{{0, false, 0, false, 0}, {2, false, 0, true, 0}, {2, false, 0, false, 0}}
            << "signature_1.png" << "Signed and all signatures are valid" << true;
        QTest::newRow("one modified") << QList<Seal>{{0, false, 0, false, 0}, {1, true, 0, false, 0}}
                                      << "signerror_1.png" << "At least one signature is invalid" << false;
        const QString identity = "The signer's identity of at least one signature could not be verified";
        // Intact, the signer not trusted: a warning, not the red cross.
        QTest::newRow("certificate failed") << QList<Seal>{{0, false, 20, false, 0}} << "warning_1.png" << identity
                                            << false;
        // A certification seal does not lift another seal's untrusted certificate; the warning
        // stays.
        QTest::newRow("certified, other invalid") << QList<Seal>{{0, false, 20, false, 0}, {1, false, 0, false, 1}}
                                                  << "warning_1.png" << identity << false;
        // A certification seal beside a modified one gets its own error icon instead of the plain
        // invalid one.
        QTest::newRow("certified, other modified") << QList<Seal>{{0, true, 0, false, 0}, {1, false, 0, false, 1}}
                                                   << "certify_err_22.png" << "At least one signature is invalid"
                                                   << false;
        // Modification outranks an untrusted signer: the red cross wins.
        QTest::newRow("modified and untrusted") << QList<Seal>{{0, false, 20, false, 0}, {1, true, 0, false, 0}}
                                                << "signerror_1.png" << "At least one signature is invalid" << false;
        // A seal that could not be verified, though the document is unchanged, gives the identity
        // warning.
        QTest::newRow("could not be verified, not changed")
            << QList<Seal>{{0, false, 0, false, 0}, {1, false, 0, false, 0, true}} << "warning_1.png" << identity
            << false;
        // An unsigned field (result -1000 here) is not a signature: on its own it leaves the
        // document unsigned, and beside a valid seal it does not spoil the summary.
        QTest::newRow("only an unsigned field") << QList<Seal>{{0, false, -1000, false, 0, false, true}}
                                                << "unknown_1.png"
                                                << "This document is unsigned and the publisher is unknown" << false;
        QTest::newRow("valid beside an unsigned field")
            << QList<Seal>{{0, false, -1000, false, 0, false, true}, {1, false, 0, true, 0}} << "signature_1.png"
            << "Signed and all signatures are valid" << true;
        // A valid certification seal has its own icon; with no time stamp the button stays hidden.
        QTest::newRow("certified valid") << QList<Seal>{{0, false, 0, false, 1}} << "certify_22.png"
                                         << "Signed and all signatures are valid" << false;
    }
    void summary()
    {
        QFETCH(QList<Seal>, seals);
        QFETCH(QString, icon);
        QFETCH(QString, text);
        QFETCH(bool, timestamp);
        RdCenterWidget tab;
        // Three pages, each given its own delegate in page order, even when that delegate holds no
        // record.
        tab.setPageCount(3);
        for (int page = 0; page < 3; ++page)
            tab.loadPageSignatures(pageOf(seals, page));
        tab.showView();
        QCOMPARE(tipsText(tab), text);
        QVERIFY2(stateIcon(tab).contains(icon), qPrintable(stateIcon(tab)));
        QCOMPARE(timestampShown(tab), timestamp);
    }

    void certificateRequestReachesTheWindow_data()
    {
        QTest::addColumn<int>("certResult");
        QTest::addColumn<bool>("valid");
        QTest::newRow("trusted") << 0 << true;
        QTest::newRow("untrusted") << 20 << false;
    }
    void certificateRequestReachesTheWindow()
    {
        QFETCH(int, certResult);
        QFETCH(bool, valid);
        RdCenterWidget tab;
        QList<Seal> seals{{0, false, certResult, false, 0}};
        tab.loadPageSignatures(pageOf(seals, 0));
        QSignalSpy raw(&tab, &RdCenterWidget::sigGetCertDetail);
        QSignalSpy details(&tab, &RdCenterWidget::sigSignaturDetail);
        // Only the call with 0, 0 reaches the one record loaded; the calls with 0, 1 and with 4, 0
        // emit nothing, so each signal is counted once.
        tab.onItemClicked(TriggerCertificate, 0, 0);
        tab.onItemClicked(TriggerCertificate, 0, 1);
        tab.onItemClicked(TriggerCertificate, 4, 0);
        QCOMPARE(raw.count(), 1);
        QCOMPARE(details.count(), 1);
        // The detail signal carries a list of one certificate and, as its third argument, a
        // validity flag that follows the certificate check result: 0 is valid, 20 is not.
        QCOMPARE(details.first().at(1).value<QList<CertDetailInfo>>().size(), 1);
        QCOMPARE(details.first().at(2).toBool(), valid);
    }

    void pageDelegates()
    {
        RdCenterWidget one;
        one.loadPageSignatures(new RdPkiDelegate);
        // One loaded delegate answers for pages 0 and 1 but not for 2 or -1, while three answer up
        // to page 2 only; these counts pin down how getPageDelegate bounds its index.
        QVERIFY(one.getPageDelegate(0) && one.getPageDelegate(1));
        QVERIFY(!one.getPageDelegate(2) && !one.getPageDelegate(-1));

        RdCenterWidget three;
        for (int i = 0; i < 3; ++i)
            three.loadPageSignatures(new RdPkiDelegate);
        QVERIFY(three.getPageDelegate(2));
        QVERIFY(!three.getPageDelegate(3));
    }

    // An OFD record holds its seal's size, not its far edges: only the seal's
    // own picture answers a press, never a band of the page computed as for
    // a PDF signature.
    void ofdSealAnswersOnlyOnItsPicture_data()
    {
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<int>("results");
        // The seal's picture spans 20 to 170 across and 20 to 133 down: (60, 60) is inside it,
        // (60, 560) lies below it and (300, 60) lies to its right.
        QTest::newRow("on the seal") << QPointF(60, 60) << 1;
        QTest::newRow("low on the page, under the seal") << QPointF(60, 560) << 0;
        QTest::newRow("beside the seal") << QPointF(300, 60) << 0;
    }
    void ofdSealAnswersOnlyOnItsPicture()
    {
        QFETCH(QPointF, press);
        QFETCH(int, results);
        QImage image(150, 113, QImage::Format_ARGB32);
        image.fill(Qt::red);
        RdCenterWidget tab;
        tab.setDocType(1);
        const QSizeF pageSize(400, 600);
        tab.addOfdPage(&pageSize, {});
        auto* seals = new RdPkiDelegate;
        auto* record = new CT_SealData;
        record->docFormat = 2;
        record->pageIndex = 0;
        // The record's sealX and sealY, together with the picture size, are what the press is
        // tested against.
        record->sealX = 20;
        record->sealY = 20;
        record->sealPicWidth = 150;
        record->sealPicHeigth = 113;
        seals->addSealData(record, image);
        tab.loadPageSignatures(seals);
        tab.resize(900, 800);
        tab.show();
        tab.showView();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QCOMPARE(resultsShownByPress(tab, press), results);
    }

    void loadingOverlay()
    {
        RdCenterWidget tab;
        tab.resize(800, 600);
        tab.show();
        auto* overlay = tab.findChild<RdProgressWidget*>();
        QVERIFY(overlay->isHidden());
        tab.setLoadProgress(99.9);
        QVERIFY(overlay->isVisible());
        // The progress value is truncated, not rounded: 99.9 shows as 99.
        QCOMPARE(overlay->value(), 99);
        QTest::qWait(400);
        QVERIFY(overlay->isVisible());
        tab.setLoadProgress(100.0);
        // Reaching 100 does not hide the overlay at once; it goes within two seconds.
        QVERIFY(overlay->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(overlay->isHidden(), 2000);
    }

    void thumbnailsAfterFirstToggle()
    {
        RdCenterWidget tab;
        tab.resize(800, 600);
        tab.show();
        tab.collapseLeftPanel();
        tab.setPageCount(4);
        tab.showView();
        auto* panel = tab.findChild<RdLeftToolWidget*>();
        // With the panel collapsed, no thumbnails are built; the first time the page list opens,
        // it builds one per page, 4 here.
        QCOMPARE(panel->thumbnailCount(), 0);
        panel->showSignaturePage();
        QCOMPARE(panel->thumbnailCount(), 4);
        // Collapsing and opening again must not build them a second time: the count stays 4.
        panel->onCollected(true);
        panel->showSignaturePage();
        QCOMPARE(panel->thumbnailCount(), 4);
    }

    // Thumbnails are drawn where the list looks: after a jump to page 900
    // of 1,000, first the thumbnails the list shows, then outward from them.
    void thumbnailsWhereTheListLooks()
    {
        RdCenterWidget tab;
        auto* document = new ThumbnailDocument;
        tab.setTabDocument(document);
        tab.resize(800, 600);
        tab.show();
        tab.setPageCount(1000);
        tab.showView();
        auto* panel = tab.findChild<RdLeftToolWidget*>();
        panel->showSignaturePage();
        panel->onLeftToolBarClicked(0, QStringLiteral("Thumbnail"));
        QCOMPARE(panel->thumbnailCount(), 1000);
        tab.selectPage(900);
        const QPair<int, int> shown = panel->shownThumbnails();
        // Page 900 must be in view, with the first shown entry within the 100 pages before it.
        QVERIFY2(shown.first > 800 && shown.first <= 900 && shown.second >= 900,
                 qPrintable(QString("%1..%2").arg(shown.first).arg(shown.second)));
        QList<int> want;
        for (int page = shown.first; page <= shown.second; ++page)
            want << page;
        // After the shown range the order alternates outward, below first: last + 1, then first -
        // 1, then last + 2.
        want << shown.second + 1 << shown.first - 1 << shown.second + 2;
        // Thumbnails are asked for over time, so the test waits until enough have been asked and
        // compares only that prefix.
        QTRY_VERIFY_WITH_TIMEOUT(document->asked.size() >= want.size(), 10000);
        QCOMPARE(document->asked.mid(0, want.size()), want);
    }

    void nextThumbnailToDraw_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("asked");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("want");
        // Each row marks the asked pages and the shown range first..last; want is the page
        // nextToDraw picks, or -1 when none remains. For example, with 3 and 4 asked and 3..5
        // shown, 5 is next; with all of 3..5 asked, page 6 below comes before 2 above.
        QTest::newRow("the first shown") << 10 << QList<int>{} << 3 << 5 << 3;
        QTest::newRow("the next shown") << 10 << QList<int>{3, 4} << 3 << 5 << 5;
        QTest::newRow("below before above") << 10 << QList<int>{3, 4, 5} << 3 << 5 << 6;
        QTest::newRow("then above") << 10 << QList<int>{3, 4, 5, 6} << 3 << 5 << 2;
        // When one side runs out, the other continues: with 6 pages, 5 is the last, so 2 follows.
        QTest::newRow("above when nothing is below") << 6 << QList<int>{3, 4, 5} << 3 << 5 << 2;
        QTest::newRow("below when nothing is above") << 10 << QList<int>{0, 1, 2} << 0 << 2 << 3;
        // With no range shown (-1, -1), drawing starts at page 0; with every page asked, or with
        // no pages at all, the answer is -1.
        QTest::newRow("none shown: from the first") << 4 << QList<int>{} << -1 << -1 << 0;
        QTest::newRow("every page asked") << 3 << QList<int>{0, 1, 2} << 0 << 1 << -1;
        QTest::newRow("no pages") << 0 << QList<int>{} << -1 << -1 << -1;
    }
    void nextThumbnailToDraw()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, asked);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, want);
        QVector<bool> marks(count, false);
        for (int page : asked)
            marks[page] = true;
        QCOMPARE(RdThumbnailPage::nextToDraw(marks, {first, last}), want);
    }

    // A PDF tab checks its signatures on a worker of its own: the records
    // come once it is done; closed while checking, it waits for the worker
    // before its private copy goes.
    void pdfCheckedOnAWorker_data()
    {
        // The data function skips too, so without the corpus neither row runs.
        NIMBRA_QTEST_NEEDS_CORPUS();
        QTest::addColumn<bool>("closeWhileChecking");
        QTest::newRow("checked") << false;
        QTest::newRow("closed while checking") << true;
    }
    void pdfCheckedOnAWorker()
    {
        QFETCH(bool, closeWhileChecking);
        RdPdfRoad road(nullptr);
        QVERIFY(road.open(QStringLiteral(NIMBRA_CORPUS_DIR "/pdf/minimal-signed-twice-both-created.pdf"), QString()));
        auto* tab = new RdCenterWidget;
        road.fillTab(tab);
        QVERIFY(tab->isLoading());
        // The tab's private copy of the PDF; the closing row checks that it is gone once the tab
        // is deleted.
        const QString copy = tab->tempPath();
        if (closeWhileChecking) {
            // The worker starts once the first page is shown.
            QCoreApplication::processEvents();
            tab->removeTempFiles();
            delete tab;
            QVERIFY(!QFileInfo::exists(copy));
            return;
        }
        QVERIFY(waitForCheck(tab));
        // The corpus file holds two signatures on one page, so two records are listed and one page
        // is counted.
        QCOMPARE(allRecords(tab).size(), 2);
        QCOMPARE(tab->pageCount(), 1);
        delete tab;
    }

    // A verifier that fails leaves the tab open, saying so.
    void pdfVerifierFailureKeepsTheTab()
    {
        NIMBRA_QTEST_NEEDS_CORPUS();
        RdPdfRoad road(nullptr);
        QVERIFY(road.open(QStringLiteral(NIMBRA_CORPUS_DIR "/pdf/minimal-signed-twice-both-created.pdf"), QString()));
        RdCenterWidget tab;
        // The verifier opens the private copy itself: without it, it fails.
        // The page walk, which opens it too, has counted the pages by then.
        bool removed = false;
        // Removing the copy in this handler leaves the page count intact and starves only the
        // verifier; removed confirms that the file was really there to delete.
        QObject::connect(&tab, &RdCenterWidget::sigPagesCounted, [&] { removed = QFile::remove(tab.tempPath()); });
        road.fillTab(&tab);
        QVERIFY(waitForCheck(&tab));
        QVERIFY(removed);
        // There are no records, yet the tab remains, and its summary names the failure.
        QVERIFY(allRecords(&tab).isEmpty());
        QCOMPARE(tab.findChild<RdSignTipsWidget*>()->findChild<QLabel*>()->text(),
                 QString("The signatures of this document could not be verified"));
    }

    void panelDragResize()
    {
        RdCenterWidget tab;
        tab.resize(800, 600);
        tab.show();
        auto* panel = tab.findChild<RdLeftToolWidget*>();
        panel->onEnterStatus(true);
        // The press lands one pixel inside the panel's right edge; the move and the release go 60
        // pixels further right.
        const QPoint edge(panel->width() - 1, 300);
        QTest::mousePress(&tab, Qt::LeftButton, {}, edge);
        QMouseEvent move(QEvent::MouseMove, edge + QPoint(60, 0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&tab, &move);
        QTest::mouseRelease(&tab, Qt::LeftButton, {}, edge + QPoint(60, 0));
        // The drag leaves the panel 300 wide; collapsing shrinks it to 38, and opening it again
        // restores the dragged width.
        QCOMPARE(panel->width(), 300);
        panel->onCollected(true);
        QCOMPARE(panel->width(), 38);
        panel->showSignaturePage();
        QCOMPARE(panel->width(), 300);
        // The drag hover state must be cleared after the release.
        QVERIFY(!panel->isDragHovered());
    }
};

// Creates the application and runs every private slot; each data slot feeds rows to its test.
QTEST_MAIN(TestCenterWidget)
#include "tst_centerwidget.moc"
