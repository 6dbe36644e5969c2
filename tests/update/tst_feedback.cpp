#include "RdFeedBackDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

namespace {

QLabel* statusLabel(RdFeedBackDialog& dialog)
{
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->alignment() == Qt::AlignCenter)
            return label;
    }
    return nullptr;
}

} // namespace

class TestFeedback : public QObject
{
    Q_OBJECT
private slots:
    void typeFollowsTheRadios()
    {
        RdFeedBackDialog dialog;
        QCOMPARE(dialog.feedbackType(), QString("bug"));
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
        dialog.findChild<QLineEdit*>()->setText("qq 12345");
        QVERIFY(!commit->isEnabled());
        QCOMPARE(dialog.contact(), QString("qq 12345"));
        description->setPlainText(" ");
        QVERIFY(commit->isEnabled());
        description->clear();
        QVERIFY(!commit->isEnabled());
    }

    void commitOnceUntilAnswered()
    {
        RdFeedBackDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSignalSpy committed(&dialog, &RdFeedBackDialog::sigCommitInfo);
        auto* commit = dialog.findChild<QPushButton*>();
        dialog.findChild<QTextEdit*>()->setPlainText("<b>crash</b> on open");
        dialog.setStatus("old", false);

        QTest::mouseClick(commit, Qt::LeftButton);
        QTest::mouseClick(commit, Qt::LeftButton);
        QCOMPARE(committed.count(), 1);
        QVERIFY(!commit->isEnabled());
        QCOMPARE(statusLabel(dialog)->text(), QString());
        QCOMPARE(dialog.description(), QString("<b>crash</b> on open"));
        QCOMPARE(dialog.contact(), QString());

        dialog.enableCommit();
        QVERIFY(commit->isEnabled());
    }

    void statusColours_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("style");
        QTest::newRow("failure") << false << "color:red;";
        QTest::newRow("success") << true << "color:rgb(52, 153, 58);";
    }
    void statusColours()
    {
        QFETCH(bool, success);
        QFETCH(QString, style);
        RdFeedBackDialog dialog;
        dialog.setStatus("text", success);
        QCOMPARE(statusLabel(dialog)->text(), QString("text"));
        QCOMPARE(statusLabel(dialog)->styleSheet(), style);
        dialog.reset();
        QCOMPARE(statusLabel(dialog)->text(), QString());
    }

    void forumNeedsAnAddress()
    {
        RdFeedBackDialog dialog;
        dialog.show();
        QVERIFY(!dialog.findChild<QToolButton*>()->isVisible());
    }
};

QTEST_MAIN(TestFeedback)
#include "tst_feedback.moc"
