/*
 * Builds and runs the console's main window. The constructor builds the menus, speed bar, printer
 * grid, status panels, SNMP and timer components, with every command disabled except the error
 * log. setDataModule then wires the printer work once (conversation, status, locate, grid,
 * commands, filter, profiles, upload schedule, traps) and enables the rest of the commands.
 * FormCreate reads the settings and the schedule, reports any bad values and starts the trap
 * listener; the first show binds the grid and asks for status; FormDestroy stops traps and writes
 * the schedule back. The grid and the PrinterInfo dataset follow each other's current row, and
 * m_followingDataset stops that from looping.
 */
#include "frmMain.h"

#include "Application.h"
#include "BackgroundErrors.h"
#include "CompactRepair.h"
#include "Dataset.h"
#include "DatasetModel.h"
#include "DialogChrome.h"
#include "HelpRouter.h"
#include "Locate.h"
#include "PrinterCommands.h"
#include "PrinterFilter.h"
#include "PrinterGrid.h"
#include "PrinterGridModel.h"
#include "PrinterList.h"
#include "PrinterListBox.h"
#include "FileNameEdit.h"
#include "PrinterStatus.h"
#include "Prompter.h"
#include "RelayAgents.h"
#include "RepeatTimer.h"
#include "ProfileService.h"
#include "SelectionPanel.h"
#include "frmDeleteProfile.h"
#include "frmProfile.h"
#include "Settings.h"
#include "SnmpConversation.h"
#include "SnmpError.h"
#include "SnmpManager.h"
#include "SnmpTrapListener.h"
#include "StatusPanels.h"
#include "TrapHandler.h"
#include "UploadScheduler.h"
#include "VersionInfo.h"
#include "frmAbout.h"
#include "frmCalibration.h"
#include "frmCmtyNames.h"
#include "frmConfigEMail.h"
#include "frmDMod.h"
#include "frmDiagnostics.h"
#include "frmLog.h"
#include "frmMemory.h"
#include "frmRelayAgent.h"
#include "frmReports.h"
#include "frmSchedule.h"
#include "frmSetup.h"
#include "frmTelnet.h"
#include "frmTqxEditor.h"
#include "frmUpload.h"
#include "frmViewSch.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtEndian>

#include <bit>
#include <cstring>

// Set by the constructor and cleared by the destructor, but only while it still points at that
// window.
TMainForm *MainForm = nullptr;

// The pictures live in the static console library, whose resource
// registration the linker would otherwise drop.
static void initConsoleResources()
{
    // The argument is the base name of the resource collection file that the pictures under
    // ":/icons/" come from.
    Q_INIT_RESOURCE(console);
}

namespace {

// Both beta texts are used only by FormShow, and only when VersionInfo reports a pre-release.
const QString BetaCaption = QStringLiteral("vantrel Beta Version - See Help|About for details");
const QString BetaWarning = QStringLiteral("This is a Beta version of vantrel.");
// The fixed window size is this width and this height plus the menu bar's height hint. With a
// 20-pixel bar, for example, the window is 732 by 388.
constexpr int ClientWidth = 732;
constexpr int ClientHeight = 368;

// The schedule date is stored as the 8 bytes of the double, low byte first.
QByteArray dateBytes(double value)
{
    // bit_cast keeps the double's exact bit pattern, and qToLittleEndian swaps only on big-endian
    // hosts, so the stored bytes are the same on every platform. For example, 1.0 has the bits
    // 0x3FF0000000000000 and is stored as 00 00 00 00 00 00 F0 3F.
    const quint64 bits = qToLittleEndian(std::bit_cast<quint64>(value));
    QByteArray bytes(sizeof bits, Qt::Uninitialized);
    std::memcpy(bytes.data(), &bits, sizeof bits);
    return bytes;
}

// The reverse of dateBytes. It copies the first eight bytes as a little-endian bit pattern and
// turns them back into the same double; readRegistry asks readBinary for sizeof(double) bytes.
double dateFromBytes(const QByteArray &bytes)
{
    quint64 bits = 0;
    std::memcpy(&bits, bytes.constData(), sizeof bits);
    return std::bit_cast<double>(qFromLittleEndian(bits));
}

} // namespace

// The global is set before FormCreate runs, so code reached from there can find the window through
// MainForm. The widgets are built first because FormCreate uses m_helpRouter, TrapsSnmp and
// mmSchEnabled.
TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent)
{
    MainForm = this;
    initConsoleResources();
    setObjectName(QStringLiteral("MainForm"));
    buildWindow();
    Application::guarded([this]() { FormCreate(); });
    // The start-up builds the window before the data module and hands it
    // over then; a window built later takes the one that exists.
    if (DMod)
        setDataModule(*DMod);
}

TMainForm::~TMainForm()
{
    // The schedule is written and the traps are stopped before any helper object is deleted.
    Application::guarded([this]() { FormDestroy(); });
    // Children go in creation order, which would free the conversation before
    // the objects that use it: they go first, then the conversation, while
    // its manager still lives.
    delete m_profileService;
    // Deleting a QObject child takes it off its parent's list, so the QMainWindow base will not
    // free these objects a second time.
    m_profileService = nullptr;
    delete m_printerCommands;
    m_printerCommands = nullptr;
    delete m_printerGrid;
    m_printerGrid = nullptr;
    delete m_locate;
    m_locate = nullptr;
    delete m_printerStatus;
    m_printerStatus = nullptr;
    delete m_conversation;
    m_conversation = nullptr;
    // A newer window that has taken the global keeps it.
    if (MainForm == this)
        MainForm = nullptr;
}

// --- construction -----------------------------------------------------------------

void TMainForm::buildWindow()
{
    // The flags leave out a maximise button, which fits the fixed size set at the end of this
    // method.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/icons/tray.png")));
    QFont windowFont(QStringLiteral("Verdana"));
    windowFont.setPointSize(8);
    setFont(windowFont);

    // buildMenus comes first because it creates GridPopupMenu, which the grid's handlers open, and
    // buildSpeedBar creates the bar before adding its buttons.
    buildMenus();
    buildSpeedBar();
    buildGrid();
    buildStatusBar();
    buildComponents();

    // The size is taken after the menus exist, so that the menu bar's height hint counts its real
    // entries.
    const QSize size(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    setFixedSize(size);
    DialogChrome::centre(this);
}

// Each command is recorded by object name in m_commands, for command(), and in m_commandOrder, for
// commandNames() in creation order. Its handler is a member with no arguments, which
// triggered(bool) can be connected to.
QAction *TMainForm::addCommand(QMenu *menu, const char *name, const QString &caption, void (TMainForm::*handler)())
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    // Commands come alive as the work behind them is built.
    action->setEnabled(false);
    // A null menu leaves the action out of every menu; addSpeedButton passes null and puts the
    // action on a tool button instead.
    if (menu)
        menu->addAction(action);
    connect(action, &QAction::triggered, this, handler);
    m_commands.insert(action->objectName(), action);
    m_commandOrder << action->objectName();
    return action;
}

