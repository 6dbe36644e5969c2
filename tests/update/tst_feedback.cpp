/*
 * Exercises the feedback dialog through its public accessors and through child widgets found by
 * type, or by the object name status. Each test builds a fresh dialog. The radio buttons drive
 * feedbackType, and the description text enables or disables the commit button. A commit emits
 * sigCommitInfo once and keeps the button disabled until enableCommit is called. setStatus sets
 * the label's text and colour, and reset clears them. The forum test writes setting.ini beside the
 * test binary before the dialog is built and removes it afterwards.
 */
#include "RdFeedBackDialog.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

class TestFeedback : public QObject
{
    Q_OBJECT
private slots:
    void typeFollowsTheRadios()
    {
        RdFeedBackDialog dialog;
        QCOMPARE(dialog.feedbackType(), QString("bug"));
        // Clicking the second radio switches the type to suggestion, and reset brings back bug,
        // which is also the type of a fresh dialog.
        dialog.findChildren<QRadioButton*>().at(1)->click();
        QCOMPARE(dialog.feedbackType(), QString("suggestion"));
        dialog.reset();
        QCOMPARE(dialog.feedbackType(), QString("bug"));
    }

    void commitNeedsADescription()
    {
        RdFeedBackDialog dialog;
        auto* commit = dialog.findChild<QPushButton*>();
        auto* description = dialog.findChild<QTextEdit*>();
        QVERIFY(!commit->isEnabled());
        // A contact on its own leaves commit disabled; the contact text is read back unchanged.
        dialog.findChild<QLineEdit*>()->setText("qq 12345");
        QVERIFY(!commit->isEnabled());
        QCOMPARE(dialog.contact(), QString("qq 12345"));
        // A single space is enough to enable commit, so the rule is an empty description rather
        // than a trimmed one; clearing the text disables commit again.
        description->setPlainText(" ");
        QVERIFY(commit->isEnabled());
        description->clear();
        QVERIFY(!commit->isEnabled());
    }

    void commitOnceUntilAnswered()
    {
        RdFeedBackDialog dialog;
        // The dialog is shown and exposed so that QTest::mouseClick reaches a visible button.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSignalSpy committed(&dialog, &RdFeedBackDialog::sigCommitInfo);
        auto* commit = dialog.findChild<QPushButton*>();
        dialog.findChild<QTextEdit*>()->setPlainText("<b>crash</b> on open");
        // A stale status is set first so the test can see the commit clear it.
        dialog.setStatus("old", false);

        QTest::mouseClick(commit, Qt::LeftButton);
        // The second click lands on a button the first click already disabled, so only one signal
        // is counted.
        QTest::mouseClick(commit, Qt::LeftButton);
        QCOMPARE(committed.count(), 1);
        QVERIFY(!commit->isEnabled());
        QCOMPARE(dialog.findChild<QLabel*>("status")->text(), QString());
        // The description comes back exactly as typed, markup included.
        QCOMPARE(dialog.description(), QString("<b>crash</b> on open"));
        QCOMPARE(dialog.contact(), QString());

        dialog.enableCommit();
        QVERIFY(commit->isEnabled());
    }

    void statusColours_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("style");
        // Each outcome maps to one fixed style sheet on the status label.
        QTest::newRow("failure") << false << "color:red;";
        QTest::newRow("success") << true << "color:rgb(52, 153, 58);";
    }
    void statusColours()
    {
        QFETCH(bool, success);
        QFETCH(QString, style);
        RdFeedBackDialog dialog;
        dialog.setStatus("text", success);
        QCOMPARE(dialog.findChild<QLabel*>("status")->text(), QString("text"));
        QCOMPARE(dialog.findChild<QLabel*>("status")->styleSheet(), style);
        dialog.reset();
        QCOMPARE(dialog.findChild<QLabel*>("status")->text(), QString());
    }

    void forumNeedsAnAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("wantShown");
        // Only the https row shows the forum button; an unset address and a file: address both
        // leave it hidden.
        QTest::newRow("none") << QString() << false;
        QTest::newRow("not http") << "file:///etc" << false;
        QTest::newRow("https") << "https://forum.example.org" << true;
    }
    void forumNeedsAnAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, wantShown);
        const QString file = QCoreApplication::applicationDirPath() + "/setting.ini";
        // The file is removed first, so the none row starts with no settings at all and nothing
        // from an earlier row.
        QFile::remove(file);
        if (!address.isEmpty())
            QSettings(file, QSettings::IniFormat).setValue("Server/forum", address);
        RdFeedBackDialog dialog;
        // isVisible is false for every child of a hidden window, so the dialog must be shown for
        // the check to mean anything.
        dialog.show();
        QCOMPARE(dialog.findChild<QToolButton*>()->isVisible(), wantShown);
        QFile::remove(file);
    }
};

QTEST_MAIN(TestFeedback)
#include "tst_feedback.moc"
