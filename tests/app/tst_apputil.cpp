/*
 * Unit tests of small application pieces: the screen scale factor, the path table, the tool bar
 * button's clicks, hover signals and drawing, the about dialog's layout and the dialog prompt's
 * choice box. Each slot builds its object on the stack and checks it directly with QtTest, and
 * each data slot gives the rows its matching test slot fetches.
 */
#include "RdAboutDialog.h"
#include "RdAppPaths.h"
#include "RdAppVersion.h"
#include "RdDialogPrompt.h"
#include "RdScaleFactor.h"
#include "RdToolBarItem.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>

class TestAppUtil : public QObject
{
    Q_OBJECT
private slots:
    void scaleFactor_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<double>("want");
        QTest::newRow("full HD") << QSize(1920, 1080) << 1.0;
        // Height alone bounds the factor here: 768 / 1080 is about 0.711, and the wider 2560 x
        // 1080 screen still gets 1.0, not more.
        QTest::newRow("height limits") << QSize(1366, 768) << 768.0 / 1080.0;
        QTest::newRow("wide screen") << QSize(2560, 1080) << 1.0;
    }
    void scaleFactor()
    {
        QFETCH(QSize, screen);
        QFETCH(double, want);
        QCOMPARE(RdScaleFactor::fromScreenSize(screen), want);
    }

    void appPaths()
    {
        RdAppPaths* paths = RdAppPaths::instance();
        // Key 9 has no entry: value falls back to the given text and path gives an empty string.
        QCOMPARE(paths->value(9, "fallback"), QString("fallback"));
        QCOMPARE(paths->path(9), QString());

        // The update folder is the user's own, not a shared temporary folder.
        const QString cache = QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME"));
        const QString updates = paths->path(3);
        QCOMPARE(updates, cache + "/" + QCoreApplication::applicationName());
        QVERIFY(QFileInfo(updates).isDir());
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                         | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        // No group or other permission bit may be set on the folder.
        QCOMPARE(QFileInfo(updates).permissions() & others, QFile::Permissions());
        // The two entries differ in form: entry 1 has no trailing slash, entry 0 ends with one.
        QVERIFY(!paths->value(1).endsWith('/'));
        QVERIFY(paths->value(0).endsWith('/'));
    }

    void toolBarItemClicks()
    {
        RdToolBarItem item;
        item.setFixedSize(30, 30);
        item.show();
        QSignalSpy clicked(&item, &RdToolBarItem::sigClicked);

        // A right click counts as a click too.
        QTest::mouseClick(&item, Qt::RightButton);
        QCOMPARE(clicked.count(), 1);

        // Released at x 45, outside the 30-pixel-wide item, the press does not count as a click.
        QTest::mousePress(&item, Qt::LeftButton, {}, QPoint(15, 15));
        QTest::mouseRelease(&item, Qt::LeftButton, {}, QPoint(45, 15));
        QCOMPARE(clicked.count(), 1);

        // Once disabled, the item ignores clicks.
        item.setEnabled(false);
        QTest::mouseClick(&item, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }

    void toolBarItemHover()
    {
        RdToolBarItem item;
        item.setTips("Save");
        QSignalSpy hovered(&item, &RdToolBarItem::sigHovered);
        QSignalSpy leaved(&item, &RdToolBarItem::sigLeaved);
        QEvent enter(QEvent::Enter);
        QEvent leave(QEvent::Leave);
        // Enter emits sigHovered with the tip text and Leave emits sigLeaved; once the item is
        // disabled, neither is emitted.
        QCoreApplication::sendEvent(&item, &enter);
        QCoreApplication::sendEvent(&item, &leave);
        QCOMPARE(hovered.count(), 1);
        QCOMPARE(hovered.first().first().toString(), QString("Save"));
        QCOMPARE(leaved.count(), 1);

        item.setEnabled(false);
        QCoreApplication::sendEvent(&item, &enter);
        QCoreApplication::sendEvent(&item, &leave);
        QCOMPARE(hovered.count(), 1);
        QCOMPARE(leaved.count(), 1);
    }

    void toolBarItemDisabledPicture()
    {
        RdToolBarItem item;
        item.setFixedSize(30, 30);
        item.setNormalPixmap(":/icons/source/icons/menu/icon_save_press.png");
        item.setPressedPixmap(":/icons/source/icons/menu/icon_save_press.png");
        item.setDisabledPixmap(":/icons/source/icons/menu/icon_save_disable.png");
        item.setEnabled(false);
        const QImage drawn = item.grab().toImage();
        // White ground, no visible frame.
        QCOMPARE(drawn.pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(drawn.pixelColor(29, 29), QColor(Qt::white));

        item.setEnabled(true);
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(&item, &enter);
        // Hovered while enabled, the item's left edge takes the light hover colour checked here.
        QCOMPARE(item.grab().toImage().pixelColor(1, 15), QColor(241, 249, 246));
    }

    void aboutDialogLayout()
    {
        RdAboutDialog dialog;
        dialog.resize(460, 200);
        dialog.show();
        const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
        QCOMPARE(labels.size(), 3);
        // The picture label is centred: (460 - 34) / 2 gives x 213.
        QCOMPARE(labels[0]->geometry(), QRect(213, 50, 34, 37));
        QCOMPARE(labels[1]->geometry(), QRect(0, 117, 460, 30));
        QCOMPARE(labels[2]->geometry(), QRect(0, 157, 460, 30));
        // The version must be the whole text of one rich text element, between '>' and '<'.
        QVERIFY(labels[1]->text().contains(">" + RdAppVersion::instance()->version() + "<"));
        QVERIFY(!labels[0]->pixmap(Qt::ReturnByValue).isNull());
        // After the resize the picture keeps its size while the text rows stretch to the new
        // width.
        dialog.resize(800, 300);
        QCOMPARE(labels[0]->size(), QSize(34, 37));
        QCOMPARE(labels[2]->width(), 800);
    }

    // The box offers the choices as buttons in their order, the first as
    // default, shows the text as it is, and Escape takes the last choice.
    void dialogChoice_data()
    {
        QTest::addColumn<int>("click");
        QTest::addColumn<int>("want");
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("second") << 1 << 1;
        QTest::newRow("escape") << -1 << 2;
    }
    void dialogChoice()
    {
        QFETCH(int, click);
        QFETCH(int, want);
        const QStringList choices{"Save as...", "Overwrite", "Cancel"};
        QStringList offered;
        bool plainText = false;
        bool firstIsDefault = false;
        // A zero timer fires inside the modal loop that choose starts, so it can read the box and
        // press a button.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            plainText = box->textFormat() == Qt::PlainText;
            const QList<QAbstractButton*> buttons = box->buttons();
            for (QAbstractButton* button : buttons)
                offered << button->text();
            // value(0) gives a null pointer on an empty list, so a box without buttons fails this
            // check rather than crashing.
            firstIsDefault = buttons.value(0) == box->defaultButton();
            if (click < 0)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                buttons.value(click)->click();
        });
        RdDialogPrompt prompt;
        // The bold markup must stay literal, which the plainText check below confirms.
        QCOMPARE(prompt.choose(nullptr, "title", "<b>a changed file</b>", choices), want);
        QCOMPARE(offered, choices);
        QVERIFY(plainText);
        QVERIFY(firstIsDefault);
    }
};

// Creates the application the widget tests need and runs every private slot.
QTEST_MAIN(TestAppUtil)
#include "tst_apputil.moc"
