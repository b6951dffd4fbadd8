#pragma once

#include "PrinterDialogSnmp.h"
#include "Prompter.h"
#include "SetupExchange.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class Dataset;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTimer;
class RadioGroup;
class RepeatTimerEvent;
class RepeatTimerList;
class TDMod;
struct SnmpAnswer;

// One printer's settings, read live from the printer when the dialog opens
// and written back, in one set request, exactly as far as the operator
// changed them. Every control that stands for a printer object carries the
// object's catalogue key (tblOID.OIDID) as its tag; requests are built and
// answers mapped through the catalogue. The EMail page edits the printer's
// notification options and recipients in the database.
//
// The main window's PrinterChanged flag is kept through printerChangedSet():
// set when the name, location or contact changes, cleared by a read answer.
class TSetupForm : public QDialog
{
    Q_OBJECT
public:
    // Page indexes of SetupPageControl.
    enum Page { GeneralPage = 0, TcpIpPage = 1, SnmpPage = 2, PrinterPage = 3, EMailPage = 4 };
    // A write whose value texts reach this many bytes is not sent.
    static constexpr int MaxSetValueBytes = 1400;
    static constexpr int ModelRequestDelayMs = 250;
    static constexpr int ReadRequestDelayMs = 500;
    // How long OK and the pages stay disabled for a write answer that does
    // not come; the answer is still taken when it comes later.
    static constexpr int DefaultWriteWaitMs = 10000;

    // The current row of dmod.PrinterInfo is the printer; snmp is this
    // dialog's own manager and must outlive the dialog.
    TSetupForm(TDMod &dmod, PrinterDialogSnmp &snmp, QWidget *parent = nullptr);
    ~TSetupForm() override;

    // --- pages and buttons ---------------------------------------------------
    QTabWidget *SetupPageControl = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QWidget *SNMPTab = nullptr;
    QWidget *TabSheet4 = nullptr;
    QWidget *EMailTab = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;
    // Says when the printer has not answered.
    QLabel *StatusLabel = nullptr;

    // --- General ---------------------------------------------------------------
    QLineEdit *NameEdit = nullptr;
    QLineEdit *LocationEdit = nullptr;
    QLineEdit *ContactEdit = nullptr;
    QLineEdit *FirmwareEdit = nullptr;
    QLineEdit *TypeEdit = nullptr;
    QLineEdit *SNEdit = nullptr;
    // --- TCP/IP ------------------------------------------------------------------
    QLineEdit *IPEdit = nullptr;
    QLineEdit *SubnetEdit = nullptr;
    QLineEdit *GatewayEdit = nullptr;
    QCheckBox *LPDCheck = nullptr;
    QCheckBox *BootpCheck = nullptr;
    QCheckBox *RtelCheck = nullptr;
    QLineEdit *RtelPortEdit = nullptr;
    // --- SNMP ----------------------------------------------------------------------
    QCheckBox *PrinterTrapsCheck = nullptr;
    QLineEdit *TrapAddrEdit = nullptr;
    QLineEdit *TrapCmtyEdit = nullptr;
    QLineEdit *RCmtyEdit = nullptr;
    QLineEdit *WCmtyEdit = nullptr;
    // --- Printer ---------------------------------------------------------------------
    QLabel *InchCountLabel = nullptr;
    RadioGroup *PitchGroup = nullptr;
    RadioGroup *SpeedGroup = nullptr;
    RadioGroup *ModeGroup = nullptr;
    QSpinBox *NoMediaSpinEdit = nullptr;
    QSpinBox *DarkSpinEdit = nullptr;
    QCheckBox *AutoCutCheck = nullptr;
    QSpinBox *WidthSpinEdit = nullptr;
    // --- EMail -------------------------------------------------------------------------
    QCheckBox *EMailEnabledCheck = nullptr;
    QGroupBox *EMailWhenGroup = nullptr;
    QCheckBox *ColdStartCheck = nullptr;
    QCheckBox *HeadUpCheck = nullptr;
    QCheckBox *NoMeadiaCheck = nullptr;
    QCheckBox *RecalCheck = nullptr;
    QCheckBox *RecalFieldCheck = nullptr;
    QCheckBox *RecalSucc = nullptr;
    QCheckBox *OnLineCheck = nullptr;
    QCheckBox *RibbonOutCheck = nullptr;
    QTableView *RecipGrid = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *btnDelete = nullptr;

