#include "DocDataDelegate.h"
#include "PassageMainWindow.h"
#include "RdAppSettings.h"
#include "RdCenterWidget.h"
#include "RdDocScene.h"
#include "RdDocView.h"
#include "RdPageItem.h"
#include "RdPkiDelegate.h"
#include "RdPrompt.h"
#include "RdSignTipsWidget.h"
#include "SigningFixtures.h"
#include "StampelFixtures.h"

#include "CT_SealData.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace StampelFixtures;
using namespace SigningFixtures;

namespace {

// Answers the PIN prompt with a fixed text and records what was shown.
class ScriptedPrompt : public RdPrompt
{
public:
    void information(QWidget*, const QString& title, const QString& text) override { shown << title + ": " + text; }
    void warning(QWidget*, const QString& title, const QString& text) override { shown << title + ": " + text; }
    QMessageBox::StandardButton question(QWidget*, const QString&, const QString&, QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton) override
    {
        return answer;
    }
    int choose(QWidget*, const QString& title, const QString& text, const QStringList& choices) override
    {
        asked << title + ": " + text;
        offeredChoices = choices;
        return choice;
    }
    bool getPin(QWidget*, const QString&, const QString&, QString& pin) override
    {
        offered << pin;
        if (!accept)
            return false;
        if (!typed.isNull())
            pin = typed;
        return true;
    }
    QString getOpenFileName(QWidget*, const QString&, const QString&) override { return QString(); }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return saveAs; }
    bool choosePrinter(QWidget*, QPrinter&) override { return false; }

    bool accept = true;
    // Null: accept the pre-filled text.
    QString typed;
    QStringList offered;
    QStringList shown;
    QString saveAs;
    QStringList asked;
    // Save as, overwrite, cancel.
    int choice = 2;
    QStringList offeredChoices;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
};

class TabSigning : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "signing_tab";
        static char* argv[] = {name, nullptr};
        if (!qApp)
            new QApplication(argc, argv);
    }

    void SetUp() override
    {
        RdPrompt::setInstance(&prompt);
        work = newFolder();
        seal = writeSeal(work);
        setDefaultPin(kPin);
    }

    void TearDown() override
    {
        RdPrompt::setInstance(nullptr);
        QFile::remove(RdAppSettings::filePath());
    }

    static void setDefaultPin(const QString& pin)
    {
        QSettings settings(RdAppSettings::filePath(), QSettings::IniFormat);
        if (pin.isNull())
            settings.remove("Sign/defaultPin");
        else
            settings.setValue("Sign/defaultPin", pin);
    }

    // A tab on an unpacked two-page OFD with its delegate and the signing material.
    void openOfd(RdCenterWidget& tab)
    {
        auto* delegate = new DocDataDelegate;
        delegate->setTempPath(writeUnpackedOfd(work));
        tab.connectDelegate(delegate);
        tab.setDocType(1);
        tab.loadPageSignatures(new RdPkiDelegate);
        tab.loadPageSignatures(new RdPkiDelegate);
        tab.setCertPath(path("signer-default.pfx"));
        tab.setSealPath(seal);
    }

    // Two pages in the view, shown as the window shows a loaded document.
    static void showPages(RdCenterWidget& tab)
    {
        const QSizeF pageSize(400, 600);
        tab.addOfdPage(&pageSize, {});
        tab.addOfdPage(&pageSize, {});
        tab.resize(800, 600);
        tab.show();
        tab.showView();
        QApplication::processEvents();
    }

    // A left click in the middle of a page in placing mode; true once the
    // view reported the placement.
    static bool clickOnPage(RdCenterWidget& tab, int page)
    {
        auto* view = tab.findChild<RdDocView*>();
        QSignalSpy finished(view, &RdDocView::sigStampFinish);
        const QPoint at = view->mapFromScene(view->docScene()->pageItem(page)->mapToScene(QPointF(200, 300)));
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        return finished.wait(1000);
    }

    // The window's tab once its document was loaded and checked.
    static RdCenterWidget* shownTab(PassageMainWindow& window)
    {
        const bool shown = QTest::qWaitFor([&] {
            RdCenterWidget* tab = window.curCenterWidget();
            return tab && !tab->isLoading()
                   && !tab->findChild<RdSignTipsWidget*>()->findChild<QLabel*>()->text().isEmpty();
        }, 30000);
        return shown ? window.curCenterWidget() : nullptr;
    }

    // Opens the package in the window and signs its first page; the tab, or
    // null when that failed.
    RdCenterWidget* openAndSign(PassageMainWindow& window, const QString& package)
    {
        window.openFile(package);
        RdCenterWidget* tab = shownTab(window);
        if (!tab)
            return nullptr;
        tab->setCertPath(path("signer-default.pfx"));
        tab->setSealPath(seal);
        tab->insertSeal();
        return clickOnPage(*tab, 0) ? tab : nullptr;
    }

    // The package opens in a window as signed and valid, with one seal on the page.
    static void expectOneValidSeal(const QString& package, int page)
    {
        PassageMainWindow window;
        window.openFile(package);
        RdCenterWidget* tab = shownTab(window);
        ASSERT_TRUE(tab);
        EXPECT_EQ(tab->findChild<RdSignTipsWidget*>()->findChild<QLabel*>()->text(),
                  QString("Signed and all signatures are valid"));
        ASSERT_EQ(tab->getPageDelegate(page)->getSealDataList().size(), 1);
        EXPECT_EQ(tab->getPageDelegate(page)->getSealDataList().first()->certVerifyResult, 0);
    }

    ScriptedPrompt prompt;
    TrustedTestRoot root;
    QString work;
    QString seal;
};

} // namespace

