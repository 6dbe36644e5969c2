/*
 * Checks the signature panel from outside through its setters, signals and child widgets. Paths
 * pushed in through setters show in the panel's two path rows and are passed on as signals. A path
 * chosen through a row's button is announced, but text typed into the row is not. The last test
 * checks where the rows sit once the panel is shown. FakePrompt's openAnswer is what a row's
 * button gets back as the chosen file, and its openCaptions and openFilters keep what each prompt
 * was asked with.
 */
#include "FakePrompt.h"
#include "RdAddSignature.h"
#include "RdSelectItem.h"
#include "RdSignatureWidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class TestSealPanel : public QObject
{
    Q_OBJECT
private slots:
    void pushedPaths()
    {
        // The first RdSelectItem child holds the certificate path and the second holds the stamp
        // path; the lookups below rely on that order.
        RdAddSignature panel;
        QSignalSpy cert(&panel, &RdAddSignature::signals_setCertPath_RdSW);
        QSignalSpy stamp(&panel, &RdAddSignature::signals_setStampPath_RdSW);
        // Empty paths are dropped before any signal, so both spies must still be at zero.
        panel.setCertPath(QString());
        panel.setStampPath(QString());
        QCOMPARE(cert.count() + stamp.count(), 0);
        panel.setCertPath("/keys/SM2.pfx");
        panel.setStampPath("/keys/Seal.esl");
        // A non-empty path emits once, carrying the path unchanged, and also lands in its row.
        QCOMPARE(cert.count(), 1);
        QCOMPARE(cert.first().first().toString(), QString("/keys/SM2.pfx"));
        QCOMPARE(stamp.first().first().toString(), QString("/keys/Seal.esl"));
        const QList<RdSelectItem*> rows = panel.findChildren<RdSelectItem*>();
        QCOMPARE(rows[0]->path(), QString("/keys/SM2.pfx"));
        QCOMPARE(rows[1]->path(), QString("/keys/Seal.esl"));

        // A later empty path is ignored, so the path already shown stays.
        panel.setCertPath(QString());
        QCOMPARE(rows[0]->path(), QString("/keys/SM2.pfx"));
    }

    void chosenPaths()
    {
        FakePrompt prompt;
        RdSignatureWidget page;
        QSignalSpy cert(&page, &RdSignatureWidget::signals_setCertPath);
        // Called with no argument, this must emit nothing; only the button click below does.
        page.SetCertPath();
        QCOMPARE(cert.count(), 0);
        prompt.openAnswer = "/keys/user.p12";
        // Clicking the first row's button asks the prompt, and the answer set just above comes
        // back as the one emitted path.
        page.findChildren<RdSelectItem*>()[0]->findChild<QPushButton*>()->click();
        QCOMPARE(cert.count(), 1);
        QCOMPARE(prompt.openCaptions.last(), QStringLiteral("打开文件"));
        // Each certificate extension must appear in the last filter string the prompt was given.
        for (const char* pattern : {"*.cer", "*.pfx", "*.p12", "*.pem"})
            QVERIFY2(prompt.openFilters.last().contains(pattern), pattern);

        // Typing by hand sends nothing.
        QSignalSpy stamp(&page, &RdSignatureWidget::signals_setStampPath);
        page.findChildren<RdSelectItem*>()[1]->findChild<QLineEdit*>()->setText("/typed.esl");
        QCOMPARE(stamp.count(), 0);
    }

    void layout()
    {
        RdAddSignature panel;
        // At a width of 260 each row is 220 wide with 20 on each side, the rows are 70 apart, and
        // the 30x30 button ends at x 219, inside the row.
        panel.resize(260, 600);
        panel.show();
        auto* page = panel.findChild<RdSignatureWidget*>();
        const QList<RdSelectItem*> rows = page->findChildren<RdSelectItem*>();
        QCOMPARE(rows[0]->geometry(), QRect(20, 47, 220, 30));
        QCOMPARE(rows[1]->geometry(), QRect(20, 117, 220, 30));
        QCOMPARE(rows[0]->findChild<QPushButton*>()->geometry(), QRect(189, 0, 30, 30));
    }
};

QTEST_MAIN(TestSealPanel)
#include "tst_sealpanel.moc"