    // --- state -------------------------------------------------------------------------
    // Tags of the controls changed since an answer last emptied the list,
    // sorted as text, each once.
    QStringList ChangedTags;
    QStringList ReadOids;
    int SetValueBytes = 0;
    bool RestartNeeded = false;
    RepeatTimerList *GetTimerList = nullptr;
    RepeatTimerEvent *RxTimerEvent1 = nullptr;
    RepeatTimerEvent *RxTimerEvent2 = nullptr;

    // The catalogue key a control carries; 0 for none.
    static int tag(const QObject *control);
    // The value text a write sends for a tagged control.
    QString valueText(const QWidget *control) const;
    // The tagged controls in the order they were created.
    QList<QWidget *> taggedControls() const { return m_tagged; }
    // Whether OK waits for the answer of a sent write.
    bool isWriting() const { return m_writing; }
    void setWriteWait(int milliseconds);

    // The caption a control is shown under ("RTEL Port"), without its '&'.
    static QString fieldLabel(const QWidget *control);
    // The longest name and location the printer list can hold.
    static constexpr int InventoryTextLength = 255;

    // Text of an error answer's box: status text, "\n\r", object description.
    static QString errorStatusText(int errorStatus) { return SetupExchange::errorStatusText(errorStatus); }

public slots:
    void FormCreate();
    void CollectReadOids();
    void StartReadTimers();
    void RxTimerEvent1Timer();
    void RxTimerEvent2Timer();
    void SendModelRequest();
    void SendReadRequest();
    void SetupSnmpGetResponse(const SnmpAnswer &answer);
    void SetupSnmpError(int errorCode, const QString &description);
    void ShowModelInfo(const QString &description);
    void SetPitchLabels(int resolution);
    void SetModeFromPrinter(int value);
    void MarkChanged(QObject *sender);
    void AddUpdate(QObject *sender);
    void AddReset(QObject *sender);
    void AddOnly(QObject *sender);
    void btnOKClick();
    void SendChanges();
    void btnHelpClick();
    void FormDestroy();
    void SendRestart();

    // The EMail page.
    void SetupPageControlChange(int index);
    void UpdateEMailChecks();
    void EMailEnabledCheckClick();
    void BitBtn1Click();
    void btnDeleteClick();
    bool FormCloseQuery();
    // Posts the options row when it is being edited.
    void SaveEMailOptions();

    // Every way of closing (OK, Cancel, close box, Escape) passes the close check.
    void done(int result) override;

signals:
    // The main window's PrinterChanged takes this value.
    void printerChangedSet(bool changed);

private:
    enum class Handler { Update, Reset, Only };

    void buildGeneralPage();
    void buildTcpIpPage();
    void buildSnmpPage();
    void buildPrinterPage();
    void buildEMailPage();
    template <typename Control> Control *tagged(Control *control, const char *name, int tag, Handler handler);
    void applyValue(int oidId, const QString &value);
    void readTaken();
    void writeConfirmed();
    void answerRefused(int requestId, const QString &boxText);
    // Shows a box about an answer, or holds it while the box about the
    // unconfirmed write is open.
    void tell(Prompter::Kind kind, const QString &text);
    void setWriting(bool writing);
    void writeGivenUp();
    void SetupSnmpNoAnswer(const QString &target);
    void setPrinterChanged(bool changed);
    void refreshEMailChecks();
    QList<QCheckBox *> eventChecks() const;
    QWidget *controlForTag(int oidId) const;
    QString catalogueValue(const QString &keyField, const QVariant &key, const QString &field) const;

    TDMod &m_dmod;
    PrinterDialogSnmp &m_snmp;
    SetupExchange *m_exchange;
    QList<QWidget *> m_tagged;
    bool m_writing = false;
    // A write was given up unconfirmed; its answer may still come.
    bool m_unconfirmed = false;
    bool m_unconfirmedBoxOpen = false;
    struct HeldBox {
        Prompter::Kind kind;
        QString text;
    };
    QList<HeldBox> m_heldBoxes;
    bool m_destroyed = false;
    QTimer *m_writeWait = nullptr;
    QList<SetupExchange::Change> m_changes;
    bool m_followingRecipients = false;
};
