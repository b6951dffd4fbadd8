#pragma once

#include <QObject>
#include <QString>

class PrinterDialogSnmp;
struct SnmpAnswer;

// The printer side of the calibration dialog: the read of one printer's
// media sensing settings, their write (followed by the save command) and the
// calibrate command. A read answer is given object by object, converted for
// what the dialog shows; a value that is no number where one is needed ends
// the answer there.
class CalibrationExchange : public QObject
{
    Q_OBJECT
public:
    // The settings objects, by their number (SnmpObjects::settingOid).
    enum Setting {
        AlignTof = 8,
        ReceiverGain = 16,
        TransmitterBright = 17,
        ReflectiveBright = 18,
        FilterThreshold = 20,
        TofOffset = 21,
        AdValue = 22,
        GapIndexMode = 23,
        IndexType = 24,
        IndexingOn = 33,
        AutoCalibrate = 34,
    };
    static QString calibrateOid();

    // One object of a read answer: a switch (AlignTof, AutoCalibrate,
    // IndexingOn) in `on`, a choice (IndexType, GapIndexMode) in `index`
    // (below 0 none), anything else as text (the offset as a signed number).
    struct Reading {
        int setting = 0;
        bool on = false;
        int index = -1;
        QString text;
    };

    // What a write sends; numbers as text, as the dialog's fields hold them.
    struct Settings {
        bool alignTof = false;
        bool autoCalibrate = false;
        QString receiverGain;
        QString transmitterBright;
        QString reflectiveBright;
        QString filterThreshold;
        int indexType = 0;
        int gapIndexMode = 0;
        QString tofOffset;
        bool indexingOn = false;
    };

    explicit CalibrationExchange(PrinterDialogSnmp &snmp, QObject *parent = nullptr);

    // Each raises SnmpError when the manager refuses the request.
    void read(const QString &target);
    void write(const QString &target, const Settings &settings);
    void calibrate(const QString &target);
    // Later answers are not handled.
    void stopListening();

    void handleAnswer(const SnmpAnswer &answer);

signals:
    // An answer begins (error answers included) ...
    void answered();
    // ... gives the objects of a read it knows, in the answer's order ...
    void settingRead(const CalibrationExchange::Reading &reading);
    // ... says a read was taken whole ...
    void readTaken();
    // ... or, for an error answer, its text and the kind of its request ...
    void refused(int requestId, const QString &text);
    // ... and ends: complete unless a read stopped at a value.
    void finished(bool complete);
    void noAnswer(const QString &target);

private:
    bool takeRead(const SnmpAnswer &answer);

    PrinterDialogSnmp &m_snmp;
};
