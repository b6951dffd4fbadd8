#include "frmCalibration.h"

#include "DialogChrome.h"
#include "PrinterDialogCommand.h"
#include "PrinterDialogSnmp.h"
#include "RadioGroup.h"
#include "SpinEdit.h"

#include "Application.h"
#include "LpdPrint.h"
#include "PrinterTrapType.h"
#include "Dataset.h"
#include "Prompter.h"
#include "RepeatTimer.h"
#include "Settings.h"
#include "SnmpManager.h"
#include "StatusPanels.h"
#include "TcpLineClient.h"
#include "frmDMod.h"
#include "ipwfix.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

TCalibrationForm *CalibrationForm = nullptr;

const QString TCalibrationForm::CalibrateOID = QStringLiteral("1.3.6.1.4.1.5927.2.2.5.0");
const QString TCalibrationForm::SampleFileName = QStringLiteral("toftest.txt");
const QString TCalibrationForm::SampleDataFileName = QStringLiteral("dfa001Bogus.txt");
const QString TCalibrationForm::SampleQueue = QStringLiteral("raw");

namespace {

constexpr int IntegerType = 2;
const QString SaveOID = QStringLiteral("1.3.6.1.4.1.5927.2.3.1.31.0");

// The order of the read and of matching an answer's objects.
const int ReadOrder[] = {
    TCalibrationForm::AlignTof,          TCalibrationForm::AutoCalibrate,    TCalibrationForm::ReceiverGain,
    TCalibrationForm::TransmitterBright, TCalibrationForm::ReflectiveBright, TCalibrationForm::FilterThreshold,
    TCalibrationForm::AdValue,           TCalibrationForm::IndexType,        TCalibrationForm::GapIndexMode,
    TCalibrationForm::TofOffset,         TCalibrationForm::IndexingOn,
};

int radioIndex(qint64 number)
{
    // Below 0 chooses nothing; beyond the last item RadioGroup takes the last.
    return number < 0 ? -1 : int(qMin<qint64>(number, 1 << 20));
}

QString flag(const QCheckBox *box)
{
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

QPushButton *button(const QString &caption, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

SpinEdit *spinEdit(const char *name, QWidget *parent)
{
    auto *edit = new SpinEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// Holds the change handlers off while an answer fills the controls, and lets
// them run again however the filling ends.
class HandlerSuspension
{
public:
    explicit HandlerSuspension(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~HandlerSuspension() { m_flag = false; }

private:
    bool &m_flag;
};

} // namespace

QString TCalibrationForm::settingOid(int number)
{
    return QStringLiteral("1.3.6.1.4.1.5927.2.3.1.%1.0").arg(number);
}

TCalibrationForm::TCalibrationForm(TDMod &dmod, PrinterDialogSnmp &snmp, const QString &appDir, QWidget *parent)
    : QDialog(parent)
    , m_dmod(dmod)
    , m_snmp(snmp)
    , m_appDir(appDir)
{
    buildWindow();
    connect(&m_snmp, &PrinterDialogSnmp::response, this, &TCalibrationForm::CalSnmpGetResponse);
    CalibrationForm = this;
    FormCreate();
}

TCalibrationForm::~TCalibrationForm()
{
    FormDestroy();
}

void TCalibrationForm::buildWindow()
{
    setObjectName(QStringLiteral("CalibrationForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);

    CalibPageControl = new QTabWidget(this);
    CalibPageControl->setObjectName(QStringLiteral("CalibPageControl"));

    // Indexing & calibration.
    IndCabSheet = new QWidget;
    IndCabSheet->setObjectName(QStringLiteral("IndCabSheet"));
    DialogChrome::setHelpContext(IndCabSheet, IndexingHelpContext);
    IdxOnCheck = new QCheckBox(QStringLiteral("Enable Indexing"), IndCabSheet);
    IdxOnCheck->setObjectName(QStringLiteral("IdxOnCheck"));
    IndexTypeGroup = new RadioGroup(QStringLiteral("Index Type"), {QStringLiteral("Bar"), QStringLiteral("Gap")},
                                    IndCabSheet);
    IndexTypeGroup->setObjectName(QStringLiteral("IndexTypeGroup"));
    IndexModeGroup = new RadioGroup(QStringLiteral("Gap Index Mode"),
                                    {QStringLiteral("Auto Detect"), QStringLiteral("No Ribbon"),
                                     QStringLiteral("Wax Ribbon"), QStringLiteral("Resin Ribbon")},
                                    IndCabSheet);
    IndexModeGroup->setObjectName(QStringLiteral("IndexModeGroup"));
    AutoCalCheck = new QCheckBox(QStringLiteral("Enable Auto Calibrate"), IndCabSheet);
    AutoCalCheck->setObjectName(QStringLiteral("AutoCalCheck"));
    btnCalibrate = button(QStringLiteral("Calibrate Now"), "btnCalibrate", IndCabSheet);
    CalStatusBar = new StatusPanels(IndCabSheet);
    CalStatusBar->setObjectName(QStringLiteral("CalStatusBar"));
    // Wide enough for the longest text the dialog itself puts there.
    CalStatusBar->addTextPanel(qMax(220, CalStatusBar->fontMetrics().horizontalAdvance(
                                             QStringLiteral("Operation Timed Out: Printer Not Responding"))
                                             + 16));
    CalStatusBar->addMovingGaugePanel(120);
    {
        auto *grid = new QGridLayout(IndCabSheet);
        grid->addWidget(IdxOnCheck, 0, 0, 1, 2);
        grid->addWidget(IndexTypeGroup, 1, 0);
        grid->addWidget(IndexModeGroup, 1, 1, 2, 1);
        grid->addWidget(AutoCalCheck, 2, 0);
        grid->addWidget(btnCalibrate, 3, 0);
        grid->setRowStretch(4, 1);
        grid->addWidget(CalStatusBar, 5, 0, 1, 2);
    }
    CalibPageControl->addTab(IndCabSheet, QStringLiteral("Indexing && Calibration"));

    // Top of form.
    TOFSheet = new QWidget;
    TOFSheet->setObjectName(QStringLiteral("TOFSheet"));
    DialogChrome::setHelpContext(TOFSheet, TofHelpContext);
    auto *offsetLabel = new QLabel(QStringLiteral("Offset"), TOFSheet);
    OffsetValLabel = new QLabel(TOFSheet);
    OffsetValLabel->setObjectName(QStringLiteral("OffsetValLabel"));
    OffsetValLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    OffsetValLabel->setStyleSheet(QStringLiteral("color: blue;"));
    OffsetValLabel->setMinimumWidth(60);
    OffsetEdit = spinEdit("OffsetEdit", TOFSheet);
    AlignTOFCheck = new QCheckBox(QStringLiteral("Align TOF When Head Up, Power On"), TOFSheet);
    AlignTOFCheck->setObjectName(QStringLiteral("AlignTOFCheck"));
    Button2 = button(QStringLiteral("Print Sample"), "Button2", TOFSheet);
    {
        auto *grid = new QGridLayout(TOFSheet);
        grid->addWidget(offsetLabel, 0, 0);
        grid->addWidget(OffsetValLabel, 0, 1);
        grid->addWidget(OffsetEdit, 0, 2);
        grid->addWidget(AlignTOFCheck, 1, 0, 1, 3);
        grid->addWidget(Button2, 2, 0);
        grid->setRowStretch(3, 1);
    }
    CalibPageControl->addTab(TOFSheet, QStringLiteral("Top of Form Adjustments"));

    // Sensor values: never shown, but read and written with the rest.
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    RcvGainEdit = spinEdit("RcvGainEdit", TabSheet3);
    RcvGainEdit->setBounds(0, 3);
    TransBrightEdit = spinEdit("TransBrightEdit", TabSheet3);
    TransBrightEdit->setBounds(0, 80);
    RefBrightEdit = spinEdit("RefBrightEdit", TabSheet3);
    RefBrightEdit->setBounds(0, 80);
    FilterEdit = spinEdit("FilterEdit", TabSheet3);
    FilterEdit->setBounds(0, 255);
    ADValueEdit = new QLineEdit(TabSheet3);
    ADValueEdit->setObjectName(QStringLiteral("ADValueEdit"));
    ADValueEdit->setReadOnly(true);
    ADValueEdit->setEnabled(false);
    {
        auto *form = new QFormLayout(TabSheet3);
        form->addRow(QStringLiteral("Reciever Gain"), RcvGainEdit);
        form->addRow(QStringLiteral("Transmitter Bright"), TransBrightEdit);
        form->addRow(QStringLiteral("Reflective Bright"), RefBrightEdit);
        form->addRow(QStringLiteral("Filter Treshold"), FilterEdit);
        form->addRow(QStringLiteral("A/D Value"), ADValueEdit);
    }
    CalibPageControl->addTab(TabSheet3, QStringLiteral("Sensor Adjustments"));
    CalibPageControl->setTabVisible(CalibPageControl->indexOf(TabSheet3), false);

    btnApply = button(QStringLiteral("Apply"), "btnApply", this);
    btnCancel = button(QStringLiteral("Cancel"), "btnCancel", this);
    btnHelp = button(QStringLiteral("&Help"), "btnHelp", this);
    btnApply->setEnabled(false);
    btnCancel->setEnabled(false);
    // Calibrate Now writes every setting first: not before the printer's are shown.
    btnCalibrate->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnApply);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(CalibPageControl);
    layout->addLayout(buttons);

    PostSetTimer = new QTimer(this);
    PostSetTimer->setObjectName(QStringLiteral("PostSetTimer"));
    PostSetTimer->setSingleShot(true);
    PostSetTimer->setTimerType(Qt::PreciseTimer);
    PostSetTimer->setInterval(PostSetDelayMs);
    CalTimeOutList = new RepeatTimerList(this);
    CalTimeOutList->setObjectName(QStringLiteral("CalTimeOutList"));
    StatusCheckEvent = CalTimeOutList->addEvent();
    StatusCheckEvent->setObjectName(QStringLiteral("StatusCheckEvent"));
    StatusCheckEvent->setInterval(TickIntervalMs);
    StatusCheckEvent->setCycled(false);
    StatusCheckEvent->setRepeatCount(CalibrationTicks);
    IPPort = new TcpLineClient(this);
    IPPort->setObjectName(QStringLiteral("IPPort"));

    // The change handlers.
    connect(IndexTypeGroup, &RadioGroup::itemIndexChanged, this, &TCalibrationForm::IndexTypeGroupClick);
    connect(IndexModeGroup, &RadioGroup::itemIndexChanged, this, &TCalibrationForm::EnableApplyCancel);
    connect(IdxOnCheck, &QCheckBox::toggled, this, &TCalibrationForm::IdxOnCheckClick);
    connect(AlignTOFCheck, &QCheckBox::toggled, this, &TCalibrationForm::EnableApplyCancel);
    connect(AutoCalCheck, &QCheckBox::toggled, this, &TCalibrationForm::EnableApplyCancel);
    connect(OffsetEdit, &QSpinBox::textChanged, this, &TCalibrationForm::EnableApplyCancel);

    connect(btnApply, &QPushButton::clicked, this, [this] { Application::guarded([this] { btnApplyClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TCalibrationForm::btnHelpClick);
    connect(btnCalibrate, &QPushButton::clicked, this,
            [this] { Application::guarded([this] { btnCalibrateClick(); }); });
    connect(Button2, &QPushButton::clicked, this, &TCalibrationForm::Button2Click);
    connect(PostSetTimer, &QTimer::timeout, this, [this] { Application::guarded([this] { PostSetTimerTimer(); }); });
    connect(StatusCheckEvent, &RepeatTimerEvent::timer, this,
            [this] { Application::guarded([this] { StatusCheckEventTimer(); }); });
    connect(IPPort, &TcpLineClient::connected, this, &TCalibrationForm::IPPortConnected);
    connect(&m_snmp, &PrinterDialogSnmp::noAnswer, this, &TCalibrationForm::CalSnmpNoAnswer);
    connect(IPPort, &TcpLineClient::disconnected, this, [this](int code, const QString &description) {
        // A connection the printer ended cleanly is no error.
        if (code != 0)
            IPPortError(code, description);
    });
    connect(CalibPageControl, &QTabWidget::currentChanged, this, [this] {
        DialogChrome::setHelpContext(this, DialogChrome::helpContext(CalibPageControl->currentWidget()));
    });

    DialogChrome::setHelpContext(this, IndexingHelpContext);
    setFixedSize(sizeHint().expandedTo(QSize(440, 330)));
    DialogChrome::centre(this);
}

// --- life cycle ------------------------------------------------------------------------

void TCalibrationForm::FormCreate()
{
    const Dataset &printers = *m_dmod.PrinterInfo;
    TargetIP = printers.value(QStringLiteral("IPAddr")).toString();
    TargetName = printers.value(QStringLiteral("PrinterName")).toString();
    setWindowTitle(QStringLiteral("Calibration - %1 (%2)").arg(TargetIP, TargetName));
    // The indexing rule waits for the printer's answer or the operator's click:
    // until then every page, and Print Sample, can be reached.
    Application::guarded([this] { SendCalibrationRead(); });
}

void TCalibrationForm::FormDestroy()
{
    // Nothing that arrives from now on may reach this dialog.
    PostSetTimer->stop();
    CalTimeOutList->setActive(false);
    m_snmp.disconnect(this);
    if (CalibrationForm == this)
        CalibrationForm = nullptr;
}

bool TCalibrationForm::isWaiting() const
{
    return CalTimeOutList->isActive();
}

void TCalibrationForm::reject()
{
    // A calibration wait ends by itself; until then the dialog stays.
    if (isWaiting())
        return;
    QDialog::reject();
}

void TCalibrationForm::keyPressEvent(QKeyEvent *event)
{
    // Escape is the Cancel button's key: nothing while Cancel is off.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !btnCancel->isEnabled()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCalibrationForm::closeEvent(QCloseEvent *event)
{
    if (isWaiting()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// --- requests ------------------------------------------------------------------------------

void TCalibrationForm::SendCalibrationRead()
{
    QStringList oids;
    for (int number : ReadOrder)
        oids << settingOid(number);
    m_snmp.sendGet(DialogRequestKind::Read, oids, TargetIP);
}

void TCalibrationForm::SendCalibrationSettings()
{
    const auto object = [](int number, const QString &value) {
        return PrinterDialogSnmp::SetObject{settingOid(number), IntegerType, value};
    };
    QList<PrinterDialogSnmp::SetObject> objects{
        object(AlignTof, flag(AlignTOFCheck)),
        object(AutoCalibrate, flag(AutoCalCheck)),
        object(ReceiverGain, RcvGainEdit->valueText()),
        object(TransmitterBright, TransBrightEdit->valueText()),
        object(ReflectiveBright, RefBrightEdit->valueText()),
        object(FilterThreshold, FilterEdit->valueText()),
        object(IndexType, QString::number(IndexTypeGroup->itemIndex())),
        object(GapIndexMode, QString::number(IndexModeGroup->itemIndex())),
        object(TofOffset, OffsetEdit->valueText()),
    };
    // The offset is an adjustment, sent once.
    OffsetEdit->setValue(0);
    objects << object(IndexingOn, flag(IdxOnCheck));
    objects << PrinterDialogSnmp::SetObject{SaveOID, IntegerType, QStringLiteral("1")};
    m_snmp.sendSet(DialogRequestKind::Write, objects, TargetIP);
}

// --- answers ----------------------------------------------------------------------------------

void TCalibrationForm::CalSnmpGetResponse(int requestId, const QString &, int errorStatus, int errorIndex,
                                          const QString &, quint16)
{
    if (!m_noAnswerText.isEmpty() && CalStatusBar->panelText(0) == m_noAnswerText)
        CalStatusBar->setPanelText(0, QString());
    m_noAnswerText.clear();
    bool complete = true;
    {
        HandlerSuspension suspended(m_handlersSuspended);
        if (errorStatus == 0 && requestId == int(DialogRequestKind::Read)) {
            // A value that is no number ends the answer there: what came
            // before it is shown, the rest is not, and nothing is written
            // until a whole answer has come.
            complete = false;
            Application::guarded([&] { complete = applyReadAnswer(); });
            if (complete)
                m_filled = true;
        }
        if (errorStatus != 0) {
            const QString text = QStringLiteral("ErrorIndex: %1 - ErrorStatus %2").arg(errorIndex).arg(errorStatus);
            // A refused command brings no result trap: no use waiting for one.
            if (requestId == int(DialogRequestKind::Calibrate) && isWaiting()) {
                endWait();
                CalStatusBar->setPanelText(0, text);
            }
            Prompter::current().message(Prompter::Kind::Plain, text);
        }
    }
    if (complete)
        UpdateIndexingControls();
}

void TCalibrationForm::CalSnmpNoAnswer(int, const QString &target)
{
    // During a calibration the wait has its own word for a silent printer.
    if (isWaiting())
        return;
    m_noAnswerText = QStringLiteral("No answer from %1").arg(target);
    CalStatusBar->setPanelText(0, m_noAnswerText);
}

bool TCalibrationForm::applyReadAnswer()
{
    const SnmpManager &answer = m_snmp.manager();
    for (int slot = 1; slot <= answer.objCount(); ++slot) {
        const QString oid = answer.objId(slot);
        const QString value = answer.objValue(slot);
        int matched = 0;
        for (int number : ReadOrder) {
            if (oid == settingOid(number)) {
                matched = number;
                break;
            }
        }
        const auto check = [&](QCheckBox *box) { box->setChecked(DecimalValue(value) != 0); };
        const auto radio = [&](RadioGroup *group) { group->setItemIndex(radioIndex(DecimalValue(value))); };
        // The sensor values are taken as they come; Apply checks them.
        const auto spin = [&](SpinEdit *edit) { edit->setShownText(value); };
        switch (matched) {
        case AlignTof:
            check(AlignTOFCheck);
            break;
        case AutoCalibrate:
            check(AutoCalCheck);
            break;
        case IndexingOn:
            check(IdxOnCheck);
            break;
        case ReceiverGain:
            spin(RcvGainEdit);
            break;
        case TransmitterBright:
            spin(TransBrightEdit);
            break;
        case ReflectiveBright:
            spin(RefBrightEdit);
            break;
        case FilterThreshold:
            spin(FilterEdit);
            break;
        case AdValue:
            ADValueEdit->setText(value);
            break;
        case IndexType:
            radio(IndexTypeGroup);
            break;
        case GapIndexMode:
            radio(IndexModeGroup);
            break;
        case TofOffset:
            OffsetValLabel->setText(SignedIntegerText(value));
            break;
        default:
            break; // not one of ours
        }
    }
    return true;
}

bool TCalibrationForm::settingsInRange()
{
    QString problem;
    const struct {
        const char *label;
        const SpinEdit *edit;
    } edits[] = {
        {"Reciever Gain", RcvGainEdit},
        {"Transmitter Bright", TransBrightEdit},
        {"Reflective Bright", RefBrightEdit},
        {"Filter Treshold", FilterEdit},
        {"Offset", OffsetEdit},
    };
    for (const auto &field : edits) {
        if (!field.edit->checkShown(QString::fromLatin1(field.label), &problem))
            break;
    }
    if (problem.isEmpty()) {
        for (const RadioGroup *group : {IndexTypeGroup, IndexModeGroup}) {
            if (group->itemIndex() < 0) {
                problem = QStringLiteral("%1: no item is chosen.").arg(group->title());
                break;
            }
        }
    }
    if (problem.isEmpty())
        return true;
    Prompter::current().message(Prompter::Kind::Error, problem + QStringLiteral("\n\nNothing was sent to the printer."),
                                Prompter::Ok);
    return false;
}

// --- enabling ---------------------------------------------------------------------------------

void TCalibrationForm::UpdateIndexModeEnabled()
{
    IndexModeGroup->setEnabled(IndexTypeGroup->itemIndex() != 0);
}

void TCalibrationForm::UpdateIndexingControls()
{
    const bool on = IdxOnCheck->isChecked();
    IndexTypeGroup->setEnabled(on);
    IndexModeGroup->setEnabled(on);
    AutoCalCheck->setEnabled(on);
    btnCalibrate->setEnabled(on && m_filled);
    CalibPageControl->setTabVisible(CalibPageControl->indexOf(TOFSheet), on);
}

void TCalibrationForm::EnableApplyCancel()
{
    if (m_handlersSuspended)
        return;
    btnApply->setEnabled(m_filled);
    btnCancel->setEnabled(true);
}

void TCalibrationForm::IndexTypeGroupClick()
{
    if (m_handlersSuspended)
        return;
    UpdateIndexModeEnabled();
    EnableApplyCancel();
}

void TCalibrationForm::IdxOnCheckClick()
{
    if (m_handlersSuspended)
        return;
    EnableApplyCancel();
    UpdateIndexingControls();
}

// --- commands ---------------------------------------------------------------------------------

void TCalibrationForm::btnApplyClick()
{
    if (!m_filled || !settingsInRange())
        return;
    SendCalibrationSettings();
    btnCancel->setEnabled(false);
    btnApply->setEnabled(false);
    PostSetTimer->start();
}

void TCalibrationForm::PostSetTimerTimer()
{
    PostSetTimer->stop();
    SendCalibrationRead();
}

void TCalibrationForm::btnCalibrateClick()
{
    if (!m_filled || !settingsInRange())
        return;
    SendCalibrationSettings();
    m_snmp.sendSet(DialogRequestKind::Calibrate,
                   {PrinterDialogSnmp::SetObject{CalibrateOID, IntegerType, QStringLiteral("1")}}, TargetIP);
    CalStatusBar->setPanelText(0, QStringLiteral("Calibrating"));
    CalStatusBar->setPanelEnabled(1, true);
    // A fresh count of ticks for every calibration.
    StatusCheckEvent->setEnabled(false);
    StatusCheckEvent->setEnabled(true);
    CalTimeOutList->setActive(true);
    setEnabled(false);
    btnApply->setEnabled(false);
    btnCancel->setEnabled(false);
}

void TCalibrationForm::StatusCheckEventTimer()
{
    if (CalStatusBarTag == RecalFailed || CalStatusBarTag == RecalSucc) {
        // Panel 0 keeps the text the trap brought.
        endWait();
        SendCalibrationRead();
    } else if (StatusCheckEvent->count() >= CalibrationTicks) {
        endWait();
        CalStatusBar->setPanelText(0, QStringLiteral("Operation Timed Out: Printer Not Responding"));
    }
}

void TCalibrationForm::endWait()
{
    CalTimeOutList->setActive(false);
    CalStatusBar->setPanelEnabled(1, false);
    setEnabled(true);
    CalStatusBarTag = 0;
}

void TCalibrationForm::btnHelpClick()
{
    DialogChrome::requestHelp(CalibPageControl->currentWidget());
}

void TCalibrationForm::setCalibrationStatusText(const QString &text)
{
    CalStatusBar->setPanelText(0, text);
}

void TCalibrationForm::setCalibrationEndMark(int mark)
{
    CalStatusBarTag = mark;
}

// --- sample print ------------------------------------------------------------------------------

QString TCalibrationForm::sampleFilePath() const
{
    return m_appDir + SampleFileName;
}

void TCalibrationForm::Button2Click()
{
    if (!QFile::exists(sampleFilePath())) {
        Prompter::current().message(Prompter::Kind::Error, sampleFilePath() + QStringLiteral(" not found"),
                                    Prompter::Ok);
        return;
    }
    try {
        IPPort->connectTo(TargetIP, Settings::lpdPort());
    } catch (const TcpLineClient::StartError &error) {
        IPPortError(error.code(), error.text());
    }
}

void TCalibrationForm::IPPortConnected(int statusCode, const QString &description)
{
    if (statusCode != 0) {
        Prompter::current().message(Prompter::Kind::Error,
                                    QStringLiteral("Error <%1> %2").arg(statusCode).arg(description), Prompter::Ok);
        return;
    }
    IPPort->send(LpdReceiveJob(SampleQueue.toLatin1()));
    QFile file(sampleFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        // Gone since the press: say so, and leave the printer no open job.
        IPPort->disconnectFromHost();
        Prompter::current().message(Prompter::Kind::Error, sampleFilePath() + QStringLiteral(" not found"),
                                    Prompter::Ok);
        return;
    }
    const QByteArray content = file.readAll();
    // An empty sample is no data file; the connection is closed all the same.
    if (!content.isEmpty())
        IPPort->send(LpdDataFile(SampleDataFileName.toLatin1(), content));
    IPPort->disconnectFromHost();
}

void TCalibrationForm::IPPortError(int errorCode, const QString &description)
{
    Prompter::current().message(Prompter::Kind::Error, QStringLiteral("Error <%1> %2").arg(errorCode).arg(description),
                                Prompter::Ok);
}

// --- the menu command -----------------------------------------------------------------------------

void CalibrateIndex1Click(QWidget *owner, TDMod &dmod, const QString &appDir)
{
    showPrinterDialog<TCalibrationForm>(owner, dmod, appDir);
}
