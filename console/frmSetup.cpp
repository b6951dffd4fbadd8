/*
 * A printer setup dialog that works over SNMP through a SetupExchange, for the current row of the
 * printer table. Each tagged control carries a key. On creation the dialog collects the OIDs of
 * those keys, and a timer list sends a model request, then one read request. Answers come back as
 * exchange signals that fill controls by key. Changes to tagged controls are kept as a sorted key
 * list, and some also mark that a restart is needed. OK writes the listed values and disables the
 * dialog until the write is confirmed, refused or timed out. The EMail page binds check boxes to
 * an options row and lists recipients.
 */
#include "frmSetup.h"

#include "Application.h"
#include "DatasetModel.h"
#include "DialogChrome.h"
#include "FieldTitleModel.h"
#include "PrinterList.h"
#include "Prompter.h"
#include "RadioGroup.h"
#include "RepeatTimer.h"
#include "SnmpError.h"
#include "SnmpAnswer.h"
#include "frmDMod.h"
#include "frmRecipSelect.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <type_traits>
#include <limits>
#include <utility>

namespace {

// Property holding each tagged control's key. tag() reads it as 0 when it is absent.
const char TagProperty[] = "tag";

using enum SetupExchange::Key;

const QString InchCountCaption = QStringLiteral("Current Inch Count is %1");

// Narrows a 64-bit number into [low, high]. For example, 5000000000 with the full int range gives
// 2147483647.
int clamped(qint64 value, int low, int high)
{
    return int(std::clamp<qint64>(value, low, high));
}

// Bytes the manager puts on the wire for a value text: one per character
// when all fit Latin-1, else UTF-8.
int valueBytes(const QString &text)
{
    // "café" has no character above 0xFF and counts 4. "a€" contains U+20AC and counts its UTF-8
    // length, 1 + 3 = 4.
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return int(text.toUtf8().size());
    }
    return int(text.size());
}

QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QCheckBox *checkBox(const QString &caption, QWidget *parent, const char *name)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QSpinBox *spinEdit(QWidget *parent, const char *name, int low, int high)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(low, high);
    // 0 is set after the range, so a range that excludes 0 moves the value to its nearest bound.
    spin->setValue(0);
    return spin;
}

} // namespace

TSetupForm::TSetupForm(TDMod &dmod, PrinterDialogSnmp &snmp, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint
                          | Qt::CustomizeWindowHint)
    , m_dmod(dmod)
    , m_snmp(snmp)
    , m_exchange(new SetupExchange(dmod, snmp, this))
{
    setObjectName(QStringLiteral("SetupForm"));

    SetupPageControl = new QTabWidget(this);
    SetupPageControl->setObjectName(QStringLiteral("SetupPageControl"));
    // Each page carries its own help context, which SetupPageControlChange copies to the dialog
    // and btnHelpClick asks for.
    auto page = [this](QWidget *&sheet, const char *name, const QString &caption, int help) {
        sheet = new QWidget(SetupPageControl);
        sheet->setObjectName(QLatin1String(name));
        DialogChrome::setHelpContext(sheet, help);
        SetupPageControl->addTab(sheet, caption);
    };
    page(TabSheet1, "TabSheet1", QStringLiteral("General"), 5);
    page(TabSheet2, "TabSheet2", QStringLiteral("TCP/IP"), 3);
    page(SNMPTab, "SNMPTab", QStringLiteral("SNMP"), 4);
    page(TabSheet4, "TabSheet4", QStringLiteral("Printer"), 6);
    page(EMailTab, "EMailTab", QStringLiteral("EMail"), 13);

    // Created in this order, the tagged controls make the read request's order.
    buildGeneralPage();
    buildTcpIpPage();
    buildSnmpPage();
    buildPrinterPage();
    buildEMailPage();

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SetupPageControl);
    layout->addWidget(StatusLabel);
    QDialogButtonBox *box = DialogChrome::addButtonBox(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                                                 | QDialogButtonBox::Help);
    btnOK = DialogChrome::boxButton(box, QDialogButtonBox::Ok, "btnOK");
    btnOK->setDefault(true);
    btnCancel = DialogChrome::boxButton(box, QDialogButtonBox::Cancel, "btnCancel");
    btnHelp = DialogChrome::boxButton(box, QDialogButtonBox::Help, "btnHelp");
    // OK decides itself whether the dialog closes; Help shows the active page's topic.
    disconnect(box, &QDialogButtonBox::accepted, this, nullptr);
    disconnect(box, &QDialogButtonBox::helpRequested, this, nullptr);
    connect(btnOK, &QPushButton::clicked, this, &TSetupForm::btnOKClick);
    connect(btnHelp, &QPushButton::clicked, this, &TSetupForm::btnHelpClick);
    connect(SetupPageControl, &QTabWidget::currentChanged, this, &TSetupForm::SetupPageControlChange);

    // Event 1 fires once after the model delay and sends the model request. Event 2 repeats at the
    // read delay, but its handler deactivates the whole list, so one activation yields one read
    // request.
    GetTimerList = new RepeatTimerList(this);
    RxTimerEvent1 = GetTimerList->addEvent();
    RxTimerEvent1->setInterval(ModelRequestDelayMs);
    RxTimerEvent1->setCycled(false);
    RxTimerEvent2 = GetTimerList->addEvent();
    RxTimerEvent2->setInterval(ReadRequestDelayMs);
    RxTimerEvent2->setCycled(true);
    connect(RxTimerEvent1, &RepeatTimerEvent::timer, this, &TSetupForm::RxTimerEvent1Timer);
    connect(RxTimerEvent2, &RepeatTimerEvent::timer, this, &TSetupForm::RxTimerEvent2Timer);

    // Started by setWriting(true) and stopped by setWriting(false), so it only runs while a write
    // waits for its answer.
    m_writeWait = new QTimer(this);
    m_writeWait->setSingleShot(true);
    m_writeWait->setInterval(DefaultWriteWaitMs);
    // The printer never answered the write: the operator gets the dialog back
    // (the changes stay listed), and a late answer is still taken.
    connect(m_writeWait, &QTimer::timeout, this, &TSetupForm::writeGivenUp);

    // Any answer clears a no-answer notice. Values are applied by key, and a finished read makes
    // the filled controls the baseline.
    connect(m_exchange, &SetupExchange::answered, StatusLabel, &QLabel::clear);
    connect(m_exchange, &SetupExchange::valueRead, this, &TSetupForm::applyValue);
    connect(m_exchange, &SetupExchange::readTaken, this, &TSetupForm::readTaken);
    connect(m_exchange, &SetupExchange::writeConfirmed, this, &TSetupForm::writeConfirmed);
    connect(m_exchange, &SetupExchange::refused, this, &TSetupForm::answerRefused);
    connect(m_exchange, &SetupExchange::error, this, &TSetupForm::SetupSnmpError);
    connect(m_exchange, &SetupExchange::noAnswer, this, &TSetupForm::SetupSnmpNoAnswer);

    // Fixed once every page is built. FormCreate comes last, so reads only start after all answer
    // signals are connected.
    setFixedSize(sizeHint());
    DialogChrome::setHelpContext(this, 5);
    DialogChrome::centre(this);
    FormCreate();
}

