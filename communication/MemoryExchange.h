#pragma once

#include <QList>
#include <QObject>
#include <QString>

class PrinterDialogSnmp;
struct SnmpAnswer;

// The printer side of the memory dialog: one read of how a printer divides
// its memory, and the write of the four settable sizes followed by the
// restart command. The write's answer is not waited for.
class MemoryExchange : public QObject
{
    Q_OBJECT
public:
    // The objects, by their number (SnmpObjects::settingOid).
    enum Setting {
        ObjectSpace = 7,
        TextBufferOverflow = 25,
        ImageBuffer = 26,
        TextBuffer = 28,
        EthernetTextBuffer = 38,
    };

    // The four sizes a write sends, as text.
    struct Sizes {
        QString objectSpace;
        QString textBuffer;
        QString textBufferOverflow;
        QString ethernetTextBuffer;
    };

    explicit MemoryExchange(PrinterDialogSnmp &snmp, QObject *parent = nullptr);

    // Both raise SnmpError when the manager refuses the request.
    void read(const QString &target);
    void write(const QString &target, const Sizes &sizes);
    // Later answers are not handled.
    void stopListening();

    void handleAnswer(const SnmpAnswer &answer);

signals:
    // Any answer came (error answers included).
    void answered();
    // One object of a read answer that the dialog knows, in the answer's order.
    void settingRead(int setting, const QString &value);
    // A read answer has been taken whole, every object of the read in it ...
    void readTaken();
    // ... or it left these objects out.
    void readIncomplete(const QList<int> &missing);
    // An error answer, as its box says it.
    void refused(const QString &text);
    void noAnswer(const QString &target);

private:
    PrinterDialogSnmp &m_snmp;
};
