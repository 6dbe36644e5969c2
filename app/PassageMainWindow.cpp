/*
 * Runs the main window of a viewer that keeps one RdCenterWidget tab per open OFD or PDF file.
 * m_centerWidgets is kept index for index in step with m_tabWidget, and most methods find "the
 * current document" through that match. Menu actions and tool-bar items carry an ActionType, and
 * onActionType dispatches them. openFile either reuses a tab already showing the same file or
 * creates a tab and hands it to the PDF road or the OFD road. Switching or closing tabs calls
 * followTab, so the page tool, scale tool and seal panel mirror the current tab, and the seal
 * panel's choices flow back to that tab. Closing a tab or the window first lets RdQuitSaving
 * settle unsaved signatures.
 */
#include "PassageMainWindow.h"

#include "RdAboutDialog.h"
#include "RdAddSignature.h"
#include "RdCenterWidget.h"
#include "RdCertificateDialog.h"
#include "RdCommandBar.h"
#include "RdDocumentRoad.h"
#include "RdFeedBackDialog.h"
#include "RdHttpManager.h"
#include "RdOfdRoad.h"
#include "RdPageToolWidget.h"
#include "RdParseOfd.h"
#include "RdPdfRecords.h"
#include "RdPdfRoad.h"
#include "RdPrompt.h"
#include "RdQuitSaving.h"
#include "RdScaleToolWidget.h"
#include "RdUsagePoster.h"
#include "RdVersionUpdate.h"
#include "RdVersionUpdateDialog.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>

namespace {

const char* const kWindowIcon = ":/icons/source/icons/dudOvuzid.png";

} // namespace

// Builds the window in a fixed order: style sheet, the central widget with the tab widget, menus
// and tool bar, tab signals, dialogs, HTTP manager and usage poster, then the seal panel. The seal
// panel goes into the same horizontal layout after the tab widget, so when shown it sits to the
// right of the documents.
PassageMainWindow::PassageMainWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_commands(std::make_unique<RdCommandBar>(this))
    , m_ofdRoad(std::make_unique<RdOfdRoad>())
{
    // Before any child: each is styled once as it is made, not all again.
    initStyle();
    m_centralWidget = new QWidget(this);
    m_centralWidget->setObjectName("mainwidget");
    m_centralWidget->setStyleSheet("QWidget#mainwidget{background:white;border-bottom: 1px solid rgb(217, 217, 217);}");

    auto* layout = new QHBoxLayout(m_centralWidget);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->setSpacing(0);
    m_tabWidget = new QTabWidget(m_centralWidget);
    layout->addWidget(m_tabWidget);

    setCentralWidget(m_centralWidget);
    // Closing is routed through tabCloseRequested to closePassageRequest, so unsaved signatures
    // are settled before a tab goes away.
    m_tabWidget->setTabsClosable(true);

    initMenuAndToolBar();

    // addCenterWidget appends to m_centerWidgets before calling addTab, so when a new tab becomes
    // current this handler already finds it at the same index.
    connect(m_tabWidget, &QTabWidget::currentChanged, this, &PassageMainWindow::changeCurrentPassage);
    connect(m_tabWidget, &QTabWidget::tabCloseRequested, this, &PassageMainWindow::closePassageRequest);

    statusBar()->addWidget(new QLabel, 0);

    // Small enough for 1366 x 768 and 1024 x 700 screens.
    setMinimumSize(640, 480);
    setBackgroundRole(QPalette::Text);
    resize(1350, 950);
    setWindowTitle(QStringLiteral("岚签助手"));
    setWindowIcon(QIcon(kWindowIcon));

    // The dialogs are children of the window and are created hidden, so each is reused for every
    // request and deleted with the window.
    m_aboutDialog = new RdAboutDialog(this);
    m_aboutDialog->hide();
    m_aboutDialog->resize(460, 200);

    m_updateDialog = new RdVersionUpdateDialog(this);
    m_updateDialog->resize(456, 478);
    m_updateDialog->hide();

    m_feedbackDialog = new RdFeedBackDialog(this);
    m_feedbackDialog->resize(550, 420);
    m_feedbackDialog->hide();
    connect(m_feedbackDialog, &RdFeedBackDialog::sigCommitInfo, this, &PassageMainWindow::onFeedback);

    // Registered under this exact spelling so that signals carrying such a list can be queued
    // across threads.
    qRegisterMetaType<QList<OfdDrawData*>>("QList<OfdDrawData *>");

    m_httpManager = new RdHttpManager(this);
    // Connected before the first post below, so the reply to the usage record also reaches
    // onPostFinish.
    connect(m_httpManager, &RdHttpManager::sigPostFinish, this, &PassageMainWindow::onPostFinish);
    // The poster works through the HTTP manager and reads what the user entered in the feedback
    // dialog, so both must exist before it is made.
    m_usagePoster = new RdUsagePoster(m_httpManager, m_feedbackDialog, this);

    m_usagePoster->postUsageRecord();

    // The panel starts hidden at a fixed width of 260. The seal-setting command, onCerEmpty and
    // closeTab are what show or hide it afterwards.
    m_sealPanel = new RdAddSignature(m_centralWidget);
    m_sealPanel->setFixedWidth(260);
    m_sealPanel->hide();
    layout->addWidget(m_sealPanel);
    connect(m_sealPanel, &RdAddSignature::signals_setCertPath_RdSW, this, &PassageMainWindow::onSignCertPath);
    connect(m_sealPanel, &RdAddSignature::signals_setStampPath_RdSW, this, &PassageMainWindow::onSealPath);

    // Every drag with URLs is accepted by dragEnterEvent; which file is opened is decided in
    // dropEvent.
    setAcceptDrops(true);
    // The window shows itself maximized as soon as it is constructed; the 1350 x 950 size above
    // applies only once it is restored.
    showMaximized();
}