TSetupForm::~TSetupForm()
{
    FormDestroy();
}

// --- building -----------------------------------------------------------------------

template <typename Control> Control *TSetupForm::tagged(Control *control, const char *name, int tag, Handler handler)
{
    // Appending to m_tagged fixes both the read order and which control controlForTag finds first
    // for a key. The change signal also fires when an answer fills the control, which is why
    // readTaken clears the list afterwards. A type outside the four listed gets no change handler.
    control->setObjectName(QLatin1String(name));
    control->setProperty(TagProperty, tag);
    m_tagged << control;
    auto run = [this, control, handler] {
        switch (handler) {
        case Handler::Update:
            AddUpdate(control);
            break;
        case Handler::Reset:
            AddReset(control);
            break;
        case Handler::Only:
            AddOnly(control);
            break;
        }
    };
    if constexpr (std::is_same_v<Control, QLineEdit>)
        connect(control, &QLineEdit::textChanged, this, run);
    else if constexpr (std::is_same_v<Control, QCheckBox>)
        connect(control, &QCheckBox::toggled, this, run);
    else if constexpr (std::is_same_v<Control, QSpinBox>)
        connect(control, &QSpinBox::textChanged, this, run);
    else if constexpr (std::is_same_v<Control, RadioGroup>)
        connect(control, &RadioGroup::itemIndexChanged, this, run);
    return control;
}

void TSetupForm::buildGeneralPage()
{
    // The name passed to lineEdit is empty; tagged sets the real name.
    NameEdit = tagged(lineEdit(TabSheet1, ""), "NameEdit", KeyName, Handler::Update);
    LocationEdit = tagged(lineEdit(TabSheet1, ""), "LocationEdit", KeyLocation, Handler::Update);
    ContactEdit = tagged(lineEdit(TabSheet1, ""), "ContactEdit", KeyContact, Handler::Update);
    // The printer list keeps the name and location: no longer than it holds.
    NameEdit->setMaxLength(InventoryTextLength);
    LocationEdit->setMaxLength(InventoryTextLength);
    // These three are filled from the model description, not read by key, and have no tag, so they
    // are never written.
    FirmwareEdit = lineEdit(TabSheet1, "FirmwareEdit");
    FirmwareEdit->setEnabled(false);
    TypeEdit = lineEdit(TabSheet1, "TypeEdit");
    TypeEdit->setEnabled(false);
    SNEdit = lineEdit(TabSheet1, "SNEdit");
    SNEdit->setEnabled(false);
    SNEdit->setFocusPolicy(Qt::NoFocus);

    auto *form = new QFormLayout(TabSheet1);
    form->addRow(QStringLiteral("Name"), NameEdit);
    form->addRow(QStringLiteral("Location"), LocationEdit);
    form->addRow(QStringLiteral("Printer Contact"), ContactEdit);
    form->addRow(QStringLiteral("Firmware Version"), FirmwareEdit);
    form->addRow(QStringLiteral("Printer Type"), TypeEdit);
    form->addRow(QStringLiteral("Serial Number"), SNEdit);
}

