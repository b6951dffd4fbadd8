#pragma once

// The rig of the per-printer service dialogs: two simulated printers on
// loopback with their LPD sinks, a database that lists them, the data module,
// and a trap listener feeding the trap handler as the main window would.
// The dialogs are built offscreen by the tests themselves.

#include "FakeMainWindow.h"
#include "FleetSimulator.h"
#include "HelpRecorder.h"
#include "ScriptedPrompter.h"
#include "SnmpTrapListener.h"
#include "TempDatabase.h"
#include "TempSettings.h"
#include "TrapHandler.h"
#include "WaitUntil.h"
#include "frmDMod.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

class DialogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_appDir.isValid());
        m_traps.setLocalHost(QStringLiteral("127.0.0.1"));
        m_traps.setLocalPort(0);
        m_traps.activate();
        ASSERT_TRUE(m_traps.isActive());

        FleetSimulator::Options options;
        options.count = 2;
        options.tcpServices = true;
        options.trapPort = m_traps.localPort();
        options.calibrationStepMs = 20;
        m_fleet = std::make_unique<FleetSimulator>(options);
        QString error;
        ASSERT_TRUE(m_fleet->start(&error)) << error.toStdString();

        m_settings.setValue(QStringLiteral("Network"), QStringLiteral("SnmpPort"), m_fleet->port());
        m_settings.setValue(QStringLiteral("Network"), QStringLiteral("LpdPort"), m_fleet->lpdPort());
        for (int i = 0; i < 2; ++i)
            m_db.addPrinter(m_fleet->printer(i)->identity().serial, m_fleet->address(i),
                            QStringLiteral("Press %1").arg(i + 1));
        m_dmod = m_db.createDMod();
        m_trapHandler = std::make_unique<TrapHandler>(*m_dmod, m_window);
        QObject::connect(&m_traps, &SnmpTrapListener::trap, m_trapHandler.get(), &TrapHandler::TrapsSnmpTrap);
    }

    void TearDown() override
    {
        m_trapHandler.reset();
        m_dmod.reset();
        m_fleet.reset();
        m_traps.deactivate();
    }

    // The program's folder, with its trailing separator.
    QString appDir() const { return QDir(m_appDir.path()).absolutePath() + QLatin1Char('/'); }

    void writeSample(const QByteArray &content) const
    {
        QFile file(appDir() + QStringLiteral("toftest.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }

    static QStringList oidsOf(const RequestRecord &record)
    {
        QStringList oids;
        for (const RecordedVarBind &bind : record.varBinds)
            oids << bind.oid;
        return oids;
    }

    static QStringList valuesOf(const RequestRecord &record)
    {
        QStringList values;
        for (const RecordedVarBind &bind : record.varBinds)
            values << bind.value;
        return values;
    }

    TempSettings m_settings;
    ScriptedPrompter m_prompter;
    QTemporaryDir m_appDir;
    SnmpTrapListener m_traps;
    FakeMainWindow m_window;
    std::unique_ptr<TrapHandler> m_trapHandler;
    std::unique_ptr<FleetSimulator> m_fleet;
    TempDatabase m_db;
    std::unique_ptr<TDMod> m_dmod;
    // The help topics of the dialogs' contexts.
    HelpRecorder m_help{2, 8, 15, 17};
};