// The OFD road goes first: loaders still running stop before the tabs they fill go away.
PassageMainWindow::~PassageMainWindow() = default;

// If the style resource cannot be opened, the window keeps Qt's default look and the failure is
// only logged.
void PassageMainWindow::initStyle()
{
    QFile file(":/qss/stylesheet.css");
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "PassageMainWindow::initStyle" << "qss load failed";
        return;
    }
    setStyleSheet(QString::fromUtf8(file.readAll()));
}

// The lists passed to each create call are parallel, so the nth text, icon key, shortcut and type
// form one command. The tool-bar text list has five entries against four icon keys and four types,
// so the separator entry uses neither an icon key nor a type.
void PassageMainWindow::initMenuAndToolBar()
{
    RdCommandBar::styleMenuBar(menuBar());

    m_fileMenu = menuBar()->addMenu(tr("File"));
    m_aboutMenu = menuBar()->addMenu(tr("About"));

    createMenuActions({tr("Open file"), tr("Save"), tr("Save as"), tr("Print")},
                      {"openfile", "save", "saveas", "print"},
                      {QKeySequence::Open, QKeySequence::Save, QKeySequence::SaveAs, QKeySequence::Print},
                      {ActionOpenFile, ActionSave, ActionSaveAs, ActionPrint}, m_fileMenu);
    createMenuActions({tr("Software update"), tr("About"), tr("Feedback")},
                      {"update", "about", "feedback"}, {},
                      {ActionSoftwareUpdate, ActionAbout, ActionFeedback}, m_aboutMenu);

    m_toolBar = addToolBar(QString());
    m_toolBar->setMovable(false);
    m_toolBar->setFixedHeight(45);
    m_toolBar->setObjectName("maintoolbar");
    m_toolBar->setStyleSheet("QToolBar#maintoolbar{background:white;}");

    createToolBarItems({tr("Open file"), tr("Save"), RdCommandBar::kSeparator, tr("Insert seal"), tr("Seal setting")},
                       {"openfile", "save", "seal", "sealset"},
                       {ActionOpenFile, ActionSave, ActionInsertSeal, ActionSealSetting}, m_toolBar);
    // The seal commands exist from the start but stay disabled until document commands are enabled
    // by createCenterWidget.
    setActionTypesEnabled({ActionInsertSeal, ActionSealSetting}, false);

    m_toolBar->addSeparator();
    m_pageTool = new RdPageToolWidget;
    // The page tool is fixed at its own size hint so the tool bar cannot stretch it.
    m_pageTool->setFixedSize(m_pageTool->sizeHint());
    m_toolBar->addWidget(m_pageTool);
    connect(m_pageTool, &RdPageToolWidget::sigTurnToPage, this, &PassageMainWindow::onPageTurn);

    m_toolBar->addSeparator();
    m_scaleTool = new RdScaleToolWidget;
    m_scaleTool->setFixedSize(170, 45);
    m_toolBar->addWidget(m_scaleTool);
    connect(m_scaleTool, &RdScaleToolWidget::sigScaleChanged, this, &PassageMainWindow::onZoomChanged);

    // Document commands start disabled; the first created tab enables them and closing the last
    // tab disables them again.
    setActionsEnabled(false);
}