void TMainForm::buildMenus()
{
    // Each top-level menu gets an object name, so it can be found by name like the commands.
    auto menu = [this](const char *name, const QString &caption) {
        QMenu *m = menuBar()->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };

    MainMenuPrinter = menu("MainMenuPrinter", QStringLiteral("&Printer"));
    // Menu, pop-up and speed-bar entries often share a handler but are separate actions. For
    // example, MenuPrinterSetup, Setup1 and btnSetup all run MenuPrinterSetupClick, so
    // buildPrinterWork has to enable each of them.
    Locate1 = addCommand(MainMenuPrinter, "Locate1", QStringLiteral("&Locate"), &TMainForm::btnLocatePrinterClick);
    MenuPrinterSetup = addCommand(MainMenuPrinter, "MenuPrinterSetup", QStringLiteral("&Setup"),
                                  &TMainForm::MenuPrinterSetupClick);
    MenuPriterDiagnostics = addCommand(MainMenuPrinter, "MenuPriterDiagnostics", QStringLiteral("&Diagnostics"),
                                       &TMainForm::MenuPriterDiagnosticsClick);
    Remove1 = addCommand(MainMenuPrinter, "Remove1", QStringLiteral("&Remove"), &TMainForm::Remove1Click);
    RemoveAll1 = addCommand(MainMenuPrinter, "RemoveAll1", QStringLiteral("Remove &All"), &TMainForm::RemoveAll1Click);
    UpdateStatus1 = addCommand(MainMenuPrinter, "UpdateStatus1", QStringLiteral("&Update Status"),
                               &TMainForm::UpdateStatus1Click);
    mmViewLog = addCommand(MainMenuPrinter, "mmViewLog", QStringLiteral("&View Error Log"), &TMainForm::mmViewLogClick);

    MainMenuProfile = menu("MainMenuProfile", QStringLiteral("Pr&ofile"));
    Apply1 = addCommand(MainMenuProfile, "Apply1", QStringLiteral("&Apply"), &TMainForm::btnProfileClick);
    MenuCreateProfile = addCommand(MainMenuProfile, "MenuCreateProfile", QStringLiteral("&Create"),
                                   &TMainForm::MenuCreateProfileClick);
    Delete1 = addCommand(MainMenuProfile, "Delete1", QStringLiteral("&Delete"), &TMainForm::Delete1Click);

    MainMenuAdvanced = menu("MainMenuAdvanced", QStringLiteral("&Advanced"));
    MainMenuUpload = addCommand(MainMenuAdvanced, "MainMenuUpload", QStringLiteral("&Upload"),
                                &TMainForm::MainMenuUploadClick);
    // The Scheduler entry is a submenu, not a command, so it is not added to m_commands.
    MainMenuScheduler = MainMenuAdvanced->addMenu(QStringLiteral("&Scheduler"));
    MainMenuScheduler->setObjectName(QStringLiteral("MainMenuScheduler"));
    mmSchEnabled = addCommand(MainMenuScheduler, "mmSchEnabled", QStringLiteral("&Enabled"),
                              &TMainForm::mmSchEnabledClick);
    // Its checked state is the schedule's enabled flag: scheduleEnabled reads it and writeSchedule
    // stores it.
    mmSchEnabled->setCheckable(true);
    mmViewSch = addCommand(MainMenuScheduler, "mmViewSch", QStringLiteral("&View"), &TMainForm::mmViewSchClick);
    CalibrateIndex1 = addCommand(MainMenuAdvanced, "CalibrateIndex1", QStringLiteral("&Calibration"),
                                 &TMainForm::CalibrateIndex1Click);
    MemorySettings1 = addCommand(MainMenuAdvanced, "MemorySettings1", QStringLiteral("Printer &Memory"),
                                 &TMainForm::MemorySettings1Click);
    MainMenuCommunityName = addCommand(MainMenuAdvanced, "MainMenuCommunityName", QStringLiteral("Community &Name"),
                                       &TMainForm::MainMenuCommunityNameClick);
    MainMenuEMail = addCommand(MainMenuAdvanced, "MainMenuEMail", QStringLiteral("&EMail"),
                               &TMainForm::MainMenuEMailClick);
    MainMenuRelayAgent = addCommand(MainMenuAdvanced, "MainMenuRelayAgent", QStringLiteral("&Relay Agent"),
                                    &TMainForm::MainMenuRelayAgentClick);

    MainMenuDatabase = menu("MainMenuDatabase", QStringLiteral("&Database"));
    Compact1 = addCommand(MainMenuDatabase, "Compact1", QStringLiteral("&Compact/Repair"), &TMainForm::Compact1Click);
    MainMenuReports = addCommand(MainMenuDatabase, "MainMenuReports", QStringLiteral("&Reports"),
                                 &TMainForm::MainMenuReportsClick);

    MainMenuTools = menu("MainMenuTools", QStringLiteral("&Tools"));
    mmTQXEditor = addCommand(MainMenuTools, "mmTQXEditor", QStringLiteral("&TQX Editor..."),
                             &TMainForm::mmTQXEditorClick);
    mmTelnet = addCommand(MainMenuTools, "mmTelnet", QStringLiteral("T&elnet..."), &TMainForm::mmTelnetClick);

    Help1 = menu("Help1", QStringLiteral("&Help"));
    Contents1 = addCommand(Help1, "Contents1", QStringLiteral("&Contents"), &TMainForm::Contents1Click);
    SearchforHelpOn1 = addCommand(Help1, "SearchforHelpOn1", QStringLiteral("&Search for Help On..."),
                                  &TMainForm::SearchforHelpOn1Click);
    About1 = addCommand(Help1, "About1", QStringLiteral("&About..."), &TMainForm::About1Click);

    // The pop-up has no menu-bar entry. It opens through the grid's context-menu request or
    // through Shift+F10.
    GridPopupMenu = new QMenu(this);
    GridPopupMenu->setObjectName(QStringLiteral("GridPopupMenu"));
    Setup1 = addCommand(GridPopupMenu, "Setup1", QStringLiteral("&Setup"), &TMainForm::MenuPrinterSetupClick);
    Diagnostics1 = addCommand(GridPopupMenu, "Diagnostics1", QStringLiteral("&Diagnostics"),
                              &TMainForm::MenuPriterDiagnosticsClick);
    Refresh1 = addCommand(GridPopupMenu, "Refresh1", QStringLiteral("&Refresh"), &TMainForm::Refresh1Click);
    FindPrinter1 = addCommand(GridPopupMenu, "FindPrinter1", QStringLiteral("&Find Printer..."),
                              &TMainForm::FindPrinter1Click);

    // The error log needs no data module, so it is enabled at once; every other command waits for
    // buildPrinterWork.
    mmViewLog->setEnabled(true);
}

