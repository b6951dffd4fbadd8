/*
 * Builds the diagnostics dialog and routes its controls to a DiagnosticsExchange made on the given
 * SNMP link and the data module's OIDTable. Each of the three service buttons carries its
 * catalogue key in the tag property and sends that key as a command. The report level group writes
 * its index, and the exchange's reportLevelRead answer sets the group without writing anything
 * back. Construction asks for the current level. noAnswer puts a message in the status label and
 * answered clears it. Control handlers run inside Application::guarded.
 */
#include "frmDiagnostics.h"

#include "DialogChrome.h"
#include "PrinterDialogCommand.h"
#include "PrinterDialogSnmp.h"
#include "RadioGroup.h"

#include "Application.h"
#include "DiagnosticsExchange.h"
#include "frmDMod.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Makes a button tagged with key. It is not auto-default, so Enter does not fire a printer
// command.
QPushButton *serviceButton(const QString &caption, const char *name, int key, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty(TDiagnosticsForm::TagProperty, key);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TDiagnosticsForm::TDiagnosticsForm(TDMod &dmod, PrinterDialogSnmp &snmp, QWidget *parent)
    : QDialog(parent)
    , m_dmod(dmod)
    , m_exchange(new DiagnosticsExchange(snmp, *dmod.OIDTable, this))
{
    buildWindow();
    // Any answer clears an earlier "No answer" message.
    connect(m_exchange, &DiagnosticsExchange::answered, StatusLabel, &QLabel::clear);
    connect(m_exchange, &DiagnosticsExchange::reportLevelRead, this, &TDiagnosticsForm::showReadLevel);
    connect(m_exchange, &DiagnosticsExchange::noAnswer, this,
            [this](const QString &target) { StatusLabel->setText(QStringLiteral("No answer from %1").arg(target)); });
    FormCreate();
}

TDiagnosticsForm::~TDiagnosticsForm()
{
    // The exchange stops listening and drops its connections to this dialog before the dialog's
    // members are destroyed.
    m_exchange->stopListening();
    m_exchange->disconnect(this);
}

void TDiagnosticsForm::buildWindow()
{
    setObjectName(QStringLiteral("DiagnosticsForm"));
    setWindowTitle(QStringLiteral("Diagnostics"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    DialogChrome::setHelpContext(this, HelpContext);

    btnPrintTest = serviceButton(QStringLiteral("Print &Test "), "btnPrintTest", TestPrintKey, this);
    btnFormFeed = serviceButton(QStringLiteral("&Form Feed"), "btnFormFeed", FormFeedKey, this);
    Button3 = serviceButton(QStringLiteral("&Printer Reset"), "Button3", PrinterResetKey, this);
    ReportLevelGroup = new RadioGroup(QStringLiteral("Report Level"),
                                      {QStringLiteral("Off"), QStringLiteral("Serial"), QStringLiteral("Label")}, this);
    ReportLevelGroup->setObjectName(QStringLiteral("ReportLevelGroup"));
    ReportLevelGroup->setProperty(TagProperty, int(ReportLevelKey));

    auto *grid = new QGridLayout;
    grid->addWidget(btnPrintTest, 0, 0);
    grid->addWidget(btnFormFeed, 1, 0);
    grid->addWidget(Button3, 2, 0);
    grid->addWidget(ReportLevelGroup, 0, 1, 3, 1);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(StatusLabel);
    QDialogButtonBox *buttons = DialogChrome::addButtonBox(this, QDialogButtonBox::Close | QDialogButtonBox::Help);
    btnHelp = DialogChrome::boxButton(buttons, QDialogButtonBox::Help, "btnHelp");

    // Each button passes itself to the shared handler, which reads the key from its tag. The
    // lambda holds its own copy of the pointer b.
    for (QPushButton *b : {btnPrintTest, btnFormFeed, Button3})
        connect(b, &QPushButton::clicked, this, [this, b] { Application::guarded([&] { btnPrintTestClick(b); }); });
    connect(ReportLevelGroup, &RadioGroup::itemIndexChanged, this,
            [this] { Application::guarded([this] { ReportLevelGroupClick(); }); });

    // Fixed at the size the finished layout asks for.
    setFixedSize(sizeHint());
    DialogChrome::centre(this);
}

void TDiagnosticsForm::FormCreate()
{
    // A request the manager refuses is shown; the dialog opens all the same.
    Application::guarded([this] { m_exchange->readReportLevel(); });
}

void TDiagnosticsForm::showReadLevel(int index)
{
    // Showing what the printer holds writes nothing back.
    m_showingRead = true;
    // If setItemIndex emits itemIndexChanged, ReportLevelGroupClick sees m_showingRead and returns
    // without writing.
    ReportLevelGroup->setItemIndex(index);
    m_showingRead = false;
}

void TDiagnosticsForm::btnPrintTestClick(QObject *sender)
{
    // For example, btnFormFeed sends FormFeedKey, read back from its tag property.
    m_exchange->sendCommand(sender->property(TagProperty).toInt());
}

void TDiagnosticsForm::ReportLevelGroupClick()
{
    if (m_showingRead)
        return;
    // Writes the index in caption order: 0 for Off, 1 for Serial, 2 for Label.
    m_exchange->writeReportLevel(ReportLevelGroup->itemIndex());
}

void MenuPriterDiagnosticsClick(QWidget *owner, TDMod &dmod)
{
    showPrinterDialog<TDiagnosticsForm>(owner, dmod);
}
