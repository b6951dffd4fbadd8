#pragma once

#include "SnmpTextObject.h"

#include <QObject>
#include <QString>

#include <optional>

class Dataset;
class PrinterDialogSnmp;
struct SnmpAnswer;

// The printer side of the diagnostics dialog: the report level read and
// written, and the test print, form feed and reset commands. Each object is
// named by its catalogue key (tblOID.OIDID); a key missing from the catalogue
// sends nothing. Every request, the read included, goes with the console's
// write community.
class DiagnosticsExchange : public QObject
{
    Q_OBJECT
public:
    enum CatalogueKey {
        PrinterResetKey = 9,
        TestPrintKey = 10,
        FormFeedKey = 11,
        ReportLevelKey = 39,
    };

    // catalogue: the object catalogue (tblOID); both must outlive this.
    DiagnosticsExchange(PrinterDialogSnmp &snmp, const Dataset &catalogue, QObject *parent = nullptr);

    // Each returns false, sending nothing, when the catalogue lacks the key;
    // they raise SnmpError when the manager refuses the request.
    bool readReportLevel();
    // Sets the object of `key` (a service command) to 1.
    bool sendCommand(int key);
    // Writes the report level, then the save command.
    bool writeReportLevel(int level);

    // Later answers are not handled.
    void stopListening();

    void handleAnswer(const SnmpAnswer &answer);

signals:
    // Any answer came (error answers included).
    void answered();
    // The report level the printer holds, as the index of its choice: below
    // 0 none, above the last choice (2) the last.
    void reportLevelRead(int index);
    void noAnswer(const QString &target);

private:
    // The object of the catalogue row `key`, with its type and `value`;
    // none without that row.
    std::optional<SnmpTextObject> catalogueObject(int key, const QString &value = QString()) const;

    PrinterDialogSnmp &m_snmp;
    const Dataset &m_catalogue;
};