void PassageMainWindow::createMenuActions(const QStringList& texts, const QStringList& iconKeys,
                                          const QList<int>& shortcuts, const QList<ActionType>& types,
                                          QMenu* menu)
{
    m_commands->addMenuActions(texts, iconKeys, shortcuts, types, menu);
}

void PassageMainWindow::createToolBarItems(const QStringList& texts, const QStringList& iconKeys,
                                           const QList<ActionType>& types, QToolBar* toolBar)
{
    m_commands->addToolBarItems(texts, iconKeys, types, toolBar);
}

void PassageMainWindow::setActionsEnabled(bool enabled)
{
    setActionTypesEnabled(RdCommandBar::kDocumentCommands, enabled);
}

void PassageMainWindow::setActionTypesEnabled(const QList<ActionType>& types, bool enabled)
{
    m_commands->setEnabled(types, enabled);
}

// Menu actions and tool-bar items both map their sender back to an ActionType through m_commands,
// so one dispatcher serves both.
void PassageMainWindow::onActionTrigger(bool)
{
    const ActionType type = m_commands->typeOf(sender());
    qDebug() << "PassageMainWindow::onActionTrigger" << type;
    onActionType(type);
}

void PassageMainWindow::onToolItemClicked()
{
    const ActionType type = m_commands->typeOf(sender());
    qDebug() << "PassageMainWindow::onToolItemClicked" << type;
    onActionType(type);
}

// ActionNone and any value without a case fall to default and do nothing. Every document command
// acts on the current tab, and does nothing when there is none.
void PassageMainWindow::onActionType(ActionType type)
{
    switch (type) {
    case ActionOpenFile:
        openFile();
        break;
    case ActionSave:
        saveFile();
        break;
    case ActionSaveAs:
        saveFileAs();
        break;
    case ActionPrint:
        printPassage();
        break;
    case ActionInsertSeal:
        if (RdCenterWidget* tab = curCenterWidget())
            tab->insertSeal();
        break;
    case ActionSealSetting:
        slots_sealSetting();
        break;
    case ActionAbout:
        slots_aboutDlgShow();
        break;
    case ActionSoftwareUpdate:
        showUpdateDialog();
        break;
    // The feedback dialog is cleared and run modally; its commit signal reaches onFeedback, which
    // posts it.
    case ActionFeedback:
        m_feedbackDialog->reset();
        m_feedbackDialog->exec();
        break;
    default:
        break;
    }
}

// An empty path means the file dialog was cancelled, so nothing is opened and false is returned.
// Otherwise the seal panel is given default material for m_docType, which openFile(path) has just
// set either from the reused tab or in createCenterWidget.
bool PassageMainWindow::openFile()
{
    const QString path = RdPrompt::instance()->getOpenFileName(this, tr("Choose an ofd/pdf document file!"),
                                                              tr("OFD/PDF files(*.ofd *.pdf)"));
    if (path.isEmpty())
        return false;
    openFile(path);
    setDefaultSealPaths();
    return true;
}

