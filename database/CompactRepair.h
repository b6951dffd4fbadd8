#pragma once

#include <QObject>
#include <QString>

class Prompter;
class TDMod;

// Database > Compact/Repair on the data module's printer database: a
// compacted copy is written beside it as "new.mdb", the database is closed,
// the copy renamed over it in one step, and the data module is set up again.
// A copy that cannot be written leaves the old database open and untouched;
// a later failure leaves it in place and opens it again, so the console is
// never left without its database.
class CompactRepair : public QObject
{
    Q_OBJECT
public:
    // The copy's name, in the folder of the printer database.
    static constexpr const char *CopyName = "new.mdb";

    struct Outcome {
        // The data module was set up again: the status refresh may follow.
        // False when the old database never closed.
        bool reopened = false;
        // An error for the standard error box once the command has ended;
        // empty when none (the replacement's own boxes are shown at once).
        QString error;
    };

    // Its failures are boxes of the prompter.
    CompactRepair(TDMod &dmod, Prompter &prompter, QObject *parent = nullptr);

    // Runs on the calling thread; the caller disables and enables the window.
    Outcome run();

    QString databasePath() const;
    QString copyPath() const;

signals:
    void stateText(const QString &text);
    void progress(int percent);

private:
    bool replaceDatabase();

    TDMod &m_dmod;
    Prompter &m_prompter;
};
