/*
 * Drives the signature tips bar through its setters and checks what it shows and emits. For each
 * state it checks the status icon and the background colour. It also checks which icon clicks emit
 * once a seal record is set, the level icon's image or hiding, and the text button that asks for
 * the signature list. Icon buttons are told apart from the one text button by having no text. The
 * tests rely on the order findChildren returns them in: the status icon first and the level icon
 * third.
 */
#include "CT_SealData.h"
#include "RdSignTipsWidget.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Keeps only the buttons whose text is empty, in child order, so indexes match across tests.
QList<QPushButton*> iconButtons(RdSignTipsWidget& bar)
{
    QList<QPushButton*> buttons;
    for (QPushButton* button : bar.findChildren<QPushButton*>()) {
        if (button->text().isEmpty())
            buttons << button;
    }
    return buttons;
}

} // namespace

// Together with qRegisterMetaType in initTestCase, this lets QSignalSpy store the pointer argument
// and value<CT_SealData*>() read it back.
Q_DECLARE_METATYPE(CT_SealData*)

class TestSignTips : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<CT_SealData*>(); }

    // Columns are the state number, the file name the status icon's style sheet must end with, and
    // the colour expected at pixel (300, 0), the middle of the bar's top edge. States 0 and 3
    // share the valid colour, and 1 and 4 the invalid one.
    void states_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("top");
        QTest::newRow("all valid") << 0 << "signature_1.png" << QColor(245, 255, 250);
        QTest::newRow("invalid") << 1 << "signerror_1.png" << QColor(249, 232, 232);
        QTest::newRow("unsigned") << 2 << "unknown_1.png" << QColor(241, 241, 241);
        QTest::newRow("certified valid") << 3 << "certify_22.png" << QColor(245, 255, 250);
        QTest::newRow("certified invalid") << 4 << "certify_err_22.png" << QColor(249, 232, 232);
    }
    void states()
    {
        QFETCH(int, state);
        QFETCH(QString, icon);
        QFETCH(QColor, top);
        RdSignTipsWidget bar;
        bar.resize(600, 35);
        bar.show();
        bar.setStatus(state);
        QPushButton* status = iconButtons(bar)[0];
        QVERIFY(status->isVisible());
        // The style sheet must end with "/<icon>);", so the expected file must be the last url in
        // it.
        QVERIFY2(status->styleSheet().endsWith("/" + icon + ");"), qPrintable(status->styleSheet()));
        const QImage drawn = bar.grab().toImage();
        QCOMPARE(drawn.pixelColor(300, 0), top);
    }

    // An unknown state such as 9 leaves the colours of the last known state, here 1, in place;
    // grab renders even though the bar is never shown.
    void unknownStateKeepsColours()
    {
        RdSignTipsWidget bar;
        bar.resize(600, 35);
        bar.setStatus(1);
        bar.setStatus(9);
        QCOMPARE(bar.grab().toImage().pixelColor(300, 0), QColor(249, 232, 232));
    }

    // Before setSealData the icon clicks emit nothing. Once a record is set, the clicks give one
    // property and one timestamp signal, the property one carrying the same record pointer.
    void iconsNeedARecord()
    {
        RdSignTipsWidget bar;
        QSignalSpy property(&bar, &RdSignTipsWidget::sigSignProperty);
        QSignalSpy timestamp(&bar, &RdSignTipsWidget::sigSignTimestamp);
        const QList<QPushButton*> icons = iconButtons(bar);
        icons[0]->click();
        icons[1]->click();
        QCOMPARE(property.count() + timestamp.count(), 0);

        CT_SealData record;
        bar.setSealData(&record);
        icons[0]->click();
        icons[1]->click();
        icons[2]->click();
        QCOMPARE(property.count(), 1);
        QCOMPARE(timestamp.count(), 1);
        QCOMPARE(property.first().first().value<CT_SealData*>(), &record);
    }

    // Levels 0 and 4 map to their images, while 7 empties the style sheet and hides the button
    // even though the bar is shown.
    void levelIconStaysHidden()
    {
        RdSignTipsWidget bar;
        bar.show();
        QPushButton* level = iconButtons(bar)[2];
        bar.setLevel(0);
        QVERIFY(level->styleSheet().contains("lv1_1.png"));
        bar.setLevel(4);
        QVERIFY(level->styleSheet().contains("lv_Question_1.png"));
        bar.setLevel(7);
        QCOMPARE(level->styleSheet(), QString("border-image:url();"));
        QVERIFY(level->isHidden());
    }

    // The only button with text sits 20 from the right edge of a 600-wide bar (510 + 70 = 580) and
    // 5 from the top, and one click sends one list request.
    void showSignatureButton()
    {
        RdSignTipsWidget bar;
        bar.resize(600, 35);
        bar.show();
        QSignalSpy show(&bar, &RdSignTipsWidget::sigShowSignList);
        QPushButton* button = nullptr;
        for (QPushButton* b : bar.findChildren<QPushButton*>()) {
            if (!b->text().isEmpty())
                button = b;
        }
        QVERIFY(button);
        QCOMPARE(button->geometry(), QRect(510, 5, 70, 24));
        button->click();
        QCOMPARE(show.count(), 1);
    }
};

QTEST_MAIN(TestSignTips)
#include "tst_signtips.moc"
