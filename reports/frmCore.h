#pragma once

#include "ReportEngine.h"
#include "ReportsExport.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

// The connection holder of one RunReport call: the call's own connection to
// the printer database, not connected until a report's dataset opens and
// closed when the holder goes. Nested calls each hold their own.
class TCoreForm
{
public:
    // databaseFile is relative to the working directory, like the console's.
    explicit TCoreForm(const QString &databaseFile = QStringLiteral("Vantrel.mdb"));
    ~TCoreForm();
    TCoreForm(const TCoreForm &) = delete;
    TCoreForm &operator=(const TCoreForm &) = delete;

    bool isConnected() const { return m_connected; }
    // Runs a SELECT on the connection, connecting first when needed, and
    // returns its rows as texts. Throws std::runtime_error with the driver's text.
    Report::Rows select(const char *sql, const QVariantMap &params = {});

private:
    void connect();

    QString m_file;
    // The connection PritnersDB of this holder, under a name of its own.
    QString m_connectionName;
    bool m_connected = false;
};

// The report library's entry points, looked up by name by the console.
extern "C" {

// Shows report reportNumber (1 printer list, 2 profile details, 3 upload
// errors) and returns when its preview is closed; params are the report's
// parameter values in order, only read. Any other number shows nothing.
// A failure leaves as std::runtime_error with its text, after everything the
// call made is gone.
REPORTS_EXPORT void RunReport(int reportNumber, const QStringList &params);

// The library's version text, "0.1.0.0".
REPORTS_EXPORT const char *ReportsVersion();
}
