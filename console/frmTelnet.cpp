/*
 * A dialog that works as a line terminal to the current printer's telnet service. The constructor
 * builds a read-only memo and an input line, takes the host from the dataset and the port from
 * Settings, and FormCreate then sets up the libtelnet state and starts a background connect on the
 * TcpStream. Each received chunk goes through telnet_recv: the static telnetEvent callback
 * collects plain data into m_received and writes libtelnet's own output back to the stream, and
 * readSocket then shows the collected text line by line. Enter in the input line sends its text
 * plus CR LF through libtelnet. A peer close or a later socket failure rejects the dialog through
 * a queued call, and the destructor tears down the stream and the telnet state.
 */
#include "frmTelnet.h"

#include "Dataset.h"
#include "DialogChrome.h"
#include "Prompter.h"
#include "Settings.h"
#include "TcpStream.h"
#include "tokenize.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include <cstddef>
#include <libtelnet.h>

namespace {

// Fixed memo size in pixels; with the layout's SetFixedSize constraint it also fixes the size of
// the whole dialog.
constexpr int MemoWidth = 560;
constexpr int MemoHeight = 320;

// The printer may echo and suppress go-ahead; we only ever tell our
// terminal type, and it is "dumb".
const telnet_telopt_t TelnetOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

// Sent only in answer to the server's TTYPE SEND request, in telnetEvent.
const char TerminalType[] = "dumb";

} // namespace

TTelnetForm::TTelnetForm(const Dataset &printers, Prompter &prompter, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowMinimizeButtonHint)
    , m_prompter(prompter)
{
    setObjectName(QStringLiteral("TelnetForm"));
    setWindowTitle(QStringLiteral("Telnet"));

    auto *layout = new QVBoxLayout(this);
    TelnetMemo = new QPlainTextEdit(this);
    TelnetMemo->setObjectName(QStringLiteral("TelnetMemo"));
    TelnetMemo->setReadOnly(true);
    // ClickFocus keeps the memo out of the tab chain, so keyboard focus stays on the input line.
    TelnetMemo->setFocusPolicy(Qt::ClickFocus);
    TelnetMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    TelnetMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TelnetMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TelnetMemo->setBackgroundRole(QPalette::Button);
    QPalette memoPalette = TelnetMemo->palette();
    // The memo's base colour is set to the button colour, so the read-only area looks like the
    // panel rather than an input field.
    memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Button));
    TelnetMemo->setPalette(memoPalette);
    TelnetMemo->setFixedSize(MemoWidth, MemoHeight);
    layout->addWidget(TelnetMemo);

    TelnetEdit = new QLineEdit(this);
    TelnetEdit->setObjectName(QStringLiteral("TelnetEdit"));
    // The filter lets eventFilter take Return and Enter before the line edit handles them.
    TelnetEdit->installEventFilter(this);
    layout->addWidget(TelnetEdit);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // With a closed or empty dataset the host stays empty, and the connect started in FormCreate
    // ends in socketFailed.
    if (printers.isOpen() && !printers.isEmpty())
        m_host = printers.value(QStringLiteral("IPAddr")).toString();
    m_port = Settings::telnetPort();

    PrimaryTelnet = new TcpStream(this);
    PrimaryTelnet->setObjectName(QStringLiteral("PrimaryTelnet"));
    // FormCreate must come after PrimaryTelnet is built, because it connects to the stream's
    // signals and starts the connect.
    FormCreate();
    DialogChrome::centre(this);
    TelnetEdit->setFocus();
}

TTelnetForm::~TTelnetForm()
{
    FormDestroy();
}

bool TTelnetForm::isConnected() const
{
    return PrimaryTelnet->isConnected();
}

void TTelnetForm::FormCreate()
{
    m_lines.clear();
    // `this` is passed as user data so that the static telnetEvent can reach the form.
    m_telnet = telnet_init(TelnetOptions, &TTelnetForm::telnetEvent, 0, this);
    connect(PrimaryTelnet, &TcpStream::connected, this, [this] {
        m_connecting = false;
        emit connectFinished(true);
    });
    connect(PrimaryTelnet, &TcpStream::received, this, &TTelnetForm::readSocket);
    connect(PrimaryTelnet, &TcpStream::failed, this, &TTelnetForm::socketFailed);
    connect(PrimaryTelnet, &TcpStream::peerClosed, this, &TTelnetForm::PrimaryTelnetDisconnected);
    // Connecting in the background keeps the console answering while the
    // network stack tries; the outcome is the same as a blocking connect.
    m_connecting = true;
    PrimaryTelnet->connectTo(m_host, m_port);
}