TEST_F(TabSigning, MissingSigningMaterialAsksForIt)
{
    const struct
    {
        const char* name;
        QString cert;
        QString seal;
    } kTests[] = {
        {"no seal", path("signer-default.pfx"), QString()},
        {"no certificate", QString(), "seal.esl"},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        prompt.shown.clear();
        RdCenterWidget tab;
        tab.setCertPath(t.cert);
        tab.setSealPath(t.seal);
        QSignalSpy empty(&tab, &RdCenterWidget::sigCerEmpty);
        tab.insertSeal();
        EXPECT_EQ(empty.count(), 1);
        EXPECT_EQ(prompt.shown, QStringList{QStringLiteral("提示: 签名证书或印章数据不能为空！")});
        EXPECT_TRUE(prompt.offered.isEmpty());
    }
}

TEST_F(TabSigning, PinIsAskedOncePerSigningAndAgainAfterAFailedLogin)
{
    const QString kEmptyPin = QStringLiteral("错误提示: 证书PIN码为空！");
    const QString kLoginFailed = QStringLiteral("提示: The PIN is wrong, or the certificate or the seal cannot be read.");
    const struct
    {
        const char* name;
        QString setting;
        QString typed;
        bool accept;
        QStringList wantOffered;
        QStringList wantShown;
    } kTests[] = {
        {"pre-filled from the setting, cached", kPin, QString(), true, {kPin}, {}},
        {"no setting: empty field", QString(), kPin, true, {QString()}, {}},
        {"wrong PIN: asked again", kPin, "000000", true, {kPin, kPin}, {kLoginFailed, kLoginFailed}},
        {"empty PIN", kPin, "", true, {kPin, kPin}, {kEmptyPin, kEmptyPin}},
        {"cancelled", kPin, QString(), false, {kPin, kPin}, {}},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        setDefaultPin(t.setting);
        prompt.offered.clear();
        prompt.shown.clear();
        prompt.typed = t.typed;
        prompt.accept = t.accept;
        RdCenterWidget tab;
        tab.setCertPath(path("signer-default.pfx"));
        tab.setSealPath(seal);
        tab.insertSeal();
        tab.insertSeal();
        EXPECT_EQ(prompt.offered, t.wantOffered);
        EXPECT_EQ(prompt.shown, t.wantShown);
    }
    RdCenterWidget other;
    other.setCertPath(path("signer-default.pfx"));
    other.setSealPath(seal);
    prompt.offered.clear();
    prompt.typed = QString();
    prompt.accept = true;
    other.insertSeal();
    EXPECT_EQ(prompt.offered.size(), 1);
}

// The PIN is wiped as soon as the signing it was asked for ends, signed,
// failed or cancelled: neither the tab nor the delegate holds it, and the
// next "Insert seal" asks for it again.
TEST_F(TabSigning, PinGoesWhenTheSigningEnds)
{
    const struct
    {
        const char* name;
        Qt::MouseButton button;
        QString stampPin;
        int wantSeals;
    } kTests[] = {
        {"signed", Qt::LeftButton, kPin, 1},
        {"signing failed", Qt::LeftButton, "000000", 0},
        {"placing cancelled", Qt::RightButton, kPin, 0},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        prompt.offered.clear();
        prompt.typed = QString();
        prompt.accept = true;
        RdCenterWidget tab;
        openOfd(tab);
        showPages(tab);
        tab.insertSeal();
        ASSERT_EQ(prompt.offered.size(), 1);
        EXPECT_TRUE(tab.docDelegate()->holdsPin());
        tab.docDelegate()->setStampPin(t.stampPin);
        auto* view = tab.findChild<RdDocView*>();
        RdPageItem* page = view->docScene()->pageItem(0);
        const QPoint at = view->mapFromScene(page->mapToScene(QPointF(200, 300)));
        QTest::mouseClick(view->viewport(), t.button, Qt::NoModifier, at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isStampMode() && !tab.docDelegate()->holdsPin(); }, 5000));
        EXPECT_EQ(page->sealItems().size(), t.wantSeals);
        tab.insertSeal();
        EXPECT_EQ(prompt.offered.size(), 2) << "asked again";
    }
}