// buttonText becomes the action's text, and caption becomes the accessible name and the fallback
// tip. For example, btnLocatePrinter shows "Locate" with the tip "Locate Printer". btnProfile has
// no caption, so its tip is "Apply Profile" and it gets no accessible name. btnFilter has neither,
// so no tip is set at all.
QAction *TMainForm::addSpeedButton(const char *name, const QString &buttonText, const QString &caption,
                                   const QString &hint, const QString &icon, void (TMainForm::*handler)())
{
    QAction *action = addCommand(nullptr, name, buttonText, handler);
    action->setIcon(QIcon(QStringLiteral(":/icons/%1.png").arg(icon)));
    // Without a tip of its own the action's follows its text (the filter's
    // "Show All").
    const QString tip = hint.isEmpty() ? caption : hint;
    if (!tip.isEmpty())
        action->setToolTip(tip);
    // The button takes the action as its default action, so its enabled state, checked state and
    // text follow the action.
    auto *button = new QToolButton(MainSpeedBar);
    button->setObjectName(action->objectName());
    button->setDefaultAction(action);
    if (!caption.isEmpty())
        button->setAccessibleName(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFixedSize(75, 55);
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    MainSpeedBar->addWidget(button);
    return action;
}

void TMainForm::buildSpeedBar()
{
    MainSpeedBar = new QToolBar(this);
    MainSpeedBar->setObjectName(QStringLiteral("MainSpeedBar"));
    MainSpeedBar->setMovable(false);
    MainSpeedBar->setFloatable(false);
    // A height of 61 leaves room for the 55-pixel buttons.
    MainSpeedBar->setFixedHeight(61);
    MainSpeedBar->setContextMenuPolicy(Qt::PreventContextMenu);
    // The selector names the bar by object name, so the background image is not applied to the
    // tool buttons on it.
    MainSpeedBar->setStyleSheet(
        QStringLiteral("QToolBar#MainSpeedBar { border: none; background-image: url(:/icons/speedbar.png); }"));
    addToolBar(Qt::TopToolBarArea, MainSpeedBar);

    btnLocatePrinter = addSpeedButton("btnLocatePrinter", QStringLiteral("Locate"), QStringLiteral("Locate Printer"),
                                      QString(), QStringLiteral("locate"), &TMainForm::btnLocatePrinterClick);
    btnSetup = addSpeedButton("btnSetup", QStringLiteral("Setup"), QStringLiteral("Setup Printer"), QString(),
                              QStringLiteral("setup"), &TMainForm::MenuPrinterSetupClick);
    btnProfile = addSpeedButton("btnProfile", QStringLiteral("Profile"), QString(), QStringLiteral("Apply Profile"),
                                QStringLiteral("profile"), &TMainForm::btnProfileClick);
    btnDiagnostics = addSpeedButton("btnDiagnostics", QStringLiteral("Diagnostics"), QString(), QString(),
                                    QStringLiteral("diagnostics"), &TMainForm::MenuPriterDiagnosticsClick);
    btnFilter = addSpeedButton("btnFilter", QStringLiteral("Filter"), QString(), QString(), QStringLiteral("filter"),
                               &TMainForm::btnFilterClick);
    // Down means the filter is on; the toggled handler below swaps the text between "Filter" and
    // "Show All".
    btnFilter->setCheckable(true);
    // The one speed-bar command without a menu item needs a key of its own.
    btnFilter->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F));
    // The text follows every toggle: a click, Locate's request, or a setChecked call from the
    // filter.
    connect(btnFilter, &QAction::toggled, this,
            [this](bool down) { btnFilter->setText(down ? QStringLiteral("Show All") : QStringLiteral("Filter")); });
    SpeedItem1 = addSpeedButton("SpeedItem1", QStringLiteral("Status"), QStringLiteral("Printer Status"),
                                QStringLiteral("Request Printer Status"), QStringLiteral("status"),
                                &TMainForm::UpdateStatus1Click);
}

// The grid and the selection panel share one central widget. The grid takes the stretch, and the
// panel sits below it at its own height.
void TMainForm::buildGrid()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PrinterInfoGrid = new QTableView(central);
    PrinterInfoGrid->setObjectName(QStringLiteral("PrinterInfoGrid"));
    PrinterInfoGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    PrinterInfoGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid is read-only and selects whole single rows; changes go through the commands, not
    // through editing cells.
    PrinterInfoGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PrinterInfoGrid->setShowGrid(true);
    PrinterInfoGrid->setVerticalHeader(new RowMarkerHeader(PrinterInfoGrid));
    // Each row is the font height plus 4 pixels, and the row-marker header is 12 pixels wide.
    PrinterInfoGrid->verticalHeader()->setDefaultSectionSize(PrinterInfoGrid->fontMetrics().height() + 4);
    PrinterInfoGrid->verticalHeader()->setFixedWidth(12);
    PrinterInfoGrid->horizontalHeader()->setSectionsClickable(true);
    PrinterInfoGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    PrinterInfoGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PrinterInfoGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { GridPopupMenu->popup(PrinterInfoGrid->viewport()->mapToGlobal(at)); });
    // Refresh and Find Printer are only on the pop-up: it opens from the
    // keyboard too, at the current row, on every platform.
    auto *popupKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), PrinterInfoGrid);
    popupKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(popupKey, &QShortcut::activated, this, [this] {
        // With no current index the rectangle is invalid, so the menu opens at the viewport's
        // top-left corner.
        const QRect cell = PrinterInfoGrid->visualRect(PrinterInfoGrid->currentIndex());
        GridPopupMenu->popup(PrinterInfoGrid->viewport()->mapToGlobal(cell.isValid() ? cell.center() : QPoint()));
    });
    layout->addWidget(PrinterInfoGrid, 1);

    m_gridModel = new PrinterGridModel(this);
    PrinterInfoGrid->setModel(m_gridModel);
    // The columns are laid out again after a reset or after columns are inserted;
    // layoutGridColumns returns early when the count has not changed.
    connect(m_gridModel, &QAbstractItemModel::modelReset, this, &TMainForm::layoutGridColumns);
    connect(m_gridModel, &QAbstractItemModel::columnsInserted, this, &TMainForm::layoutGridColumns);
    // Grid to dataset: choosing a row in the grid moves PrinterInfo to it. This is skipped while
    // followPrinterInfo is moving the grid, so the dataset's currentChanged does not come back
    // round, and it is skipped when the dataset is already on that row.
    connect(PrinterInfoGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (m_followingDataset || !m_dataModule || !current.isValid())
                    return;
                if (m_dataModule->PrinterInfo->recNo() != current.row())
                    m_dataModule->PrinterInfo->moveTo(current.row());
            });

    // The member and the public SelectionPanel field point at the same panel. The "::" prefix
    // names the class, because the field hides the class name inside TMainForm.
    m_selectionPanel = new ::SelectionPanel(central);
    SelectionPanel = m_selectionPanel;
    layout->addWidget(SelectionPanel);

    setCentralWidget(central);
}

