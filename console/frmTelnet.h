#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class Dataset;
class Prompter;
class QLineEdit;
class QPlainTextEdit;
class TcpStream;
struct telnet_t;
union telnet_event_t;

// A plain line-oriented terminal to the telnet service of the current
// printer. The connection starts when the window is built and runs in the
// background: the window is usable (and closable) while it is made. When the
// printer hangs up the window closes; a broken connection or a failed send
// shows its error first.
class TTelnetForm : public QDialog
{
    Q_OBJECT
public:
    // The host is the current printer of `printers`, taken once; an empty or
    // closed list gives an empty host, whose connect fails.
    TTelnetForm(const Dataset &printers, Prompter &prompter, QWidget *parent = nullptr);
    ~TTelnetForm() override;

    QPlainTextEdit *TelnetMemo = nullptr;
    QLineEdit *TelnetEdit = nullptr;
    TcpStream *PrimaryTelnet = nullptr;

    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    bool isConnected() const;

public slots:
    // One chunk of received text, protocol commands already stripped.
    void PrimaryTelnetDataAvailable(const QString &chunk);
    void PrimaryTelnetDisconnected();

signals:
    // The connect attempt has ended; on failure its error box has been shown.
    void connectFinished(bool connected);

protected:
    // Escape does not close the window: it has no Cancel button.
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormDestroy();
    void TelnetEditKeyDown();
    void socketFailed(const QString &text);
    void readSocket(const QByteArray &bytes);
    static void telnetEvent(telnet_t *telnet, telnet_event_t *event, void *self);

    Prompter &m_prompter;
    QString m_host;
    quint16 m_port = 0;
    QStringList m_lines;
    telnet_t *m_telnet = nullptr;
    QByteArray m_received;
    bool m_connecting = false;
};
