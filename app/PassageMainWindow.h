#pragma once

#include "ActionType.h"
#include "CertDetailInfo.h"
#include "RdParseOfd.h"
#include "pdf-verify.h"

#include <QDateTime>
#include <QList>
#include <QMainWindow>
#include <QSharedPointer>

#include <memory>

class CT_SealData;
class OFD;
class OfdDrawData;
class QMenu;
class QTabWidget;
class QToolBar;
class RdAboutDialog;
class RdAddSignature;
class RdCenterWidget;
class RdCertificateDialog;
class RdCommandBar;
class RdFeedBackDialog;
class RdHttpManager;
class RdPageToolWidget;
class RdOfdRoad;
class RdPkiDelegate;
class RdScaleToolWidget;
class RdUsagePoster;
class RdVersionUpdateDialog;

// The main window: one tab per open document, menus, tool bar, seal side
// panel and the dialogs.
class PassageMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit PassageMainWindow(QWidget* parent = nullptr);
    ~PassageMainWindow() override;

    // Appends a tab to the tab list and the tab widget, in step, and makes it current.
    void addCenterWidget(RdCenterWidget* tab, const QString& title);
    QList<RdCenterWidget*> centerWidgets() const { return m_centerWidgets; }

    void setActionsEnabled(bool enabled);
    void setActionTypesEnabled(const QList<ActionType>& types, bool enabled);

    // Starts the background update check; main calls it once after showing the window.
    void checkUpdate();
    // The JSON bodies posted to the monitoring server, compact, keys sorted.
    static QByteArray buildUsageLogJson(const QDateTime& now);
    static QByteArray buildFeedbackJson(const QString& contact, const QString& description, const QString& msgType);
    static QString getMacAddress();
    static QString platformName(const QString& productVersion);

public slots:
    void openFile(const QString& filePath);
    bool openFile();
    bool VerifySeal(CT_SealData* psealdata);
    int GetHashAlgorithm(QString qsAlgorithmType);
    QSharedPointer<OFD> unzipFile(QString filePath, QString& tempPath);
    void saveFile();
    void saveFileAs();
    void printPassage();
    void changeCurrentPassage(int index);
    void closePassageRequest(int index);
    RdCenterWidget* curCenterWidget();
    void GetPDFSealsData(RdPkiDelegate* pkiDelegate, pdf_info info, int npageno);
    void onReLoadDocSignInfo(QString qsFilePath);
    QString CreateTempFile(QString filePath);
    void openPDFFile(QString filePath);
    void slots_sealSetting();
    void slots_aboutDlgShow();
    void onActionTrigger(bool trigger);
    void onToolItemClicked();
    void onActionType(ActionType type);
    void onToolBarHover(const QString& tips);
    void onToolBarLeave();
    void onSignCertPath(QString path);
    void onSealPath(QString path);
    void onPageTurn(int page);
    void onZoomChanged(qreal scale);
    void onCerEmpty();
    void slots_getCertificate(const QByteArray qbCert, int nLenCert);
    void slots_showCertificateDlg(const CertDetailInfo& cerInfo, QList<CertDetailInfo> infoList, bool isValid);
    void onFeedback();
    void onPostFinish(QByteArray reply);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    RdCertificateDialog* certificateDialog();
    void initMenuAndToolBar();
    void createMenuActions(const QStringList& texts, const QStringList& iconKeys, const QList<int>& shortcuts,
                           const QList<ActionType>& types, QMenu* menu);
    void createToolBarItems(const QStringList& texts, const QStringList& iconKeys,
                            const QList<ActionType>& types, QToolBar* toolBar);
    void initStyle();
    void showUpdateDialog();
    void openOfdFile(const QString& filePath);
    RdCenterWidget* createCenterWidget(const QString& filePath, int docType);
    RdCenterWidget* findOpenDocument(const QString& filePath) const;
    void setDefaultSealPaths();
    // A tab's document cannot be shown after all: the tab closes.
    void onOpenFailed(const QString& refusal);
    void followTab(RdCenterWidget* tab);
    void closeTab(int index);

    QMenu* m_fileMenu = nullptr;
    QMenu* m_aboutMenu = nullptr;
    QToolBar* m_toolBar = nullptr;
    RdPageToolWidget* m_pageTool = nullptr;
    RdScaleToolWidget* m_scaleTool = nullptr;
    QTabWidget* m_tabWidget = nullptr;
    RdCertificateDialog* m_certificateDialog = nullptr;
    RdAddSignature* m_sealPanel = nullptr;
    QWidget* m_centralWidget = nullptr;
    QList<RdCenterWidget*> m_centerWidgets;
    RdAboutDialog* m_aboutDialog = nullptr;
    // The menu actions and tool-bar items with their command types.
    std::unique_ptr<RdCommandBar> m_commands;
    int m_docType = 1;
    // The running OFD loaders, each with the tab it fills.
    std::unique_ptr<RdOfdRoad> m_ofdRoad;
    RdVersionUpdateDialog* m_updateDialog = nullptr;
    RdFeedBackDialog* m_feedbackDialog = nullptr;
    RdHttpManager* m_httpManager = nullptr;
    // Posts the usage record and the feedback through the HTTP poster.
    RdUsagePoster* m_usagePoster = nullptr;
    // The signing material the user chose in the seal panel; defaults never replace it.
    QString m_chosenCertPath;
    QString m_chosenSealPath;
    bool m_applyingDefaults = false;
};
