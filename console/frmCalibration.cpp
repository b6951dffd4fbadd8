/*
 * Implements the calibration dialog. It builds three tabbed pages of media sensing controls, reads
 * the printer's settings through a CalibrationExchange when created, and writes them back on Apply
 * or Calibrate Now. The exchange's signals drive the flow: answered suspends the change handlers,
 * settingRead fills one control per setting, readTaken marks the dialog filled, and finished lifts
 * the suspension and, for a complete answer, re-applies the indexing rule. Apply writes and then
 * rereads after PostSetDelayMs. Calibrate Now writes, sends the calibrate command, disables the
 * dialog and checks each tick until the trap handler sets CalStatusBarTag or CalibrationTicks
 * ticks pass. Print Sample sends a file from the application directory over LPD.
 */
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
#include "SnmpAnswer.h"
#include "StatusPanels.h"
#include "frmDMod.h"
#include "ipwfix.h"

#include <QCheckBox>
#include <QCloseEvent>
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

// Set by the constructor and cleared by FormDestroy only while it still points at the dialog being
// destroyed, so a newer dialog's registration survives an older one's destruction.
TCalibrationForm *CalibrationForm = nullptr;

// Shares the calibrate command's OID with the exchange that sends it.
const QString TCalibrationForm::CalibrateOID = CalibrationExchange::calibrateOid();
// Joined to m_appDir with no separator added, which is why appDir must end with one: "C:\App\"
// gives "C:\App\toftest.txt".
const QString TCalibrationForm::SampleFileName = QStringLiteral("toftest.txt");

namespace {

using enum CalibrationExchange::Setting;

// Auto-default is off, so focusing a button does not make it the dialog's default, and Enter in an
// edit does not press Apply or Calibrate Now.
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

} // namespace

