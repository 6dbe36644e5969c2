/*
 * Checks the two click modes of QtCheckedBtn, how RdLeftToolBar lays out its buttons and keeps one
 * of them checked, and the collapse button of RdLeftTitleWidget, all through mouse clicks and
 * signal spies.
 */
#include "QtCheckedBtn.h"
#include "RdLeftTitleWidget.h"
#include "RdLeftToolBar.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class TestLeftToolBar : public QObject
{
    Q_OBJECT
private slots:
    void checkedButtonModes()
    {
        QtCheckedBtn once;
        QSignalSpy onceSpy(&once, &QtCheckedBtn::sigChecked);
        // In the default mode a checked button ignores further clicks: two clicks emit once and it
        // stays checked.
        QTest::mouseClick(&once, Qt::LeftButton);
        QTest::mouseClick(&once, Qt::LeftButton);
        QCOMPARE(onceSpy.count(), 1);
        QVERIFY(once.isChecked());

        QtCheckedBtn toggle;
        // Mode 2 toggles, so the second click emits again, with false.
        toggle.setMode(2);
        QSignalSpy toggleSpy(&toggle, &QtCheckedBtn::sigChecked);
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QCOMPARE(toggleSpy.count(), 2);
        QCOMPARE(toggleSpy.last().first().toBool(), false);
    }

    void toolBarSwitching()
    {
        RdLeftToolBar bar;
        bar.resize(36, 400);
        bar.addButton("thumb", "Thumbnail");
        bar.addButton("signature", "Signature");
        // Buttons stack from the top, 40 pixels each, across the bar's 36-pixel width, so the
        // second starts at y 40.
        QCOMPARE(bar.buttons()[1]->geometry(), QRect(0, 40, 36, 40));
        bar.setChecked(0);
        QCOMPARE(bar.currentText(), QString("Thumbnail"));

        QSignalSpy clicked(&bar, &RdLeftToolBar::sigClicked);
        // Clicking the checked button emits nothing; clicking another emits its index and text and
        // unchecks the first.
        QTest::mouseClick(bar.buttons()[0], Qt::LeftButton);
        QCOMPARE(clicked.count(), 0);
        QTest::mouseClick(bar.buttons()[1], Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first()[0].toInt(), 1);
        QCOMPARE(clicked.first()[1].toString(), QString("Signature"));
        QVERIFY(!bar.buttons()[0]->isChecked());

        bar.uncheckAll();
        QVERIFY(!bar.buttons()[1]->isChecked());
        QCOMPARE(bar.currentText(), QString());
        // An index past the last button checks nothing, so the current text stays empty.
        bar.setChecked(5);
        QCOMPARE(bar.currentText(), QString());
    }

    void titleCollapseButton()
    {
        RdLeftTitleWidget title;
        title.resize(200, 40);
        title.show();
        QSignalSpy collected(&title, &RdLeftTitleWidget::sigCollected);
        auto* button = title.findChild<QPushButton*>();
        // On a 200 by 40 title the 11 by 20 button sits 10 pixels from the right edge (200 - 11 -
        // 10 = 179) and is centred vertically ((40 - 20) / 2 = 10).
        QCOMPARE(button->geometry(), QRect(179, 10, 11, 20));
        // Each click flips the state: the first reports true, the second false.
        button->click();
        button->click();
        QCOMPARE(collected.count(), 2);
        QCOMPARE(collected[0].first().toBool(), true);
        QCOMPARE(collected[1].first().toBool(), false);
        // Hiding the title hides the collapse button too.
        title.setTitleVisible(false);
        QVERIFY(button->isHidden());
    }
};

QTEST_MAIN(TestLeftToolBar)
#include "tst_lefttoolbar.moc"
