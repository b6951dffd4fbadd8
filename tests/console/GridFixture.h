#pragma once

// A main window over a temporary database, for the grid and filter tests.
// Printers outside 127.0.0.0/8 may be stored only while the window is never
// shown: its first show asks every printer for its status.

#include "ConsoleStack.h"
#include "frmLog.h"
#include "frmMain.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QUdpSocket>

namespace grid {

struct MainWindowRig : ConsoleStack {
    // snmpPort 0: a loopback socket of the rig swallows every request.
    explicit MainWindowRig(quint16 snmpPort = 0)
    {
        if (snmpPort == 0) {
            sink.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0);
            snmpPort = sink.localPort();
        }
        sendTo(snmpPort, Broadcast::Loopback);
    }

    // Requests go to a fleet of this many printers simulated in the rig;
    // a fleet that does not come up fails the test.
    struct OnFleet {
        int printers;
    };
    explicit MainWindowRig(OnFleet onFleet)
    {
        QString error;
        const FleetSimulator *started = startFleet(onFleet.printers, &error);
        EXPECT_TRUE(started) << error.toStdString();
        if (started)
            sendTo(started->port(), Broadcast::Loopback);
    }

    // Builds the data module and the window; shown runs the first show.
    void start(bool shown)
    {
        dmod = &openDataModule();
        log = &openLog();
        form = &openMainForm();
        if (shown) {
            ASSERT_TRUE(showMainForm(5000));
        } else {
            form->bindPrinterGrid();
        }
    }

    Dataset *printers() const { return dmod->PrinterInfo; }
    QString current(const QString &field = QStringLiteral("PrinterID")) const
    {
        return printers()->value(field).toString();
    }
    // A column of the visible rows, in their order.
    QStringList shown(const QString &field) const
    {
        QStringList values;
        for (int row = 0; row < printers()->recordCount(); ++row)
            values << printers()->value(row, field).toString();
        return values;
    }
    int stored() const
    {
        return db.select(QStringLiteral("SELECT COUNT(*) FROM tblPrinterInfo")).first().value(0).toInt();
    }

    QUdpSocket sink;
    // What start() opened, under the names the tests use.
    TDMod *dmod = nullptr;
    TLogForm *log = nullptr;
    TMainForm *form = nullptr;
};

} // namespace grid
