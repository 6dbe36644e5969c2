/*
 * Exercises the main window: its frame and fit on small screens, translation of its menus and of
 * Qt's standard buttons, the command-line document argument, the enabled state of its commands,
 * tab closing, drag and drop, saving, the seal panel's per-tab paths and shutting down. Message
 * boxes and file dialogs go to a FakePrompt that the test creates. It answers from its answer and
 * openAnswer fields and records questions, captions and warnings for the checks. Document tabs are
 * StandInTab objects whose modified flag and save result each test sets. Opened files are seen
 * through the debug line the window logs, caught by a message handler installed around every test.
 */
#include "CorpusGuard.h"
#include "FakePrompt.h"
#include "PassageMainWindow.h"
#include "RdAddSignature.h"
#include "RdCenterWidget.h"
#include "RdPageToolWidget.h"
#include "RdScaleToolWidget.h"
#include "RdSelectItem.h"
#include "RdSignatureWidget.h"
#include "RdToolBarItem.h"
#include "StartUp.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <QTranslator>
#include <QUrl>

#include <memory>

namespace {

// A document tab whose save outcome and clean-up the test controls.
class StandInTab : public RdCenterWidget
{
public:
    // modified decides whether closing or quitting asks about this tab; saveDocument counts each
    // call and returns saveSucceeds.
    bool isModified() const override { return modified; }
    bool saveDocument() override
    {
        ++saves;
        return saveSucceeds;
    }
    void removeTempFiles() override { ++*removals; }

    bool modified = false;
    bool saveSucceeds = true;
    int saves = 0;
    // Outlives the tab, which the window may delete while closing.
    std::shared_ptr<int> removals = std::make_shared<int>(0);
};

// Answers the questions in turn and notes the window's current tab at each.
class QuitPrompt : public FakePrompt
{
public:
    QuitPrompt(PassageMainWindow& window, const QList<int>& answers)
        : m_window(window)
        , m_answers(answers)
    {
    }
    QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override
    {
        // The base call records the question in questions, as a plain FakePrompt does; this class
        // adds the tab that was current when the question was asked.
        FakePrompt::question(parent, title, text, buttons, defaultButton);
        current << m_window.curCenterWidget();
        // Answers are used in order; once they run out, every further question gets Cancel.
        return static_cast<QMessageBox::StandardButton>(m_answers.isEmpty() ? QMessageBox::Cancel
                                                                            : m_answers.takeFirst());
    }

