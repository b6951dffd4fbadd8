/*
 * The memory-allocation dialog for one printer: it reads the printer's memory settings through a
 * MemoryExchange, shows them in range-bounded edits, and on OK writes four of them back. Control
 * runs from the constructor through buildWindow to FormCreate, which takes the target from the
 * data module's current PrinterInfo record and starts the read. The exchange's signals then fill
 * the edits, and readTaken turns OK on. The image buffer is only shown, never written. After a
 * write, and on destruction, stopListening cuts the exchange off from the dialog so later answers
 * reach no widget.
 */
#include "frmMemory.h"

#include "DialogChrome.h"
#include "PrinterDialogCommand.h"
#include "PrinterDialogSnmp.h"
#include "SpinEdit.h"

#include "Application.h"
#include "Dataset.h"
#include "Prompter.h"
#include "SnmpAnswer.h"
#include "frmDMod.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using enum MemoryExchange::Setting;

const QString KilobytesHint = QStringLiteral("Unit of Measure: Kilobytes");
const QString BytesHint = QStringLiteral("Unit of Measure: Bytes");

// A named spin edit held to [minimum, maximum], whose tool tip gives the unit of measure.
SpinEdit *spinEdit(const char *name, int minimum, int maximum, const QString &hint, QWidget *parent)
{
    auto *edit = new SpinEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setBounds(minimum, maximum);
    edit->setToolTip(hint);
    return edit;
}

} // namespace

TMemoryForm::TMemoryForm(TDMod &dmod, PrinterDialogSnmp &snmp, QWidget *parent)
    : QDialog(parent)
    , m_dmod(dmod)
    , m_exchange(new MemoryExchange(snmp, this))
{
    buildWindow();
    // Every answer clears the status line, so an earlier "No answer" text goes away once the
    // printer speaks.
    connect(m_exchange, &MemoryExchange::answered, StatusLabel, &QLabel::clear);
    connect(m_exchange, &MemoryExchange::settingRead, this, &TMemoryForm::showSetting);
    connect(m_exchange, &MemoryExchange::readTaken, this, &TMemoryForm::readTaken);
    connect(m_exchange, &MemoryExchange::readIncomplete, this, &TMemoryForm::readIncomplete);
    // A refusal from the exchange is shown as a plain message; the dialog stays open.
    connect(m_exchange, &MemoryExchange::refused, this,
            [](const QString &text) { Prompter::current().message(Prompter::Kind::Plain, text); });
    connect(m_exchange, &MemoryExchange::noAnswer, this,
            [this](const QString &target) { StatusLabel->setText(QStringLiteral("No answer from %1").arg(target)); });
    FormCreate();
}

TMemoryForm::~TMemoryForm()
{
    // The write's answer, and any later one, is not this dialog's business.
    stopListening();
}

void TMemoryForm::stopListening()
{
    m_exchange->stopListening();
    // Drops every connection from the exchange to this dialog, including the lambdas, which have
    // this as their context; the exchange itself lives on as the dialog's child until the dialog
    // is deleted.
    m_exchange->disconnect(this);
}

