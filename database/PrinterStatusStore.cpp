#include "PrinterStatusStore.h"

#include "Database.h"
#include "PrinterStore.h"
#include "SqlTexts.h"

namespace {

// The address as the address list's view writes it from the four bytes:
// each as SQLite's text of it, joined by dots, none at all when one is missing.
QString dotted(const StatementRow &row)
{
    constexpr int FirstByte = 1;
    constexpr int Bytes = 4;
    constexpr int LongestText = 15; // 255.255.255.255
    QString address;
    address.reserve(LongestText);
    for (int column = FirstByte; column < FirstByte + Bytes; ++column) {
        if (row.isNull(column))
            return QString();
        if (column > FirstByte)
            address += QLatin1Char('.');
        address += row.isInteger(column) ? QString::number(row.integer(column)) : row.text(column);
    }
    return address;
}

} // namespace

PrinterStatusStore::PrinterStatusStore(TDMod &dataModule)
    : m_dataModule(dataModule)
{
}

int PrinterStatusStore::store(const QString &printerId, const QString &status)
{
    // In the order the statement names them: the text, then the key.
    return PrinterStore::database(m_dataModule).statement(m_update, SqlTexts::qryStatusUpdate).run({status, printerId});
}

QStringList PrinterStatusStore::addresses()
{
    QStringList addresses;
    PrinterStore::database(m_dataModule)
        .statement(m_addresses, SqlTexts::StatusAddresses)
        .read({}, [&addresses](const StatementRow &row) { addresses.append(dotted(row)); });
    return addresses;
}
