/*
 * Runs the setup dialog's exchange with the printer over a PrinterDialogSnmp. Reads go out as get
 * requests tagged Read and writes as set requests tagged Write; every answer comes back through
 * handleAnswer. There an error answer becomes refused, a read answer gives one valueRead for each
 * catalogue key, and a write confirmation gives writeConfirmed and then unlinks the printer's
 * profile. Keys and OIDs are translated both ways through the OIDTable dataset. The static helpers
 * only interpret answer values and keep no state.
 */
#include "SetupExchange.h"

#include "Application.h"
#include "ConversionError.h"
#include "Dataset.h"
#include "PrinterDialogSnmp.h"
#include "PrinterList.h"
#include "SnmpAnswer.h"
#include "SnmpConversation.h"
#include "SnmpObjects.h"
#include "frmDMod.h"
#include "ipwfix.h"
#include "tokenize.h"

namespace {

const QString OidIdField = QStringLiteral("OIDID");
const QString OidField = QStringLiteral("OID");

const char *const ModelOids[] = {
    "1.3.6.1.4.1.5927.2.3.1.35.0",
    "1.3.6.1.4.1.5927.2.3.1.37.0",
    "1.3.6.1.4.1.5927.2.3.1.36.0",
    SnmpObjects::SysDescr,
};

} // namespace

SetupExchange::SetupExchange(TDMod &dmod, PrinterDialogSnmp &snmp, QObject *parent)
    : QObject(parent)
    , m_dmod(dmod)
    , m_snmp(snmp)
{
    // Whatever an answer's handling throws ends in the standard error box.
    connect(&m_snmp, &PrinterDialogSnmp::answered, this,
            [this](const SnmpAnswer &answer) { Application::guarded([&] { handleAnswer(answer); }); });
    connect(&m_snmp, &PrinterDialogSnmp::error, this, &SetupExchange::error);
    connect(&m_snmp, &PrinterDialogSnmp::noAnswer, this, [this](int, const QString &target) { emit noAnswer(target); });
}

QString SetupExchange::catalogueValue(const QString &keyField, const QVariant &key, const QString &field) const
{
    // A closed catalogue gives an empty string for every field. That makes knows() false and maps
    // every read object to key 0, so it is skipped.
    const Dataset *catalogue = m_dmod.OIDTable;
    if (!catalogue->isOpen())
        return QString();
    return catalogue->lookup(keyField, key, field).toString();
}

QString SetupExchange::oidOf(int key) const
{
    return catalogueValue(OidIdField, key, OidField);
}

void SetupExchange::readModel()
{
    QStringList oids;
    for (const char *oid : ModelOids)
        oids << QString::fromLatin1(oid);
    m_snmp.sendGet(DialogRequestKind::Read, oids);
}

void SetupExchange::read(const QStringList &oids)
{
    m_snmp.sendGet(DialogRequestKind::Read, oids);
}

void SetupExchange::write(const QList<Change> &changes)
{
    QList<SnmpTextObject> objects;
    objects.reserve(changes.size());
    for (const Change &change : changes) {
        // A key missing from the catalogue gives an empty OID and object type 0, because an empty
        // string converts to 0; the value text is sent as given.
        objects.append({oidOf(change.key), catalogueValue(OidIdField, change.key, QStringLiteral("ObjectType")).toInt(),
                        change.value});
    }
    m_snmp.sendSet(DialogRequestKind::Write, objects);
}

void SetupExchange::restart()
{
    m_snmp.sendSet(DialogRequestKind::Write, {SnmpObjects::restartCommand()});
}

QString SetupExchange::lastTarget() const
{
    return m_snmp.lastTarget();
}

void SetupExchange::stopListening()
{
    // Drops every connection from the manager to this object, the constructor's lambdas included,
    // since they use this as their context. Later answers, errors and no-answer events then reach
    // no one.
    m_snmp.disconnect(this);
}

QString SetupExchange::errorStatusText(int errorStatus)
{
    switch (errorStatus) {
    case 1:
        return QStringLiteral("[ERROR: tooBig (1)]");
    case 2:
        return QStringLiteral("[ERROR: noSuchName (2)]");
    case 3:
        return QStringLiteral("[ERROR: badValue (3)]");
    case 4:
        return QStringLiteral("[ERROR: readOnly (4)]");
    case 5:
        return QStringLiteral("[ERROR: genError (5)]");
    default:
        return QStringLiteral("[ERROR: unknown code (%1)]").arg(errorStatus);
    }
}

