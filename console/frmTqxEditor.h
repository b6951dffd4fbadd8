#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>

class Dataset;
class Prompter;
class QAction;
class QPlainTextEdit;
class QToolBar;
class RawPortSender;
class StatusPanels;

// An editor for the printers' command language: text is written here, saved
// to and loaded from text files, and sent to the raw print port of the
// current printer. A send runs in the background; the status bar follows it.
class TTqxEditorForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 23;

    // Panels of TqxStatusBar.
    enum Panel { PrinterPanel = 0, FilePanel = 1, SendPanel = 2 };

    // The target is the current printer of `printers`, taken once; an empty
    // or closed list gives an empty address, whose send fails.
    TTqxEditorForm(const Dataset &printers, Prompter &prompter, QWidget *parent = nullptr);
    ~TTqxEditorForm() override;

    QToolBar *ToolBar1 = nullptr;
    QAction *btnOpen = nullptr;
    QAction *btnSave = nullptr;
    QAction *btnPrint = nullptr;
    QAction *ToolButton2 = nullptr;
    QPlainTextEdit *EditMemo = nullptr;
    StatusPanels *TqxStatusBar = nullptr;
    RawPortSender *Rtel = nullptr;

    QString target() const { return m_target; }
    // The file last opened or saved; empty while untitled.
    QString fileName() const { return m_fileName; }
    bool isSending() const { return m_sending; }

    // The bytes a send writes: every line of the text followed by CR LF, the
    // empty line after a final line break left out. The text must hold only
    // what the 8-bit character set holds (see unencodable()).
    static QByteArray sendBytes(const QString &text);
    // The characters of `text` the 8-bit character set cannot hold, each
    // named once as "€" (U+20AC), joined by ", "; empty when there are none.
    static QString unencodable(const QString &text);
    // The editor's text exactly as held, lines divided by LF: no-break spaces
    // and every other character kept.
    QString text() const;

public slots:
    void btnOpenClick();
    void btnSaveClick();
    void btnPrintClick();
    void ToolButton2Click();

signals:
    // A send has ended, with "Data Sent" or with its error box shown.
    void sendFinished(bool sent);

protected:
    // Escape does not close the window: it has no Cancel button.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate(const Dataset &printers);
    void setFileName(const QString &path);
    void setSendState(const QString &text);
    void sendConnected();
    void sendEnded(bool sent, const QString &errorText);
    // Names the characters of `text` that cannot be written, in an error box
    // that ends with `outcome`; whether there were none.
    bool encodable(const QString &text, const QString &outcome);

    Prompter &m_prompter;
    QString m_target;
    QString m_fileName;
    bool m_sending = false;
};
