/*
 * Checks the page tool, the zoom tool and the progress overlay through their slots and child
 * widgets. The page tool tests cover button enabling, the page box and count label text, and the
 * zero-based page each turn signal carries. They also check how often the page box is restyled and
 * whether long numbers fit. The zoom tests cover steps, limits and enabling, and the last test
 * covers the overlay's geometry. Children are found by type, so the tests rely on child order: the
 * previous button comes before the next one, and the percent label is the second QLabel.
 */
#include "RdPageToolWidget.h"
#include "RdProgressWidget.h"
#include "RdScaleToolWidget.h"
#include "RdToolBarItem.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// Counts the QEvent::StyleChange events that reach whatever it is installed on. It passes every
// event on to the base filter, so it never stops one.
class StyleChanges : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestToolWidgets : public QObject
{
    Q_OBJECT
private slots:
    // current is zero-based. Previous is enabled anywhere but the first page and next anywhere but
    // the last, so a single page disables both.
    void pageToolButtons_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        QTest::newRow("one page") << 1 << 0 << false << false;
        QTest::newRow("first of five") << 5 << 0 << false << true;
        QTest::newRow("middle") << 5 << 2 << true << true;
        QTest::newRow("last") << 5 << 4 << true << false;
    }
    void pageToolButtons()
    {
        QFETCH(int, count);
        QFETCH(int, current);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        RdPageToolWidget tool;
        QSignalSpy turned(&tool, &RdPageToolWidget::sigTurnToPage);
        tool.setPageCount(count);
        tool.setCurrentPage(current);
        const QList<RdToolBarItem*> buttons = tool.findChildren<RdToolBarItem*>();
        QCOMPARE(buttons[0]->isEnabled(), previous);
        QCOMPARE(buttons[1]->isEnabled(), next);
        // The box shows the one-based page (current + 1) and the label shows "/count"; setting
        // count and page emits no turn signal.
        QCOMPARE(tool.findChild<QLineEdit*>()->text(), QString::number(current + 1));
        QCOMPARE(tool.findChild<QLabel*>()->text(), "/" + QString::number(count));
        QCOMPARE(turned.count(), 0);
    }

    // With 5 pages at index 1 (shown as "2"), typed one-based text emits its zero-based index, so
    // "4" gives 3. Typing the page already shown still emits 1. Zero, numbers above the count and
    // letters emit nothing and put "2" back.
    void pageToolTyping_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("emitted");
        QTest::addColumn<QString>("shown");
        QTest::newRow("valid") << "4" << 3 << "4";
        QTest::newRow("page already shown") << "2" << 1 << "2";
        QTest::newRow("zero") << "0" << -1 << "2";
        QTest::newRow("above count") << "6" << -1 << "2";
        QTest::newRow("letters") << "ab" << -1 << "2";
    }
    void pageToolTyping()
    {
        QFETCH(QString, typed);
        QFETCH(int, emitted);
        QFETCH(QString, shown);
        RdPageToolWidget tool;
        tool.setPageCount(5);
        tool.setCurrentPage(1);
        QSignalSpy turned(&tool, &RdPageToolWidget::sigTurnToPage);
        auto* box = tool.findChild<QLineEdit*>();
        box->setText(typed);
        // Called directly so the typed text is read without any key event.
        tool.onInputEnter();
        QCOMPARE(turned.count(), emitted < 0 ? 0 : 1);
        if (emitted >= 0)
            QCOMPARE(turned.first().first().toInt(), emitted);
        QCOMPARE(box->text(), shown);
    }

    void pageToolButtonsTurn()
    {
        RdPageToolWidget tool;
        tool.resize(170, 45);
        tool.show();
        tool.setPageCount(3);
        tool.setCurrentPage(0);
        QSignalSpy turned(&tool, &RdPageToolWidget::sigTurnToPage);
        const QList<RdToolBarItem*> buttons = tool.findChildren<RdToolBarItem*>();
        // The two 30x30 buttons sit at x 8 and 40, leaving 2 pixels between them.
        QCOMPARE(buttons[0]->geometry(), QRect(8, 4, 30, 30));
        QCOMPARE(buttons[1]->geometry(), QRect(40, 4, 30, 30));
        // From page 0 of 3 the clicks emit 1, then 2. The third click, on the last page, emits
        // nothing, so the count is 2.
        QTest::mouseClick(buttons[1], Qt::LeftButton);
        QTest::mouseClick(buttons[1], Qt::LeftButton);
        QTest::mouseClick(buttons[1], Qt::LeftButton);
        QCOMPARE(turned.count(), 2);
        QCOMPARE(turned.last().first().toInt(), 2);

        // reset empties the page box and disables both buttons.
        tool.reset();
        QCOMPARE(tool.findChild<QLineEdit*>()->text(), QString());
        QVERIFY(!buttons[0]->isEnabled() && !buttons[1]->isEnabled());
    }

    // The count, set again by every loaded page, styles the page box once.
    void pageCountStylesOnce()
    {
        RdPageToolWidget tool;
        tool.show();
        auto* box = tool.findChild<QLineEdit*>();
        StyleChanges changes;
        box->installEventFilter(&changes);
        // The first count restyles the box at least once; that number is the baseline the repeats
        // below must not raise.
        tool.setPageCount(300);
        const int first = changes.count;
        QVERIFY(first > 0);
        // Setting the same count again 299 times, as each loaded page would, adds no StyleChange.
        // After reset, a new count restyles the box again and is stored.
        for (int page = 1; page < 300; ++page)
            tool.setPageCount(300);
        QCOMPARE(changes.count, first);
        tool.reset();
        tool.setPageCount(2);
        QVERIFY(changes.count > first);
        QCOMPARE(tool.pageCount(), 2);
    }

    // Four- and five-digit page numbers and counts are shown whole in the
    // size the main window gives the tool.
    void pageToolLongNumbers_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("1 page") << 1;
        QTest::newRow("1000 pages") << 1000;
        QTest::newRow("99999 pages") << 99999;
    }
    void pageToolLongNumbers()
    {
        QFETCH(int, count);
        RdPageToolWidget tool;
        // Fixing the tool at its own size hint makes the hint itself responsible for leaving room
        // for five digits.
        tool.setFixedSize(tool.sizeHint());
        tool.show();
        tool.setPageCount(count);
        tool.setCurrentPage(count - 1);
        auto* box = tool.findChild<QLineEdit*>();
        auto* label = tool.findChild<QLabel*>();
        QCOMPARE(box->text(), QString::number(count));
        QCOMPARE(label->text(), "/" + QString::number(count));
        const QMargins margins = box->textMargins();
        // The text's advance plus the box's left and right text margins plus 6 pixels must fit
        // within the box's width.
        QVERIFY(box->fontMetrics().horizontalAdvance(box->text()) + margins.left() + margins.right() + 6
                <= box->width());
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        // The count label must end inside the tool, not be pushed past its right edge.
        QVERIFY(label->geometry().right() < tool.width());
    }

    // The range runs from 10% to 800%. Zooming in from 1.0 gives 1.25 and from 0.3 gives 0.55,
    // while zooming out from 0.5 gives 0.25. Zooming in from 0.1 gives 0.25, and zooming out from
    // 0.25 gives 0.1. At either limit the click still emits once, with the same scale.
    void zoomSteps_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<bool>("zoomIn");
        QTest::addColumn<double>("want");
        QTest::addColumn<QString>("shown");
        QTest::newRow("in from 100%") << 1.0 << true << 1.25 << "125%";
        QTest::newRow("in from 10%") << 0.1 << true << 0.25 << "25%";
        QTest::newRow("in at 800%") << 8.0 << true << 8.0 << "800%";
        QTest::newRow("in from 30%") << 0.3 << true << 0.55 << "55%";
        QTest::newRow("out from 25%") << 0.25 << false << 0.1 << "10%";
        QTest::newRow("out from 50%") << 0.5 << false << 0.25 << "25%";
        QTest::newRow("out at 10%") << 0.1 << false << 0.1 << "10%";
    }
    void zoomSteps()
    {
        QFETCH(double, start);
        QFETCH(bool, zoomIn);
        QFETCH(double, want);
        QFETCH(QString, shown);
        RdScaleToolWidget tool;
        QSignalSpy changed(&tool, &RdScaleToolWidget::sigScaleChanged);
        // setScale only sets the shown scale and emits nothing; the click below must emit exactly
        // once.
        tool.setScale(start);
        QCOMPARE(changed.count(), 0);
        zoomIn ? tool.onZoomInClicked() : tool.onZoomOutClicked();
        QCOMPARE(changed.count(), 1);
        // The emitted scale and the box's percent text must agree, for example 1.25 and "125%".
        QCOMPARE(changed.first().first().toDouble(), want);
        QCOMPARE(tool.findChild<QComboBox*>()->currentText(), shown);
    }

    // Text is read as a percent with or without the sign, so "30" gives 0.3. Text that is no
    // number gives the minimum 0.1, and anything above 800% gives 8.0.
    void zoomBox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("want");
        QTest::newRow("step") << "800%" << 8.0;
        QTest::newRow("typed") << "30" << 0.3;
        QTest::newRow("letters held at the minimum") << "abc" << 0.1;
        QTest::newRow("too large held at the maximum") << "5000%" << 8.0;
    }
    void zoomBox()
    {
        QFETCH(QString, text);
        QFETCH(double, want);
        RdScaleToolWidget tool;
        tool.setScale(1.0);
        QSignalSpy changed(&tool, &RdScaleToolWidget::sigScaleChanged);
        tool.onSelectChanged(text);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toDouble(), want);
    }

    // Picking the step already shown still emits. 100% gives 1.0, zooming in gives 1.25, and 100%
    // again gives 1.0, so there are three signals with 1.0 last.
    void zoomBoxSameStepAgain()
    {
        RdScaleToolWidget tool;
        tool.setScale(1.0);
        auto* box = tool.findChild<QComboBox*>();
        QSignalSpy changed(&tool, &RdScaleToolWidget::sigScaleChanged);
        emit box->textActivated(QString("100%"));
        tool.onZoomInClicked();
        emit box->textActivated(QString("100%"));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(changed.last().first().toDouble(), 1.0);
    }

    // The box stays disabled until a scale is set. setScale(1.5) enables it with "150%", and
    // disabling the tool disables the box and every RdToolBarItem.
    void zoomToolEnabling()
    {
        RdScaleToolWidget tool;
        auto* box = tool.findChild<QComboBox*>();
        QVERIFY(!box->isEnabled());
        tool.setScale(1.5);
        QVERIFY(box->isEnabled());
        QCOMPARE(box->currentText(), QString("150%"));
        tool.setEnabled(false);
        QVERIFY(!box->isEnabled());
        for (RdToolBarItem* button : tool.findChildren<RdToolBarItem*>())
            QVERIFY(!button->isEnabled());
    }

    // At 1000x600 the bar is 460x10 at x 270 (270 + 460 + 270 = 1000) and y 305. The second label
    // shows the value with a percent sign, and 100 leaves the overlay visible.
    void progressOverlay()
    {
        RdProgressWidget overlay;
        overlay.resize(1000, 600);
        overlay.show();
        overlay.setValue(99);
        const QList<QLabel*> labels = overlay.findChildren<QLabel*>();
        QCOMPARE(labels[1]->text(), QString("99%"));
        overlay.setValue(100);
        QCOMPARE(overlay.findChild<QProgressBar*>()->value(), 100);
        QCOMPARE(labels[1]->text(), QString("100%"));
        QCOMPARE(overlay.findChild<QProgressBar*>()->geometry(), QRect(270, 305, 460, 10));
        QVERIFY(overlay.isVisible());
    }
};

QTEST_MAIN(TestToolWidgets)
#include "tst_toolwidgets.moc"
