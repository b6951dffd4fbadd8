#pragma once

// The rig of the per-printer service dialogs: two simulated printers on
// loopback with their LPD sinks, a database that lists them, the data module,
// and a trap listener feeding the trap handler as the main window would.
// The dialogs are built offscreen by the tests themselves.

#include "StackFixture.h"
#include "HelpRecorder.h"
#include "SnmpTrapListener.h"
#include "TrapHandler.h"
#include "Dataset.h"
#include "frmCalibration.h"
#include "frmDMod.h"
#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

class DialogFixture : public StackFixture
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
        QString error;
        m_fleet = m_stack.startFleet(options, &error);
        ASSERT_TRUE(m_fleet) << error.toStdString();

        m_stack.sendTo(m_fleet->port());
        m_settings.setValue(QStringLiteral("Network"), QStringLiteral("LpdPort"), m_fleet->lpdPort());
        m_stack.storeFleet(QStringLiteral("Press %1"));
        m_dmod = &m_stack.openDataModule();
        // As the main window does: the open calibration dialog is the one
        // the traps reach.
        m_window.calibration = []() -> CalibrationMonitor * { return CalibrationForm; };
        m_trapHandler = std::make_unique<TrapHandler>(*m_dmod, m_window, m_errors, m_network);
        QObject::connect(&m_traps, &SnmpTrapListener::trap, m_trapHandler.get(), &TrapHandler::TrapsSnmpTrap);
    }

    void TearDown() override
    {
        m_trapHandler.reset();
        StackFixture::TearDown();
        m_traps.deactivate();
    }

    // Makes a printer at a loopback address where nothing answers the current
    // one of the printer list (the fleet's printers sit at .1 and .2).
    static QString silentAddress() { return QStringLiteral("127.0.1.200"); }
    void selectSilentPrinter()
    {
        m_db.addPrinter(QStringLiteral("SILENT01"), silentAddress(), QStringLiteral("Nobody"));
        m_dmod->PrinterInfo->requery();
        ASSERT_TRUE(m_dmod->PrinterInfo->locate(QStringLiteral("PrinterID"), QStringLiteral("SILENT01")));
    }

    // The program's folder, with its trailing separator.
    QString appDir() const { return QDir(m_appDir.path()).absolutePath() + QLatin1Char('/'); }

    void writeSample(const QByteArray &content) const
    {
        QFile file(appDir() + QStringLiteral("toftest.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }

    QTemporaryDir m_appDir;
    SnmpTrapListener m_traps;
    std::unique_ptr<TrapHandler> m_trapHandler;
    // The help topics of the dialogs' contexts.
    HelpRecorder m_help{2, 8, 15, 17};
};