// A seal placed with a click on the page is signed into the package and
// listed; a failed signing takes the placed seal away again.
TEST_F(TabSigning, PlacedSealIsSignedOrTakenAway)
{
    const struct
    {
        const char* name;
        QString stampPin;
        int wantSeals;
    } kTests[] = {
        {"signed", kPin, 1},
        {"signing fails", "000000", 0},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        prompt.shown.clear();
        RdCenterWidget tab;
        openOfd(tab);
        showPages(tab);
        tab.insertSeal();
        tab.docDelegate()->setStampPin(t.stampPin);
        ASSERT_TRUE(clickOnPage(tab, 0));
        RdPageItem* page = tab.findChild<RdDocView*>()->docScene()->pageItem(0);
        EXPECT_EQ(page->sealItems().size(), t.wantSeals);
        EXPECT_EQ(tab.isModified(), t.wantSeals == 1);
        EXPECT_EQ(tab.getPageDelegate(0)->getSealDataList().size(), t.wantSeals);
        EXPECT_EQ(prompt.shown.size(), 1 - t.wantSeals);
        if (t.wantSeals == 1) {
            const CT_SealData* record = tab.getPageDelegate(0)->getSealDataList().first();
            EXPECT_EQ(record->certVerifyResult, 0);
            EXPECT_FALSE(record->docModified);
            EXPECT_EQ(record->pageIndex, 0);
        }
    }
}

// A certificate that is not one of the seal's users is refused at the
// click with the reason, whichever form the seal has and however it lists
// its users, and so is every certificate for a seal without users; nothing
// is written.
TEST_F(TabSigning, CertificateNotAmongTheSealsUsersIsRefused)
{
    const QString v4 = work + "/v4.esl";
    makeSealV4(v4, work);
    const QString v4Digests = work + "/v4-digests.esl";
    SealV4 digests;
    digests.users = SealUsers::Digests;
    makeSealV4(v4Digests, work, digests);
    const struct
    {
        const char* name;
        QString cert;
        QString seal;
    } kTests[] = {
        {"library form, another user", path("stranger.pfx"), seal},
        {"library form, no users", path("signer-default.pfx"), writeSealWithoutUsers(newFolder())},
        {"2018 form, another user's certificate", path("stranger.pfx"), v4},
        {"2018 form, another user's digest", path("stranger.pfx"), v4Digests},
    };
    const auto files = [](const QString& folder) {
        QStringList found;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        prompt.shown.clear();
        RdCenterWidget tab;
        openOfd(tab);
        tab.setCertPath(t.cert);
        tab.setSealPath(t.seal);
        showPages(tab);
        const QStringList before = files(tab.docDelegate()->getTempPath());
        tab.insertSeal();
        ASSERT_TRUE(clickOnPage(tab, 0));
        ASSERT_EQ(prompt.shown.size(), 1);
        EXPECT_TRUE(prompt.shown.first().endsWith(QStringLiteral("\n此证书不是该印章的授权使用者")))
            << prompt.shown.first().toStdString();
        EXPECT_FALSE(tab.isModified());
        EXPECT_TRUE(tab.getPageDelegate(0)->getSealDataList().isEmpty());
        EXPECT_TRUE(tab.findChild<RdDocView*>()->docScene()->pageItem(0)->sealItems().isEmpty());
        EXPECT_EQ(files(tab.docDelegate()->getTempPath()), before);
    }
}

// Esc ends the placing as the right button does: the next left click on a
// page signs nothing.
TEST_F(TabSigning, EscThenALeftClickSignsNothing)
{
    RdCenterWidget tab;
    openOfd(tab);
    showPages(tab);
    QApplication::setActiveWindow(&tab);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tab));
    QSignalSpy cancelled(tab.findChild<RdDocView*>(), &RdDocView::sigStampCancel);
    tab.insertSeal();
    QTest::keyClick(tab.findChild<RdDocView*>()->viewport(), Qt::Key_Escape);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_FALSE(clickOnPage(tab, 0));
    EXPECT_FALSE(tab.isModified());
    EXPECT_TRUE(tab.getPageDelegate(0)->getSealDataList().isEmpty());
    EXPECT_TRUE(tab.findChild<RdDocView*>()->docScene()->pageItem(0)->sealItems().isEmpty());
}