void TTelnetForm::FormDestroy()
{
    // Closing the window ends the session without closing the window again.
    PrimaryTelnet->disconnect(this);
    // finish is used only on a live connection; abort follows in every case and also drops a
    // connect that is still under way.
    if (isConnected())
        PrimaryTelnet->finish();
    PrimaryTelnet->abort();
    if (m_telnet) {
        // Nulled after freeing so the pointer never dangles.
        telnet_free(m_telnet);
        m_telnet = nullptr;
    }
    m_lines.clear();
}

void TTelnetForm::socketFailed(const QString &text)
{
    // m_connecting tells a failed connect, after which the dialog stays open and
    // connectFinished(false) is emitted, from a break in a running session.
    if (m_connecting) {
        // The window opens all the same, unconnected.
        m_connecting = false;
        m_prompter.message(Prompter::Kind::Error, text, Prompter::Ok);
        emit connectFinished(false);
        return;
    }
    // A reset, or a line the system would not send: the session is gone, and
    // unlike a printer that hangs up, the operator is told why.
    m_prompter.message(Prompter::Kind::Error, text);
    PrimaryTelnetDisconnected();
}

void TTelnetForm::readSocket(const QByteArray &bytes)
{
    // Cleared before each telnet_recv, because telnetEvent appends to it while telnet_recv runs;
    // afterwards it holds only this chunk's data.
    m_received.clear();
    telnet_recv(m_telnet, bytes.constData(), size_t(bytes.size()));
    if (!m_received.isEmpty())
        PrimaryTelnetDataAvailable(QString::fromLatin1(m_received));
}

void TTelnetForm::telnetEvent(telnet_t *telnet, telnet_event_t *event, void *self)
{
    auto *form = static_cast<TTelnetForm *>(self);
    switch (event->type) {
    case TELNET_EV_DATA:
        form->m_received.append(event->data.buffer, qsizetype(event->data.size));
        break;
    case TELNET_EV_SEND:
        // Every byte libtelnet wants on the wire, negotiation replies and escaped user data alike,
        // goes straight to the stream.
        form->PrimaryTelnet->write(QByteArray(event->data.buffer, qsizetype(event->data.size)));
        break;
    case TELNET_EV_TTYPE:
        if (event->ttype.cmd == TELNET_TTYPE_SEND)
            telnet_ttype_is(telnet, TerminalType);
        break;
    default:
        break;
    }
}

void TTelnetForm::PrimaryTelnetDataAvailable(const QString &chunk)
{
    m_lines.clear();
    // appendPlainText starts a new paragraph for each piece; moving the cursor to the end and
    // making it visible keeps the newest output in view.
    SplitStringInto(chunk, QStringLiteral("\r\n"), m_lines, true);
    for (const QString &line : std::as_const(m_lines))
        TelnetMemo->appendPlainText(line);
    TelnetMemo->moveCursor(QTextCursor::End);
    TelnetMemo->ensureCursorVisible();
}

// Reached both when the printer hangs up and after a socket failure in a running session.
void TTelnetForm::PrimaryTelnetDisconnected()
{
    // Queued: the stream is still inside its own signal here.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

bool TTelnetForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only Return and Enter in the input line are consumed; other keys and other objects go on to
    // QDialog.
    if (watched == TelnetEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            TelnetEditKeyDown();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TTelnetForm::TelnetEditKeyDown()
{
    // Text typed while unconnected stays in the line, neither sent nor cleared.
    if (!isConnected())
        return;
    // toLatin1 gives one byte per character, and Qt turns characters above U+00FF into '?'.
    const QByteArray line = TelnetEdit->text().toLatin1() + "\r\n";
    // telnet_send escapes the data and hands the result back through TELNET_EV_SEND.
    telnet_send(m_telnet, line.constData(), size_t(line.size()));
    TelnetEdit->clear();
}

void TTelnetForm::keyPressEvent(QKeyEvent *event)
{
    // Escape is swallowed so that QDialog does not reject the dialog.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
