#include "frmDiagnostics.h"

#include "DialogChrome.h"
#include "PrinterDialogCommand.h"
#include "PrinterDialogSnmp.h"
#include "RadioGroup.h"

#include "Application.h"
#include "ipwfix.h"
#include "Dataset.h"
#include "SnmpAnswer.h"
#include "frmDMod.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TDiagnosticsForm *DiagnosticsForm = nullptr;

namespace {

constexpr int IntegerType = 2;
const QString SaveOID = QStringLiteral("1.3.6.1.4.1.5927.2.3.1.31.0");
const QString OidIdField = QStringLiteral("OIDID");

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
    , m_snmp(snmp)
{
    // This dialog reads with the write community as well.
    m_snmp.setCommunityName(DialogRequestKind::Read, PrinterDialogSnmp::CommunityName::Write);
    buildWindow();
    connect(&m_snmp, &PrinterDialogSnmp::answered, this, &TDiagnosticsForm::DiagnosticSnmpGetResponse);
    connect(&m_snmp, &PrinterDialogSnmp::noAnswer, this, [this](int, const QString &target) {
        StatusLabel->setText(QStringLiteral("No answer from %1").arg(target));
    });
    DiagnosticsForm = this;
    FormCreate();
}

TDiagnosticsForm::~TDiagnosticsForm()
{
    m_snmp.disconnect(this);
    if (DiagnosticsForm == this)
        DiagnosticsForm = nullptr;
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
    btnHelp = buttons->button(QDialogButtonBox::Help);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));

    for (QPushButton *b : {btnPrintTest, btnFormFeed, Button3})
        connect(b, &QPushButton::clicked, this, [this, b] { Application::guarded([&] { btnPrintTestClick(b); }); });
    connect(ReportLevelGroup, &RadioGroup::itemIndexChanged, this,
            [this] { Application::guarded([this] { ReportLevelGroupClick(); }); });

    setFixedSize(sizeHint());
    DialogChrome::centre(this);
}

void TDiagnosticsForm::FormCreate()
{
    // A request the manager refuses is shown; the dialog opens all the same.
    Application::guarded([this] {
        CatalogueRow row;
        if (catalogueRow(ReportLevelGroup->property(TagProperty).toInt(), row))
            m_snmp.sendGet(DialogRequestKind::Read, {row.oid});
    });
}

bool TDiagnosticsForm::catalogueRow(int key, CatalogueRow &row) const
{
    const Dataset &catalogue = *m_dmod.OIDTable;
    const QVariant oid = catalogue.lookup(OidIdField, key, QStringLiteral("OID"));
    if (oid.isNull())
        return false;
    row.oid = oid.toString();
    row.type = catalogue.lookup(OidIdField, key, QStringLiteral("ObjectType")).toInt();
    return true;
}

void TDiagnosticsForm::DiagnosticSnmpGetResponse(const SnmpAnswer &answer)
{
    StatusLabel->clear();
    if (answer.errorStatus != 0 || answer.requestId != int(DialogRequestKind::Read))
        return;
    Application::guarded([&] { showReadLevel(answer); });
}

void TDiagnosticsForm::showReadLevel(const SnmpAnswer &answer)
{
    if (answer.objectCount() < 1)
        return;
    const qint64 level = DecimalValue(answer.valueAt(1));
    // Showing what the printer holds writes nothing back.
    m_showingRead = true;
    ReportLevelGroup->setItemIndex(level < 0 ? -1 : int(qMin<qint64>(level, 2)));
    m_showingRead = false;
}

void TDiagnosticsForm::btnPrintTestClick(QObject *sender)
{
    CatalogueRow row;
    if (!catalogueRow(sender->property(TagProperty).toInt(), row))
        return;
    m_snmp.sendSet(DialogRequestKind::Write, {PrinterDialogSnmp::SetObject{row.oid, row.type, QStringLiteral("1")}});
}

void TDiagnosticsForm::ReportLevelGroupClick()
{
    if (m_showingRead)
        return;
    CatalogueRow row;
    if (!catalogueRow(ReportLevelGroup->property(TagProperty).toInt(), row))
        return;
    m_snmp.sendSet(DialogRequestKind::Write,
                   {PrinterDialogSnmp::SetObject{row.oid, row.type, QString::number(ReportLevelGroup->itemIndex())},
                    PrinterDialogSnmp::SetObject{SaveOID, IntegerType, QStringLiteral("1")}});
}

void MenuPriterDiagnosticsClick(QWidget *owner, TDMod &dmod)
{
    showPrinterDialog<TDiagnosticsForm>(owner, dmod);
}
