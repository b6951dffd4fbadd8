#pragma once

// A main window over a temporary database, for the grid and filter tests.
// Printers outside 127.0.0.0/8 may be stored only while the window is never
// shown: its first show asks every printer for its status.

#include "ScriptedPrompter.h"
#include "TempDatabase.h"
#include "TempSettings.h"
#include "frmDMod.h"
#include "frmLog.h"
#include "frmMain.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QSignalSpy>
#include <QUdpSocket>

#include <memory>

namespace grid {

struct MainWindowRig
{
    // snmpPort 0: a loopback socket of the rig swallows every request.
    explicit MainWindowRig(quint16 snmpPort = 0)
    {
        if (snmpPort == 0) {
            sink.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0);
            snmpPort = sink.localPort();
        }
        settings.setValue(QStringLiteral("Network"), QStringLiteral("SnmpPort"), snmpPort);
        settings.setValue(QStringLiteral("Network"), QStringLiteral("BroadcastAddress"), QStringLiteral("127.0.0.1"));
    }

    // Builds the data module and the window; shown runs the first show.
    void start(bool shown)
    {
        dmod = db.createDMod();
        log = std::make_unique<TLogForm>();
        form = std::make_unique<TMainForm>();
        if (shown) {
            QSignalSpy done(form.get(), &TMainForm::formShown);
            form->show();
            ASSERT_TRUE(done.wait(5000));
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
    TempSettings settings;
    ScriptedPrompter prompter;
    TempDatabase db;
    std::unique_ptr<TDMod> dmod;
    std::unique_ptr<TLogForm> log;
    std::unique_ptr<TMainForm> form;
};

} // namespace grid