void TMemoryForm::buildWindow()
{
    setObjectName(QStringLiteral("MemoryForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    DialogChrome::setHelpContext(this, HelpContext);

    ObjSpaceEdit = spinEdit("ObjSpaceEdit", 0, ObjectSpaceMaximum, KilobytesHint, this);
    TxtBufferEdit = spinEdit("TxtBufferEdit", TextBufferMinimum, BufferMaximum, BytesHint, this);
    TxtBufferOvfEdit = spinEdit("TxtBufferOvfEdit", OverflowMinimum, BufferMaximum, BytesHint, this);
    EthTxtBufferEdit = spinEdit("EthTxtBufferEdit", TextBufferMinimum, BufferMaximum, BytesHint, this);
    ImageBufferEdit = new QLineEdit(this);
    ImageBufferEdit->setObjectName(QStringLiteral("ImageBufferEdit"));
    ImageBufferEdit->setReadOnly(true);
    ImageBufferEdit->setToolTip(BytesHint);

    auto *form = new QFormLayout;
    form->addRow(fieldLabel(ObjectSpace), ObjSpaceEdit);
    form->addRow(fieldLabel(TextBuffer), TxtBufferEdit);
    form->addRow(fieldLabel(TextBufferOverflow), TxtBufferOvfEdit);
    form->addRow(fieldLabel(EthernetTextBuffer), EthTxtBufferEdit);
    form->addRow(fieldLabel(ImageBuffer), ImageBufferEdit);

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(StatusLabel);
    QDialogButtonBox *buttons = DialogChrome::addButtonBox(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                                                     | QDialogButtonBox::Help);
    btnOk = DialogChrome::boxButton(buttons, QDialogButtonBox::Ok, "btnOk");
    btnOk->setToolTip(QStringLiteral("Save To Printer"));
    // Nothing to save until the printer's values are shown.
    btnOk->setEnabled(false);
    btnCancel = DialogChrome::boxButton(buttons, QDialogButtonBox::Cancel, "btnCancel");
    btnHelp = DialogChrome::boxButton(buttons, QDialogButtonBox::Help, "btnHelp");
    // OK writes before it closes.
    disconnect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // The click runs under Application::guarded; btnOkClick calls accept itself, and only after
    // the write has gone out, so a refused value leaves the dialog open for correction.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Application::guarded([this] { btnOkClick(); }); });

    connect(TxtBufferOvfEdit, &SpinEdit::entered, this, &TMemoryForm::TxtBufferOvfEditEnter);

    // Fixed size: the layout's preferred size, but at least 300 pixels wide; FormCreate may widen
    // it later for the caption.
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
    DialogChrome::centre(this);
}

void TMemoryForm::FormCreate()
{
    // The printer is whichever record PrinterInfo is on when the dialog is built; its address is
    // kept in TargetIP for the read and the write.
    const Dataset &printers = *m_dmod.PrinterInfo;
    TargetIP = printers.value(QStringLiteral("IPAddr")).toString();
    setWindowTitle(QStringLiteral("Memory Allocation - %1 (%2)")
                       .arg(TargetIP, printers.value(QStringLiteral("PrinterName")).toString()));
    // The caption names the printer: the title bar shows it whole, beside
    // its icon and buttons, up to a width any screen holds.
    const int captionWidth = fontMetrics().horizontalAdvance(windowTitle()) + CaptionReserve;
    // The layout width is the floor and MaxCaptionWidth the cap: with a width of 300 and a caption
    // needing 420, the width becomes 420 as long as 420 is within the cap.
    setFixedWidth(qBound(width(), captionWidth, MaxCaptionWidth));
    // The read starts from within the constructor; its results arrive later, through the
    // exchange's signals connected above.
    Application::guarded([this] { SendMemoryRead(); });
}

void TMemoryForm::SendMemoryRead()
{
    m_exchange->read(TargetIP);
}

void TMemoryForm::MemorySnmpGetResponse(const SnmpAnswer &answer)
{
    // The exchange decides which setting an answer belongs to and emits settingRead, readTaken or
    // readIncomplete accordingly.
    m_exchange->handleAnswer(answer);
}

void TMemoryForm::showSetting(int setting, const QString &value)
{
    // Each value goes into its edit as the printer gave it; one that is no
    // number, or lies outside its range, is shown and refused by OK.
    switch (setting) {
    case ObjectSpace:
        ObjSpaceEdit->setShownText(value);
        break;
    case TextBuffer:
        TxtBufferEdit->setShownText(value);
        break;
    case TextBufferOverflow:
        TxtBufferOvfEdit->setShownText(value);
        break;
    case EthernetTextBuffer:
        EthTxtBufferEdit->setShownText(value);
        break;
    case ImageBuffer:
        ImageBufferEdit->setText(value);
        break;
    default:
        break;
    }
}

void TMemoryForm::readTaken()
{
    // m_filled is the flag btnOkClick tests, so OK does nothing even if the button is enabled by
    // other means.
    m_filled = true;
    btnOk->setEnabled(true);
}

void TMemoryForm::readIncomplete(const QList<int> &missing)
{
    // OK stays off: the fields left out would be written with sizes nobody read.
    QStringList labels;
    for (int setting : missing)
        labels << fieldLabel(setting);
    // With Text Buffer and Image Buffer missing, the line reads "No answer from <TargetIP> for
    // Text Buffer, Image Buffer".
    StatusLabel->setText(QStringLiteral("No answer from %1 for %2").arg(TargetIP, labels.join(QStringLiteral(", "))));
}

QString TMemoryForm::fieldLabel(int setting)
{
    switch (setting) {
    case ObjectSpace:
        return QStringLiteral("Object Space");
    case TextBuffer:
        return QStringLiteral("Text Buffer");
    case TextBufferOverflow:
        return QStringLiteral("Text Buffer Overflow");
    case EthernetTextBuffer:
        return QStringLiteral("Ethernet Text Buffer");
    case ImageBuffer:
        return QStringLiteral("Image Buffer");
    default:
        // An unknown setting gets an empty label.
        return QString();
    }
}

void TMemoryForm::TxtBufferOvfEditEnter()
{
    // The overflow must leave room in the text buffer; checked when the
    // operator leaves the overflow edit.
    TxtBufferOvfEdit->setMaxValue(TxtBufferEdit->value() - OverflowReserve);
}

void TMemoryForm::btnOkClick()
{
    // The write restarts the printer: never with sizes it did not give.
    if (!m_filled)
        return;
    // The image buffer has no entry here: it is read-only and never written. The fields are
    // checked in this order, and the first one that fails stops the whole write.
    const struct {
        int setting;
        const SpinEdit *edit;
    } fields[] = {
        {ObjectSpace, ObjSpaceEdit},
        {TextBuffer, TxtBufferEdit},
        {TextBufferOverflow, TxtBufferOvfEdit},
        {EthernetTextBuffer, EthTxtBufferEdit},
    };
    for (const auto &field : fields) {
        QString problem;
        if (!field.edit->checkShown(fieldLabel(field.setting), &problem)) {
            Prompter::current().message(Prompter::Kind::Error,
                                        problem + QStringLiteral("\n\nNothing was sent to the printer."), Prompter::Ok);
            return;
        }
    }
    // The four values go out in the same order as the table above, each as its edit's value text.
    m_exchange->write(TargetIP, {ObjSpaceEdit->valueText(), TxtBufferEdit->valueText(), TxtBufferOvfEdit->valueText(),
                                 EthTxtBufferEdit->valueText()});
    // Whatever the printer answers is no longer this dialog's business.
    stopListening();
    accept();
}

void MemorySettings1Click(QWidget *owner, TDMod &dmod)
{
    // Opens the dialog over owner for the data module's current printer.
    showPrinterDialog<TMemoryForm>(owner, dmod);
}
