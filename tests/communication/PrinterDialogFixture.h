#pragma once

// The printer side of the per-printer dialogs without a window: two simulated
// printers on loopback listed in a fresh database, the data module, and a
// dialog manager of their own sending to the printers' port.

#include "StackFixture.h"

#include "Dataset.h"
#include "FleetSimulator.h"
#include "PrinterDialogSnmp.h"
#include "RequestRecord.h"
#include "WaitUntil.h"
#include "frmDMod.h"

#include <QSignalSpy>

#include <memory>

class PrinterDialogFixture : public StackFixture
{
protected:
    void SetUp() override
    {
        FleetSimulator::Options options;
        options.count = 2;
        options.calibrationStepMs = 20;
        QString error;
        m_fleet = m_stack.startFleet(options, &error);
        ASSERT_TRUE(m_fleet) << error.toStdString();
        m_stack.storeFleet(QStringLiteral("Press %1"));
        m_dmod = &m_stack.openDataModule();
        ASSERT_TRUE(m_dmod->PrinterInfo->locate(QStringLiteral("IPAddr"), m_fleet->address(0)));
        m_snmp = std::make_unique<PrinterDialogSnmp>(*m_dmod->PrinterInfo, *m_dmod->CmtyNamesTable, m_fleet->port());
    }

    void TearDown() override
    {
        m_snmp.reset();
        StackFixture::TearDown();
    }

    // The single request printer `index` received once one has come.
    RequestRecord onlyRequest(int index = 0) const
    {
        EXPECT_TRUE(waitUntil([&] { return !m_fleet->requests(index).isEmpty(); }));
        const QList<RequestRecord> requests = m_fleet->requests(index);
        EXPECT_EQ(requests.size(), 1);
        return requests.isEmpty() ? RequestRecord() : requests.first();
    }

    QString catalogueOid(int key) const
    {
        return m_dmod->OIDTable->lookup(QStringLiteral("OIDID"), key, QStringLiteral("OID")).toString();
    }

    std::unique_ptr<PrinterDialogSnmp> m_snmp;
};
