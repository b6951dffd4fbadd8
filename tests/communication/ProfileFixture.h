#pragma once

#include "FleetSimulator.h"
#include "FakeMainWindow.h"
#include "ProfileService.h"
#include "RepeatTimer.h"
#include "ScriptedPrompter.h"
#include "SnmpConversation.h"
#include "SnmpManager.h"
#include "TempDatabase.h"
#include "TempSettings.h"
#include "frmLog.h"
#include "frmDMod.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlRecord>
#include <QTimer>

#include <memory>
#include <utility>

// A fleet of simulated printers, each stored in a temporary database at its
// loopback address, and the profile service on a main manager of its own.
class ProfileFixture : public ::testing::Test
{
protected:
    static constexpr int SetTag = 0xA3;
    static constexpr int GetTag = 0xA0;

    virtual int printerCount() const { return 3; }
    virtual quint16 fleetTrapPort() const { return 0; }

    void SetUp() override
    {
        FleetSimulator::Options options;
        options.count = printerCount();
        options.trapPort = fleetTrapPort();
        m_fleet = std::make_unique<FleetSimulator>(options);
        QString error;
        ASSERT_TRUE(m_fleet->start(&error)) << error.toStdString();

        for (int i = 0; i < printerCount(); ++i)
            m_db.addPrinter(printerId(i), m_fleet->address(i), QStringLiteral("Printer %1").arg(i + 1));
        m_dmod = m_db.createDMod();
        ASSERT_TRUE(m_dmod->PrinterInfo->isOpen());

        m_manager = std::make_unique<SnmpManager>();
        m_manager->setAgentPort(m_fleet->port());
        m_conversation = std::make_unique<SnmpConversation>(*m_dmod, m_window, *m_manager);
        m_timerList = std::make_unique<RepeatTimerList>();
        m_timerEvent = m_timerList->addEvent();
        m_timerEvent->setEnabled(false);
        m_timeOut = std::make_unique<QTimer>();
        m_service = std::make_unique<ProfileService>(*m_conversation, *m_timerList, *m_timerEvent, *m_timeOut);
    }

    void TearDown() override
    {
        m_service.reset();
        m_timeOut.reset();
        m_timerList.reset();
        m_conversation.reset();
        m_manager.reset();
        m_dmod.reset();
        if (m_fleet)
            m_fleet->stop();
        m_fleet.reset();
    }

    // The simulated printer's serial, so identity answers find its row.
    QString printerId(int index) const { return m_fleet->printer(index)->identity().serial; }
    QString address(int index) const { return m_fleet->address(index); }

    // A stored profile with these (OIDID, value) details; the data module's
    // datasets see it at once.
    int addProfile(const QString &name, const QList<std::pair<int, QString>> &details)
    {
        m_db.execute(QStringLiteral("INSERT INTO tblProfiles (ProfileName, \"Desc\") VALUES (?, '')"), {name});
        const int id = m_db.select(QStringLiteral("SELECT ProfileID FROM tblProfiles WHERE ProfileName = ?"), {name})
                           .first().value(0).toInt();
        for (const auto &[oidId, value] : details) {
            m_db.execute(QStringLiteral("INSERT INTO tblProfileDetails (ProfileID, OidID, ProfileValue) VALUES (?, ?, ?)"),
                         {id, oidId, value});
        }
        m_dmod->Profiles->requery();
        return id;
    }

    // The ProfileID stored for a printer; null when it has none.
    QVariant profileOf(int index) const
    {
        return m_db.select(QStringLiteral("SELECT ProfileID FROM tblPrinterInfo WHERE PrinterID = ?"),
                           {printerId(index)}).first().value(0);
    }

    QString oidOf(int oidId) const
    {
        return m_db.select(QStringLiteral("SELECT OID FROM tblOID WHERE OIDID = ?"), {oidId}).first().value(0).toString();
    }

    // Requests of one kind (GetTag, SetTag) a printer received.
    QList<RequestRecord> received(int index, int pdu) const
    {
        QList<RequestRecord> list;
        for (const RequestRecord &record : m_fleet->requests(index)) {
            if (record.pdu == pdu)
                list.append(record);
        }
        return list;
    }

    ScriptedPrompter m_prompter;
    TempSettings m_settings;
    TempDatabase m_db;
    FakeMainWindow m_window;
    TLogForm m_log;
    std::unique_ptr<FleetSimulator> m_fleet;
    std::unique_ptr<TDMod> m_dmod;
    std::unique_ptr<SnmpManager> m_manager;
    std::unique_ptr<SnmpConversation> m_conversation;
    std::unique_ptr<RepeatTimerList> m_timerList;
    RepeatTimerEvent *m_timerEvent = nullptr;
    std::unique_ptr<QTimer> m_timeOut;
    std::unique_ptr<ProfileService> m_service;
};