// A file that is already open only switches to its tab and takes its document type. Otherwise the
// suffix chooses the engine without regard to case: "a.PDF" opens as PDF, while "a.ofd",
// "a.pdf.bak" or a name without a suffix opens as OFD.
void PassageMainWindow::openFile(const QString& filePath)
{
    qDebug() << "PassageMainWindow::openFile" << filePath;
    if (RdCenterWidget* open = findOpenDocument(filePath)) {
        m_docType = open->docType();
        m_tabWidget->setCurrentWidget(open);
        return;
    }
    if (QFileInfo(filePath).suffix().compare("pdf", Qt::CaseInsensitive) == 0)
        openPDFFile(filePath);
    else
        openOfdFile(filePath);
}

// canonicalFilePath resolves links and "." or ".." parts, so two spellings of the same file match.
// It is empty for a file that does not exist, so such a path never matches an open tab and gets a
// new one.
RdCenterWidget* PassageMainWindow::findOpenDocument(const QString& filePath) const
{
    const QString canonical = QFileInfo(filePath).canonicalFilePath();
    if (canonical.isEmpty())
        return nullptr;
    for (RdCenterWidget* tab : m_centerWidgets) {
        if (QFileInfo(tab->documentPath()).canonicalFilePath() == canonical)
            return tab;
    }
    return nullptr;
}

// Enables the document commands and sets m_docType (the callers pass 0 for PDF, 1 for OFD). The
// tab is added and made current before its type and path are set, so the scale tool is set again
// at the end from the tab's own scale.
RdCenterWidget* PassageMainWindow::createCenterWidget(const QString& filePath, int docType)
{
    setActionsEnabled(true);
    m_docType = docType;

    auto* tab = new RdCenterWidget;
    // Only the current tab refreshes the tool bar when its pages are counted; a background tab is
    // picked up later by changeCurrentPassage when the user switches to it.
    connect(tab, &RdCenterWidget::sigPagesCounted, this, [this, tab] {
        if (tab == curCenterWidget())
            followTab(tab);
    });
    // Closed on a later turn: the document's worker is still on the stack.
    connect(tab, &RdCenterWidget::sigOpenFailed, this, &PassageMainWindow::onOpenFailed, Qt::QueuedConnection);
    connect(tab, &RdCenterWidget::sigGetCertDetail, this, &PassageMainWindow::slots_getCertificate);
    connect(tab, &RdCenterWidget::sigSignaturDetail, this, &PassageMainWindow::slots_showCertificateDlg);
    // Page and zoom signals drive the tool-bar widgets directly, without going through the window.
    connect(tab, &RdCenterWidget::sigPageChange, m_pageTool, &RdPageToolWidget::setCurrentPage);
    connect(tab, &RdCenterWidget::sigZoomIn, m_scaleTool, &RdScaleToolWidget::onZoomInClicked);
    connect(tab, &RdCenterWidget::sigZoomOut, m_scaleTool, &RdScaleToolWidget::onZoomOutClicked);
    connect(tab, &RdCenterWidget::sigCerEmpty, this, &PassageMainWindow::onCerEmpty);
    connect(tab, &RdCenterWidget::sigStatusMessage, this, [this](const QString& text) { statusBar()->showMessage(text); });
    tab->resize(m_tabWidget->size());
    addCenterWidget(tab, QFileInfo(filePath).fileName());
    tab->collapseLeftPanel();
    tab->show();
    tab->setDocType(docType);
    tab->setDocumentPath(filePath);
    m_scaleTool->setScale(tab->scale());
    return tab;
}

// OFD tabs get type 1 and are filled by m_ofdRoad, which keeps each running loader with its tab.
void PassageMainWindow::openOfdFile(const QString& filePath)
{
    RdCenterWidget* tab = createCenterWidget(filePath, 1);
    m_ofdRoad->fillTab(tab, filePath);
}

QString PassageMainWindow::CreateTempFile(QString filePath)
{
    return RdPdfRoad::CreateTempFile(filePath);
}