void TMainForm::buildStatusBar()
{
    MainStatusBar = new StatusPanels(this);
    MainStatusBar->setObjectName(QStringLiteral("MainStatusBar"));
    MainStatusBar->setFixedHeight(19);
    // In the order of MainStatusPanel.
    MainStatusBar->addTextPanel(150, QStringLiteral("Idle"));
    MainStatusBar->addGaugePanel(100, 0);
    MainStatusBar->addTextPanel(225, QStringLiteral("No Filter"));
    setStatusBar(MainStatusBar);
}

void TMainForm::buildComponents()
{
    MainSnmp = new SnmpManager(this);
    MainSnmp->setObjectName(QStringLiteral("MainSnmp"));
    // The agent port comes from the settings now, but the trap port is set only when
    // startTrapListener runs.
    MainSnmp->setAgentPort(Settings::snmpPort());

    TrapsSnmp = new SnmpTrapListener(this);
    TrapsSnmp->setObjectName(QStringLiteral("TrapsSnmp"));

    // The locate event fires every 1000 ms with a repeat count of 10 and is not cycled; Locate
    // receives both the list and the event.
    LocateTimerList = new RepeatTimerList(this);
    LocateTimerList->setObjectName(QStringLiteral("LocateTimerList"));
    LocateTimerEvent = LocateTimerList->addEvent();
    LocateTimerEvent->setObjectName(QStringLiteral("LocateTimerEvent"));
    LocateTimerEvent->setInterval(1000);
    LocateTimerEvent->setRepeatCount(10);
    LocateTimerEvent->setCycled(false);

    // The profile event fires every 250 ms and starts disabled. It and the 4-second timeout timer
    // are handed to ProfileService.
    ProfileTimerList = new RepeatTimerList(this);
    ProfileTimerList->setObjectName(QStringLiteral("ProfileTimerList"));
    ProfileTimerEvent = ProfileTimerList->addEvent();
    ProfileTimerEvent->setObjectName(QStringLiteral("ProfileTimerEvent"));
    ProfileTimerEvent->setInterval(250);
    ProfileTimerEvent->setCycled(false);
    ProfileTimerEvent->setEnabled(false);

    ProfileTimeOutTimer = new QTimer(this);
    ProfileTimeOutTimer->setObjectName(QStringLiteral("ProfileTimeOutTimer"));
    ProfileTimeOutTimer->setInterval(4000);

    // SchTimer fires every 30 seconds into UploadScheduler::SchTimerTimer. FormShow or
    // setScheduleCheckRunning starts it.
    SchTimer = new QTimer(this);
    SchTimer->setObjectName(QStringLiteral("SchTimer"));
    SchTimer->setInterval(30000);

    TrayIcon = new QSystemTrayIcon(QIcon(QStringLiteral(":/icons/tray.png")), this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    // Only a double-click restores the window; all other tray activations are ignored.
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            TrayIconDblClick();
    });
    // The window hides on minimise only when a tray exists; without one, a hidden window could not
    // be brought back.
    m_hideOnMinimize = QSystemTrayIcon::isSystemTrayAvailable();
    if (m_hideOnMinimize)
        TrayIcon->show();

    // HelpFile is still empty here. FormCreate sets the real path later through setHelpFile.
    m_helpRouter = new HelpRouter(HelpFile, this);
    m_helpRouter->watchApplication();
    DialogChrome::watchApplication();
    DialogChrome::setHelpContext(this, ::SelectionPanel::HelpClosed);
    // Closing the help windows at the end of the run is a help command too.
    connect(qApp, &QCoreApplication::aboutToQuit, m_helpRouter, &HelpRouter::closeAll);
}

TDMod *TMainForm::dataModule() const
{
    return m_dataModule;
}

// Only the first call takes effect, so the printer work is built once, whether the data module
// arrives here or from the constructor.
void TMainForm::setDataModule(TDMod &dataModule)
{
    if (m_dataModule)
        return;
    m_dataModule = &dataModule;
    buildPrinterWork(dataModule);
}