void TSetupForm::buildTcpIpPage()
{
    // Changes to the IP address, BOOTP and RTEL port mark a restart; the other fields here only
    // join the change list.
    IPEdit = tagged(lineEdit(TabSheet2, ""), "IPEdit", KeyIpAddress, Handler::Reset);
    SubnetEdit = tagged(lineEdit(TabSheet2, ""), "SubnetEdit", KeySubnet, Handler::Only);
    LPDCheck = tagged(checkBox(QStringLiteral("LPD On"), TabSheet2, ""), "LPDCheck", KeyLpd, Handler::Only);
    BootpCheck = tagged(checkBox(QStringLiteral("BOOTP/DHCP On"), TabSheet2, ""), "BootpCheck", KeyBootp,
                        Handler::Reset);
    RtelCheck = tagged(checkBox(QStringLiteral("RTEL On"), TabSheet2, ""), "RtelCheck", KeyRtel, Handler::Only);
    RtelPortEdit = tagged(lineEdit(TabSheet2, ""), "RtelPortEdit", KeyRtelPort, Handler::Reset);
    GatewayEdit = tagged(lineEdit(TabSheet2, ""), "GatewayEdit", KeyGateway, Handler::Only);

    auto *form = new QFormLayout(TabSheet2);
    form->addRow(QStringLiteral("IP Address"), IPEdit);
    form->addRow(QStringLiteral("Subnet Mask"), SubnetEdit);
    form->addRow(QStringLiteral("Gateway"), GatewayEdit);
    form->addRow(LPDCheck);
    form->addRow(BootpCheck);
    form->addRow(RtelCheck);
    form->addRow(QStringLiteral("RTEL Port"), RtelPortEdit);
}

void TSetupForm::buildSnmpPage()
{
    WCmtyEdit = tagged(lineEdit(SNMPTab, ""), "WCmtyEdit", KeyWriteCommunity, Handler::Only);
    TrapCmtyEdit = tagged(lineEdit(SNMPTab, ""), "TrapCmtyEdit", KeyTrapCommunity, Handler::Only);
    TrapAddrEdit = tagged(lineEdit(SNMPTab, ""), "TrapAddrEdit", KeyTrapAddress, Handler::Only);
    PrinterTrapsCheck = tagged(checkBox(QStringLiteral("Enable Printer Traps"), SNMPTab, ""), "PrinterTrapsCheck",
                               KeyPrinterTraps, Handler::Only);
    RCmtyEdit = tagged(lineEdit(SNMPTab, ""), "RCmtyEdit", KeyReadCommunity, Handler::Only);
    // Community names are secrets: typed in, never shown back.
    for (QLineEdit *edit : {WCmtyEdit, TrapCmtyEdit, RCmtyEdit})
        edit->setEchoMode(QLineEdit::PasswordEchoOnEdit);

    auto *form = new QFormLayout(SNMPTab);
    form->addRow(PrinterTrapsCheck);
    form->addRow(QStringLiteral("Trap Address"), TrapAddrEdit);
    form->addRow(QStringLiteral("Trap Community"), TrapCmtyEdit);
    form->addRow(QStringLiteral("Read Community"), RCmtyEdit);
    form->addRow(QStringLiteral("Write Community"), WCmtyEdit);
}

void TSetupForm::buildPrinterPage()
{
    // Tagged by hand, so it is read by key but has no change handler and never joins the change
    // list.
    InchCountLabel = new QLabel(InchCountCaption.arg(QStringLiteral("xxxx")), TabSheet4);
    InchCountLabel->setObjectName(QStringLiteral("InchCountLabel"));
    InchCountLabel->setProperty(TagProperty, int(KeyInchCount));
    m_tagged << InchCountLabel;
    PitchGroup = tagged(
        new RadioGroup(QStringLiteral("Pitch"), {QStringLiteral("100 DPI"), QStringLiteral("200 DPI")}, TabSheet4),
        "PitchGroup", KeyPitch, Handler::Only);
    SpeedGroup = tagged(new RadioGroup(QStringLiteral("Speed"),
                                       {QStringLiteral("Low"), QStringLiteral("Normal"), QStringLiteral("High")},
                                       TabSheet4),
                        "SpeedGroup", KeySpeed, Handler::Only);
    // applyValue clamps read values into these spin ranges, so an out-of-range answer shows as the
    // nearest bound.
    NoMediaSpinEdit = tagged(spinEdit(TabSheet4, "", 0, 12), "NoMediaSpinEdit", KeyNoMedia, Handler::Only);
    DarkSpinEdit = tagged(spinEdit(TabSheet4, "", -200, 813), "DarkSpinEdit", KeyDarkness, Handler::Only);
    AutoCutCheck = tagged(checkBox(QStringLiteral("Auto Cut On"), TabSheet4, ""), "AutoCutCheck", KeyAutoCut,
                          Handler::Only);
    ModeGroup = tagged(new RadioGroup(QStringLiteral("Mode"),
                                      {QStringLiteral("DT"), QStringLiteral("TT"), QStringLiteral("Auto")}, TabSheet4),
                       "ModeGroup", KeyMode, Handler::Only);
    WidthSpinEdit = tagged(spinEdit(TabSheet4, "", 0, std::numeric_limits<int>::max()), "WidthSpinEdit", KeyWidth,
                           Handler::Only);

    auto *grid = new QGridLayout(TabSheet4);
    grid->addWidget(InchCountLabel, 0, 0, 1, 3);
    grid->addWidget(PitchGroup, 1, 0);
    grid->addWidget(SpeedGroup, 1, 1);
    grid->addWidget(ModeGroup, 1, 2);
    auto *numbers = new QFormLayout;
    numbers->addRow(QStringLiteral("No Media"), NoMediaSpinEdit);
    numbers->addRow(QStringLiteral("Darkness"), DarkSpinEdit);
    numbers->addRow(QStringLiteral("Printed Width"), WidthSpinEdit);
    grid->addLayout(numbers, 2, 0, 1, 2);
    grid->addWidget(AutoCutCheck, 2, 2, Qt::AlignTop);
    grid->setRowStretch(3, 1);
}