void PassageMainWindow::openPDFFile(QString filePath)
{
    // The keys of a certificate-encrypted document may come with the current tab's certificate.
    RdCenterWidget* current = curCenterWidget();
    // Read before createCenterWidget, because once the new tab exists it becomes the current tab.
    const QString certPath = current ? current->certPath() : QString();
    // The tab shows at once; the engine opens the file on a worker while
    // the window keeps answering. Closing the tab abandons the open.
    RdCenterWidget* tab = createCenterWidget(filePath, 0);
    tab->setLoading(true);
    // The QPointer becomes null if the tab is deleted while road.open runs, for example when the
    // user closes it, and in that case nothing after the open touches it.
    const QPointer<RdCenterWidget> opening(tab);
    RdPdfRoad road(this);
    const bool opened = road.open(filePath, certPath, tab);
    if (!opening)
        return;
    // A failed open removes its tab by index; closeTab accepts any index, including -1.
    if (!opened) {
        closeTab(m_centerWidgets.indexOf(tab));
        return;
    }
    // Only a successfully opened PDF tab reports finished signatures back to the window.
    connect(tab, &RdCenterWidget::signals_SignFinsh, this, &PassageMainWindow::onReLoadDocSignInfo);
    road.fillTab(tab);
    // The page count is known at this point, so the tool bar is refreshed at once instead of
    // waiting for sigPagesCounted.
    followTab(tab);
}

// The connection is queued, so by the time this runs the tab may already be closed; indexOf then
// gives -1 and nothing happens.
void PassageMainWindow::onOpenFailed(const QString& refusal)
{
    // The sender is compared, not used: it may be gone already.
    const int index = m_centerWidgets.indexOf(static_cast<RdCenterWidget*>(sender()));
    if (index < 0)
        return;
    // The path is read before closeTab deletes the tab. An empty refusal shows the generic failure
    // message for that path; otherwise the refusal text itself is the warning.
    const QString path = m_centerWidgets.at(index)->documentPath();
    closeTab(index);
    if (refusal.isEmpty())
        RdDocumentRoad::showOpenFailed(this, path);
    else
        RdPrompt::instance()->warning(this, QStringLiteral("提示"), refusal);
}

void PassageMainWindow::GetPDFSealsData(RdPkiDelegate* pkiDelegate, pdf_info info, int npageno)
{
    RdPdfRecords::fillPage(pkiDelegate, info, npageno);
}

// The tab that signed (the sender; the current tab when called directly)
// lists the signature it just wrote into its signed copy.
void PassageMainWindow::onReLoadDocSignInfo(QString)
{
    // The QString argument is not used; the tab is taken from the sender.
    RdCenterWidget* tab = qobject_cast<RdCenterWidget*>(sender());
    if (!tab)
        tab = curCenterWidget();
    if (tab)
        RdPdfRoad::listNewSignature(tab);
}

// The QScopedValueRollback keeps m_applyingDefaults true only until this method returns. Any path
// signal the panel emits meanwhile still reaches the current tab, but is not recorded as the
// user's choice. For example, a seal chosen earlier is kept while an unchosen certificate falls
// back to the default for the document type.
void PassageMainWindow::setDefaultSealPaths()
{
    // What the user chose in the panel stays.
    const RdDocumentRoad::Material defaults = RdDocumentRoad::defaultMaterial(m_docType);
    const QScopedValueRollback<bool> applying(m_applyingDefaults, true);
    m_sealPanel->setStampPath(m_chosenSealPath.isEmpty() ? defaults.sealPath : m_chosenSealPath);
    m_sealPanel->setCertPath(m_chosenCertPath.isEmpty() ? defaults.certPath : m_chosenCertPath);
}

bool PassageMainWindow::VerifySeal(CT_SealData* psealdata)
{
    return RdOfdRoad::verifySeal(curCenterWidget(), psealdata);
}

int PassageMainWindow::GetHashAlgorithm(QString qsAlgorithmType)
{
    return RdParseOfd::GetHashAlgorithm(qsAlgorithmType);
}

QSharedPointer<OFD> PassageMainWindow::unzipFile(QString filePath, QString& tempPath)
{
    return RdParseOfd::unzipFile(filePath, tempPath);
}

void PassageMainWindow::saveFile()
{
    if (RdCenterWidget* tab = curCenterWidget())
        RdDocumentRoad::saveOrWarn(this, tab);
}