// The exchange is parented to the dialog and goes with it. Its signals are connected only after
// buildWindow has made every control they fill. FormCreate comes last because it sends the first
// read.
TCalibrationForm::TCalibrationForm(TDMod &dmod, PrinterDialogSnmp &snmp, const QString &appDir, QWidget *parent)
    : QDialog(parent)
    , m_dmod(dmod)
    , m_exchange(new CalibrationExchange(snmp, this))
    , m_appDir(appDir)
{
    buildWindow();
    connect(m_exchange, &CalibrationExchange::answered, this, &TCalibrationForm::answerBegins);
    connect(m_exchange, &CalibrationExchange::settingRead, this, &TCalibrationForm::showSetting);
    connect(m_exchange, &CalibrationExchange::readTaken, this, [this] { m_filled = true; });
    connect(m_exchange, &CalibrationExchange::refused, this, [this](int, const QString &text) { answerRefused(text); });
    connect(m_exchange, &CalibrationExchange::finished, this, &TCalibrationForm::answerEnds);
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
    // Panel 1 is the moving gauge. btnCalibrateClick enables it for a calibration wait and endWait
    // disables it again.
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
    // The doubled ampersand shows a literal "&" on the tab instead of marking a mnemonic.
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
    // These bounds are enforced only for controls the operator can reach. Because this page stays
    // hidden, settingsInRange uses checkWhole on these edits, so a printer value outside 0..3
    // still goes back unchanged.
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
    // Only this call ever shows or hides TabSheet3, so its edits are never reachable.
    // SendCalibrationSettings still sends their values.
    showPage(TabSheet3, false);

    btnApply = button(QStringLiteral("Apply"), "btnApply", this);
    btnCancel = button(QStringLiteral("Cancel"), "btnCancel", this);
    btnHelp = button(QStringLiteral("&Help"), "btnHelp", this);
    // Apply and Cancel stay off until EnableApplyCancel sees an operator change.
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
    // Runs once per Apply. btnApplyClick starts it, and its timeout triggers the reread that shows
    // what the printer kept.
    PostSetTimer->setSingleShot(true);
    PostSetTimer->setTimerType(Qt::PreciseTimer);
    PostSetTimer->setInterval(PostSetDelayMs);
    CalTimeOutList = new RepeatTimerList(this);
    CalTimeOutList->setObjectName(QStringLiteral("CalTimeOutList"));
    // Each tick of this event calls StatusCheckEventTimer, which compares count() against
    // CalibrationTicks to detect the time-out.
    StatusCheckEvent = CalTimeOutList->addEvent();
    StatusCheckEvent->setObjectName(QStringLiteral("StatusCheckEvent"));
    StatusCheckEvent->setInterval(TickIntervalMs);
    StatusCheckEvent->setCycled(false);
    StatusCheckEvent->setRepeatCount(CalibrationTicks);
    IPPort = new LpdPrint(this);
    IPPort->setObjectName(QStringLiteral("IPPort"));

    // The change handlers.
    connect(IndexTypeGroup, &RadioGroup::itemIndexChanged, this, &TCalibrationForm::IndexTypeGroupClick);
    connect(IndexModeGroup, &RadioGroup::itemIndexChanged, this, &TCalibrationForm::EnableApplyCancel);
    connect(IdxOnCheck, &QCheckBox::toggled, this, &TCalibrationForm::IdxOnCheckClick);
    connect(AlignTOFCheck, &QCheckBox::toggled, this, &TCalibrationForm::EnableApplyCancel);
    connect(AutoCalCheck, &QCheckBox::toggled, this, &TCalibrationForm::EnableApplyCancel);
    // textChanged counts each keystroke as a change, without waiting for editing to finish.
    connect(OffsetEdit, &QSpinBox::textChanged, this, &TCalibrationForm::EnableApplyCancel);

    connect(btnApply, &QPushButton::clicked, this, [this] { Application::guarded([this] { btnApplyClick(); }); });
    // This goes through the reject override, so Cancel is refused while a calibration wait runs.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TCalibrationForm::btnHelpClick);
    connect(btnCalibrate, &QPushButton::clicked, this,
            [this] { Application::guarded([this] { btnCalibrateClick(); }); });
    connect(Button2, &QPushButton::clicked, this, &TCalibrationForm::Button2Click);
    connect(PostSetTimer, &QTimer::timeout, this, [this] { Application::guarded([this] { PostSetTimerTimer(); }); });
    connect(StatusCheckEvent, &RepeatTimerEvent::timer, this,
            [this] { Application::guarded([this] { StatusCheckEventTimer(); }); });
    connect(IPPort, &LpdPrint::connected, this, &TCalibrationForm::IPPortConnected);
    connect(IPPort, &LpdPrint::error, this, &TCalibrationForm::IPPortError);
    connect(IPPort, &LpdPrint::fileMissing, this, &TCalibrationForm::sampleFileMissing);
    connect(m_exchange, &CalibrationExchange::noAnswer, this, &TCalibrationForm::CalSnmpNoAnswer);
    // The dialog's help context follows the page on view, so the dialog carries that page's
    // context and not the indexing page's.
    connect(CalibPageControl, &QTabWidget::currentChanged, this, [this] {
        DialogChrome::setHelpContext(this, DialogChrome::helpContext(CalibPageControl->currentWidget()));
    });

    DialogChrome::setHelpContext(this, IndexingHelpContext);
    // The size is fixed, at least 440 by 330, or larger if the layout asks for more.
    setFixedSize(sizeHint().expandedTo(QSize(440, 330)));
    DialogChrome::centre(this);
}

// --- life cycle ------------------------------------------------------------------------

void TCalibrationForm::FormCreate()
{
    // The printer record is read once, here. TargetIP and TargetName keep these values for the
    // dialog's whole life.
    const Dataset &printers = *m_dmod.PrinterInfo;
    TargetIP = printers.value(QStringLiteral("IPAddr")).toString();
    TargetName = printers.value(QStringLiteral("PrinterName")).toString();
    setWindowTitle(QStringLiteral("Calibration - %1 (%2)").arg(TargetIP, TargetName));
    // The indexing rule waits for the printer's answer or the operator's click:
    // until then every page, and Print Sample, can be reached.
    Application::guarded([this] { SendCalibrationRead(); });
}

// Runs from the destructor, before the timers and exchange that the dialog owns are deleted.
void TCalibrationForm::FormDestroy()
{
    // Nothing that arrives from now on may reach this dialog.
    PostSetTimer->stop();
    CalTimeOutList->setActive(false);
    m_exchange->stopListening();
    // Breaks every exchange-to-dialog connection, including the lambdas made in the constructor
    // and buildWindow.
    m_exchange->disconnect(this);
    if (CalibrationForm == this)
        CalibrationForm = nullptr;
}