void TSetupForm::buildEMailPage()
{
    EMailEnabledCheck = checkBox(QStringLiteral("EMail Notification Enabled"), EMailTab, "EMailEnabledCheck");
    EMailWhenGroup = new QGroupBox(QStringLiteral("EMail When..."), EMailTab);
    EMailWhenGroup->setObjectName(QStringLiteral("EMailWhenGroup"));
    ColdStartCheck = checkBox(QStringLiteral("Cold Start"), EMailWhenGroup, "ColdStartCheck");
    HeadUpCheck = checkBox(QStringLiteral("Head Up"), EMailWhenGroup, "HeadUpCheck");
    NoMeadiaCheck = checkBox(QStringLiteral("Out Of Media"), EMailWhenGroup, "NoMeadiaCheck");
    RecalCheck = checkBox(QStringLiteral("Recalibrating"), EMailWhenGroup, "RecalCheck");
    RecalFieldCheck = checkBox(QStringLiteral("Recalibration Failed"), EMailWhenGroup, "RecalFieldCheck");
    RecalSucc = checkBox(QStringLiteral("Recalibration Successful"), EMailWhenGroup, "RecalSucc");
    OnLineCheck = checkBox(QStringLiteral("Printer On-Line"), EMailWhenGroup, "OnLineCheck");
    RibbonOutCheck = checkBox(QStringLiteral("Ribbon Out"), EMailWhenGroup, "RibbonOutCheck");
    auto *when = new QGridLayout(EMailWhenGroup);
    // Four rows per column. Index 5 (RecalSucc) lands in row 1, column 1.
    const QList<QCheckBox *> events = eventChecks();
    for (int i = 0; i < events.size(); ++i)
        when->addWidget(events.at(i), i % 4, i / 4);

    RecipGrid = new QTableView(EMailTab);
    RecipGrid->setObjectName(QStringLiteral("RecipGrid"));
    RecipGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RecipGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    RecipGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    RecipGrid->horizontalHeader()->setStretchLastSection(true);
    RecipGrid->verticalHeader()->hide();
    BitBtn1 = new QPushButton(QStringLiteral("&Add"), EMailTab);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    btnDelete = new QPushButton(QStringLiteral("&Delete"), EMailTab);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnDelete->setAutoDefault(false);

    auto *recipButtons = new QVBoxLayout;
    recipButtons->addWidget(BitBtn1);
    recipButtons->addWidget(btnDelete);
    recipButtons->addStretch();
    auto *recipients = new QHBoxLayout;
    recipients->addWidget(RecipGrid, 1);
    recipients->addLayout(recipButtons);
    auto *layout = new QVBoxLayout(EMailTab);
    layout->addWidget(EMailEnabledCheck);
    layout->addWidget(EMailWhenGroup);
    layout->addLayout(recipients, 1);

    connect(BitBtn1, &QPushButton::clicked, this, &TSetupForm::BitBtn1Click);
    connect(btnDelete, &QPushButton::clicked, this, &TSetupForm::btnDeleteClick);
    connect(EMailEnabledCheck, &QCheckBox::toggled, this, &TSetupForm::EMailEnabledCheckClick);

    // The nine boxes are bound to the options row: a click edits the field,
    // the row's values show in the boxes.
    Dataset *options = m_dmod.EMailOptions;
    const QList<QPair<QCheckBox *, QString>> bound = {
        {EMailEnabledCheck, QStringLiteral("EMailEnabled")},
        {ColdStartCheck, QStringLiteral("ColdStart")},
        {HeadUpCheck, QStringLiteral("HeadUp")},
        {NoMeadiaCheck, QStringLiteral("NoPaper")},
        {RecalCheck, QStringLiteral("Recalibrating")},
        {RecalFieldCheck, QStringLiteral("RecalFailed")},
        {RecalSucc, QStringLiteral("RecalSucc")},
        {OnLineCheck, QStringLiteral("Online")},
        {RibbonOutCheck, QStringLiteral("RibbonOut")},
    };
    // The dataField property lets refreshEMailChecks find each box's field. clicked fires only for
    // user clicks, so refreshing the boxes writes nothing back to the row.
    for (const auto &[box, field] : bound) {
        box->setProperty("dataField", field);
        connect(box, &QCheckBox::clicked, this, [options, field = field](bool checked) {
            Application::guarded([&] { options->setValue(field, checked); });
        });
    }
    // Any move, reset, row change or state change of the options table redraws all nine boxes.
    connect(options, &Dataset::currentChanged, this, &TSetupForm::refreshEMailChecks);
    connect(options, &Dataset::rowsReset, this, &TSetupForm::refreshEMailChecks);
    connect(options, &Dataset::rowChanged, this, &TSetupForm::refreshEMailChecks);
    connect(options, &Dataset::stateChanged, this, &TSetupForm::refreshEMailChecks);

    Dataset *recipientsData = m_dmod.BookEOpts;
    auto *model = new FieldTitleModel(this);
    model->setSourceModel(recipientsData->model());
    model->setTitle(QStringLiteral("RecipName"), QStringLiteral("Recipient Names"));
    RecipGrid->setModel(model);
    // Every column except the recipient name is hidden, and this is redone whenever the model is
    // reset or gains columns.
    auto showNamesOnly = [this, model] {
        const int shown = model->sectionOf(QStringLiteral("RecipName"));
        for (int c = 0; c < model->columnCount(); ++c)
            RecipGrid->setColumnHidden(c, c != shown);
    };
    showNamesOnly();
    connect(model, &QAbstractItemModel::modelReset, this, showNamesOnly);
    connect(model, &QAbstractItemModel::columnsInserted, this, showNamesOnly);
    // The grid's current row is the dataset's: Delete removes what is selected.
    auto followCursor = [this, recipientsData, model] {
        const int row = recipientsData->recNo();
        if (row < 0 || row >= model->rowCount())
            return;
        // The flag keeps the grid's row-change handler from moving the dataset while the grid is
        // only following it.
        m_followingRecipients = true;
        const int column = qMax(0, model->sectionOf(QStringLiteral("RecipName")));
        RecipGrid->setCurrentIndex(model->index(row, column));
        m_followingRecipients = false;
    };
    connect(recipientsData, &Dataset::currentChanged, this, followCursor);
    connect(recipientsData, &Dataset::rowsReset, this, followCursor);
    connect(RecipGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, recipientsData](const QModelIndex &current) {
                if (m_followingRecipients || !current.isValid() || current.row() == recipientsData->recNo())
                    return;
                Application::guarded([&] { recipientsData->moveTo(current.row()); });
            });
    followCursor();
    refreshEMailChecks();
}