void PassageMainWindow::printPassage()
{
    if (RdCenterWidget* tab = curCenterWidget())
        tab->printDocument();
}

void PassageMainWindow::saveFileAs()
{
    if (RdCenterWidget* tab = curCenterWidget())
        RdDocumentRoad::saveAs(this, tab);
}

// value() returns nullptr for index -1 (no tabs) or any index past the list, so every caller must
// handle a null tab.
RdCenterWidget* PassageMainWindow::curCenterWidget()
{
    return m_centerWidgets.value(m_tabWidget->currentIndex(), nullptr);
}

// The order matters: the list entry must exist before addTab, whose currentChanged handler looks
// the tab up by index.
void PassageMainWindow::addCenterWidget(RdCenterWidget* tab, const QString& title)
{
    m_centerWidgets.append(tab);
    m_tabWidget->addTab(tab, title);
    m_tabWidget->setCurrentWidget(tab);
}

// Copies the tab's page count, current page, scale and seal material into the shared tool widgets,
// which hold no state of their own per tab.
void PassageMainWindow::followTab(RdCenterWidget* tab)
{
    m_pageTool->setPageCount(tab->pageCount());
    m_pageTool->setCurrentPage(tab->currentPage());
    m_scaleTool->setScale(tab->scale());
    m_sealPanel->showMaterial(tab->certPath(), tab->sealPath());
}

// After the last tab closes the index is -1, value() gives null, and the tool widgets are left for
// closeTab to reset.
void PassageMainWindow::changeCurrentPassage(int index)
{
    qDebug() << "PassageMainWindow::changeCurrentPassage" << "index " << index;
    if (RdCenterWidget* tab = m_centerWidgets.value(index, nullptr))
        followTab(tab);
}

// A tab whose signatures are not saved yet is closed only after the user
// saved them or chose to discard them, asked as at quitting.
void PassageMainWindow::closePassageRequest(int index)
{
    // If settleTab returns false, the user cancelled and the tab stays open. A null tab skips the
    // question, and closeTab still runs, since it checks the index itself.
    RdCenterWidget* tab = m_centerWidgets.value(index, nullptr);
    if (tab && !RdQuitSaving::settleTab(this, tab))
        return;
    closeTab(index);
}

// removeTab only detaches the page from the tab widget; the tab itself is deleted through takeAt.
// An index outside the list, such as -1 from indexOf, skips the delete.
void PassageMainWindow::closeTab(int index)
{
    m_tabWidget->removeTab(index);
    if (index >= 0 && index < m_centerWidgets.size()) {
        delete m_centerWidgets.takeAt(index);
    }

    // With tabs left, the tool bar follows whichever tab the tab widget made current. With none
    // left, the document commands are disabled and the page and scale tools are cleared.
    if (!m_centerWidgets.isEmpty()) {
        const int current = m_tabWidget->currentIndex();
        qDebug() << "PassageMainWindow::closeTab" << "index " << current;
        if (current != -1)
            followTab(m_centerWidgets.at(current));
    } else {
        setActionsEnabled(false);
        m_pageTool->reset();
        m_scaleTool->setEnabled(false);
    }
    // The seal panel is hidden after every close, whichever tab was closed.
    m_sealPanel->hide();
}

void PassageMainWindow::slots_sealSetting()
{
    m_sealPanel->setVisible(!m_sealPanel->isVisible());
}

void PassageMainWindow::slots_aboutDlgShow()
{
    m_aboutDialog->show();
}

// Made when first asked for, so it does not hold up the window's start.
RdCertificateDialog* PassageMainWindow::certificateDialog()
{
    if (!m_certificateDialog) {
        m_certificateDialog = new RdCertificateDialog(this);
        m_certificateDialog->resize(530, 670);
    }
    return m_certificateDialog;
}

void PassageMainWindow::slots_getCertificate(const QByteArray qbCert, int nLenCert)
{
    // An empty certificate clears the previous one, so it is never saved for
    // another record.
    certificateDialog()->setCertData(qbCert, nLenCert);
}

