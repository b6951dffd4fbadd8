/*
 * Builds the diagnostics dialog's SNMP requests from the object catalogue and reports the level
 * that was read. Each request looks up its catalogue row by OIDID to get the object's OID and
 * ObjectType, and sends nothing when that row is missing. The constructor switches reads to the
 * write community and connects to PrinterDialogSnmp. handleAnswer emits answered for every answer,
 * but emits reportLevelRead only for a successful read that holds at least one object.
 */
#include "DiagnosticsExchange.h"

#include "Application.h"
#include "Dataset.h"
#include "PrinterDialogSnmp.h"
#include "SnmpAnswer.h"
#include "SnmpObjects.h"
#include "ipwfix.h"

namespace {

const QString OidIdField = QStringLiteral("OIDID");
// The highest choice index of the report level; a larger value read from the printer is shown as
// this.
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

std::optional<SnmpTextObject> DiagnosticsExchange::catalogueObject(int key, const QString &value) const
{
    // A null OID marks a missing row; the object type comes from a second lookup of the same row.
    const QVariant oid = m_catalogue.lookup(OidIdField, key, QStringLiteral("OID"));
    if (oid.isNull())
        return std::nullopt;
    return SnmpTextObject{oid.toString(), m_catalogue.lookup(OidIdField, key, QStringLiteral("ObjectType")).toInt(),
                          value};
}

bool DiagnosticsExchange::readReportLevel()
{
    const std::optional<SnmpTextObject> level = catalogueObject(ReportLevelKey);
    if (!level)
        return false;
    m_snmp.sendGet(DialogRequestKind::Read, {level->oid});
    return true;
}

bool DiagnosticsExchange::sendCommand(int key)
{
    const std::optional<SnmpTextObject> command = catalogueObject(key, QStringLiteral("1"));
    if (!command)
        return false;
    m_snmp.sendSet(DialogRequestKind::Write, {*command});
    return true;
}

bool DiagnosticsExchange::writeReportLevel(int level)
{
    const std::optional<SnmpTextObject> object = catalogueObject(ReportLevelKey, QString::number(level));
    if (!object)
        return false;
    // The level and the save command go in one set, with the save after the level.
    m_snmp.sendSet(DialogRequestKind::Write, {*object, SnmpObjects::saveCommand()});
    return true;
}

void DiagnosticsExchange::stopListening()
{
    m_snmp.disconnect(this);
}

void DiagnosticsExchange::handleAnswer(const SnmpAnswer &answer)
{
    emit answered();
    // Error answers, write answers and empty answers end here, after answered.
    if (answer.errorStatus != 0 || answer.requestId != int(DialogRequestKind::Read) || answer.objectCount() < 1)
        return;
    Application::guarded([&] {
        const qint64 level = DecimalValue(answer.valueAt(1));
        // Clamped so that negative gives -1, 5 gives 2 and 1 stays 1. A value that is no number
        // throws inside guarded, and nothing is emitted.
        emit reportLevelRead(level < 0 ? -1 : int(qMin<qint64>(level, LastLevel)));
    });
}