SetupExchange::ModelInfo SetupExchange::modelInfo(const QString &description)
{
    const QStringList pieces = SplitStringNoEmpty(description, QStringLiteral(","));
    // Pieces count from 1, and a piece past the end is empty. For "T,x, 1.2 ,S9" this gives type
    // "T", firmware "1.2" and serial "S9"; piece 2 is never used.
    const auto piece = [&pieces](int n) { return n <= pieces.size() ? pieces.at(n - 1) : QString(); };
    return {piece(1), SnmpConversation::trimmed(piece(3)), SnmpConversation::trimmed(piece(4))};
}

QStringList SetupExchange::pitchItems(qint64 resolution)
{
    if (resolution == 200)
        return {QStringLiteral("100 DPI"), QStringLiteral("200 DPI")};
    return {QStringLiteral("150 DPI"), QStringLiteral("300 DPI")};
}

bool SetupExchange::modeFixed(const QString &value)
{
    return value == QLatin1String("0");
}

std::optional<bool> SetupExchange::cutterPresent(const QString &value)
{
    const std::optional<qint64> present = number(KeyCutterPresent, value);
    // An empty optional compares unequal to both 0 and 1, so a value that is no number also ends
    // here as nullopt.
    if (present != 0 && present != 1)
        return std::nullopt;
    return *present == 1;
}

std::optional<qint64> SetupExchange::number(int key, const QString &value)
{
    QString text = value;
    // A darkness of 4294967295, for example, is read as -1; a value the conversion rejects gives
    // nullopt instead of an exception.
    if (key == KeyDarkness) {
        try {
            text = SignedIntegerText(value);
        } catch (const ConversionError &) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

qint64 SetupExchange::itemIndex(int key, qint64 number)
{
    // For speed, an answered 3 selects item 2, and itemValue(KeySpeed, 2) sends "3" back. Pitch
    // and every other key pass through unchanged.
    return key == KeySpeed || key == KeyMode ? number - 1 : number;
}

QString SetupExchange::itemValue(int key, int index)
{
    return QString::number(key == KeySpeed || key == KeyMode ? index + 1 : index);
}

void SetupExchange::handleAnswer(const SnmpAnswer &answer)
{
    emit answered();
    if (answer.errorStatus != 0) {
        QString boxText;
        // An index of 0 names no object and leaves boxText empty. The description comes from the
        // catalogue row with that OID and stays empty when there is no such row.
        if (answer.errorIndex != 0) {
            const QString oid = answer.oidAt(answer.errorIndex);
            const QString description = oid.isEmpty() ? QString()
                                                      : catalogueValue(OidField, oid, QStringLiteral("OIDDesc"));
            boxText = errorStatusText(answer.errorStatus) + QStringLiteral("\n\r") + description;
        }
        emit refused(answer.requestId, boxText);
        return;
    }
    if (answer.requestId == int(DialogRequestKind::Read)) {
        for (int i = 1; i <= answer.objectCount(); ++i) {
            // OIDs outside the catalogue map to key 0 and are skipped, so valueRead fires only for
            // known objects, in the answer's order.
            const int key = catalogueValue(OidField, answer.oidAt(i), OidIdField).toInt();
            if (key != 0)
                emit valueRead(key, answer.valueAt(i));
        }
        emit readTaken();
    } else if (answer.requestId == int(DialogRequestKind::Write)) {
        const QString source = answer.sourceAddress;
        emit writeConfirmed();
        unlinkProfile(source);
    }
}

void SetupExchange::unlinkProfile(const QString &sourceAddress)
{
    Application::guarded([&] {
        Dataset *ips = m_dmod.IPList;
        ips->open();
        QString printerId;
        // Only the row whose IPAddr equals the answering address counts. With no such row, or an
        // empty PrinterID, no profile is cleared and no row refreshed.
        if (ips->locate(QStringLiteral("IPAddr"), sourceAddress))
            printerId = ips->value(QStringLiteral("PrinterID")).toString();
        ips->close();
        if (printerId.isEmpty())
            return;
        // A printer changed here no longer matches its profile.
        ClearPrinterProfile(m_dmod, printerId);
        m_dmod.PrinterInfo->refreshRow(QStringLiteral("PrinterID"), printerId);
    });
}