// The eight event boxes, without the enable box that governs them.
QList<QCheckBox *> TSetupForm::eventChecks() const
{
    return {ColdStartCheck,  HeadUpCheck, NoMeadiaCheck, RecalCheck,
            RecalFieldCheck, RecalSucc,   OnLineCheck,   RibbonOutCheck};
}

// --- creation and the read ------------------------------------------------------------

void TSetupForm::FormCreate()
{
    // Without an open, non-empty printer table, the dialog keeps its default title and sends no
    // request. Otherwise the title reads "Setup - address (name)", SNMP is activated, and the read
    // is prepared and started.
    Dataset *printers = m_dmod.PrinterInfo;
    if (!printers->isOpen() || printers->isEmpty())
        return;
    setWindowTitle(QStringLiteral("Setup - %1 (%2)")
                       .arg(printers->value(QStringLiteral("IPAddr")).toString(),
                            printers->value(QStringLiteral("PrinterName")).toString()));
    Application::guarded([this] { m_snmp.activate(); });
    ChangedTags.clear();
    ReadOids.clear();
    CollectReadOids();
    StartReadTimers();
}

void TSetupForm::CollectReadOids()
{
    // Controls with key 0, or with a key the exchange maps to no OID, are left out of the read.
    for (const QWidget *control : std::as_const(m_tagged)) {
        const int key = tag(control);
        if (key == 0)
            continue;
        const QString oid = m_exchange->oidOf(key);
        if (!oid.isEmpty())
            ReadOids << oid;
    }
}

void TSetupForm::StartReadTimers()
{
    GetTimerList->setActive(true);
}

void TSetupForm::RxTimerEvent1Timer()
{
    Application::guarded([this] { SendModelRequest(); });
}

void TSetupForm::RxTimerEvent2Timer()
{
    GetTimerList->setActive(false);
    Application::guarded([this] { SendReadRequest(); });
}

void TSetupForm::SendModelRequest()
{
    m_exchange->readModel();
}

void TSetupForm::SendReadRequest()
{
    // The list is emptied as it is sent, so a later activation sends an empty read.
    const QStringList oids = ReadOids;
    ReadOids.clear();
    m_exchange->read(oids);
}

// --- answers --------------------------------------------------------------------------

void TSetupForm::SetupSnmpGetResponse(const SnmpAnswer &answer)
{
    // Answers arriving after FormDestroy are dropped.
    if (m_destroyed)
        return;
    m_exchange->handleAnswer(answer);
}

void TSetupForm::readTaken()
{
    // Filling the controls ran their change handlers: what the printer holds
    // now is the baseline, and earlier typing is dropped with it.
    ChangedTags.clear();
    RestartNeeded = false;
    setPrinterChanged(false);
}

