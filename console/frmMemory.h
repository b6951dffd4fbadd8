#pragma once

#include "MemoryExchange.h"

#include <QDialog>
#include <QList>
#include <QString>

class PrinterDialogSnmp;
class QLabel;
class QLineEdit;
class QPushButton;
class SpinEdit;
class TDMod;
struct SnmpAnswer;

// The memory dialog: shows how one printer divides its memory and writes the
// four settable sizes back, followed by the restart command, over a
// MemoryExchange. OK closes at
// once; whether the printer took the write is not waited for. Since the
// write restarts the printer, OK stays off until the printer's read answer
// has filled the dialog, and a size outside its field's range is refused.
class TMemoryForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 17;

    // The overflow buffer leaves this much of the text buffer free.
    static constexpr int OverflowReserve = 1024;
    static constexpr int TextBufferMinimum = 4096;
    static constexpr int OverflowMinimum = 256;
    static constexpr int BufferMaximum = 65535;
    static constexpr int ObjectSpaceMaximum = 128;
    // Room the title bar takes beside the caption's text, and the widest
    // the dialog grows for a long caption.
    static constexpr int CaptionReserve = 120;
    static constexpr int MaxCaptionWidth = 900;

    // snmp must outlive the dialog.
    TMemoryForm(TDMod &dmod, PrinterDialogSnmp &snmp, QWidget *parent = nullptr);
    ~TMemoryForm() override;

    // The printer of the read; the write goes there too.
    QString TargetIP;

    SpinEdit *ObjSpaceEdit = nullptr;
    SpinEdit *TxtBufferEdit = nullptr;
    SpinEdit *TxtBufferOvfEdit = nullptr;
    SpinEdit *EthTxtBufferEdit = nullptr;
    QLineEdit *ImageBufferEdit = nullptr;
    // Says when the printer has not answered.
    QLabel *StatusLabel = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;

    void SendMemoryRead();
    void TxtBufferOvfEditEnter();
    void btnOkClick();
    // Whether a read answer has filled the edits.
    bool isFilled() const { return m_filled; }

public slots:
    void MemorySnmpGetResponse(const SnmpAnswer &answer);

private:
    void buildWindow();
    void FormCreate();
    void showSetting(int setting, const QString &value);
    void readTaken();
    void readIncomplete(const QList<int> &missing);
    void stopListening();
    // The caption a field is shown under.
    static QString fieldLabel(int setting);

    TDMod &m_dmod;
    MemoryExchange *m_exchange;
    bool m_filled = false;
};

// Advanced > Printer Memory: after the empty-list guard, shows the dialog for
// the current printer.
void MemorySettings1Click(QWidget *owner, TDMod &dmod);