    QList<RdCenterWidget*> current;

private:
    PassageMainWindow& m_window;
    QList<int> m_answers;
};

// Qt delivers drops only to the target of a real drag; call the handlers directly.
class DropWindow : public PassageMainWindow
{
public:
    using PassageMainWindow::dragEnterEvent;
    using PassageMainWindow::dropEvent;
};

QStringList g_openedPaths;

// Keeps the rest of the line after the prefix, quotes included, so the checks compare against
// quoted paths.
void captureOpenFile(QtMsgType, const QMessageLogContext&, const QString& message)
{
    const QString prefix = "PassageMainWindow::openFile ";
    if (message.startsWith(prefix))
        g_openedPaths << message.mid(prefix.size());
}

// Returns the first action anywhere in the window whose text matches exactly, or nullptr. Several
// tests dereference the result directly, so the text they pass must exist.
QAction* findAction(PassageMainWindow& window, const QString& text)
{
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The same search over tool bar items, matched on their tooltip.
RdToolBarItem* findToolItem(PassageMainWindow& window, const QString& tip)
{
    for (RdToolBarItem* item : window.findChildren<RdToolBarItem*>()) {
        if (item->toolTip() == tip)
            return item;
    }
    return nullptr;
}

// The texts of the top-level menus, in menu bar order.
QStringList menuTitles(PassageMainWindow& window)
{
    QStringList titles;
    for (QAction* action : window.menuBar()->actions())
        titles << action->text();
    return titles;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Each test starts with an empty path list and the capturing handler; cleanup puts Qt's
        // default handler back.
        g_openedPaths.clear();
        qInstallMessageHandler(captureOpenFile);
    }
    void cleanup() { qInstallMessageHandler(nullptr); }

    void windowFrame()
    {
        PassageMainWindow window;
        QCOMPARE(window.windowTitle(), QStringLiteral("岚签助手"));
        QVERIFY(window.isMaximized());
        QVERIFY(!window.windowIcon().isNull());
        QVERIFY2(!window.styleSheet().isEmpty(), "the style sheet resource loads");
        QCOMPARE(window.minimumSize(), QSize(640, 480));
    }

    // The whole window, status bar included, fits small screens.
    void fitsSmallScreens_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1366 x 768") << QSize(1366, 768);
        QTest::newRow("1024 x 700") << QSize(1024, 700);
    }
    void fitsSmallScreens()
    {
        QFETCH(QSize, screen);
        PassageMainWindow window;
        // The window opens maximized, so it is made normal first for the resize to take effect.
        window.showNormal();
        // Room left for a panel and the title bar.
        const QSize available = screen - QSize(0, 80);
        // For 1024 x 700 the window becomes 1024 x 620; the status bar must end above that height
        // and the tool bar must end within the width.
        window.resize(available);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), available);
        const QRect bar = window.statusBar()->geometry();
        QVERIFY(bar.isValid() && window.statusBar()->isVisible());
        QVERIFY(bar.bottom() < available.height());
        QVERIFY(window.findChild<QToolBar*>()->geometry().right() < available.width());
    }

    void translation_data()
    {
        QTest::addColumn<bool>("install");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("translated") << true << QStringList{QStringLiteral("文件"), QStringLiteral("关于")}
                                    << QStringList{QStringLiteral("确定"), QStringLiteral("取消"),
                                                   QStringLiteral("是(&Y)"), QStringLiteral("否(&N)")};
        QTest::newRow("English") << false << QStringList{"File", "About"}
                                 << QStringList{"OK", "Cancel", "&Yes", "&No"};
    }
    // Qt's own texts (standard buttons, file dialogs) follow the program's language.
    void translation()
    {
        QFETCH(bool, install);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, buttons);
        QTranslator qtTranslator;
        QTranslator translator;
        // The window is built after the translators are installed, so its menu titles come out
        // translated; in the English row nothing is installed and the source texts show.
        if (install)
            QVERIFY(StartUp::installTranslators(*qApp, qtTranslator, translator));
        PassageMainWindow window;
        QCOMPARE(menuTitles(window), titles);
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes
                             | QDialogButtonBox::No);
        QStringList texts;
        for (QDialogButtonBox::StandardButton which :
             {QDialogButtonBox::Ok, QDialogButtonBox::Cancel, QDialogButtonBox::Yes, QDialogButtonBox::No})
            texts << box.button(which)->text();
        QCOMPARE(texts, buttons);
        // Removing both keeps the next row and later tests in English.
        QCoreApplication::removeTranslator(&translator);
        QCoreApplication::removeTranslator(&qtTranslator);
    }

    void documentArgument_data()
    {
        QTest::addColumn<QByteArrayList>("args");
        QTest::addColumn<QString>("want");
        QTest::newRow("no argument") << QByteArrayList{"NimbraTool"} << QString();
        QTest::newRow("one document") << QByteArrayList{"NimbraTool", "/docs/a.ofd"} << QString("/docs/a.ofd");
        // Only the first argument after the program name counts.
        QTest::newRow("second ignored") << QByteArrayList{"NimbraTool", "/docs/a.ofd", "/docs/b.pdf"} << QString("/docs/a.ofd");
        // The path is passed in the local 8-bit encoding and must come back as the same string.
        QTest::newRow("Chinese name") << QByteArrayList{"NimbraTool", QString("/文档/发票.ofd").toLocal8Bit()}
                                      << QStringLiteral("/文档/发票.ofd");
    }
    void documentArgument()
    {
        QFETCH(QByteArrayList, args);
        QFETCH(QString, want);
        QVector<char*> argv;
        // argv points into the byte arrays held by args, which stay alive for the call.
        for (QByteArray& arg : args)
            argv << arg.data();
        QCOMPARE(StartUp::documentArgument(argv.size(), argv.data()), want);
    }

    void menuAndToolBarRunTheSameCommand()
    {
        FakePrompt prompt;
        PassageMainWindow window;
        QAction* action = findAction(window, "Open file");
        RdToolBarItem* item = findToolItem(window, "Open file");
        QVERIFY(action && item);
        // The menu action and the tool bar item open the same dialog with the same caption; before
        // openAnswer is set, no file is opened.
        action->trigger();
        QCOMPARE(prompt.openCaptions.size(), 1);
        QTest::mouseClick(item, Qt::LeftButton);
        QCOMPARE(prompt.openCaptions.size(), 2);
        QCOMPARE(prompt.openCaptions[0], prompt.openCaptions[1]);
        QVERIFY(g_openedPaths.isEmpty());

        // Once the dialog answers with a path, the window opens it once, and the log shows it in
        // quotes.
        prompt.openAnswer = "/docs/chosen.ofd";
        action->trigger();
        QCOMPARE(g_openedPaths, QStringList{"\"/docs/chosen.ofd\""});
    }

    void documentCommandsDisabledWithoutTab()
    {
        PassageMainWindow window;
        // QVERIFY2 names the command that fails.
        for (const char* text : {"Save", "Save as", "Print"})
            QVERIFY2(!findAction(window, text)->isEnabled(), text);
        for (const char* tip : {"Save", "Insert seal", "Seal setting"})
            QVERIFY2(!findToolItem(window, tip)->isEnabled(), tip);
        QVERIFY(findAction(window, "Open file")->isEnabled());
        QVERIFY(findToolItem(window, "Open file")->isEnabled());
        QVERIFY(findAction(window, "About")->isEnabled());

        // setActionsEnabled(true) turns the document commands on even with no tab.
        window.setActionsEnabled(true);
        QVERIFY(findAction(window, "Save")->isEnabled());
        QVERIFY(findToolItem(window, "Insert seal")->isEnabled());
    }

    void closingMiddleTabKeepsListInStep()
    {
        PassageMainWindow window;
        auto* tabWidget = window.findChild<QTabWidget*>();
        QList<RdCenterWidget*> tabs;
        for (int i = 0; i < 3; ++i) {
            tabs << new StandInTab;
            window.addCenterWidget(tabs.last(), QString("doc %1").arg(i));
        }
        // QPointer turns null once the closed tab is deleted, which shows that the window deleted
        // it.
        QPointer<RdCenterWidget> closing = tabs[1];
        window.closePassageRequest(1);
        QVERIFY(closing.isNull());
        // The window's own list drops the same entry as the tab widget, so index 1 now means the
        // former third tab in both.
        QCOMPARE(window.centerWidgets(), (QList<RdCenterWidget*>{tabs[0], tabs[2]}));
        QCOMPARE(tabWidget->count(), 2);
        QCOMPARE(tabWidget->widget(1), tabs[2]);
        QCOMPARE(window.curCenterWidget(), static_cast<RdCenterWidget*>(tabWidget->currentWidget()));

        // An index past the end is ignored.
        window.closePassageRequest(7);
        QCOMPARE(window.centerWidgets().size(), 2);
    }

    void closingLastTabDisablesDocumentCommands()
    {
        PassageMainWindow window;
        // Commands are switched on first, so the checks see the close turn them off.
        window.setActionsEnabled(true);
        window.addCenterWidget(new StandInTab, "doc");
        // Opens the seal setting panel so that its hiding on close can be checked.
        window.slots_sealSetting();
        auto* panel = window.findChild<RdAddSignature*>();
        QVERIFY(panel->isVisible());

        // Closing the only tab leaves no current document: the commands, the zoom box and the page
        // count reset, and the seal panel hides.
        window.closePassageRequest(0);
        QVERIFY(window.curCenterWidget() == nullptr);
        QVERIFY(!findAction(window, "Save")->isEnabled());
        QVERIFY(!findToolItem(window, "Seal setting")->isEnabled());
        QVERIFY(!window.findChild<RdScaleToolWidget*>()->findChild<QComboBox*>()->isEnabled());
        QCOMPARE(window.findChild<RdPageToolWidget*>()->pageCount(), 0);
        QVERIFY(panel->isHidden());
    }

    void dropOpensOnlyTheFirstFile()
    {
        DropWindow window;
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile("/docs/one.ofd"), QUrl::fromLocalFile("/docs/two.ofd"),
                      QUrl::fromLocalFile("/docs/three.pdf")});
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Of the three dropped files, only the first is opened.
        window.dropEvent(&drop);
        QCOMPARE(g_openedPaths, QStringList{"\"/docs/one.ofd\""});

        QMimeData text;
        text.setText("not a file");
        // A drag carrying only text and no file URLs is refused at the enter stage.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        window.dragEnterEvent(&enter);
        QVERIFY(!enter.isAccepted());
    }

    // Closing a tab with unsaved signatures asks the quit question naming
    // its document: Cancel and a failed save keep it, Discard closes it
    // unsaved, Save closes it once saved.
    void closingUnsavedTab_data()
    {
        // answer is what FakePrompt returns to the save question; saves and warnings are the
        // expected save calls and warning boxes.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveSucceeds");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("saves");
        QTest::addColumn<int>("warnings");
        QTest::newRow("cancel keeps it") << int(QMessageBox::Cancel) << true << false << 0 << 0;
        QTest::newRow("discard") << int(QMessageBox::Discard) << true << true << 0 << 0;
        QTest::newRow("save") << int(QMessageBox::Save) << true << true << 1 << 0;
        // A failed save keeps the tab open and shows one warning.
        QTest::newRow("save fails") << int(QMessageBox::Save) << false << false << 1 << 1;
    }
    void closingUnsavedTab()
    {
        QFETCH(int, answer);
        QFETCH(bool, saveSucceeds);
        QFETCH(bool, closes);
        QFETCH(int, saves);
        QFETCH(int, warnings);
        FakePrompt prompt;
        prompt.answer = static_cast<QMessageBox::StandardButton>(answer);
        PassageMainWindow window;
        auto* tab = new StandInTab;
        tab->modified = true;
        tab->saveSucceeds = saveSucceeds;
        tab->setDocumentPath("/docs/signed.pdf");
        window.addCenterWidget(tab, "signed");
        QPointer<RdCenterWidget> alive = tab;
        window.closePassageRequest(0);
        // The question is recorded as title and text separated by a bar, and the text names the
        // document path.
        QCOMPARE(prompt.questions, QStringList{QStringLiteral("提示|是否需要保存文件“/docs/signed.pdf”?")});
        QCOMPARE(alive.isNull(), closes);
        QCOMPARE(window.centerWidgets().size(), closes ? 0 : 1);
        QCOMPARE(window.findChild<QTabWidget*>()->count(), closes ? 0 : 1);
        // A closed tab has been deleted, so its save count is read only when it stayed open.
        if (!closes)
            QCOMPARE(tab->saves, saves);
        QCOMPARE(prompt.shown.size(), warnings);

        // An unmodified tab closes without any question.
        auto* clean = new StandInTab;
        window.addCenterWidget(clean, "clean");
        prompt.questions.clear();
        window.closePassageRequest(window.centerWidgets().indexOf(clean));
        QVERIFY(prompt.questions.isEmpty());
    }

    // Save says so when unsaved signatures could not be written.
    void saveReportsAFailure_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("saveSucceeds");
        QTest::addColumn<int>("warnings");
        QTest::newRow("saved") << true << true << 0;
        QTest::newRow("failed") << true << false << 1;
        QTest::newRow("nothing to save") << false << false << 0;
    }
    void saveReportsAFailure()
    {
        QFETCH(bool, modified);
        QFETCH(bool, saveSucceeds);
        QFETCH(int, warnings);
        FakePrompt prompt;
        PassageMainWindow window;
        auto* tab = new StandInTab;
        tab->modified = modified;
        tab->saveSucceeds = saveSucceeds;
        window.addCenterWidget(tab, "doc");
        // saveFile calls saveDocument even for an unmodified tab but warns only when a modified
        // one fails to save: in the last row the save fails, yet no warning shows.
        window.saveFile();
        QCOMPARE(tab->saves, 1);
        QCOMPARE(prompt.shown.size(), warnings);
    }

    // File > Open keeps the signing material the user chose and never offers
    // default files that are not there.
    void openKeepsTheChosenSigningMaterial()
    {
        NIMBRA_QTEST_NEEDS_CORPUS();
        FakePrompt prompt;
        PassageMainWindow window;
        const QString pdf = QStringLiteral(NIMBRA_CORPUS_DIR "/pdf/sig-no-signed-attrs.pdf");
        const QString another = QStringLiteral(NIMBRA_CORPUS_DIR "/pdf/minimal-signed-twice-both-created.pdf");
        // No pdf.pfx sits beside the program, so the empty paths checked next show that the opened
        // tab picked up no default file.
        QVERIFY(!QFileInfo::exists(QCoreApplication::applicationDirPath() + "/pdf.pfx"));
        prompt.openAnswer = pdf;
        QVERIFY(window.openFile());
        RdCenterWidget* first = window.curCenterWidget();
        QVERIFY(first);
        QVERIFY(first->certPath().isEmpty());
        QVERIFY(first->sealPath().isEmpty());

        auto* page = window.findChild<RdSignatureWidget*>();
        // The dialogs answer the two choices made through the seal panel in turn, and the
        // certificate reaches the current tab.
        prompt.openAnswer = "/keys/user.p12";
        page->SetCertPath();
        prompt.openAnswer = "/keys/user.esl";
        page->SetStampPath();
        QCOMPARE(first->certPath(), QString("/keys/user.p12"));

        // A second document opens with the paths chosen before, and the panel rows show them: row
        // 0 the certificate, row 1 the seal.
        prompt.openAnswer = another;
        QVERIFY(window.openFile());
        RdCenterWidget* second = window.curCenterWidget();
        QVERIFY(second && second != first);
        QCOMPARE(second->certPath(), QString("/keys/user.p12"));
        QCOMPARE(second->sealPath(), QString("/keys/user.esl"));
        const QList<RdSelectItem*> rows = page->findChildren<RdSelectItem*>();
        QCOMPARE(rows[0]->path(), QString("/keys/user.p12"));
        QCOMPARE(rows[1]->path(), QString("/keys/user.esl"));
    }

    // The seal panel shows the material of the current tab; a path chosen
    // there reaches that tab only.
    void sealPanelShowsTheCurrentTabsMaterial()
    {
        FakePrompt prompt;
        PassageMainWindow window;
        auto* first = new StandInTab;
        first->setCertPath("/keys/a.p12");
        first->setSealPath("/keys/a.esl");
        auto* second = new StandInTab;
        window.addCenterWidget(first, "a");
        window.addCenterWidget(second, "b");
        auto* page = window.findChild<RdSignatureWidget*>();
        const QList<RdSelectItem*> rows = page->findChildren<RdSelectItem*>();
        auto* tabs = window.findChild<QTabWidget*>();
        const auto shown = [&rows] { return QStringList{rows[0]->path(), rows[1]->path()}; };
        // Both rows start empty; they show the first tab's paths only once it is made current.
        QCOMPARE(shown(), (QStringList{QString(), QString()}));
        tabs->setCurrentIndex(0);
        QCOMPARE(shown(), (QStringList{"/keys/a.p12", "/keys/a.esl"}));

        tabs->setCurrentIndex(1);
        prompt.openAnswer = "/keys/b.p12";
        // A certificate chosen while the second tab is current goes to that tab alone; its seal
        // path stays empty.
        page->SetCertPath();
        QCOMPARE(second->certPath(), QString("/keys/b.p12"));
        QCOMPARE(first->certPath(), QString("/keys/a.p12"));
        tabs->setCurrentIndex(0);
        QCOMPARE(shown(), (QStringList{"/keys/a.p12", "/keys/a.esl"}));
        tabs->setCurrentIndex(1);
        QCOMPARE(shown(), (QStringList{"/keys/b.p12", QString()}));
    }

    // Quitting asks once per modified document, with its tab current and
    // its name in the question: Save, Discard or Cancel. Cancel, or a save
    // that fails, keeps the window and every tab; temporary files go only
    // when the window closes.
    void shutDown_data()
    {
        // The answers go to the questions in order; saves holds the expected save counts of the
        // two modified tabs.
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("firstSaveSucceeds");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QList<int>>("saves");
        QTest::addColumn<int>("warnings");
        const int save = QMessageBox::Save;
        const int discard = QMessageBox::Discard;
        const int cancel = QMessageBox::Cancel;
        QTest::newRow("save both") << QList<int>{save, save} << true << true << QList<int>{1, 1} << 0;
        QTest::newRow("discard both") << QList<int>{discard, discard} << true << true << QList<int>{0, 0} << 0;
        QTest::newRow("save one, discard the other") << QList<int>{save, discard} << true << true
                                                     << QList<int>{1, 0} << 0;
        QTest::newRow("save one, cancel at the other") << QList<int>{save, cancel} << true << false
                                                       << QList<int>{1, 0} << 0;
        QTest::newRow("cancel at the first") << QList<int>{cancel} << true << false << QList<int>{0, 0} << 0;
        // The first save fails, so the second tab is never asked about and one warning shows.
        QTest::newRow("first save fails") << QList<int>{save} << false << false << QList<int>{1, 0} << 1;
    }
    void shutDown()
    {
        QFETCH(QList<int>, answers);
        QFETCH(bool, firstSaveSucceeds);
        QFETCH(bool, closes);
        QFETCH(QList<int>, saves);
        QFETCH(int, warnings);

        PassageMainWindow window;
        QuitPrompt prompt(window, answers);
        QList<StandInTab*> modified;
        for (const char* name : {"/docs/a.ofd", "/docs/b.pdf"}) {
            modified << new StandInTab;
            modified.last()->modified = true;
            modified.last()->setDocumentPath(name);
        }
        modified.first()->saveSucceeds = firstSaveSucceeds;
        auto* clean = new StandInTab;
        QList<std::shared_ptr<int>> removals;
        // The clean tab sits between the two modified ones; the questions follow tab order and
        // skip it.
        for (StandInTab* tab : {modified[0], clean, modified[1]}) {
            removals << tab->removals;
            window.addCenterWidget(tab, tab->documentPath());
        }

        // close() returns whether the window accepted the close.
        QCOMPARE(window.close(), closes);
        const QStringList questions{QStringLiteral("提示|是否需要保存文件“/docs/a.ofd”?"),
                                    QStringLiteral("提示|是否需要保存文件“/docs/b.pdf”?")};
        // Every row gives as many answers as the questions it expects, so the expected lists are
        // cut to that length.
        QCOMPARE(prompt.questions, questions.mid(0, answers.size()));
        QCOMPARE(prompt.current, (QList<RdCenterWidget*>{modified[0], modified[1]}).mid(0, answers.size()));
        QCOMPARE(prompt.shown.size(), warnings);
        // The temporary files of all three tabs, the clean one included, are removed once when the
        // window closes and not at all otherwise; the shared counters can be read even after the
        // tabs are gone.
        for (const std::shared_ptr<int>& removed : removals)
            QCOMPARE(*removed, closes ? 1 : 0);
        // Whether or not the window closed, all three tabs stay in its list and in the tab widget.
        QCOMPARE(window.centerWidgets().size(), 3);
        QCOMPARE(window.findChild<QTabWidget*>()->count(), 3);
        QCOMPARE((QList<int>{modified[0]->saves, modified[1]->saves}), saves);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