void TSetupForm::applyValue(int oidId, const QString &value)
{
    // A value the control cannot take leaves that control as it is; the
    // other objects of the answer are still applied.
    const std::optional<qint64> number = SetupExchange::number(oidId, value);
    // Description, head resolution, mode support, cutter presence and mode are handled by
    // dedicated steps and never reach the control lookup. For example, a value of "0" for a check
    // box's key unchecks it, and a non-numeric value for a check box, spin box or radio group
    // leaves that control unchanged.
    switch (oidId) {
    case KeyDescription:
        ShowModelInfo(value);
        return;
    case KeyHeadResolution:
        if (number)
            SetPitchLabels(clamped(*number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        return;
    case KeyModeSupport:
        if (SetupExchange::modeFixed(value))
            ModeGroup->setEnabled(false);
        return;
    case KeyCutterPresent:
        if (const std::optional<bool> present = SetupExchange::cutterPresent(value))
            AutoCutCheck->setVisible(*present);
        return;
    case KeyMode:
        if (number)
            SetModeFromPrinter(clamped(*number, -1000, 1000));
        return;
    default:
        break;
    }
    QWidget *control = controlForTag(oidId);
    if (!control)
        return;
    if (control == InchCountLabel) {
        InchCountLabel->setText(InchCountCaption.arg(value));
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        // The printer's community names are never shown.
        if (oidId != KeyReadCommunity && oidId != KeyWriteCommunity && oidId != KeyTrapCommunity)
            edit->setText(value);
    } else if (!number) {
        return;
    } else if (auto *box = qobject_cast<QCheckBox *>(control)) {
        box->setChecked(*number != 0);
    } else if (auto *spin = qobject_cast<QSpinBox *>(control)) {
        spin->setValue(clamped(*number, spin->minimum(), spin->maximum()));
    } else if (auto *group = qobject_cast<RadioGroup *>(control)) {
        // The mapped index is clamped to [-1, 1000] before it reaches the group.
        group->setItemIndex(clamped(SetupExchange::itemIndex(oidId, *number), -1, 1000));
    }
}

void TSetupForm::ShowModelInfo(const QString &description)
{
    // A short description fills what it has; the missing pieces stay empty.
    const SetupExchange::ModelInfo model = SetupExchange::modelInfo(description);
    TypeEdit->setText(model.type);
    FirmwareEdit->setText(model.firmware);
    SNEdit->setText(model.serial);
}

void TSetupForm::SetPitchLabels(int resolution)
{
    PitchGroup->setItems(SetupExchange::pitchItems(resolution));
}

void TSetupForm::SetModeFromPrinter(int value)
{
    ModeGroup->setItemIndex(int(SetupExchange::itemIndex(KeyMode, value)));
}

void TSetupForm::writeConfirmed()
{
    // While waiting, a confirmation clears the whole change list and gives the dialog back.
    if (m_writing) {
        ChangedTags.clear();
        setWriting(false);
        m_unconfirmed = false;
        return;
    }
    // The answer of a write the dialog stopped waiting for: what it carried
    // is in the printer now. A field changed again since stays listed.
    for (const SetupExchange::Change &change : std::as_const(m_changes)) {
        // For example, if Name was written as "A" and the operator has since typed "B", the
        // control no longer matches and Name stays listed.
        if (valueText(controlForTag(change.key)) == change.value)
            ChangedTags.removeOne(QString::number(change.key));
    }
    if (!m_unconfirmed)
        return;
    // The box said the changes were not confirmed: say that they are.
    m_unconfirmed = false;
    tell(Prompter::Kind::Information,
         QStringLiteral("Late answer from %1: the printer confirmed the changes after all; they are written.")
             .arg(m_exchange->lastTarget()));
}

void TSetupForm::answerRefused(int requestId, const QString &boxText)
{
    // A refused write gives the dialog back with its changes still listed.
    if (requestId == int(DialogRequestKind::Write)) {
        setWriting(false);
        m_unconfirmed = false;
    }
    if (!boxText.isEmpty())
        tell(Prompter::Kind::Error, boxText);
}

void TSetupForm::tell(Prompter::Kind kind, const QString &text)
{
    // An answer that comes while the box about the missing answer is open
    // is told after it, not in a box over it.
    if (m_unconfirmedBoxOpen) {
        m_heldBoxes.append({kind, text});
        return;
    }
    Prompter::current().message(kind, text, Prompter::Ok);
}

void TSetupForm::SetupSnmpError(int errorCode, const QString &description)
{
    // Shown as the code and the description joined by a semicolon.
    Prompter::current().message(Prompter::Kind::Plain, QString::number(errorCode) + QLatin1Char(';') + description,
                                Prompter::Ok);
}

// --- change tracking ----------------------------------------------------------------------

void TSetupForm::MarkChanged(QObject *sender)
{
    // Keys are kept as strings in lexicographic order, without duplicates. Inserting "25" into
    // ["12", "3"] gives ["12", "25", "3"], and the write sends the values in this order.
    const QString key = QString::number(tag(sender));
    const auto at = std::lower_bound(ChangedTags.begin(), ChangedTags.end(), key);
    if (at == ChangedTags.end() || *at != key)
        ChangedTags.insert(at, key);
}

void TSetupForm::AddUpdate(QObject *sender)
{
    MarkChanged(sender);
    // Only name, location and contact changes go through here, signalling that the printer's
    // listed details changed.
    setPrinterChanged(true);
}

void TSetupForm::AddReset(QObject *sender)
{
    MarkChanged(sender);
    // RestartNeeded makes FormDestroy send a restart. Only a finished read clears it.
    RestartNeeded = true;
}

void TSetupForm::AddOnly(QObject *sender)
{
    MarkChanged(sender);
}

void TSetupForm::setPrinterChanged(bool changed)
{
    emit printerChangedSet(changed);
}

int TSetupForm::tag(const QObject *control)
{
    return control ? control->property(TagProperty).toInt() : 0;
}

QWidget *TSetupForm::controlForTag(int oidId) const
{
    // Key 0 matches no control. Otherwise the first control in creation order with that key is
    // returned.
    if (oidId == 0)
        return nullptr;
    for (QWidget *control : m_tagged) {
        if (tag(control) == oidId)
            return control;
    }
    return nullptr;
}

// The text written for each control type. A check box gives "1" or "0", a radio group's index is
// mapped by key, and any other widget gives an empty string.
QString TSetupForm::valueText(const QWidget *control) const
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    if (const auto *box = qobject_cast<const QCheckBox *>(control))
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (const auto *spin = qobject_cast<const QSpinBox *>(control))
        return spin->text();
    if (const auto *group = qobject_cast<const RadioGroup *>(control))
        return SetupExchange::itemValue(tag(group), group->itemIndex());
    return QString();
}

QString TSetupForm::catalogueValue(const QString &keyField, const QVariant &key, const QString &field) const
{
    return m_exchange->catalogueValue(keyField, key, field);
}

// --- OK and the write --------------------------------------------------------------------

void TSetupForm::btnOKClick()
{
    // Only controls with a catalogue row have anything to write.
    const bool nothingToWrite = std::none_of(ChangedTags.cbegin(), ChangedTags.cend(), [this](const QString &key) {
        return !catalogueValue(QStringLiteral("OIDID"), key.toInt(), QStringLiteral("OID")).isEmpty();
    });
    // With nothing to write, the options are saved and the close is attempted. FormCloseQuery can
    // still keep the dialog open.
    if (nothingToWrite) {
        SaveEMailOptions();
        done(QDialog::Accepted);
        return;
    }
    // For example, Name "Lab" (3 bytes) and Location "Büro" (4 bytes, since ü is within Latin-1)
    // total 7.
    SetValueBytes = 0;
    for (const QString &key : std::as_const(ChangedTags)) {
        if (catalogueValue(QStringLiteral("OIDID"), key.toInt(), QStringLiteral("OID")).isEmpty())
            continue;
        SetValueBytes += valueBytes(valueText(controlForTag(key.toInt())));
    }
    // When the values are too large, nothing is sent and the dialog closes as accepted without
    // saving the EMail options.
    if (SetValueBytes >= MaxSetValueBytes) {
        Prompter::current().message(Prompter::Kind::Error,
                                    QStringLiteral("Maxium Set Request Size Exceeded\n\n\rChanges will not be sent!"),
                                    Prompter::Ok);
        done(QDialog::Accepted);
        return;
    }
    // A failed send leaves the dialog enabled with its changes listed.
    if (!Application::guarded([this] { SendChanges(); }))
        return;
    setWriting(true);
    SaveEMailOptions();
}

// m_changes follows the change-list order, skipping keys the exchange does not know, so the
// manager's 1-based object numbers index into it. For example, "bad value (object 2)" whose second
// change belongs to a control labelled "Location" becomes "bad value (Location)". An out-of-range
// number or a control without a label rethrows the original error.
void TSetupForm::SendChanges()
{
    m_changes.clear();
    for (const QString &key : std::as_const(ChangedTags)) {
        // A control without a catalogue row has nothing to write and takes no slot.
        if (!m_exchange->knows(key.toInt()))
            continue;
        m_changes.append({key.toInt(), valueText(controlForTag(key.toInt()))});
    }
    try {
        m_exchange->write(m_changes);
    } catch (const SnmpError &error) {
        // The manager counts the objects; the operator knows the fields.
        static const QRegularExpression slotText(QStringLiteral(" \\(object (\\d+)\\)$"));
        const QRegularExpressionMatch match = slotText.match(error.text());
        const int slot = match.hasMatch() ? match.captured(1).toInt() : 0;
        if (slot < 1 || slot > m_changes.size())
            throw;
        const QString label = fieldLabel(controlForTag(m_changes.at(slot - 1).key));
        if (label.isEmpty())
            throw;
        throw SnmpError(error.code(), error.text().left(match.capturedStart()) + QStringLiteral(" (%1)").arg(label));
    }
}

// The caption is the check box text, the group box title, or else the text of a sibling label
// whose buddy is this control. QFormLayout's text rows create such labels. Ampersands are removed,
// so "&Add" gives "Add".
QString TSetupForm::fieldLabel(const QWidget *control)
{
    if (!control)
        return QString();
    QString caption;
    if (const auto *box = qobject_cast<const QCheckBox *>(control))
        caption = box->text();
    else if (const auto *group = qobject_cast<const QGroupBox *>(control))
        caption = group->title();
    else if (control->parentWidget()) {
        for (const QLabel *label : control->parentWidget()->findChildren<QLabel *>()) {
            if (label->buddy() == control) {
                caption = label->text();
                break;
            }
        }
    }
    caption.remove(QLatin1Char('&'));
    return caption;
}

void TSetupForm::SetupSnmpNoAnswer(const QString &target)
{
    StatusLabel->setText(QStringLiteral("No answer from %1").arg(target));
}

void TSetupForm::writeGivenUp()
{
    // A timeout after the answer has already arrived does nothing.
    if (!m_writing)
        return;
    setWriting(false);
    m_unconfirmed = true;
    // The write's target: kept until the next request.
    const QString address = m_exchange->lastTarget();
    StatusLabel->setText(QStringLiteral("No answer from %1").arg(address));
    m_unconfirmedBoxOpen = true;
    // While this modal box is open, tell holds incoming messages. Afterwards the held ones are
    // shown in arrival order. std::exchange empties the list before they are replayed.
    Prompter::current().message(Prompter::Kind::Warning,
                                QStringLiteral("No answer from %1: the changes were not confirmed by the printer.\n\n"
                                               "They stay listed; OK sends them again.")
                                    .arg(address),
                                Prompter::Ok);
    m_unconfirmedBoxOpen = false;
    const QList<HeldBox> held = std::exchange(m_heldBoxes, {});
    for (const HeldBox &box : held)
        tell(box.kind, box.text);
}

void TSetupForm::setWriting(bool writing)
{
    // Calls that would not change the state return early, so every override cursor set here is
    // restored exactly once.
    if (writing == m_writing)
        return;
    m_writing = writing;
    btnOK->setEnabled(!writing);
    SetupPageControl->setEnabled(!writing);
    if (writing) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_writeWait->start();
    } else {
        m_writeWait->stop();
        QApplication::restoreOverrideCursor();
    }
}

