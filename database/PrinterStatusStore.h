#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class Statement;
class TDMod;

// Stores the status text of a printer with the data module's status update,
// kept prepared while the connection stays open: a full update brings thousands of answers in
// a second, and parsing the statement again for each cost more than storing
// the answer.
class PrinterStatusStore
{
public:
    explicit PrinterStatusStore(TDMod &dataModule);

    // The printers changed (0 or 1); a database error passes to the caller.
    int store(const QString &printerId, const QString &status);
    // Every printer's address in the order the address list shows them; a
    // database error passes to the caller.
    QStringList addresses();

private:
    TDMod &m_dataModule;
    std::shared_ptr<Statement> m_update;
    std::shared_ptr<Statement> m_addresses;
};
