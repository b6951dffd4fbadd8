#include "PrinterStatusStore.h"

#include "SqlTexts.h"
#include "SqliteAction.h"

namespace {
// By their place in the list the statements are prepared from.
enum Statement : std::size_t { StatusUpdate, Addresses };

// The address as the address list's view writes it from the four bytes:
// each as SQLite's text of it, joined by dots, none at all when one is missing.
QString dotted(const SqliteRow &row)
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
    : m_statements(dataModule, {SqlTexts::qryStatusUpdate, SqlTexts::StatusAddresses})
{
}

int PrinterStatusStore::store(const QString &printerId, const QString &status)
{
    // In the order the statement names them: the text, then the key.
    return m_statements.change(StatusUpdate, {status, printerId});
}

QStringList PrinterStatusStore::addresses()
{
    QStringList addresses;
    m_statements.read(Addresses, {}, [&addresses](const SqliteRow &row) { addresses.append(dotted(row)); });
    return addresses;
}
