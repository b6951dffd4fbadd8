#include "DiagnosticsExchange.h"

#include "Application.h"
#include "Dataset.h"
#include "PrinterDialogSnmp.h"
#include "SnmpAnswer.h"
#include "ipwfix.h"

namespace {

constexpr int IntegerType = 2;
const QString SaveOID = QStringLiteral("1.3.6.1.4.1.5927.2.3.1.31.0");
const QString OidIdField = QStringLiteral("OIDID");
constexpr int LastLevel = 2;

} // namespace

DiagnosticsExchange::DiagnosticsExchange(PrinterDialogSnmp &snmp, const Dataset &catalogue, QObject *parent)
    : QObject(parent)
    , m_snmp(snmp)
    , m_catalogue(catalogue)
{
    // The diagnostics read with the write community as well.
    m_snmp.setCommunityName(DialogRequestKind::Read, PrinterDialogSnmp::CommunityName::Write);
    connect(&m_snmp, &PrinterDialogSnmp::answered, this, &DiagnosticsExchange::handleAnswer);
    connect(&m_snmp, &PrinterDialogSnmp::noAnswer, this, [this](int, const QString &target) { emit noAnswer(target); });
}

bool DiagnosticsExchange::catalogueRow(int key, CatalogueRow &row) const
{
    const QVariant oid = m_catalogue.lookup(OidIdField, key, QStringLiteral("OID"));
    if (oid.isNull())
        return false;
    row.oid = oid.toString();
    row.type = m_catalogue.lookup(OidIdField, key, QStringLiteral("ObjectType")).toInt();
    return true;
}

bool DiagnosticsExchange::readReportLevel()
{
    CatalogueRow row;
    if (!catalogueRow(ReportLevelKey, row))
        return false;
    m_snmp.sendGet(DialogRequestKind::Read, {row.oid});
    return true;
}

bool DiagnosticsExchange::sendCommand(int key)
{
    CatalogueRow row;
    if (!catalogueRow(key, row))
        return false;
    m_snmp.sendSet(DialogRequestKind::Write, {PrinterDialogSnmp::SetObject{row.oid, row.type, QStringLiteral("1")}});
    return true;
}

bool DiagnosticsExchange::writeReportLevel(int level)
{
    CatalogueRow row;
    if (!catalogueRow(ReportLevelKey, row))
        return false;
    m_snmp.sendSet(DialogRequestKind::Write, {PrinterDialogSnmp::SetObject{row.oid, row.type, QString::number(level)},
                                              PrinterDialogSnmp::SetObject{SaveOID, IntegerType, QStringLiteral("1")}});
    return true;
}

void DiagnosticsExchange::stopListening()
{
    m_snmp.disconnect(this);
}

void DiagnosticsExchange::handleAnswer(const SnmpAnswer &answer)
{
    emit answered();
    if (answer.errorStatus != 0 || answer.requestId != int(DialogRequestKind::Read) || answer.objectCount() < 1)
        return;
    Application::guarded([&] {
        const qint64 level = DecimalValue(answer.valueAt(1));
        emit reportLevelRead(level < 0 ? -1 : int(qMin<qint64>(level, LastLevel)));
    });
}
