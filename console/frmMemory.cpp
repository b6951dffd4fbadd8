#include "frmMemory.h"

#include "DialogChrome.h"
#include "PrinterDialogCommand.h"
#include "PrinterDialogSnmp.h"
#include "SpinEdit.h"

#include "Application.h"
#include "Dataset.h"
#include "Prompter.h"
#include "SnmpManager.h"
#include "frmDMod.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <vector>

namespace {

constexpr int IntegerType = 2;
const QString RestartOID = QStringLiteral("1.3.6.1.4.1.5927.2.2.1.0");
const QString KilobytesHint = QStringLiteral("Unit of Measure: Kilobytes");
const QString BytesHint = QStringLiteral("Unit of Measure: Bytes");

// The order of the read and of matching an answer's objects.
const int ReadOrder[] = {
    TMemoryForm::ObjectSpace, TMemoryForm::TextBuffer, TMemoryForm::TextBufferOverflow,
    TMemoryForm::EthernetTextBuffer, TMemoryForm::ImageBuffer,
};

SpinEdit *spinEdit(const char *name, int minimum, int maximum, const QString &hint, QWidget *parent)
{
    auto *edit = new SpinEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setBounds(minimum, maximum);
    edit->setToolTip(hint);
    return edit;
}

} // namespace

QString TMemoryForm::settingOid(int number)
{
    return QStringLiteral("1.3.6.1.4.1.5927.2.3.1.%1.0").arg(number);
}

TMemoryForm::TMemoryForm(TDMod &dmod, PrinterDialogSnmp &snmp, QWidget *parent)
    : QDialog(parent)
    , m_dmod(dmod)
    , m_snmp(snmp)
{
    buildWindow();
    connect(&m_snmp, &PrinterDialogSnmp::response, this, &TMemoryForm::MemorySnmpGetResponse);
    FormCreate();
}

TMemoryForm::~TMemoryForm()
{
    // The write's answer, and any later one, is not this dialog's business.
    m_snmp.disconnect(this);
}

void TMemoryForm::buildWindow()
{
    setObjectName(QStringLiteral("MemoryForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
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
    form->addRow(QStringLiteral("Object Space"), ObjSpaceEdit);
    form->addRow(QStringLiteral("Text Buffer"), TxtBufferEdit);
    form->addRow(QStringLiteral("Text Buffer Overflow"), TxtBufferOvfEdit);
    form->addRow(QStringLiteral("Ethernet Text Buffer"), EthTxtBufferEdit);
    form->addRow(QStringLiteral("Image Buffer"), ImageBufferEdit);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    QDialogButtonBox *buttons = DialogChrome::addButtonBox(
        this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    btnOk = buttons->button(QDialogButtonBox::Ok);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setToolTip(QStringLiteral("Save To Printer"));
    btnCancel = buttons->button(QDialogButtonBox::Cancel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = buttons->button(QDialogButtonBox::Help);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    // OK writes before it closes.
    disconnect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Application::guarded([this] { btnOkClick(); }); });

    connect(TxtBufferOvfEdit, &SpinEdit::entered, this, &TMemoryForm::TxtBufferOvfEditEnter);

    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
    DialogChrome::centre(this);
}

void TMemoryForm::FormCreate()
{
    const Dataset &printers = *m_dmod.PrinterInfo;
    TargetIP = printers.value(QStringLiteral("IPAddr")).toString();
    setWindowTitle(QStringLiteral("Memory Allocation - %1 (%2)")
                       .arg(TargetIP, printers.value(QStringLiteral("PrinterName")).toString()));
    Application::guarded([this] { SendMemoryRead(); });
}

void TMemoryForm::SendMemoryRead()
{
    QStringList oids;
    for (int number : ReadOrder)
        oids << settingOid(number);
    m_snmp.sendGet(DialogRequestKind::Read, oids, TargetIP);
}

void TMemoryForm::MemorySnmpGetResponse(int requestId, const QString &, int errorStatus, int errorIndex,
                                        const QString &, quint16)
{
    // A size that is no number spoils the whole answer: its error is shown
    // and the edits keep what they held.
    if (errorStatus == 0 && requestId == int(DialogRequestKind::Read))
        Application::guarded([this] { applyReadAnswer(); });
    if (errorStatus != 0)
        Prompter::current().message(Prompter::Kind::Plain,
                                    QStringLiteral("ErrorIndex: %1 - ErrorStatus %2").arg(errorIndex).arg(errorStatus));
}

void TMemoryForm::applyReadAnswer()
{
    std::vector<std::function<void()>> fills;
    const SnmpManager &answer = m_snmp.manager();
    for (int slot = 1; slot <= answer.objCount(); ++slot) {
        const QString oid = answer.objId(slot);
        const QString value = answer.objValue(slot);
        const auto spin = [&](SpinEdit *edit) {
            // Converted now, so that a bad value leaves every edit as it was.
            const int number = SpinEdit::valueOf(value);
            fills.push_back([edit, number] { edit->setValue(number); });
        };
        if (oid == settingOid(ObjectSpace))
            spin(ObjSpaceEdit);
        else if (oid == settingOid(TextBuffer))
            spin(TxtBufferEdit);
        else if (oid == settingOid(TextBufferOverflow))
            spin(TxtBufferOvfEdit);
        else if (oid == settingOid(EthernetTextBuffer))
            spin(EthTxtBufferEdit);
        else if (oid == settingOid(ImageBuffer))
            fills.push_back([this, value] { ImageBufferEdit->setText(value); });
    }
    for (const auto &fill : fills)
        fill();
}

void TMemoryForm::TxtBufferOvfEditEnter()
{
    // The overflow must leave room in the text buffer; checked when the
    // operator leaves the overflow edit.
    TxtBufferOvfEdit->setMaxValue(TxtBufferEdit->value() - OverflowReserve);
}

void TMemoryForm::btnOkClick()
{
    const auto object = [](int number, const SpinEdit *edit) {
        return PrinterDialogSnmp::SetObject{settingOid(number), IntegerType, edit->valueText()};
    };
    m_snmp.sendSet(DialogRequestKind::Write,
                   {object(ObjectSpace, ObjSpaceEdit), object(TextBuffer, TxtBufferEdit),
                    object(TextBufferOverflow, TxtBufferOvfEdit), object(EthernetTextBuffer, EthTxtBufferEdit),
                    PrinterDialogSnmp::SetObject{RestartOID, IntegerType, QStringLiteral("1")}},
                   TargetIP);
    // Whatever the printer answers is no longer this dialog's business.
    m_snmp.disconnect(this);
    accept();
}

void MemorySettings1Click(QWidget *owner, TDMod &dmod)
{
    showPrinterDialog<TMemoryForm>(owner, dmod);
}
