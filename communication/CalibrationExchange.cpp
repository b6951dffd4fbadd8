/*
 * Sends the calibration dialog's SNMP requests through PrinterDialogSnmp and turns the answers
 * into signals. read asks for every object of ReadOrder in a single get. write sets the dialog's
 * values and then the save command in a single set, and calibrate sets one command object to 1.
 * handleAnswer is connected from construction until stopListening. It emits answered first; for a
 * successful read it then emits one settingRead per known object through takeRead, and readTaken
 * when the whole read went through. It emits refused for an error answer, and it always emits
 * finished last.
 */
#include "CalibrationExchange.h"

#include "Application.h"
#include "PrinterDialogSnmp.h"
#include "SnmpAnswer.h"
#include "SnmpObjects.h"
#include "ipwfix.h"

namespace {

using SnmpObjects::IntegerType;
using SnmpObjects::settingOid;

// The order of the read and of matching an answer's objects.
const int ReadOrder[] = {
    CalibrationExchange::AlignTof,          CalibrationExchange::AutoCalibrate,    CalibrationExchange::ReceiverGain,
    CalibrationExchange::TransmitterBright, CalibrationExchange::ReflectiveBright, CalibrationExchange::FilterThreshold,
    CalibrationExchange::AdValue,           CalibrationExchange::IndexType,        CalibrationExchange::GapIndexMode,
    CalibrationExchange::TofOffset,         CalibrationExchange::IndexingOn,
};

// Negative gives -1, and anything above 1 << 20 (1048576) is cut to that, so the int conversion
// cannot overflow; for example, 3 stays 3.
int choiceIndex(qint64 number)
{
    // Below 0 chooses nothing; beyond the last item the dialog takes the last.
    return number < 0 ? -1 : int(qMin<qint64>(number, 1 << 20));
}

// Switches are sent and read as the integer text 1 or 0.
QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

QString CalibrationExchange::calibrateOid()
{
    return QStringLiteral("1.3.6.1.4.1.5927.2.2.5.0");
}

CalibrationExchange::CalibrationExchange(PrinterDialogSnmp &snmp, QObject *parent)
    : QObject(parent)
    , m_snmp(snmp)
{
    // Answers and timeouts of the shared PrinterDialogSnmp reach this object until stopListening
    // disconnects it.
    connect(&m_snmp, &PrinterDialogSnmp::answered, this, &CalibrationExchange::handleAnswer);
    connect(&m_snmp, &PrinterDialogSnmp::noAnswer, this, [this](int, const QString &target) { emit noAnswer(target); });
}

void CalibrationExchange::read(const QString &target)
{
    QStringList oids;
    for (int number : ReadOrder)
        oids << settingOid(number);
    m_snmp.sendGet(DialogRequestKind::Read, oids, target);
}

void CalibrationExchange::write(const QString &target, const Settings &settings)
{
    // Every setting goes as an integer-typed object at its settingOid.
    const auto object = [](int number, const QString &value) {
        return SnmpTextObject{settingOid(number), IntegerType, value};
    };
    // AdValue is read but not written; the save command comes after all the values in the same
    // set.
    m_snmp.sendSet(DialogRequestKind::Write,
                   {
                       object(AlignTof, flag(settings.alignTof)),
                       object(AutoCalibrate, flag(settings.autoCalibrate)),
                       object(ReceiverGain, settings.receiverGain),
                       object(TransmitterBright, settings.transmitterBright),
                       object(ReflectiveBright, settings.reflectiveBright),
                       object(FilterThreshold, settings.filterThreshold),
                       object(IndexType, QString::number(settings.indexType)),
                       object(GapIndexMode, QString::number(settings.gapIndexMode)),
                       object(TofOffset, settings.tofOffset),
                       object(IndexingOn, flag(settings.indexingOn)),
                       SnmpObjects::saveCommand(),
                   },
                   target);
}

void CalibrationExchange::calibrate(const QString &target)
{
    m_snmp.sendSet(DialogRequestKind::Calibrate, {SnmpTextObject{calibrateOid(), IntegerType, QStringLiteral("1")}},
                   target);
}

void CalibrationExchange::stopListening()
{
    // Drops every connection from m_snmp to this object, covering both answered and noAnswer.
    m_snmp.disconnect(this);
}

void CalibrationExchange::handleAnswer(const SnmpAnswer &answer)
{
    emit answered();
    // Writes, calibrate and error answers leave complete true; only a read can make it false.
    bool complete = true;
    if (answer.errorStatus == 0 && answer.requestId == int(DialogRequestKind::Read)) {
        // A value that is no number ends the answer there: what came before
        // it is given, the rest is not, and the read is not taken.
        complete = false;
        // guarded catches what takeRead throws on a value that is no number; the assignment then
        // never happens, so complete stays false and readTaken is not emitted.
        Application::guarded([&] { complete = takeRead(answer); });
        if (complete)
            emit readTaken();
    }
    // requestId carries the DialogRequestKind of the refused request, so the dialog can tell which
    // one failed.
    if (answer.errorStatus != 0)
        emit refused(answer.requestId,
                     QStringLiteral("ErrorIndex: %1 - ErrorStatus %2").arg(answer.errorIndex).arg(answer.errorStatus));
    emit finished(complete);
}

bool CalibrationExchange::takeRead(const SnmpAnswer &answer)
{
    // The answer's slots are numbered from 1.
    for (int slot = 1; slot <= answer.objectCount(); ++slot) {
        const QString oid = answer.oidAt(slot);
        const QString value = answer.valueAt(slot);
        Reading reading;
        // An oid that matches no setting leaves setting at 0, which the switch skips.
        for (int number : ReadOrder) {
            if (oid == settingOid(number)) {
                reading.setting = number;
                break;
            }
        }
        switch (reading.setting) {
        case AlignTof:
        case AutoCalibrate:
        case IndexingOn:
            // Any nonzero decimal counts as on; for example, "2" turns the switch on.
            reading.on = DecimalValue(value) != 0;
            break;
        case IndexType:
        case GapIndexMode:
            reading.index = choiceIndex(DecimalValue(value));
            break;
        case TofOffset:
            reading.text = SignedIntegerText(value);
            break;
        case 0:
            continue; // not one of ours
        default:
            // The sensor values are taken as they come; the dialog checks them.
            reading.text = value;
            break;
        }
        emit settingRead(reading);
    }
    // Reached only when every slot converted; a throw leaves the loop early, after the readings
    // already emitted.
    return true;
}
