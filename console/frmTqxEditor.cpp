/*
 * A dialog for writing printer command text, loading and saving it as Latin-1 text files, and
 * sending it to the raw port of the current printer. The constructor builds a toolbar whose
 * actions call the click handlers, a fixed-size editor and a three-panel status bar, and it wires
 * the RawPortSender's connected and finished signals; FormCreate then fills the printer panel from
 * the dataset. Save and print both read the editor through text() and first check with
 * encodable(), which shows an error box for any character above U+00FF and stops before anything
 * is written or sent. A print sets m_sending and disables the print action until sendEnded resets
 * both, reports the outcome and emits sendFinished.
 */
#include "frmTqxEditor.h"

#include "Dataset.h"
#include "DialogChrome.h"
#include "Prompter.h"
#include "RawPortSender.h"
#include "SaveFile.h"
#include "Settings.h"
#include "StatusPanels.h"

#include <QAction>
#include <QKeyEvent>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

#include <exception>

namespace {

constexpr int EditorWidth = 570;
constexpr int EditorHeight = 360;
// Status panel widths in pixels; setFileName also uses FilePanelWidth to fit the path into its
// panel.
constexpr int PrinterPanelWidth = 270;
constexpr int FilePanelWidth = 250;
constexpr int SendPanelWidth = 50;

const QString IdleText = QStringLiteral("Idle");
const QString SendFailedHint = QStringLiteral("Please make sure RTEL is on and")
                               + QStringLiteral(" RTEL Port is set to 9100");

// Lines end with CR LF, lone CR or lone LF; the editor keeps LF.
QString normalisedLineEnds(QString text)
{
    // CR LF must be replaced before lone CR: the other order would turn each CR LF into two line
    // breaks. For example, "a\r\nb\rc" becomes "a\nb\nc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

TTqxEditorForm::TTqxEditorForm(const Dataset &printers, Prompter &prompter, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowMinimizeButtonHint)
    , m_prompter(prompter)
{
    setObjectName(QStringLiteral("TqxEditorForm"));
    setWindowTitle(QStringLiteral("TQX Editor"));
    DialogChrome::setHelpContext(this, HelpContext);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // Makes one toolbar action with a standard icon, object name and tooltip, and connects its
    // triggered signal to the given handler; the action is returned so it can be kept in a member.
    auto addButton = [this](const char *name, QStyle::StandardPixmap icon, const QString &hint,
                            void (TTqxEditorForm::*handler)()) {
        QAction *action = ToolBar1->addAction(style()->standardIcon(icon), hint);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(hint);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    btnOpen = addButton("btnOpen", QStyle::SP_DialogOpenButton, QStringLiteral("Open File"),
                        &TTqxEditorForm::btnOpenClick);
    btnSave = addButton("btnSave", QStyle::SP_DialogSaveButton, QStringLiteral("Save File"),
                        &TTqxEditorForm::btnSaveClick);
    ToolBar1->addSeparator();
    btnPrint = addButton("btnPrint", QStyle::SP_ArrowRight, QStringLiteral("Print"), &TTqxEditorForm::btnPrintClick);
    ToolBar1->addSeparator();
    ToolButton2 = addButton("ToolButton2", QStyle::SP_MessageBoxQuestion, QStringLiteral("Help"),
                            &TTqxEditorForm::ToolButton2Click);
    layout->addWidget(ToolBar1);

    EditMemo = new QPlainTextEdit(this);
    EditMemo->setObjectName(QStringLiteral("EditMemo"));
    EditMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    EditMemo->setFixedSize(EditorWidth, EditorHeight);
    layout->addWidget(EditMemo);

    TqxStatusBar = new StatusPanels(this);
    TqxStatusBar->setObjectName(QStringLiteral("TqxStatusBar"));
    TqxStatusBar->addTextPanel(PrinterPanelWidth);
    TqxStatusBar->addTextPanel(FilePanelWidth, QStringLiteral("Untitled"));
    TqxStatusBar->addTextPanel(SendPanelWidth, IdleText);
    layout->addWidget(TqxStatusBar);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Rtel = new RawPortSender(this);
    Rtel->setObjectName(QStringLiteral("Rtel"));
    connect(Rtel, &RawPortSender::connected, this, &TTqxEditorForm::sendConnected);
    connect(Rtel, &RawPortSender::finished, this, &TTqxEditorForm::sendEnded);

    // Must follow the status bar's construction, since FormCreate writes the printer panel.
    FormCreate(printers);
    DialogChrome::centre(this);
}

TTqxEditorForm::~TTqxEditorForm()
{
    // Disconnected before abort, so nothing the abort emits reaches sendEnded while the form is
    // being destroyed.
    Rtel->disconnect(this);
    Rtel->abort();
}

QString TTqxEditorForm::text() const
{
    // toPlainText() would turn no-break spaces into plain ones.
    QString raw = EditMemo->document()->toRawText();
    // toRawText separates blocks with U+2029 and soft breaks with U+2028; both become LF here.
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    raw.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return raw;
}

QString TTqxEditorForm::unencodable(const QString &text)
{
    QStringList named;
    QList<char32_t> seen;
    for (const char32_t c : text.toUcs4()) {
        // Characters up to 0xFF fit Latin-1 and are skipped, and `seen` makes each other character
        // appear once. For example, "€a€" gives only "\"€\" (U+20AC)"; the hex digits are padded
        // to at least four, so U+0100 shows as "0100".
        if (c <= 0xff || seen.contains(c))
            continue;
        seen << c;
        named << QStringLiteral("\"%1\" (U+%2)")
                     .arg(QString::fromUcs4(&c, 1))
                     .arg(QString::number(uint(c), 16).toUpper(), 4, QLatin1Char('0'));
    }
    return named.join(QStringLiteral(", "));
}

bool TTqxEditorForm::encodable(const QString &text, const QString &outcome)
{
    const QString named = unencodable(text);
    // Nothing to name, so no box is shown.
    if (named.isEmpty())
        return true;
    m_prompter.message(Prompter::Kind::Error,
                       QStringLiteral("The printer's 8-bit character set cannot hold %1.\n\n%2").arg(named, outcome),
                       Prompter::Ok);
    return false;
}

void TTqxEditorForm::FormCreate(const Dataset &printers)
{
    QString name;
    // With a closed or empty dataset both stay empty, and the panel shows just " ()".
    if (printers.isOpen() && !printers.isEmpty()) {
        name = printers.value(QStringLiteral("PrinterName")).toString();
        m_target = printers.value(QStringLiteral("IPAddr")).toString();
    }
    // The printer's name followed by its address in brackets.
    TqxStatusBar->setPanelText(PrinterPanel, QStringLiteral("%1 (%2)").arg(name, m_target));
}

void TTqxEditorForm::setFileName(const QString &path)
{
    m_fileName = path;
    const QFontMetrics metrics(TqxStatusBar->font());
    // The panel's frame takes a few pixels of its width.
    const int room = FilePanelWidth - 2 * metrics.horizontalAdvance(QLatin1Char(' '));
    // Middle elision keeps both the start of the path and the file name at its end.
    TqxStatusBar->setPanelText(FilePanel, metrics.elidedText(path, Qt::ElideMiddle, room));
}

void TTqxEditorForm::setSendState(const QString &text)
{
    TqxStatusBar->setPanelText(SendPanel, text);
}

void TTqxEditorForm::btnOpenClick()
{
    Prompter::FileDialog dialog;
    dialog.defaultSuffix = QStringLiteral("txt");
    dialog.filter = QStringLiteral("Text Filess (*.txt)|*.txt|All Files (*.*)|*.*");
    const QString path = m_prompter.openFileName(dialog);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_prompter.message(Prompter::Kind::Error, file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    // readAll can fail after a successful open, so the error is checked before anything reaches
    // the editor.
    if (file.error() != QFileDevice::NoError) {
        m_prompter.message(Prompter::Kind::Error, file.errorString());
        return;
    }
    // Latin-1 decoding maps each byte to one character, so every byte value survives a later save
    // unchanged apart from line ends.
    EditMemo->setPlainText(normalisedLineEnds(QString::fromLatin1(bytes)));
    // The file name changes only after a successful load.
    setFileName(path);
}

void TTqxEditorForm::btnSaveClick()
{
    QString content = text();
    // Asked before the file dialog: nothing is written until the text can be.
    if (!encodable(content, QStringLiteral("Nothing was saved.")))
        return;
    Prompter::FileDialog dialog;
    dialog.defaultSuffix = QStringLiteral("txt");
    dialog.filter = QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
    dialog.overwritePrompt = true;
    const QString path = m_prompter.saveFileName(dialog);
    if (path.isEmpty())
        return;
    // The editor's LF line ends become CR LF on disk; toLatin1 loses nothing here because
    // encodable has already passed.
    content.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    try {
        // writeOrThrow reports failure by exception; the error box is shown and the file name
        // stays as it was.
        SaveFile::writeOrThrow(path, content.toLatin1());
    } catch (const std::exception &error) {
        m_prompter.message(Prompter::Kind::Error, QString::fromStdString(error.what()));
        return;
    }
    setFileName(path);
}

QByteArray TTqxEditorForm::sendBytes(const QString &text)
{
    // Empty text gives no bytes at all, not a lone CR LF.
    if (text.isEmpty())
        return QByteArray();
    QStringList lines = text.split(QLatin1Char('\n'));
    // For example, "A\nB\n" splits into "A", "B", "", the last is dropped, and the result is
    // "A\r\nB\r\n", the same bytes as "A\nB". The text "\n" gives one "\r\n".
    if (lines.last().isEmpty())
        lines.removeLast();
    QByteArray bytes;
    for (const QString &line : std::as_const(lines))
        bytes += line.toLatin1() + "\r\n";
    return bytes;
}

void TTqxEditorForm::btnPrintClick()
{
    // One send at a time: a click while a send runs does nothing.
    if (m_sending)
        return;
    const QString content = text();
    if (!encodable(content, QStringLiteral("Nothing was sent.")))
        return;
    m_sending = true;
    // The send runs in the background; one send at a time.
    btnPrint->setEnabled(false);
    setSendState(QStringLiteral("Connecting..."));
    // The raw port is read from Settings on every send.
    Rtel->send(m_target, Settings::rawPort(), sendBytes(content));
}

void TTqxEditorForm::sendConnected()
{
    // Status changes only while this form counts a send as running.
    if (m_sending)
        setSendState(QStringLiteral("Sending Data..."));
}

void TTqxEditorForm::sendEnded(bool sent, const QString &errorText)
{
    // A finished signal with no send running is ignored.
    if (!m_sending)
        return;
    m_sending = false;
    btnPrint->setEnabled(true);
    if (sent) {
        setSendState(IdleText);
        m_prompter.message(Prompter::Kind::Information, QStringLiteral("Data Sent"), Prompter::Ok);
    } else {
        m_prompter.message(Prompter::Kind::Error, errorText + QStringLiteral("\n\n\r") + SendFailedHint, Prompter::Ok);
        setSendState(IdleText);
    }
    // Emitted after the box for either outcome has been closed.
    emit sendFinished(sent);
}

void TTqxEditorForm::ToolButton2Click()
{
    DialogChrome::requestHelp(this);
}

void TTqxEditorForm::keyPressEvent(QKeyEvent *event)
{
    // Escape is swallowed so that QDialog does not reject the window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
