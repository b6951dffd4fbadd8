/*
 * Turns the memory dialog's two actions into requests through the shared PrinterDialogSnmp, and
 * its answers into signals. read() asks for the five objects of ReadOrder, and write() sets four
 * sizes and adds the restart command. handleAnswer() is connected to every answer of that
 * PrinterDialogSnmp but parses only error-free answers that carry the Read identifier, and it
 * reports any error answer through refused(). stopListening() cuts every connection at once, so no
 * signal follows it.
 */
#include "MemoryExchange.h"

#include "Application.h"
#include "PrinterDialogSnmp.h"
#include "SnmpAnswer.h"
#include "SnmpObjects.h"

#include <iterator>

namespace {

using SnmpObjects::IntegerType;
using SnmpObjects::settingOid;

// The order of the read and of matching an answer's objects.
const int ReadOrder[] = {
    MemoryExchange::ObjectSpace,        MemoryExchange::TextBuffer,  MemoryExchange::TextBufferOverflow,
    MemoryExchange::EthernetTextBuffer, MemoryExchange::ImageBuffer,
};

} // namespace

MemoryExchange::MemoryExchange(PrinterDialogSnmp &snmp, QObject *parent)
    : QObject(parent)
    , m_snmp(snmp)
{
    connect(&m_snmp, &PrinterDialogSnmp::answered, this, &MemoryExchange::handleAnswer);
    // The request identifier is dropped here, so a missing answer to a write is reported just as
    // one to a read would be.
    connect(&m_snmp, &PrinterDialogSnmp::noAnswer, this, [this](int, const QString &target) { emit noAnswer(target); });
}

void MemoryExchange::read(const QString &target)
{
    QStringList oids;
    for (int number : ReadOrder)
        oids << settingOid(number);
    m_snmp.sendGet(DialogRequestKind::Read, oids, target);
}

void MemoryExchange::write(const QString &target, const Sizes &sizes)
{
    const auto object = [](int number, const QString &value) {
        // Every size goes as IntegerType with its text unchanged; the image buffer is read but
        // never written.
        return SnmpTextObject{settingOid(number), IntegerType, value};
    };
    m_snmp.sendSet(DialogRequestKind::Write,
                   {object(ObjectSpace, sizes.objectSpace), object(TextBuffer, sizes.textBuffer),
                    object(TextBufferOverflow, sizes.textBufferOverflow),
                    object(EthernetTextBuffer, sizes.ethernetTextBuffer), SnmpObjects::restartCommand()},
                   target);
}

void MemoryExchange::stopListening()
{
    m_snmp.disconnect(this);
}

void MemoryExchange::handleAnswer(const SnmpAnswer &answer)
{
    emit answered();
    if (answer.errorStatus == 0 && answer.requestId == int(DialogRequestKind::Read)) {
        Application::guarded([&] {
            // Each value goes out as the printer gave it, numbers or not.
            QList<int> missing(std::begin(ReadOrder), std::end(ReadOrder));
            // Slots count from 1 up to objectCount() inclusive, and an OID that matches no setting
            // is skipped without a signal.
            for (int slot = 1; slot <= answer.objectCount(); ++slot) {
                const QString oid = answer.oidAt(slot);
                for (int number : ReadOrder) {
                    if (oid == settingOid(number)) {
                        missing.removeAll(number);
                        emit settingRead(number, answer.valueAt(slot));
                        break;
                    }
                }
            }
            // A field the answer left out still shows its start value, which
            // the write would send as if the printer held it.
            if (missing.isEmpty())
                emit readTaken();
            else
                emit readIncomplete(missing);
        });
    }
    if (answer.errorStatus != 0)
        emit refused(QStringLiteral("ErrorIndex: %1 - ErrorStatus %2").arg(answer.errorIndex).arg(answer.errorStatus));
}