// Fills the shared dialog with the certificate, its validity flag and its chain, then runs it
// modally.
void PassageMainWindow::slots_showCertificateDlg(const CertDetailInfo& cerInfo, QList<CertDetailInfo> infoList,
                                                 bool isValid)
{
    RdCertificateDialog* dialog = certificateDialog();
    dialog->setCertInfo(cerInfo, isValid);
    dialog->setCertChain(infoList);
    dialog->exec();
}

// Timeout 0 keeps the tip until onToolBarLeave clears it or another message replaces it.
void PassageMainWindow::onToolBarHover(const QString& tips)
{
    statusBar()->showMessage(tips, 0);
}

void PassageMainWindow::onToolBarLeave()
{
    statusBar()->showMessage(QString(), 0);
}

// Records the path as the user's choice only outside setDefaultSealPaths. The current tab receives
// it either way.
void PassageMainWindow::onSignCertPath(QString path)
{
    if (!m_applyingDefaults)
        m_chosenCertPath = path;
    if (RdCenterWidget* tab = curCenterWidget())
        tab->setCertPath(path);
}

void PassageMainWindow::onSealPath(QString path)
{
    if (!m_applyingDefaults)
        m_chosenSealPath = path;
    if (RdCenterWidget* tab = curCenterWidget())
        tab->setSealPath(path);
}

void PassageMainWindow::onPageTurn(int page)
{
    if (RdCenterWidget* tab = curCenterWidget())
        tab->selectPage(page);
}

void PassageMainWindow::onZoomChanged(qreal scale)
{
    RdCenterWidget* tab = curCenterWidget();
    if (!tab)
        return;
    // The zoom reaches the current tab only; every tab keeps its own.
    tab->setScale(scale);
}

// A tab that reports no certificate brings up the panel so one can be chosen; this never hides the
// panel.
void PassageMainWindow::onCerEmpty()
{
    if (m_sealPanel->isHidden())
        m_sealPanel->show();
}

// Cancel keeps the window and every tab as they were.
void PassageMainWindow::closeEvent(QCloseEvent* event)
{
    // Every tab is offered for settling, and the callback makes each tab current before the user
    // is asked about it. A false result rejects the event, so the window stays open.
    event->setAccepted(RdQuitSaving::settle(this, m_centerWidgets,
                                            [this](RdCenterWidget* tab) { m_tabWidget->setCurrentWidget(tab); }));
}

void PassageMainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

// Only the first dropped URL is opened; any other URLs are ignored.
void PassageMainWindow::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    openFile(urls.first().toLocalFile());
    event->ignore();
}

void PassageMainWindow::checkUpdate()
{
    m_updateDialog->versionUpdate()->checkVersion();
}

// With a new version known, the update dialog is shown without blocking. Otherwise an information
// box says either that no newer version was found or that no update server is set.
void PassageMainWindow::showUpdateDialog()
{
    if (m_updateDialog->hasNewVersion()) {
        m_updateDialog->show();
        return;
    }
    const QString text = m_updateDialog->versionUpdate()->hasServer() ? tr("No new version detected")
                                                                      : tr("No update server is set");
    RdPrompt::instance()->information(this, tr("Version update"), text);
}

// The usage and feedback helpers below only forward to RdUsagePoster, which builds the posted data
// and handles the replies.
QString PassageMainWindow::platformName(const QString& productVersion)
{
    return RdUsagePoster::platformName(productVersion);
}

QString PassageMainWindow::getMacAddress()
{
    return RdUsagePoster::getMacAddress();
}

QByteArray PassageMainWindow::buildUsageLogJson(const QDateTime& now)
{
    return RdUsagePoster::buildUsageLogJson(now);
}

QByteArray PassageMainWindow::buildFeedbackJson(const QString& contact, const QString& description,
                                                const QString& msgType)
{
    return RdUsagePoster::buildFeedbackJson(contact, description, msgType);
}

void PassageMainWindow::onFeedback()
{
    m_usagePoster->postFeedback();
}

void PassageMainWindow::onPostFinish(QByteArray reply)
{
    m_usagePoster->onReply(reply);
}
