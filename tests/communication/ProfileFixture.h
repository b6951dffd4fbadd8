#pragma once

#include "StackFixture.h"
#include "ProfileService.h"
#include "RepeatTimer.h"
#include "SnmpConversation.h"
#include "SnmpManager.h"
#include "frmLog.h"

#include <QDateTime>
#include <QSqlRecord>

#include <memory>
#include <utility>

// A fleet of simulated printers, each stored in a temporary database at its
// loopback address, and the profile service on a main manager of its own.
// An error-free answer from `address` without objects.
inline SnmpAnswer answerFrom(const QString &address)
{
    SnmpAnswer answer;
    answer.sourceAddress = address;
    return answer;
}

class ProfileFixture : public StackFixture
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
        QString error;
        m_fleet = m_stack.startFleet(options, &error);
        ASSERT_TRUE(m_fleet) << error.toStdString();
        m_stack.storeFleet(QStringLiteral("Printer %1"));
        m_dmod = &m_stack.openDataModule();
        ASSERT_TRUE(m_dmod->PrinterInfo->isOpen());

        m_manager = &m_stack.openManager(m_fleet->port());
        m_conversation = &m_stack.openConversation();
        m_service = &m_stack.openProfileService();
        m_timerList = m_stack.profileTimers();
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
                           .first()
                           .value(0)
                           .toInt();
        for (const auto &[oidId, value] : details) {
            m_db.execute(
                QStringLiteral("INSERT INTO tblProfileDetails (ProfileID, OidID, ProfileValue) VALUES (?, ?, ?)"),
                {id, oidId, value});
        }
        m_dmod->Profiles->requery();
        return id;
    }

    // The ProfileID stored for a printer; null when it has none.
    QVariant profileOf(int index) const
    {
        return m_db
            .select(QStringLiteral("SELECT ProfileID FROM tblPrinterInfo WHERE PrinterID = ?"), {printerId(index)})
            .first()
            .value(0);
    }

    QString oidOf(int oidId) const
    {
        return m_db.select(QStringLiteral("SELECT OID FROM tblOID WHERE OIDID = ?"), {oidId})
            .first()
            .value(0)
            .toString();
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

    TLogForm &m_log = m_stack.openLog();
    SnmpManager *m_manager = nullptr;
    SnmpConversation *m_conversation = nullptr;
    RepeatTimerList *m_timerList = nullptr;
    ProfileService *m_service = nullptr;
};
