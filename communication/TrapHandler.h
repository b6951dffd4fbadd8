#pragma once

#include "BackgroundErrors.h"
#include "PrinterTrapType.h"

#include <QObject>
#include <QString>

#include <memory>

struct SnmpTrap;
class MainWindowContext;
class NetworkSettings;
class EMailLookupStore;
class SMTPThread;
class TDMod;

// Handles the traps of the main window's trap listener: the maker's traps
// sent with the console's trap community lead to a notification mail (when the
// printer's options ask for one), a fresh identity request after a cold start,
// and the recalibration state of an open calibration dialog. Owned by the main
// window; keeps no state between traps (its look-ups stay prepared, nothing
// read is kept).
class TrapHandler : public QObject
{
    Q_OBJECT
public:
    // The mail server's port is asked of the settings at each mail; the
    // errors of traps and mails go through `errors`.
    TrapHandler(TDMod &dataModule, MainWindowContext &window, BackgroundErrors &errors, const NetworkSettings &settings,
                QObject *parent = nullptr);
    ~TrapHandler() override;

    // The mail sender, for its time-outs and for watching sends.
    SMTPThread *mailThread() const { return m_mailThread; }

    // Where the errors of handling a trap go, for what it leads to.
    BackgroundWork &errors() { return m_errors; }

    // Traps taken as the maker's with the right community, and the others.
    quint64 acceptedCount() const { return m_accepted; }
    quint64 ignoredCount() const { return m_ignored; }

public slots:
    // The listener's trap event. A database error while deciding on the mail
    // is an error of the background work and ends the handling of that trap.
    void TrapsSnmpTrap(const SnmpTrap &trap);

public:
    // Sends at most one mail about this trap type to the recipients of the
    // printer at agentAddress. Throws DbError from the lookups.
    void NotifyByEMail(const QString &agentAddress, int trapType);

signals:
    // A cold start: the printer's identity is to be read again.
    void identityRequested(const QString &address);
    // A mail was handed to the mail thread under this number.
    void mailQueued(quint64 number);

private:
    TDMod &m_dataModule;
    MainWindowContext &m_window;
    BackgroundWork m_errors;
    const NetworkSettings &m_settings;
    SMTPThread *m_mailThread;
    std::unique_ptr<EMailLookupStore> m_mailLookup;
    quint64 m_accepted = 0;
    quint64 m_ignored = 0;
};