void TSetupForm::setWriteWait(int milliseconds)
{
    // Takes effect from the next write; a wait already running keeps its interval.
    m_writeWait->setInterval(milliseconds);
}

void TSetupForm::btnHelpClick()
{
    DialogChrome::requestHelp(SetupPageControl->currentWidget());
}

// --- closing and destruction ----------------------------------------------------------------

void TSetupForm::done(int result)
{
    // Every close, OK included, passes FormCloseQuery's recipient check.
    if (!FormCloseQuery())
        return;
    QDialog::done(result);
}

void TSetupForm::FormDestroy()
{
    // Runs once. The destructor also calls it.
    if (m_destroyed)
        return;
    m_destroyed = true;
    GetTimerList->setActive(false);
    m_exchange->stopListening();
    // After this, late answers and timeouts no longer reach the dialog.
    m_exchange->disconnect(this);
    m_snmp.deactivate();
    ChangedTags.clear();
    ReadOids.clear();
    // A restart is sent, and the printer grid refreshed, whenever a reset-marked change was made
    // since the last read, whether or not it was written.
    if (RestartNeeded) {
        Application::guarded([this] {
            SendRestart();
            RefreshPrinterGrid(m_dmod);
        });
    }
    SaveEMailOptions();
    // Closed while a write was pending: the hourglass goes with the dialog.
    setWriting(false);
}

