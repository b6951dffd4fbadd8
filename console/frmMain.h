#pragma once

#include "MainWindowContext.h"
#include "NetworkSettings.h"
#include "UploadScheduler.h"

#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

class HelpRouter;
class Locate;
class PrinterCommands;
class PrinterFilter;
class PrinterGrid;
class PrinterGridModel;
class PrinterStatus;
class ProfileService;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QTableView;
class QTimer;
class QToolBar;
class RepeatTimerEvent;
class RepeatTimerList;
class RelayAgents;
class SelectionPanel;
class SnmpConversation;
class BackgroundErrors;
class TrapHandler;
class SnmpManager;
class SnmpTrapListener;
class StatusPanels;
class TDMod;

// The console's one top-level window: speed bar, printer grid, selection
// panel and status bar, the menus, the tray icon, the trap listener and the
// timers that the printer conversation runs on. Its state fields are read and
// written by the dialogs and by the communication classes it owns.
class TMainForm : public QMainWindow, public MainWindowContext, public ScheduleHost
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // The panels of MainStatusBar, left to right.
    enum MainStatusPanel : int {
        StatePanel = 0,
        GaugePanel = 1,
        FilterPanel = 2,
    };

    // --- state ---------------------------------------------------------------
    QString FromName;
    bool PrinterChanged = false;
    bool ErrorsLogged = false;
    QFileInfo UploadFileInfo;
    QString AppDir; // the program's folder, with a trailing separator
    double ScheduleDate = 0; // days since 30 December 1899; 0: nothing scheduled
    QString ScheduleFileName;
    QString HelpFile;

    // --- components ------------------------------------------------------------
    QToolBar *MainSpeedBar = nullptr;
    QTableView *PrinterInfoGrid = nullptr;
    QWidget *SelectionPanel = nullptr;
    StatusPanels *MainStatusBar = nullptr;
    QMenu *GridPopupMenu = nullptr;

    SnmpManager *MainSnmp = nullptr;
    SnmpTrapListener *TrapsSnmp = nullptr;
    RepeatTimerList *LocateTimerList = nullptr;
    RepeatTimerEvent *LocateTimerEvent = nullptr;
    RepeatTimerList *ProfileTimerList = nullptr;
    RepeatTimerEvent *ProfileTimerEvent = nullptr;
    QTimer *ProfileTimeOutTimer = nullptr;
    QTimer *SchTimer = nullptr;
    QSystemTrayIcon *TrayIcon = nullptr;

    // Menus and their items, speed-bar buttons and grid popup items, named as
    // the commands are named (Locate1, mmViewLog, btnLocatePrinter ...).
    QMenu *MainMenuPrinter = nullptr;
    QMenu *MainMenuProfile = nullptr;
    QMenu *MainMenuAdvanced = nullptr;
    QMenu *MainMenuScheduler = nullptr;
    QMenu *MainMenuDatabase = nullptr;
    QMenu *MainMenuTools = nullptr;
    QMenu *Help1 = nullptr;
    QAction *Locate1 = nullptr;
    QAction *MenuPrinterSetup = nullptr;
    QAction *MenuPriterDiagnostics = nullptr;
    QAction *Remove1 = nullptr;
    QAction *RemoveAll1 = nullptr;
    QAction *UpdateStatus1 = nullptr;
    QAction *mmViewLog = nullptr;
    QAction *Apply1 = nullptr;
    QAction *MenuCreateProfile = nullptr;
    QAction *Delete1 = nullptr;
    QAction *MainMenuUpload = nullptr;
    QAction *mmSchEnabled = nullptr;
    QAction *mmViewSch = nullptr;
    QAction *CalibrateIndex1 = nullptr;
    QAction *MemorySettings1 = nullptr;
    QAction *MainMenuCommunityName = nullptr;
    QAction *MainMenuEMail = nullptr;
    QAction *MainMenuRelayAgent = nullptr;
    QAction *Compact1 = nullptr;
    QAction *MainMenuReports = nullptr;
    QAction *mmTQXEditor = nullptr;
    QAction *mmTelnet = nullptr;
    QAction *Contents1 = nullptr;
    QAction *SearchforHelpOn1 = nullptr;
    QAction *About1 = nullptr;
    QAction *Setup1 = nullptr;
    QAction *Diagnostics1 = nullptr;
    QAction *Refresh1 = nullptr;
    QAction *FindPrinter1 = nullptr;
    QAction *btnLocatePrinter = nullptr;
    QAction *btnSetup = nullptr;
    QAction *btnProfile = nullptr;
    QAction *btnDiagnostics = nullptr;
    QAction *btnFilter = nullptr;
    QAction *SpeedItem1 = nullptr;

    // A command by its name; nullptr for an unknown name. Later code enables a
    // command here once its handler is in place.
    QAction *command(const QString &name) const;
    QStringList commandNames() const;

    // The printer list helpers of the data module, for the grid.
    void RefreshPrinterGrid();
    bool NoPrintersGuard();

    // The data module the window works on, handed over once it exists: the
    // printer work is built on it then.
    void setDataModule(TDMod &dataModule);
    TDMod *dataModule() const;

    // Binds the grid to the data module's printer query; done on the first
    // show, and again by anyone who rebuilt the data module.
    void bindPrinterGrid();
    PrinterGridModel *printerGridModel() const { return m_gridModel; }

    // The printer conversation on MainSnmp and the work built on it.
    SnmpConversation *conversation() const { return m_conversation; }
    PrinterStatus *printerStatus() const { return m_printerStatus; }
    RelayAgents *relayAgents() const { return m_relayAgents; }
    Locate *locate() const { return m_locate; }
    PrinterFilter *printerFilter() const { return m_printerFilter; }
    HelpRouter *helpRouter() const { return m_helpRouter; }
    ProfileService *profileService() const { return m_profileService; }
    TrapHandler *trapHandler() const { return m_trapHandler; }
    ::SelectionPanel *selectionPanel() const { return m_selectionPanel; }
    UploadScheduler *uploadScheduler() const { return m_uploadScheduler; }

    // Whether minimising hides the window (leaving the tray icon), as it does
    // when the desktop has a notification area.
    bool hideOnMinimize() const { return m_hideOnMinimize; }
    void setHideOnMinimize(bool hide) { m_hideOnMinimize = hide; }

    // --- MainWindowContext -------------------------------------------------------
    bool errorsLogged() const override;
    void setErrorsLogged(bool logged) override;
    QString fromName() const override;
    void setStateText(const QString &text) override;
    void setProgress(int percent) override;
    void setFilterText(const QString &text) override;
    void setMainEnabled(bool enabled) override;
    ErrorLog *errorLog() const override;
    CalibrationMonitor *calibrationMonitor() const override;
    void showErrorLog() override;
    void showHelpContext(int context) override;

    // --- ScheduleHost ------------------------------------------------------------
    double scheduleDate() const override { return ScheduleDate; }
    void setScheduleDate(double date) override { ScheduleDate = date; }
    QString scheduleFileName() const override { return ScheduleFileName; }
    void setScheduleFileName(const QString &fileName) override { ScheduleFileName = fileName; }
    bool scheduleEnabled() const override;
    void setScheduleEnabled(bool enabled) override;
    bool scheduleCheckRunning() const override;
    void setScheduleCheckRunning(bool running) override;

