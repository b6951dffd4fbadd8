#pragma once

// The setup dialog over a temporary database whose printers are simulated
// printers on loopback; the dialog is built offscreen and driven through its
// controls, boxes are answered by the scripted prompter.

#include "StackFixture.h"
#include "PrinterDialogSnmp.h"
#include "SnmpManager.h"
#include "WaitUntil.h"
#include "frmSetup.h"

#include <QLabel>
#include <QSqlRecord>

#include <memory>

namespace setup {

constexpr int GetTag = 0xA0;
constexpr int SetTag = 0xA3;

class SetupFixture : public StackFixture
{
protected:
    static constexpr int Printers = 4;

    void SetUp() override
    {
        QString error;
        m_fleet = m_stack.startFleet(Printers, &error);
        ASSERT_TRUE(m_fleet) << error.toStdString();
        m_stack.sendTo(m_fleet->port());
        for (int i = 0; i < Printers; ++i)
            m_db.addPrinter(printerId(i), m_fleet->address(i), QStringLiteral("Stored %1").arg(i + 1));
        m_dmod = &m_stack.openDataModule();
    }

    void TearDown() override
    {
        closeDialog();
        StackFixture::TearDown();
    }

    static QString printerId(int index) { return QStringLiteral("S%1").arg(index + 1, 7, 10, QLatin1Char('0')); }

    // The catalogue's object identifier of a key.
    QString oidOf(int oidId) const
    {
        return m_db.select(QStringLiteral("SELECT OID FROM tblOID WHERE OIDID = ?"), {oidId}).at(0).value(0).toString();
    }

    // Builds the dialog on printer `index` (the grid's current row).
    void createDialog(int index)
    {
        ASSERT_TRUE(m_dmod->PrinterInfo->locate(QStringLiteral("PrinterID"), printerId(index)));
        m_snmp = std::make_unique<PrinterDialogSnmp>(*m_dmod->PrinterInfo, *m_dmod->CmtyNamesTable, m_fleet->port());
        m_form = std::make_unique<TSetupForm>(*m_dmod, *m_snmp);
        QObject::connect(m_form.get(), &TSetupForm::printerChangedSet, m_form.get(),
                         [this](bool changed) { m_printerChanged = changed; });
    }

    // Builds the dialog and waits until the printer's read answer is shown.
    void openDialog(int index)
    {
        createDialog(index);
        ASSERT_TRUE(waitForReadAnswer());
    }

    bool waitForReadAnswer()
    {
        return waitUntil([this] { return !m_form->InchCountLabel->text().endsWith(QLatin1String("xxxx")); });
    }

    // Frees the dialog (its destruction runs), then its manager.
    void closeDialog()
    {
        m_form.reset();
        m_snmp.reset();
    }

    // Requests printer `index` received with this PDU.
    QList<RequestRecord> requests(int index, int pdu) const
    {
        QList<RequestRecord> out;
        for (const RequestRecord &r : m_fleet->requests(index)) {
            if (r.pdu == pdu)
                out << r;
        }
        return out;
    }

    // Hands an answer to the dialog, as the manager does when a datagram arrives.
    struct Object {
        QString oid;
        QString value;
    };
    void answer(DialogRequestKind kind, const QList<Object> &objects, int errorStatus = 0, int errorIndex = 0,
                const QString &source = QString())
    {
        SnmpAnswer answer;
        answer.requestId = int(kind);
        answer.community = QStringLiteral("public");
        answer.errorStatus = errorStatus;
        answer.errorIndex = errorIndex;
        answer.sourceAddress = source.isEmpty() ? m_fleet->address(0) : source;
        answer.sourcePort = 161;
        answer.objects.setCount(int(objects.size()));
        for (int i = 0; i < objects.size(); ++i) {
            answer.objects.setOid(i + 1, objects.at(i).oid);
            answer.objects.setType(i + 1, 4);
            answer.objects.setValue(i + 1, objects.at(i).value);
        }
        m_form->SetupSnmpGetResponse(answer);
    }

    QVariant column(const QString &sql, const QVariantList &params = {}) const
    {
        const QList<QSqlRecord> rows = m_db.select(sql, params);
        return rows.isEmpty() ? QVariant() : rows.first().value(0);
    }

    std::unique_ptr<PrinterDialogSnmp> m_snmp;
    std::unique_ptr<TSetupForm> m_form;
    bool m_printerChanged = false;
};

} // namespace setup