// True exactly while CalTimeOutList is active. btnCalibrateClick activates it; endWait and
// FormDestroy deactivate it.
bool TCalibrationForm::isWaiting() const
{
    return CalTimeOutList->isActive();
}

// Covers Cancel, Escape and any other reject path. The dialog cannot be dismissed until endWait
// runs.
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

// The title bar's close button is refused during a calibration wait, just as reject is.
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
    m_exchange->read(TargetIP);
}

// Gathers every control, hidden ones included. The offset is read before it is reset: an entry of
// 5 sends "5" and the edit returns to 0, so the next Apply sends 0 unless the operator enters a
// new value. The reset emits textChanged and so calls EnableApplyCancel, and both callers switch
// Apply and Cancel off after this call.
void TCalibrationForm::SendCalibrationSettings()
{
    CalibrationExchange::Settings settings;
    settings.alignTof = AlignTOFCheck->isChecked();
    settings.autoCalibrate = AutoCalCheck->isChecked();
    settings.receiverGain = RcvGainEdit->valueText();
    settings.transmitterBright = TransBrightEdit->valueText();
    settings.reflectiveBright = RefBrightEdit->valueText();
    settings.filterThreshold = FilterEdit->valueText();
    settings.indexType = IndexTypeGroup->itemIndex();
    settings.gapIndexMode = IndexModeGroup->itemIndex();
    settings.tofOffset = OffsetEdit->valueText();
    settings.indexingOn = IdxOnCheck->isChecked();
    // The offset is an adjustment, sent once.
    OffsetEdit->setValue(0);
    m_exchange->write(TargetIP, settings);
}

// --- answers ----------------------------------------------------------------------------------

void TCalibrationForm::CalSnmpGetResponse(const SnmpAnswer &answer)
{
    // The exchange decodes the answer and emits answered, settingRead, readTaken, refused and
    // finished, which the constructor wired to this dialog.
    m_exchange->handleAnswer(answer);
}

void TCalibrationForm::answerBegins()
{
    // Clears panel 0 only if it still shows the no-answer text, so a calibration or trap text
    // written since then stays.
    if (!m_noAnswerText.isEmpty() && CalStatusBar->panelText(0) == m_noAnswerText)
        CalStatusBar->setPanelText(0, QString());
    m_noAnswerText.clear();
    // The change handlers stay off while the answer fills the controls.
    m_handlersSuspended = true;
}

void TCalibrationForm::answerRefused(const QString &text)
{
    // A refused calibrate command does not end the wait: a printer may still
    // calibrate and send its result, and the time-out ends it otherwise.
    Prompter::current().message(Prompter::Kind::Plain, text);
}

// Only a complete answer re-applies the indexing rule. After a partial one, the enabling stays as
// it was.
void TCalibrationForm::answerEnds(bool complete)
{
    m_handlersSuspended = false;
    if (complete)
        UpdateIndexingControls();
}

// Outside a wait, a silent printer is reported in panel 0, and answerBegins removes the text when
// the next answer arrives.
void TCalibrationForm::CalSnmpNoAnswer(const QString &target)
{
    // During a calibration the wait has its own word for a silent printer.
    if (isWaiting())
        return;
    m_noAnswerText = QStringLiteral("No answer from %1").arg(target);
    CalStatusBar->setPanelText(0, m_noAnswerText);
}

// Handles one setting per call and ignores settings it does not know. The printer's current offset
// goes into OffsetValLabel, while OffsetEdit keeps holding the adjustment still to be sent.
void TCalibrationForm::showSetting(const CalibrationExchange::Reading &reading)
{
    switch (reading.setting) {
    case AlignTof:
        AlignTOFCheck->setChecked(reading.on);
        break;
    case AutoCalibrate:
        AutoCalCheck->setChecked(reading.on);
        break;
    case IndexingOn:
        IdxOnCheck->setChecked(reading.on);
        break;
    case ReceiverGain:
        RcvGainEdit->setShownText(reading.text);
        break;
    case TransmitterBright:
        TransBrightEdit->setShownText(reading.text);
        break;
    case ReflectiveBright:
        RefBrightEdit->setShownText(reading.text);
        break;
    case FilterThreshold:
        FilterEdit->setShownText(reading.text);
        break;
    case AdValue:
        ADValueEdit->setText(reading.text);
        break;
    case IndexType:
        IndexTypeGroup->setItemIndex(reading.index);
        break;
    case GapIndexMode:
        IndexModeGroup->setItemIndex(reading.index);
        break;
    case TofOffset:
        OffsetValLabel->setText(reading.text);
        break;
    default:
        break;
    }
}