void TSetupForm::SendRestart()
{
    m_exchange->restart();
}

// --- the EMail page -------------------------------------------------------------------------

void TSetupForm::SetupPageControlChange(int index)
{
    // The dialog's help context follows the page shown.
    DialogChrome::setHelpContext(this, DialogChrome::helpContext(SetupPageControl->widget(index)));
    if (index != EMailPage)
        return;
    Application::guarded([this] {
        Dataset *options = m_dmod.EMailOptions;
        // On the EMail page, the printer gets an options row if it has none, stored under its
        // PrinterID. The table is then requeried so the new row is read back.
        if (!options->isEmpty())
            return;
        try {
            options->append();
            options->setValue(QStringLiteral("PrinterID"), m_dmod.PrinterInfo->value(QStringLiteral("PrinterID")));
            options->post();
        } catch (...) {
            // A row that could not be stored is not left pending.
            if (options->state() == Dataset::State::Insert)
                options->cancel();
            throw;
        }
        options->requery();
    });
    UpdateEMailChecks();
}

void TSetupForm::UpdateEMailChecks()
{
    // The eight event boxes are usable only while notification is enabled.
    const bool enabled = EMailEnabledCheck->isChecked();
    for (QCheckBox *box : eventChecks())
        box->setEnabled(enabled);
}

void TSetupForm::EMailEnabledCheckClick()
{
    UpdateEMailChecks();
}

void TSetupForm::refreshEMailChecks()
{
    Dataset *options = m_dmod.EMailOptions;
    // Without an options row every box shows unchecked. Setting the enable box fires its toggled
    // signal, which updates the event boxes' enabled state.
    const bool hasRow = options->isOpen() && !options->isEmpty();
    for (QCheckBox *box : QList<QCheckBox *>{EMailEnabledCheck} + eventChecks()) {
        const QString field = box->property("dataField").toString();
        box->setChecked(hasRow && options->value(field).toBool());
    }
}

void TSetupForm::BitBtn1Click()
{
    TRecipSelectForm select(m_dmod, this);
    Application::guarded([&] { select.exec(); });
}

void TSetupForm::btnDeleteClick()
{
    // Removes the recipient at the dataset's cursor, which the grid's selection follows.
    Application::guarded([this] { m_dmod.BookEOpts->remove(); });
}

bool TSetupForm::FormCloseQuery()
{
    Dataset *options = m_dmod.EMailOptions;
    Dataset *recipients = m_dmod.BookEOpts;
    // A close is refused only when an options row exists, notification is enabled and there are no
    // recipients.
    if (!options->isOpen() || options->isEmpty())
        return true;
    if (!options->value(QStringLiteral("EMailEnabled")).toBool() || !recipients->isEmpty())
        return true;
    Prompter::current().message(
        Prompter::Kind::Error,
        QStringLiteral(
            "No recipients selected for EMail notification.\n\r\n\rEnter recipients or Disable EMail notification."),
        Prompter::Ok);
    return false;
}

void TSetupForm::SaveEMailOptions()
{
    Application::guarded([this] {
        Dataset *options = m_dmod.EMailOptions;
        // Only an edited row is posted; a row still being inserted is left as it is.
        if (options->state() == Dataset::State::Edit)
            options->post();
    });
}
