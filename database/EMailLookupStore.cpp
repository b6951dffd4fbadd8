#include "EMailLookupStore.h"

#include "SqlTexts.h"

#include <QSqlQuery>

namespace {

// The statements' indexes in the order they are given below.
enum Statement : std::size_t { Lookup, Recipients };

// Finishes a read however it ends, so no statement holds the file's lock.
struct Finish {
    QSqlQuery &query;
    ~Finish() { query.finish(); }
};

} // namespace

EMailLookupStore::EMailLookupStore(TDMod &dataModule)
    : m_statements(dataModule, {SqlTexts::qryEMailLookup, SqlTexts::RecipientLinks})
{
}

std::optional<EMailLookupStore::Target> EMailLookupStore::lookup(const PrinterStore::IpBytes &address,
                                                                 const QString &optionColumn)
{
    QSqlQuery &query = m_statements.run(Lookup, {address[0], address[1], address[2], address[3]});
    Finish finish{query};
    if (!query.next())
        return std::nullopt;
    Target target;
    target.optionsId = query.value(QStringLiteral("EMailOptID"));
    target.printerName = query.value(QStringLiteral("PrinterName")).toString();
    target.printerLocation = query.value(QStringLiteral("PrinterLocation")).toString();
    target.enabled = query.value(QStringLiteral("EMailEnabled")).toBool();
    target.optionOn = query.value(optionColumn).toBool();
    return target;
}

QStringList EMailLookupStore::recipients(const QVariant &optionsId)
{
    QStringList addresses;
    if (optionsId.isNull())
        return addresses;
    const qlonglong wanted = optionsId.toLongLong();
    QSqlQuery &query = m_statements.run(Recipients, {});
    Finish finish{query};
    while (query.next()) {
        const QVariant id = query.value(0);
        if (!id.isNull() && id.toLongLong() == wanted)
            addresses << query.value(1).toString();
    }
    return addresses;
}