// isEnabled also reflects the parent chain, so a group disabled by UpdateIndexingControls counts
// as unchangeable.
bool TCalibrationForm::userCanChange(const QWidget *control, const QWidget *page) const
{
    return control->isEnabled() && CalibPageControl->isTabVisible(CalibPageControl->indexOf(page));
}

bool TCalibrationForm::settingsInRange()
{
    // Only what the operator can see and change must lie in its range; the
    // rest goes back as the printer gave it (the sensor values, on a page
    // never shown, above all), as long as it is a number an INTEGER carries.
    QString problem;
    const struct {
        const char *label;
        const SpinEdit *edit;
        const QWidget *page;
    } edits[] = {
        {"Reciever Gain", RcvGainEdit, TabSheet3},
        {"Transmitter Bright", TransBrightEdit, TabSheet3},
        {"Reflective Bright", RefBrightEdit, TabSheet3},
        {"Filter Treshold", FilterEdit, TabSheet3},
        {"Offset", OffsetEdit, TOFSheet},
    };
    // Stops at the first edit that fails, so the box names only one problem.
    for (const auto &field : edits) {
        const QString label = QString::fromLatin1(field.label);
        const bool fine = userCanChange(field.edit, field.page) ? field.edit->checkShown(label, &problem)
                                                                : field.edit->checkWhole(label, &problem);
        if (!fine)
            break;
    }
    for (const RadioGroup *group : {IndexTypeGroup, IndexModeGroup}) {
        // A group is checked only if no earlier problem was found. With indexing off the groups
        // are disabled, so an unset index (-1) is not reported.
        if (problem.isEmpty() && userCanChange(group, IndCabSheet) && group->itemIndex() < 0)
            problem = QStringLiteral("%1: no item is chosen.").arg(group->title());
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
    // Item 0 is "Bar", so the gap mode is disabled for Bar and enabled for Gap or for no choice
    // (-1).
    IndexModeGroup->setEnabled(IndexTypeGroup->itemIndex() != 0);
}

void TCalibrationForm::UpdateIndexingControls()
{
    const bool on = IdxOnCheck->isChecked();
    IndexTypeGroup->setEnabled(on);
    IndexModeGroup->setEnabled(on);
    AutoCalCheck->setEnabled(on);
    // Calibrate Now needs both indexing on and a filled read, because it begins by writing every
    // setting.
    btnCalibrate->setEnabled(on && m_filled);
    // The top-of-form page is reachable only while indexing is on.
    showPage(TOFSheet, on);
}

void TCalibrationForm::showPage(QWidget *page, bool shown)
{
    // A hidden tab is disabled as well: Ctrl+Tab and the tab bar's arrow
    // keys pass over disabled tabs, not over hidden ones.
    const int index = CalibPageControl->indexOf(page);
    // The tab is disabled as well as hidden so that keyboard tab navigation skips it.
    CalibPageControl->setTabEnabled(index, shown);
    CalibPageControl->setTabVisible(index, shown);
}

void TCalibrationForm::EnableApplyCancel()
{
    if (m_handlersSuspended)
        return;
    // Cancel comes on with any change, but Apply comes on only after a read has filled the
    // controls.
    btnApply->setEnabled(m_filled);
    btnCancel->setEnabled(true);
}

void TCalibrationForm::IndexTypeGroupClick()
{
    if (m_handlersSuspended)
        return;
    // Re-applies the Bar/Gap rule to the mode group before the change switches on Apply.
    UpdateIndexModeEnabled();
    EnableApplyCancel();
}

void TCalibrationForm::IdxOnCheckClick()
{
    if (m_handlersSuspended)
        return;
    EnableApplyCancel();
    // The order follows the toggle itself: Apply first, then the page and group enabling.
    UpdateIndexingControls();
}

// --- commands ---------------------------------------------------------------------------------

void TCalibrationForm::btnApplyClick()
{
    // Does nothing before the first complete read or while any reachable value is out of range. In
    // the range case the operator has already been told.
    if (!m_filled || !settingsInRange())
        return;
    SendCalibrationSettings();
    btnCancel->setEnabled(false);
    btnApply->setEnabled(false);
    // After PostSetDelayMs (3000 ms), PostSetTimerTimer rereads the settings so the controls show
    // what the printer accepted.
    PostSetTimer->start();
}

void TCalibrationForm::PostSetTimerTimer()
{
    PostSetTimer->stop();
    SendCalibrationRead();
}

void TCalibrationForm::btnCalibrateClick()
{
    // Uses the same guard as Apply. The settings are written just before the calibrate command, so
    // the calibration uses the values on screen.
    if (!m_filled || !settingsInRange())
        return;
    SendCalibrationSettings();
    m_exchange->calibrate(TargetIP);
    CalStatusBar->setPanelText(0, QStringLiteral("Calibrating"));
    CalStatusBar->setPanelEnabled(1, true);
    // A fresh count of ticks for every calibration.
    StatusCheckEvent->setEnabled(false);
    StatusCheckEvent->setEnabled(true);
    CalTimeOutList->setActive(true);
    // Disabling the dialog disables every child. Apply and Cancel are also switched off on their
    // own, so they stay off when endWait enables the dialog again.
    setEnabled(false);
    btnApply->setEnabled(false);
    btnCancel->setEnabled(false);
}

void TCalibrationForm::StatusCheckEventTimer()
{
    // RecalFailed and RecalSucc are the marks the trap handler stores through
    // setCalibrationEndMark, and either one ends the wait. Example: a result trap at second 12 is
    // seen at the next tick, the wait ends, and a fresh read refills the controls.
    if (CalStatusBarTag == RecalFailed || CalStatusBarTag == RecalSucc) {
        // Panel 0 keeps the text the trap brought.
        endWait();
        SendCalibrationRead();
    } else if (StatusCheckEvent->count() >= CalibrationTicks) {
        endWait();
        CalStatusBar->setPanelText(0, QStringLiteral("Operation Timed Out: Printer Not Responding"));
    }
}

// Shared by both endings. The tag returns to 0 so the next calibration does not take an old result
// for its own.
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

// Called by the trap handler, so a trap's state text replaces "Calibrating" in panel 0.
void TCalibrationForm::setCalibrationStatusText(const QString &text)
{
    CalStatusBar->setPanelText(0, text);
}

// Only read at StatusCheckEventTimer's next tick. The mark itself does not end the wait.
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
    // The port comes from Settings::lpdPort. The outcome arrives through the connected, error and
    // fileMissing signals wired in buildWindow.
    IPPort->print(TargetIP, Settings::lpdPort(), sampleFilePath());
}

void TCalibrationForm::IPPortConnected(int statusCode, const QString &description)
{
    // Once connected the job has gone out; only a failure is shown.
    if (statusCode != 0)
        IPPortError(statusCode, description);
}

void TCalibrationForm::sampleFileMissing(const QString &path)
{
    Prompter::current().message(Prompter::Kind::Error, path + QStringLiteral(" not found"), Prompter::Ok);
}

void TCalibrationForm::IPPortError(int errorCode, const QString &description)
{
    // The box shows the code in angle brackets before the text: code 3 with "refused" reads "Error
    // <3> refused".
    Prompter::current().message(Prompter::Kind::Error, QStringLiteral("Error <%1> %2").arg(errorCode).arg(description),
                                Prompter::Ok);
}

// --- the menu command -----------------------------------------------------------------------------

void CalibrateIndex1Click(QWidget *owner, TDMod &dmod, const QString &appDir)
{
    // The caller passes no SNMP link. showPrinterDialog supplies the PrinterDialogSnmp the
    // constructor needs, together with dmod and appDir.
    showPrinterDialog<TCalibrationForm>(owner, dmod, appDir);
}