// The conversation with the printers on MainSnmp, locate, status, the grid's
// behaviour and commands, the filter and the selection panel's work.
void TMainForm::buildPrinterWork(TDMod &dataModule)
{
    // One box at a time for the errors of all that works in the background.
    m_backgroundErrors = new BackgroundErrors(*this, dataModule.prompter(), this);
    // The conversation is built right after the error box and MainSnmp. Status, locate, commands,
    // profiles and traps all take it, and the destructor deletes them before deleting it.
    m_conversation = new SnmpConversation(dataModule, *this, *m_backgroundErrors, *MainSnmp, this);
    m_printerStatus = new PrinterStatus(*m_conversation, dataModule, *m_backgroundErrors, this);
    // The hourglass while a status answer is stored, however its store ends.
    connect(m_printerStatus, &PrinterStatus::storingChanged, this, [](bool storing) {
        if (storing)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    // The relay agents get their connect timeout from m_networkSettings, which Locate and
    // TrapHandler share.
    m_relayAgents = new RelayAgents(dataModule, *this, m_networkSettings.relayConnectTimeout(), this);
    m_locate = new Locate(*m_conversation, dataModule, *this, *m_backgroundErrors, m_relayAgents, *LocateTimerList,
                          *LocateTimerEvent, dataModule.prompter(), m_networkSettings, this);
    // Locate can disable the grid while it runs and enable it again afterwards.
    connect(m_locate, &Locate::gridEnabledChanged, PrinterInfoGrid, &QWidget::setEnabled);
    // The text is set here as well, because setChecked emits no toggled signal when the button is
    // already down.
    connect(m_locate, &Locate::filterButtonDownRequested, this, [this] {
        btnFilter->setChecked(true);
        btnFilter->setText(QStringLiteral("Show All"));
    });
    m_printerGrid = new PrinterGrid(PrinterInfoGrid, m_gridModel, *dataModule.PrinterInfo, m_printerStatus, this);
    // The grid does not follow the printer list until the locate window ends.
    connect(m_locate, &Locate::locateStarted, m_printerGrid, &PrinterGrid::holdRows);
    // When the locate ends, the grid takes rows again and moves to the dataset's current record;
    // the lambda keeps its own copy of the dataset pointer.
    connect(m_locate, &Locate::locateFinished, this, [this, printers = dataModule.PrinterInfo] {
        m_printerGrid->releaseRows();
        followPrinterInfo(printers->recNo());
    });
    m_printerCommands = new PrinterCommands(dataModule, *m_conversation, *m_printerStatus, *m_helpRouter, this);
    m_printerFilter = new PrinterFilter(*dataModule.PrinterInfo, *this, btnFilter, this, this);
    // After the printers are refiltered, the available list is refilled only while the panel is in
    // a mode other than None.
    connect(m_printerFilter, &PrinterFilter::printersRefiltered, this, [this] {
        if (m_selectionPanel->mode() != SelectionPanelMode::None)
            m_selectionPanel->FillAvailableList();
    });
    m_selectionPanel->setPrinterInfo(dataModule.PrinterInfo);
    m_selectionPanel->setProfiles(dataModule.Profiles);
    // Profiles: read into a new profile, applied from the selection panel.
    m_profileService = new ProfileService(*m_conversation, dataModule, *this, *m_backgroundErrors, *ProfileTimerList,
                                          *ProfileTimerEvent, *ProfileTimeOutTimer, this);
    m_selectionPanel->setCommands({btnLocatePrinter, btnSetup, btnProfile, btnDiagnostics,
                                   MainMenuPrinter->menuAction(), MainMenuAdvanced->menuAction(),
                                   MainMenuProfile->menuAction(), MainMenuDatabase->menuAction()});
    connect(m_selectionPanel, &::SelectionPanel::applyRequested, this,
            [this](int profileId, const QStringList &addresses) {
                // The capture by reference holds the signal's arguments, which stay valid for the
                // length of this call.
                Application::guarded([&] { m_profileService->ApplyProfile(profileId, addresses); });
            });
    // UploadFileInfo is kept before the upload dialog opens, so later code can read which file was
    // chosen.
    connect(m_selectionPanel, &::SelectionPanel::uploadFileFound, this, [this](const QFileInfo &file) {
        UploadFileInfo = file;
        openUpload(file);
    });
    connect(m_selectionPanel, &::SelectionPanel::helpContextChanged, this,
            [this](int context) { DialogChrome::setHelpContext(this, context); });
    // The profile commands come alive only now that the panel and ProfileService exist.
    for (QAction *action : {Apply1, btnProfile, MenuCreateProfile, Delete1})
        action->setEnabled(true);

    // Firmware upload, now or on the schedule.
    m_uploadScheduler = new UploadScheduler(*this, *m_selectionPanel, this);
    connect(SchTimer, &QTimer::timeout, m_uploadScheduler, &UploadScheduler::SchTimerTimer);
    connect(m_selectionPanel, &::SelectionPanel::scheduleRequested, this, [this] {
        Application::guarded([this] {
            // The schedule dialog gets the selected printers and the file name as they are at the
            // moment the request is made.
            TScheduleForm form(*m_uploadScheduler, m_selectionPanel->SelectedList->entries(),
                               m_selectionPanel->FilenameEdit->text(), this);
            form.exec();
        });
    });
    for (QAction *action : {MainMenuUpload, mmSchEnabled, mmViewSch})
        action->setEnabled(true);

    // Traps: notification mail, identity after a cold start, calibration state.
    m_trapHandler = new TrapHandler(dataModule, *this, *m_backgroundErrors, m_networkSettings, this);
    connect(TrapsSnmp, &SnmpTrapListener::trap, m_trapHandler, &TrapHandler::TrapsSnmpTrap);
    connect(m_trapHandler, &TrapHandler::identityRequested, this, [this](const QString &address) {
        // The identity request after a trap runs under the trap handler's errors for that address,
        // so a failure is tied to that printer.
        m_trapHandler->errors().guarded(address, [&] { m_conversation->SendIdentityRequest(address); });
    });
    for (QAction *action : {MainMenuCommunityName, MainMenuEMail})
        action->setEnabled(true);
    MainMenuReports->setEnabled(true);
    for (QAction *action : {MenuPrinterSetup, btnSetup, Setup1})
        action->setEnabled(true);

    // The service dialogs of the current printer.
    for (QAction *action : {MenuPriterDiagnostics, btnDiagnostics, Diagnostics1, CalibrateIndex1, MemorySettings1})
        action->setEnabled(true);

    // The commands enabled here run through m_locate, m_printerStatus, m_printerCommands or
    // m_printerFilter, which all exist by now.
    for (QAction *action : {Locate1, btnLocatePrinter, UpdateStatus1, SpeedItem1, Remove1, RemoveAll1, Refresh1,
                            FindPrinter1, Contents1, SearchforHelpOn1, btnFilter, MainMenuRelayAgent})
        action->setEnabled(true);
    for (QAction *action : {Compact1, mmTQXEditor, mmTelnet, About1})
        action->setEnabled(true);
}

// --- commands ----------------------------------------------------------------------

QAction *TMainForm::command(const QString &name) const
{
    // An unknown name gives nullptr.
    return m_commands.value(name, nullptr);
}

QStringList TMainForm::commandNames() const
{
    // The names come in creation order, menus first, then the pop-up, then the speed bar.
    return m_commandOrder;
}

// --- the printer grid ----------------------------------------------------------------

void TMainForm::bindPrinterGrid()
{
    // Before a data module exists this does nothing. A new source model (for example after
    // compact/repair reopens the data) resets m_gridColumnCount to -1, so the columns are laid out
    // even when their count is the same.
    if (!m_dataModule)
        return;
    Dataset *printers = m_dataModule->PrinterInfo;
    QAbstractItemModel *source = printers->model();
    if (m_gridModel->sourceModel() != source) {
        m_gridColumnCount = -1;
        m_gridModel->setSourceModel(source);
        // UniqueConnection keeps a single connection when this runs again with a new model.
        connect(printers, &Dataset::currentChanged, this, &TMainForm::followPrinterInfo, Qt::UniqueConnection);
    }
    layoutGridColumns();
    followPrinterInfo(printers->recNo());
}

void TMainForm::layoutGridColumns()
{
    // This does nothing while the column count is unchanged. Otherwise it hides every column and
    // then shows only the fields named in PrinterGridModel::columns, in that list's order. For
    // example, if the list says A, B, C and the model has only C and A, then A moves to visual 0
    // and C to visual 1.
    const int count = m_gridModel->columnCount();
    if (count == m_gridColumnCount)
        return;
    m_gridColumnCount = count;
    QHeaderView *header = PrinterInfoGrid->horizontalHeader();
    for (int section = 0; section < count; ++section)
        PrinterInfoGrid->setColumnHidden(section, true);
    int visual = 0;
    for (const PrinterGridModel::Column &column : PrinterGridModel::columns()) {
        const int section = m_gridModel->sectionOf(QString::fromLatin1(column.field));
        if (section < 0)
            continue;
        PrinterInfoGrid->setColumnHidden(section, false);
        header->moveSection(header->visualIndex(section), visual++);
        // The widths were set for another font: never narrower than the
        // title, and the status column takes every status text in full.
        QStringList texts{QString::fromLatin1(column.title)};
        if (qstrcmp(column.field, "PrinterStatus") == 0)
            texts << PrinterStatus::statusTexts();
        // A column's own width, or the header default when that width is 0 or less, is the minimum
        // passed to columnWidthFor; the result is never below the section's size hint.
        const int minimum = column.width > 0 ? column.width : header->defaultSectionSize();
        header->resizeSection(section, qMax(header->sectionSizeHint(section),
                                            PrinterGrid::columnWidthFor(PrinterInfoGrid, texts, minimum)));
    }
}

void TMainForm::followPrinterInfo(int row)
{
    // Rows outside the model, including -1 for no current record, are ignored.
    if (row < 0 || row >= m_gridModel->rowCount())
        return;
    m_followingDataset = true;
    // The current cell goes in the first visible column. If logicalIndex gives -1, qMax falls back
    // to column 0.
    const int column = PrinterInfoGrid->horizontalHeader()->logicalIndex(0);
    PrinterInfoGrid->setCurrentIndex(m_gridModel->index(row, qMax(0, column)));
    m_followingDataset = false;
}

void TMainForm::RefreshPrinterGrid()
{
    // Without a data module there is no grid to refresh.
    if (m_dataModule)
        ::RefreshPrinterGrid(*m_dataModule);
}

// A true result means the command must stop. Without a data module the error message is shown
// here; otherwise the free function decides.
bool TMainForm::NoPrintersGuard()
{
    if (!m_dataModule) {
        Prompter::current().message(Prompter::Kind::Error,
                                    QStringLiteral("No printers available to perform this action!"));
        return true;
    }
    return ::NoPrintersGuard(*m_dataModule);
}

// --- MainWindowContext -----------------------------------------------------------------

bool TMainForm::errorsLogged() const
{
    return ErrorsLogged;
}

void TMainForm::setErrorsLogged(bool logged)
{
    ErrorsLogged = logged;
}

QString TMainForm::fromName() const
{
    return FromName;
}

void TMainForm::setStateText(const QString &text)
{
    // The three setters below write into the panels built by buildStatusBar.
    MainStatusBar->setPanelText(StatePanel, text);
}

void TMainForm::setProgress(int percent)
{
    MainStatusBar->setGauge(GaugePanel, percent);
}

void TMainForm::setFilterText(const QString &text)
{
    MainStatusBar->setPanelText(FilterPanel, text);
}

void TMainForm::setMainEnabled(bool enabled)
{
    // Disabling the window disables every child widget too; Compact1Click uses this for the length
    // of the run.
    setEnabled(enabled);
}

bool TMainForm::scheduleEnabled() const
{
    return mmSchEnabled->isChecked();
}

void TMainForm::setScheduleEnabled(bool enabled)
{
    mmSchEnabled->setChecked(enabled);
}

bool TMainForm::scheduleCheckRunning() const
{
    return SchTimer->isActive();
}

void TMainForm::setScheduleCheckRunning(bool running)
{
    // Starting a running timer starts its interval again, as a new schedule should.
    if (running)
        SchTimer->start();
    else
        SchTimer->stop();
}

CalibrationMonitor *TMainForm::calibrationMonitor() const
{
    return CalibrationForm;
}

ErrorLog *TMainForm::errorLog() const
{
    // This is null until the log window exists.
    return LogForm ? &LogForm->log() : nullptr;
}

void TMainForm::showErrorLog()
{
    if (LogForm)
        LogForm->exec();
}

void TMainForm::showHelpContext(int context)
{
    m_helpRouter->showContext(context);
}

// --- life cycle --------------------------------------------------------------------------

void TMainForm::FormCreate()
{
    // Minimise and restore are seen in changeEvent (AppMinimize, AppRestore).
    AppDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    // The help path is the index page in the help folder beside the executable.
    HelpFile = AppDir + QStringLiteral("help/index.html");
    m_helpRouter->setHelpFile(HelpFile);
    // Every value the file gets wrong is named in one box, before the trap
    // listener meets the port used instead.
    QStringList problems;
    // The file problem, the port problems and the registry read problems are gathered into one
    // list and shown in one warning. That box comes before startTrapListener, so it appears before
    // any trap error.
    if (const QString problem = Settings::fileProblem(); !problem.isEmpty())
        problems << problem;
    problems << Settings::portProblems();
    Application::guarded([&]() { readRegistry(problems); });
    if (!problems.isEmpty())
        Prompter::current().message(Prompter::Kind::Warning, problems.join(QLatin1Char('\n')), Prompter::Ok);
    // The trap listener starts last, after the problems box.
    startTrapListener();
}

void TMainForm::startTrapListener()
{
    const quint16 port = Settings::trapPort();
    try {
        // Both setting the port and activating can throw SnmpError; either one ends up in the same
        // message.
        TrapsSnmp->setLocalPort(port);
        TrapsSnmp->activate();
    } catch (const SnmpError &error) {
        // The console runs on without traps.
        const QString prefix = QStringLiteral("[%1]").arg(error.code());
        QString text = error.text().startsWith(prefix) ? error.text()
                                                       : QStringLiteral("%1 %2").arg(prefix, error.text());
        const QString host = TrapsSnmp->localHost().isEmpty() ? QStringLiteral("0.0.0.0") : TrapsSnmp->localHost();
        text += QStringLiteral("\nTraps cannot be received on %1, UDP port %2.").arg(host).arg(port);
        Prompter::current().message(Prompter::Kind::Error, text, Prompter::Ok);
    }
}

void TMainForm::readRegistry(QStringList &problems)
{
    // A value that cannot be read keeps its default and is named with it;
    // the values after it are read all the same.
    const auto read = [&problems](const QString &usedInstead, const auto &work) {
        try {
            work();
            return true;
        } catch (const Settings::TypeError &error) {
            problems << QString::fromStdString(error.what()) + QStringLiteral(". Using %1 instead.").arg(usedInstead);
            return false;
        }
    };
    {
        // The Main group sits in its own scope, so its Settings object ends before the Schedule
        // group is opened.
        Settings main(QStringLiteral("Main"));
        read(QStringLiteral("an empty caption"),
             [&] { setWindowTitle(main.readString(QStringLiteral("AppCaption"))); });
        read(QStringLiteral("an empty sender name"),
             [&] { FromName = main.readString(QStringLiteral("FromPrinter")); });
    }
    Settings schedule(QStringLiteral("Schedule"));
    ScheduleAsRead &as = m_scheduleAsRead;
    // A missing key leaves the schedule unchecked. The read's success and the value read are both
    // kept in m_scheduleAsRead for writeSchedule.
    as.enabledRead = read(QStringLiteral("0 (not enabled)"), [&] {
        const QString enabled = QStringLiteral("Enabled");
        mmSchEnabled->setChecked(schedule.contains(enabled) && schedule.readInteger(enabled) != 0);
    });
    // The value is recorded even when the read failed; it is then whatever state the checkbox
    // already had.
    as.enabled = mmSchEnabled->isChecked();
    as.dateRead = read(QStringLiteral("0 (nothing scheduled)"), [&] {
        const QString date = QStringLiteral("Date");
        // A missing date gives 0, which FormShow and mmViewSchClick take to mean that nothing is
        // scheduled.
        ScheduleDate = schedule.contains(date) ? dateFromBytes(schedule.readBinary(date, sizeof(double))) : 0;
    });
    as.date = ScheduleDate;
    as.fileNameRead = read(QStringLiteral("an empty file name"),
                           [&] { ScheduleFileName = schedule.readString(QStringLiteral("FileName")); });
    as.fileName = ScheduleFileName;
}

void TMainForm::showEvent(QShowEvent *event)
{
    // The base class runs on every show, but the work below runs only on the first one.
    QMainWindow::showEvent(event);
    if (m_firstShowDone)
        return;
    m_firstShowDone = true;
    // Run once the window is on screen, so that it is visible before the work.
    QMetaObject::invokeMethod(
        this,
        [this]() {
            Application::guarded([this]() { FormShow(); });
            emit formShown();
        },
        Qt::QueuedConnection);
}

void TMainForm::FormShow()
{
    // The grid is bound before the status update, so the answers land in rows that are already
    // shown.
    bindPrinterGrid();
    repaint();
    if (m_dataModule && m_dataModule->PrinterInfo->isOpen() && !m_dataModule->PrinterInfo->isEmpty())
        UpdateStatus1Click();
    // The check timer starts only when a date is stored and the schedule is enabled.
    if (ScheduleDate != 0 && mmSchEnabled->isChecked())
        SchTimer->start();
    if (VersionInfo::isPreRelease()) {
        // The beta title replaces the caption read from the settings.
        setWindowTitle(BetaCaption);
        Prompter::current().message(Prompter::Kind::Warning, BetaWarning, Prompter::Ok);
    }
}

void TMainForm::FormDestroy()
{
    // Traps stop before the schedule is written.
    TrapsSnmp->deactivate();
    writeSchedule();
}

void TMainForm::writeSchedule()
{
    // A value is written back if it was read without error or if it has changed since. A value
    // that failed to read and is unchanged stays as it is in the file, so the default shown in the
    // problems box does not replace it. For example, a bad Date with ScheduleDate still 0 is left
    // alone; once a new date is set, it is written.
    const ScheduleAsRead &read = m_scheduleAsRead;
    Settings schedule(QStringLiteral("Schedule"));
    if (read.enabledRead || mmSchEnabled->isChecked() != read.enabled)
        schedule.writeInteger(QStringLiteral("Enabled"), mmSchEnabled->isChecked() ? 1 : 0);
    if (read.dateRead || ScheduleDate != read.date)
        schedule.writeBinary(QStringLiteral("Date"), dateBytes(ScheduleDate));
    if (read.fileNameRead || ScheduleFileName != read.fileName)
        schedule.writeString(QStringLiteral("FileName"), ScheduleFileName);
    // sync flushes all three writes to storage at once.
    schedule.sync();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Closing is always accepted. The closed signal is there for whoever ends the run.
    event->accept();
    emit closed();
}

// --- minimise, restore, tray ----------------------------------------------------------------

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    // Becoming minimised calls AppMinimize, and leaving the minimised state calls AppRestore;
    // other state changes, such as maximise, are ignored.
    if (isMinimized())
        AppMinimize();
    else if (change->oldState() & Qt::WindowMinimized)
        AppRestore();
}

void TMainForm::AppMinimize()
{
    // Without a tray the window stays minimised and is not hidden.
    if (!m_hideOnMinimize)
        return;
    // Hiding inside the state change confuses some window managers; do it right after.
    QMetaObject::invokeMethod(
        this,
        [this]() {
            // The window may have been restored before this queued call runs, so the state is
            // checked again.
            if (isMinimized())
                hide();
        },
        Qt::QueuedConnection);
}

void TMainForm::AppRestore()
{
    // The window is shown only when the minimise path has hidden it.
    if (m_hideOnMinimize && !isVisible())
        show();
}

void TMainForm::restoreAndRaise()
{
    // Only the minimised bit is cleared, and the other state flags stay. AppRestore does nothing
    // if showNormal has already made the window visible.
    if (isMinimized() || !isVisible()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        showNormal();
        AppRestore();
    }
    // Raising and activating happen every time, even when the window was already in view.
    raise();
    activateWindow();
}

void TMainForm::TrayIconDblClick()
{
    restoreAndRaise();
}

// --- handlers ------------------------------------------------------------------------------

void TMainForm::mmViewLogClick()
{
    showErrorLog();
}

// These forwarders rely on the helper objects built by buildPrinterWork; their commands stay
// disabled until then.
void TMainForm::UpdateStatus1Click()
{
    Application::guarded([this] { m_printerStatus->UpdateStatus1Click(); });
}

void TMainForm::btnLocatePrinterClick()
{
    Application::guarded([this] { m_locate->btnLocatePrinterClick(); });
}

void TMainForm::Remove1Click()
{
    Application::guarded([this] { m_printerCommands->Remove1Click(); });
}

void TMainForm::RemoveAll1Click()
{
    Application::guarded([this] { m_printerCommands->RemoveAll1Click(); });
}

void TMainForm::Refresh1Click()
{
    Application::guarded([this] { m_printerCommands->Refresh1Click(); });
}

void TMainForm::FindPrinter1Click()
{
    Application::guarded([this] { m_printerCommands->FindPrinter1Click(); });
}

void TMainForm::Contents1Click()
{
    Application::guarded([this] { m_printerCommands->Contents1Click(); });
}

void TMainForm::SearchforHelpOn1Click()
{
    Application::guarded([this] { m_printerCommands->SearchforHelpOn1Click(); });
}

void TMainForm::btnFilterClick()
{
    Application::guarded([this] { m_printerFilter->btnFilterClick(); });
}

void TMainForm::btnProfileClick()
{
    // The panel is given the application folder before it runs.
    m_selectionPanel->setAppDir(AppDir);
    Application::guarded([this] { m_selectionPanel->btnProfileClick(); });
}

void TMainForm::MenuCreateProfileClick()
{
    if (m_dataModule)
        Application::guarded([this] { ::MenuCreateProfileClick(this, *m_dataModule, *this, *m_profileService); });
}

void TMainForm::Delete1Click()
{
    if (m_dataModule)
        Application::guarded([this] { ::Delete1Click(this, *m_dataModule); });
}

void TMainForm::MainMenuUploadClick()
{
    m_selectionPanel->setAppDir(AppDir);
    Application::guarded([this] { m_selectionPanel->MainMenuUploadClick(); });
}

void TMainForm::openUpload(const QFileInfo &file)
{
    // Without the data module or the scheduler there is no upload to run.
    if (!m_dataModule || !m_uploadScheduler)
        return;
    // The scheduled check holds back while this runs.
    m_uploadScheduler->setUploadRunning(true);
    Application::guarded([&] {
        TUploadForm form(*m_dataModule, m_dataModule->prompter(), m_selectionPanel->SelectedList->entries(), file,
                         this);
        form.exec();
    });
    // Together with the true above, this brackets the modal upload dialog, so the scheduled check
    // holds back only while the dialog is open.
    m_uploadScheduler->setUploadRunning(false);
}

void TMainForm::mmSchEnabledClick()
{
    // The scheduler is null before buildPrinterWork.
    if (m_uploadScheduler)
        m_uploadScheduler->mmSchEnabledClick();
}

void TMainForm::mmViewSchClick()
{
    // "Nothing Scheduled." is shown whenever no date is stored, even before the scheduler exists.
    if (ScheduleDate == 0) {
        Prompter::current().message(Prompter::Kind::Information, QStringLiteral("Nothing Scheduled."), Prompter::Ok);
        return;
    }
    if (!m_uploadScheduler)
        return;
    Application::guarded([this] {
        TViewSchForm form(*m_uploadScheduler, m_dataModule->prompter(), this);
        form.exec();
    });
}

void TMainForm::MenuPrinterSetupClick()
{
    // With no printers, the guard shows its message and the dialog is not opened.
    if (NoPrintersGuard())
        return;
    Application::guarded([this] {
        // Declared first, the dialog's manager outlives the dialog, whose
        // destruction may still send the restart request through it.
        TDMod &dataModule = *m_dataModule;
        PrinterDialogSnmp snmp(*dataModule.PrinterInfo, *dataModule.CmtyNamesTable, Settings::snmpPort());
        TSetupForm form(dataModule, snmp, this);
        // The dialog's signal sets PrinterChanged, which is read once the dialog has closed.
        connect(&form, &TSetupForm::printerChangedSet, this, [this](bool changed) { PrinterChanged = changed; });
        Application::guarded([&form] { form.exec(); });
        // The inventory takes the new name and location from the printer's answer.
        if (PrinterChanged)
            m_conversation->SendIdentityRequest(dataModule.PrinterInfo->value(QStringLiteral("IPAddr")).toString());
    });
}

namespace {
// The service dialogs' commands run the empty-list guard themselves; without
// a data module there are no printers either.
template <typename Command> void runServiceCommand(TMainForm *window, TDMod *dataModule, Command command)
{
    // Without a data module the guard runs only for its message; its result is not needed.
    Application::guarded([&] {
        if (dataModule)
            command(*dataModule);
        else
            window->NoPrintersGuard();
    });
}
} // namespace

void TMainForm::MenuPriterDiagnosticsClick()
{
    runServiceCommand(this, m_dataModule, [this](TDMod &dmod) { ::MenuPriterDiagnosticsClick(this, dmod); });
}

void TMainForm::CalibrateIndex1Click()
{
    runServiceCommand(this, m_dataModule, [this](TDMod &dmod) { ::CalibrateIndex1Click(this, dmod, AppDir); });
}

void TMainForm::MemorySettings1Click()
{
    runServiceCommand(this, m_dataModule, [this](TDMod &dmod) { ::MemorySettings1Click(this, dmod); });
}

// This command takes neither the window nor the data module, so it can run before the printer work
// is built.
void TMainForm::MainMenuCommunityNameClick()
{
    ::MainMenuCommunityNameClick();
}

void TMainForm::MainMenuEMailClick()
{
    if (m_dataModule)
        Application::guarded([this] { ::MainMenuEMailClick(this, *m_dataModule); });
}

void TMainForm::MainMenuRelayAgentClick()
{
    // Unlike most handlers, this one is called without Application::guarded.
    if (m_dataModule)
        ::MainMenuRelayAgentClick(this, *m_dataModule);
}
void TMainForm::Compact1Click()
{
    if (!m_dataModule)
        return;
    // The whole window is disabled while the run lasts, and the panels show its text and progress
    // through the two connections below.
    setMainEnabled(false);
    // The object lives on the stack, so both connections end when it goes away.
    CompactRepair compact(*m_dataModule, m_dataModule->prompter());
    connect(&compact, &CompactRepair::stateText, this, &TMainForm::setStateText);
    connect(&compact, &CompactRepair::progress, this, &TMainForm::setProgress);
    const CompactRepair::Outcome outcome = compact.run();
    if (outcome.reopened) {
        // After a reopen the dataset may hold a new model, so the grid is bound again before
        // status is asked for.
        bindPrinterGrid();
        UpdateStatus1Click();
    }
    setMainEnabled(true);
    setProgress(0);
    setStateText(QStringLiteral("Idle"));
    // The error is shown only after the window is enabled and the panels are back to Idle and 0.
    if (!outcome.error.isEmpty())
        Prompter::error(outcome.error);
}

void TMainForm::MainMenuReportsClick()
{
    // The reports dialog also gets ReportsLibrary::runReport().
    if (m_dataModule)
        Application::guarded([this] { ::MainMenuReportsClick(this, *m_dataModule, ReportsLibrary::runReport()); });
}

// A tool window on the current printer, shown modally and freed.
template <typename Form> static void execPrinterTool(QWidget *owner, TDMod *dataModule)
{
    // Nothing opens without a data module.
    if (!dataModule)
        return;
    Application::guarded([owner, dataModule] {
        // Each tool gets the PrinterInfo dataset and the data module's prompter; the dialog is on
        // the stack and is freed when the lambda returns.
        Form form(*dataModule->PrinterInfo, dataModule->prompter(), owner);
        form.exec();
    });
}

void TMainForm::mmTQXEditorClick()
{
    execPrinterTool<TTqxEditorForm>(this, m_dataModule);
}

void TMainForm::mmTelnetClick()
{
    execPrinterTool<TTelnetForm>(this, m_dataModule);
}

void TMainForm::About1Click()
{
    Application::guarded([this] {
        // The about dialog is given the application folder.
        TAboutForm form(AppDir, this);
        form.exec();
    });
}