public slots:
    // Brings the window back from the tray or from behind other windows; also
    // what a second start of the program asks for.
    void restoreAndRaise();

    void btnLocatePrinterClick();
    void MenuPrinterSetupClick();
    void MenuPriterDiagnosticsClick();
    void Remove1Click();
    void RemoveAll1Click();
    void UpdateStatus1Click();
    void mmViewLogClick();
    void btnProfileClick();
    void MenuCreateProfileClick();
    void Delete1Click();
    void MainMenuUploadClick();
    void mmSchEnabledClick();
    void mmViewSchClick();
    void CalibrateIndex1Click();
    void MemorySettings1Click();
    void MainMenuCommunityNameClick();
    void MainMenuEMailClick();
    void MainMenuRelayAgentClick();
    void Compact1Click();
    void MainMenuReportsClick();
    void mmTQXEditorClick();
    void mmTelnetClick();
    void Contents1Click();
    void SearchforHelpOn1Click();
    void About1Click();
    void Refresh1Click();
    void FindPrinter1Click();
    void btnFilterClick();
    void TrayIconDblClick();

signals:
    // The first show's steps are done.
    void formShown();
    // The operator closed the window: the run ends.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    void buildMenus();
    void buildSpeedBar();
    void buildGrid();
    void buildStatusBar();
    void buildComponents();
    void buildPrinterWork(TDMod &dataModule);
    QAction *addCommand(QMenu *menu, const char *name, const QString &caption, void (TMainForm::*handler)());
    // A speed-bar item: the text on its button, the caption naming the item
    // (empty: the button text) and its hint, the tool tip; an item without a
    // hint shows its caption there.
    QAction *addSpeedButton(const char *name, const QString &buttonText, const QString &caption, const QString &hint,
                            const QString &icon, void (TMainForm::*handler)());
    void layoutGridColumns();
    void followPrinterInfo(int row);

    void FormCreate();
    void FormShow();
    void FormDestroy();
    void AppMinimize();
    void AppRestore();
    void startTrapListener();
    void readRegistry(QStringList &problems);
    void writeSchedule();
    // The upload dialog over the panel's printers, modal.
    void openUpload(const QFileInfo &file);

    QPointer<TDMod> m_dataModule;
    NetworkSettings m_networkSettings;
    QHash<QString, QAction *> m_commands;
    QStringList m_commandOrder;
    PrinterGridModel *m_gridModel = nullptr;
    BackgroundErrors *m_backgroundErrors = nullptr;
    SnmpConversation *m_conversation = nullptr;
    PrinterStatus *m_printerStatus = nullptr;
    RelayAgents *m_relayAgents = nullptr;
    Locate *m_locate = nullptr;
    PrinterGrid *m_printerGrid = nullptr;
    PrinterCommands *m_printerCommands = nullptr;
    PrinterFilter *m_printerFilter = nullptr;
    HelpRouter *m_helpRouter = nullptr;
    ProfileService *m_profileService = nullptr;
    TrapHandler *m_trapHandler = nullptr;
    ::SelectionPanel *m_selectionPanel = nullptr;
    UploadScheduler *m_uploadScheduler = nullptr;
    int m_gridColumnCount = -1;
    bool m_followingDataset = false;
    bool m_firstShowDone = false;
    // The schedule as readRegistry() left it: what it read, or the default
    // where a value could not be read. At the end a value goes back only
    // when it was read or has changed, so that an unreadable value stays in
    // the file as it was.
    struct ScheduleAsRead {
        bool enabled = false;
        double date = 0;
        QString fileName;
        bool enabledRead = false;
        bool dateRead = false;
        bool fileNameRead = false;
    } m_scheduleAsRead;
    bool m_hideOnMinimize = false;
};

// The main window of the run.
extern TMainForm *MainForm;
