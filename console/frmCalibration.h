#pragma once

#include "CalibrationExchange.h"
#include "CalibrationMonitor.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class PrinterDialogSnmp;
struct SnmpAnswer;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class RadioGroup;
class RepeatTimerEvent;
class RepeatTimerList;
class SpinEdit;
class StatusPanels;
class TDMod;
class LpdPrint;

// The calibration dialog: reads and writes one printer's media sensing
// settings over a CalibrationExchange, commands a calibration and waits for
// the printer's result trap,
// and prints the top-of-form sample label over LPD. The printer is the
// current one of the printer list when the dialog is created; it stays the
// target even if the list moves on.
//
// While it exists it is the CalibrationMonitor: the trap handler writes the
// state text into panel 0 of CalStatusBar and the result (5 failed,
// 6 successful) into CalStatusBarTag, which the wait reads at each tick.
class TCalibrationForm : public QDialog, public CalibrationMonitor
{
    Q_OBJECT
public:
    static constexpr int IndexingHelpContext = 15;
    static constexpr int TofHelpContext = 8;
    // The wait for a result: ticks of a second each, at most this many.
    static constexpr int CalibrationTicks = 40;
    static constexpr int TickIntervalMs = 1000;
    static constexpr int PostSetDelayMs = 3000;

    static const QString CalibrateOID;
    static const QString SampleFileName;

    // snmp must outlive the dialog; appDir ends with a separator.
    TCalibrationForm(TDMod &dmod, PrinterDialogSnmp &snmp, const QString &appDir, QWidget *parent = nullptr);
    ~TCalibrationForm() override;

    QString TargetIP;
    QString TargetName;

    QTabWidget *CalibPageControl = nullptr;
    QWidget *IndCabSheet = nullptr;
    QWidget *TOFSheet = nullptr;
    QWidget *TabSheet3 = nullptr;
    QCheckBox *IdxOnCheck = nullptr;
    RadioGroup *IndexTypeGroup = nullptr;
    RadioGroup *IndexModeGroup = nullptr;
    QCheckBox *AutoCalCheck = nullptr;
    QPushButton *btnCalibrate = nullptr;
    StatusPanels *CalStatusBar = nullptr;
    int CalStatusBarTag = 0; // 0 none pending, 5 or 6 once a result trap came
    QLabel *OffsetValLabel = nullptr;
    SpinEdit *OffsetEdit = nullptr;
    QCheckBox *AlignTOFCheck = nullptr;
    QPushButton *Button2 = nullptr;
    SpinEdit *RcvGainEdit = nullptr;
    SpinEdit *TransBrightEdit = nullptr;
    SpinEdit *RefBrightEdit = nullptr;
    SpinEdit *FilterEdit = nullptr;
    QLineEdit *ADValueEdit = nullptr;
    QPushButton *btnApply = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;

    QTimer *PostSetTimer = nullptr;
    RepeatTimerList *CalTimeOutList = nullptr;
    RepeatTimerEvent *StatusCheckEvent = nullptr;
    LpdPrint *IPPort = nullptr;

    // Whether a calibration wait runs.
    bool isWaiting() const;
    // Whether a read answer has filled every control: until then nothing is
    // written (Apply and Calibrate Now stay off).
    bool isFilled() const { return m_filled; }

    void SendCalibrationRead();
    void SendCalibrationSettings();
    void UpdateIndexModeEnabled();
    void UpdateIndexingControls();
    void EnableApplyCancel();

    void btnApplyClick();
    void PostSetTimerTimer();
    void btnCalibrateClick();
    void StatusCheckEventTimer();
    void btnHelpClick();
    void IndexTypeGroupClick();
    void IdxOnCheckClick();
    void Button2Click();
    void IPPortConnected(int statusCode, const QString &description);
    void IPPortError(int errorCode, const QString &description);

    // CalibrationMonitor
    void setCalibrationStatusText(const QString &text) override;
    void setCalibrationEndMark(int mark) override;

    void reject() override;

public slots:
    void CalSnmpGetResponse(const SnmpAnswer &answer);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildWindow();
    void FormCreate();
    void FormDestroy();
    void answerBegins();
    void showSetting(const CalibrationExchange::Reading &reading);
    void answerRefused(const QString &text);
    void answerEnds(bool complete);
    void endWait();
    // Shows or hides a page's tab; a hidden page cannot be reached.
    void showPage(QWidget *page, bool shown);
    // The values the operator can change are within their ranges; else the
    // box says which is not.
    bool settingsInRange();
    bool userCanChange(const QWidget *control, const QWidget *page) const;
    void CalSnmpNoAnswer(const QString &target);
    QString sampleFilePath() const;
    void sampleFileMissing(const QString &path);

    TDMod &m_dmod;
    CalibrationExchange *m_exchange;
    QString m_appDir;
    bool m_handlersSuspended = false;
    bool m_filled = false;
    QString m_noAnswerText;
};

// The open calibration dialog, or nullptr.
extern TCalibrationForm *CalibrationForm;

// Advanced > Calibration: after the empty-list guard, shows the dialog for
// the current printer.
void CalibrateIndex1Click(QWidget *owner, TDMod &dmod, const QString &appDir);
