/*
 * Answers the notification mail's two questions from the data module's printer database. Each
 * query's prepared statement is held in its own member pointer, which it hands to the database for
 * reuse. lookup binds the four address bytes and copies the first row into a Target. recipients
 * reads every recipient link and keeps only the rows whose options id matches.
 */
#include "EMailLookupStore.h"

#include "Database.h"
#include "SqlTexts.h"

EMailLookupStore::EMailLookupStore(TDMod &dataModule)
    : m_dataModule(dataModule)
{
}

std::optional<EMailLookupStore::Target> EMailLookupStore::lookup(const PrinterStore::IpBytes &address,
                                                                 const QString &optionColumn)
{
    Statement &statement = PrinterStore::database(m_dataModule).statement(m_lookup, SqlTexts::qryEMailLookup);
    const int optionsId = statement.columnIndex(QStringLiteral("EMailOptID"));
    const int name = statement.columnIndex(QStringLiteral("PrinterName"));
    const int location = statement.columnIndex(QStringLiteral("PrinterLocation"));
    const int enabled = statement.columnIndex(QStringLiteral("EMailEnabled"));
    // A column the query lacks gets a negative index, and the lambda below reads it as a null
    // QVariant.
    const int option = statement.columnIndex(optionColumn);
    std::optional<Target> target;
    // The target is filled only if a row arrives, so an address with no match returns an empty
    // optional.
    statement.first({address[0], address[1], address[2], address[3]}, [&](const StatementRow &row) {
        // A column the query lacks reads as nothing, as a record's does.
        const auto value = [&row](int column) { return column >= 0 ? row.value(column) : QVariant(); };
        target.emplace();
        target->optionsId = value(optionsId);
        target->printerName = value(name).toString();
        target->printerLocation = value(location).toString();
        target->enabled = value(enabled).toBool();
        target->optionOn = value(option).toBool();
    });
    return target;
}

QStringList EMailLookupStore::recipients(const QVariant &optionsId)
{
    QStringList addresses;
    // A null id, as lookup gives for a printer without options, returns an empty list without
    // querying.
    if (optionsId.isNull())
        return addresses;
    const qlonglong wanted = optionsId.toLongLong();
    PrinterStore::database(m_dataModule)
        .statement(m_recipients, SqlTexts::RecipientLinks)
        .read({}, [&](const StatementRow &row) {
            // Rows are filtered here, not in SQL. For example, wanted 7 with rows (7, "ops"),
            // (null, "x") and (8, "y") gives ["ops"].
            if (!row.isNull(0) && row.value(0).toLongLong() == wanted)
                addresses << row.value(1).toString();
        });
    return addresses;
}