TEST_F(TabSigning, PlacementWithoutDelegateWritesNothing)
{
    RdCenterWidget noDelegate;
    noDelegate.onStampFinish(0, QPointF(200, 300));
    EXPECT_FALSE(noDelegate.isModified());
}

// A document signed in a tab, saved, and opened again in the window shows as
// signed and valid while the test root is trusted.
TEST_F(TabSigning, SignedDocumentOpensAsValid)
{
    const QString document = work + "/signed.ofd";
    {
        RdCenterWidget tab;
        openOfd(tab);
        tab.setDocumentPath(document);
        tab.setTempPath(tab.docDelegate()->getTempPath());
        showPages(tab);
        tab.insertSeal();
        ASSERT_TRUE(clickOnPage(tab, 1));
        ASSERT_TRUE(tab.isModified());
        ASSERT_TRUE(tab.saveDocument());
    }
    expectOneValidSeal(document, 1);
}

// A package another program (or a second instance) changed after it was
// opened is not replaced unasked: the user saves under another name,
// overwrites, or cancels. Our own save is no change for the next one.
TEST_F(TabSigning, PackageChangedAfterOpeningMakesTheSaveAsk)
{
    for (const ChangedDocumentCase& t : kChangedDocumentCases) {
        SCOPED_TRACE(t.name);
        const QString folder = newFolder();
        writeUnpackedOfd(folder);
        const QString document = folder + "/unsigned.ofd";
        prompt.asked.clear();
        prompt.shown.clear();
        prompt.choice = t.choice;
        prompt.saveAs = folder + "/elsewhere.ofd";
        {
            PassageMainWindow window;
            RdCenterWidget* tab = openAndSign(window, document);
            ASSERT_TRUE(tab);
            if (t.changed) {
                QFile file(document);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(kOtherProgramsBytes);
            }
            window.saveFile();
            EXPECT_EQ(prompt.asked.size(), t.changed ? 1 : 0) << prompt.asked.join('\n').toStdString();
            EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.shown.join('\n').toStdString();
            QFile file(document);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll() == kOtherProgramsBytes, t.otherKept);
            EXPECT_EQ(tab->isModified(), t.otherKept);
            EXPECT_EQ(QFile::exists(prompt.saveAs), t.savedElsewhere);
            if (!t.otherKept) {
                tab->insertSeal();
                ASSERT_TRUE(clickOnPage(*tab, 1));
                window.saveFile();
                EXPECT_EQ(prompt.asked.size(), t.changed ? 1 : 0);
                EXPECT_FALSE(tab->isModified());
            }
        }
        if (t.savedElsewhere)
            expectOneValidSeal(prompt.saveAs, 0);
        if (!t.otherKept)
            expectOneValidSeal(document, 1);
    }
}

// Quitting saves the signed package; when another program changed it
// meanwhile, the question that follows offers Cancel, which keeps the
// window, its tab and the signed copy.
TEST_F(TabSigning, ChangedPackageQuestionWhileQuittingCanCancel)
{
    const QString document = work + "/unsigned.ofd";
    writeUnpackedOfd(work);
    QString signedCopy;
    {
        PassageMainWindow window;
        RdCenterWidget* tab = openAndSign(window, document);
        ASSERT_TRUE(tab);
        signedCopy = tab->tempPath();
        write(document, kOtherProgramsBytes);
        prompt.answer = QMessageBox::Save;
        prompt.choice = 2;
        EXPECT_FALSE(window.close());
        EXPECT_EQ(prompt.asked.size(), 1);
        EXPECT_EQ(prompt.offeredChoices.value(2), QString("Cancel"));
        EXPECT_EQ(window.centerWidgets(), QList<RdCenterWidget*>{tab});
        EXPECT_TRUE(tab->isModified());
    }
    EXPECT_EQ(read(document), kOtherProgramsBytes);
    EXPECT_TRUE(QFileInfo(signedCopy + "/Doc_0/Signs").isDir());
}

// Save as writes the package with the seal just signed in the window's tab.
TEST_F(TabSigning, SaveAsWritesTheSignedPackage)
{
    writeUnpackedOfd(work);
    PassageMainWindow window;
    ASSERT_TRUE(openAndSign(window, work + "/unsigned.ofd"));
    prompt.saveAs = work + "/saved-as.ofd";
    window.saveFileAs();
    EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.shown.join('\n').toStdString();
    expectOneValidSeal(prompt.saveAs, 0);
}
