/*
 * Drives the TQX editor form offscreen and checks what reaches the printer port, the disk and the
 * user. EditorRig builds the form over temporary settings, a temporary database holding at most
 * one printer, and a scripted prompter that records message boxes and answers file dialogs. Each
 * test types or loads text, presses Print, Open or Save, and then inspects several things: the
 * bytes a loopback listener received, the file written, the status-bar panels and the recorded
 * prompts. Sends finish after the trigger returns, so the tests wait on sendFinished, whose first
 * argument reports success, before reading the sink or the prompts.
 */
#include "FileBytes.h"
#include "frmTqxEditor.h"

#include "RawPortSink.h"
#include "ScriptedPrompter.h"
#include "StatusPanels.h"
#include "TempDatabase.h"
#include "TempSettings.h"
#include "WaitUntil.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <memory>

namespace {

const QString Loopback = QStringLiteral("127.0.0.1");
// Every failed send is reported as the error text followed by this hint. The tests therefore
// compare the tail exactly, and the head only where the error text is predictable.
const QString SendHint = QStringLiteral("\n\n\rPlease make sure RTEL is on and RTEL Port is set to 9100");

struct EditorRig {
    // rawPort 0: a port that refuses; printer false: an empty printer list.
    explicit EditorRig(quint16 rawPort, bool printer = true)
    {
        // The listener is destroyed when this block ends. That leaves a port the system just
        // handed out with nothing listening on it, so connects to it are refused rather than left
        // waiting.
        if (rawPort == 0) {
            QTcpServer server;
            server.listen(QHostAddress(Loopback), 0);
            rawPort = server.serverPort();
        }
        // The form takes the raw port from these settings and the host from the printer row, so
        // both must be stored before the data module and the form are built.
        settings.setValue(QStringLiteral("Network"), QStringLiteral("RawPort"), rawPort);
        if (printer)
            db.addPrinter(QStringLiteral("R1"), Loopback, QStringLiteral("Dock 4"));
        dmod = db.createDMod();
        form = std::make_unique<TTqxEditorForm>(*dmod->PrinterInfo, prompter);
    }

    // Panel 0 shows the printer's location and address, panel 1 the file, and panel 2 the send
    // state.
    QString panel(int index) const { return form->TqxStatusBar->panelText(index); }

    // Presses Print and waits for the end of the send.
    bool send() const
    {
        // The spy is created before the trigger so the signal is watched from the start; wait
        // gives false if five seconds pass without it.
        QSignalSpy finished(form.get(), &TTqxEditorForm::sendFinished);
        form->btnPrint->trigger();
        return finished.wait(5000);
    }

    TempSettings settings;
    ScriptedPrompter prompter;
    TempDatabase db;
    std::unique_ptr<TDMod> dmod;
    std::unique_ptr<TTqxEditorForm> form;
};

// Pins the caption, the four toolbar tooltips in order with two separators, and the three status
// panels with their widths and opening texts.
TEST(TqxEditorForm, WindowToolBarAndStatusBar)
{
    EditorRig rig(0);
    EXPECT_EQ(rig.form->windowTitle(), QStringLiteral("TQX Editor"));
    const QList<QAction *> actions = rig.form->ToolBar1->actions();
    QStringList hints;
    int separators = 0;
    for (QAction *action : actions) {
        if (action->isSeparator())
            ++separators;
        else
            hints << action->toolTip();
    }
    EXPECT_EQ(hints, (QStringList{QStringLiteral("Open File"), QStringLiteral("Save File"), QStringLiteral("Print"),
                                  QStringLiteral("Help")}));
    EXPECT_EQ(separators, 2);
    EXPECT_EQ(rig.form->TqxStatusBar->panelCount(), 3);
    EXPECT_EQ(rig.form->TqxStatusBar->panelWidth(0), 270);
    EXPECT_EQ(rig.form->TqxStatusBar->panelWidth(1), 250);
    EXPECT_EQ(rig.form->TqxStatusBar->panelWidth(2), 50);
    EXPECT_EQ(rig.panel(0), QStringLiteral("Dock 4 (127.0.0.1)"));
    EXPECT_EQ(rig.panel(1), QStringLiteral("Untitled"));
    EXPECT_EQ(rig.panel(2), QStringLiteral("Idle"));

    // Escape keeps the window and its unsaved text.
    rig.form->show();
    rig.form->EditMemo->setPlainText(QStringLiteral("unsaved"));
    // Escape delivered to the memo must neither close the form nor clear the text.
    QTest::keyClick(rig.form->EditMemo, Qt::Key_Escape);
    EXPECT_TRUE(rig.form->isVisible());
    EXPECT_EQ(rig.form->EditMemo->toPlainText(), QStringLiteral("unsaved"));
}

// Types each case with real key presses, so Return makes the editor's own line breaks, then
// compares the exact bytes of the one connection.
TEST(TqxEditorForm, SendsEveryLineWithCrLfToTheRawPort)
{
    struct Case {
        const char *name;
        QString typed; // keys; "\n" presses Return
        QByteArray expected;
    };
    const QString longLine = QString(600, QLatin1Char('X'));
    // Each line goes out followed by CR LF, and a final break adds no empty line. A 600-character
    // line, wider than the editor, stays one line. An empty editor still connects and reports Data
    // Sent while sending zero bytes.
    const Case cases[] = {
        {"two lines", QStringLiteral("A\nB"), QByteArray("A\r\nB\r\n")},
        {"final line break", QStringLiteral("A\nB\n"), QByteArray("A\r\nB\r\n")},
        {"empty lines inside", QStringLiteral("A\n\n\nB"), QByteArray("A\r\n\r\n\r\nB\r\n")},
        {"a line wider than the editor", longLine, longLine.toLatin1() + "\r\n"},
        {"empty editor", QString(), QByteArray()},
    };
    RawPortSink sink;
    ASSERT_TRUE(sink.listen(QHostAddress(Loopback), 0));
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        sink.clear();
        EditorRig rig(sink.port());
        // Example: "A\nB\n" splits into A, B and an empty piece, so Return is pressed twice and
        // nothing is typed after the second press.
        const QStringList pieces = test.typed.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                QTest::keyClick(rig.form->EditMemo, Qt::Key_Return);
            QTest::keyClicks(rig.form->EditMemo, pieces[i]);
        }
        QSignalSpy finished(rig.form.get(), &TTqxEditorForm::sendFinished);
        rig.form->btnPrint->trigger();
        // Checked straight after the trigger, while the send is still under way: the panel reads
        // Connecting and Print stays disabled until the send ends.
        EXPECT_EQ(rig.panel(2), QStringLiteral("Connecting..."));
        EXPECT_FALSE(rig.form->btnPrint->isEnabled());
        ASSERT_TRUE(finished.wait(5000));
        EXPECT_TRUE(finished.first().at(0).toBool());
        // Waiting for the listener to see the close makes sure every byte has arrived before the
        // content is compared.
        ASSERT_TRUE(waitUntil([&] { return sink.closedCount() == 1; }));
        ASSERT_EQ(sink.connections().size(), 1);
        EXPECT_EQ(sink.connections().first(), test.expected);
        // Success shows exactly one Information box, then panel 2 returns to Idle and Print is
        // enabled again.
        EXPECT_EQ(rig.prompter.texts(), QStringList{QStringLiteral("Data Sent")});
        EXPECT_EQ(rig.prompter.shown().first().kind, Prompter::Kind::Information);
        EXPECT_EQ(rig.panel(2), QStringLiteral("Idle"));
        EXPECT_TRUE(rig.form->btnPrint->isEnabled());
    }
}

// Two sends from one form give two separate connections, each carrying the whole text.
TEST(TqxEditorForm, EachSendOpensItsOwnConnection)
{
    RawPortSink sink;
    ASSERT_TRUE(sink.listen(QHostAddress(Loopback), 0));
    EditorRig rig(sink.port());
    rig.form->EditMemo->setPlainText(QStringLiteral("^XA"));
    ASSERT_TRUE(rig.send());
    ASSERT_TRUE(rig.send());
    ASSERT_TRUE(waitUntil([&] { return sink.closedCount() == 2; }));
    EXPECT_EQ(sink.connections(), (QList<QByteArray>{"^XA\r\n", "^XA\r\n"}));
}

// A refused port and a printer list with no rows both end as a failed send. With no printer row,
// panel 0 has an empty location and address, giving " ()". That case's error text is not pinned;
// it only has to put something before the hint.
TEST(TqxEditorForm, AFailedSendShowsTheErrorWithTheHint)
{
    struct Case {
        const char *name;
        bool printer;
        const char *error; // nullptr: any text
        const char *panel0;
    };
    for (const Case test : {Case{"refused port", true, "Connection refused", "Dock 4 (127.0.0.1)"},
                            Case{"empty printer list", false, nullptr, " ()"}}) {
        SCOPED_TRACE(test.name);
        EditorRig rig(0, test.printer);
        EXPECT_EQ(rig.panel(0), QString::fromLatin1(test.panel0));
        rig.form->EditMemo->setPlainText(QStringLiteral("A"));
        QSignalSpy finished(rig.form.get(), &TTqxEditorForm::sendFinished);
        rig.form->btnPrint->trigger();
        ASSERT_TRUE(finished.wait(5000));
        EXPECT_FALSE(finished.first().at(0).toBool());
        ASSERT_EQ(rig.prompter.shown().size(), 1);
        EXPECT_EQ(rig.prompter.shown().first().kind, Prompter::Kind::Error);
        const QString text = rig.prompter.lastText();
        EXPECT_TRUE(text.endsWith(SendHint)) << text.toStdString();
        if (test.error)
            EXPECT_EQ(text, QString::fromLatin1(test.error) + SendHint);
        else
            EXPECT_GT(text.size(), SendHint.size());
        EXPECT_EQ(rig.panel(2), QStringLiteral("Idle"));
        EXPECT_TRUE(rig.form->btnPrint->isEnabled());
    }
}

// Open reads bare LF, bare CR and CR LF each as one line break. Neither dialog may leave the
// process's working directory changed.
TEST(TqxEditorForm, OpenAndSaveUseCrLfAndKeepTheWorkingDirectory)
{
    EditorRig rig(0);
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString workingDir = QDir::currentPath();
    const QString source = elsewhere.filePath(QStringLiteral("label.txt"));
    writeFileBytes(source, "^XA\n^FO50,50\r^FDHi\r\n^XZ\n");

    rig.prompter.answerFile(source);
    rig.form->btnOpenClick();
    EXPECT_EQ(rig.form->EditMemo->toPlainText(), QStringLiteral("^XA\n^FO50,50\n^FDHi\n^XZ\n"));
    EXPECT_EQ(rig.form->fileName(), source);
    // Panel 1 may cut a long path with an ellipsis, so either a whole file name or the ellipsis is
    // accepted.
    EXPECT_TRUE(rig.panel(1).endsWith(QStringLiteral("label.txt")) || rig.panel(1).contains(QChar(0x2026)))
        << rig.panel(1).toStdString();
    EXPECT_EQ(QDir::currentPath(), workingDir);

    // Lines joined with CR LF; nothing added after the last line.
    const QString saved = elsewhere.filePath(QStringLiteral("saved.txt"));
    rig.prompter.answerFile(saved);
    rig.form->btnSaveClick();
    // The opened file ended in a break, so the editor's last line is empty and the CR LF join ends
    // with CR LF. With "A\nB" there is no empty last line, so the file ends at B.
    EXPECT_EQ(readFileBytes(saved), QByteArray("^XA\r\n^FO50,50\r\n^FDHi\r\n^XZ\r\n"));
    rig.form->EditMemo->setPlainText(QStringLiteral("A\nB"));
    rig.prompter.answerFile(saved);
    rig.form->btnSaveClick();
    EXPECT_EQ(readFileBytes(saved), QByteArray("A\r\nB"));
    EXPECT_EQ(rig.form->fileName(), saved);
    EXPECT_EQ(QDir::currentPath(), workingDir);

    // Three dialogs were opened in the order Open, Save, Save. The filters, the txt suffix and the
    // overwrite question are pinned as given.
    const QList<Prompter::FileDialog> dialogs = rig.prompter.fileDialogs();
    ASSERT_EQ(dialogs.size(), 3);
    EXPECT_EQ(dialogs[0].filter, QStringLiteral("Text Filess (*.txt)|*.txt|All Files (*.*)|*.*"));
    EXPECT_EQ(dialogs[1].filter, QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*"));
    for (const Prompter::FileDialog &dialog : dialogs)
        EXPECT_EQ(dialog.defaultSuffix, QStringLiteral("txt"));
    EXPECT_TRUE(dialogs[1].overwritePrompt);
    EXPECT_TRUE(rig.prompter.shown().isEmpty());
}

// With no answer queued, the prompter cancels the dialog, and a cancel shows nothing. A missing
// file and a missing folder each give one Error box, and the text, the file name and panel 1 stay
// as they were.
TEST(TqxEditorForm, CancelledAndFailedFileDialogsChangeNothing)
{
    EditorRig rig(0);
    QTemporaryDir elsewhere;
    rig.form->EditMemo->setPlainText(QStringLiteral("kept"));

    rig.form->btnOpenClick(); // cancelled
    rig.form->btnSaveClick(); // cancelled
    EXPECT_TRUE(rig.prompter.shown().isEmpty());

    rig.prompter.answerFile(elsewhere.filePath(QStringLiteral("missing.txt")));
    rig.form->btnOpenClick();
    rig.prompter.answerFile(elsewhere.filePath(QStringLiteral("no/such/folder/out.txt")));
    rig.form->btnSaveClick();

    ASSERT_EQ(rig.prompter.shown().size(), 2);
    for (const ScriptedPrompter::Shown &box : rig.prompter.shown()) {
        EXPECT_EQ(box.kind, Prompter::Kind::Error);
        EXPECT_FALSE(box.text.isEmpty());
    }
    EXPECT_EQ(rig.form->EditMemo->toPlainText(), QStringLiteral("kept"));
    EXPECT_EQ(rig.panel(1), QStringLiteral("Untitled"));
    EXPECT_TRUE(rig.form->fileName().isEmpty());
}

// A raw port that reads a few bytes and then resets the connection, as a
// printer that stopped taking data does.
class ResettingPort : public QObject
{
public:
    // Counts the bytes read on each connection in a heap counter that is freed with its socket.
    // Once readFirst bytes have arrived, it turns on SO_LINGER with a zero timeout, so the abort
    // sends a reset instead of an orderly close.
    explicit ResettingPort(qint64 readFirst)
        : m_readFirst(readFirst)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                auto *got = new qint64(0);
                connect(socket, &QObject::destroyed, this, [got] { delete got; });
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, got] {
                    *got += socket->read(m_readFirst - *got).size();
                    if (*got < m_readFirst)
                        return;
                    const linger hard{1, 0};
                    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                    socket->abort();
                    socket->deleteLater();
                    ++m_resets;
                });
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress(Loopback), 0); }
    quint16 port() const { return m_server.serverPort(); }
    int resets() const { return m_resets; }

private:
    QTcpServer m_server;
    qint64 m_readFirst;
    int m_resets = 0;
};

// The port takes ten bytes and then resets the connection while the client still has data queued,
// so the write fails. All four attempts must end as errors, never as Data Sent, and the form must
// be ready again after each one.
TEST(TqxEditorForm, DataSentOnlyWhenThePrinterTookEveryByte)
{
    ResettingPort port(10);
    ASSERT_TRUE(port.listen());
    EditorRig rig(port.port());
    // About 2.9 MB: far more than the socket buffers hold.
    QString text;
    // Each line is 57 characters plus its break, so 45000 lines make 45000 × 59 bytes once every
    // break is sent as CR LF.
    for (int i = 0; i < 45000; ++i)
        text += QStringLiteral("^FO50,%1^A0N,30,30^FDLine %1 of the label text^FS\n").arg(i, 6, 10, QLatin1Char('0'));
    rig.form->EditMemo->setPlainText(text);
    for (int attempt = 1; attempt <= 4; ++attempt) {
        SCOPED_TRACE(attempt);
        rig.prompter.clear();
        QSignalSpy finished(rig.form.get(), &TTqxEditorForm::sendFinished);
        rig.form->btnPrint->trigger();
        ASSERT_TRUE(finished.wait(15000));
        EXPECT_FALSE(finished.first().at(0).toBool());
        // The reset count matching the attempt number shows that each attempt opened a fresh
        // connection and reached the reset.
        EXPECT_EQ(port.resets(), attempt);
        ASSERT_EQ(rig.prompter.shown().size(), 1);
        EXPECT_EQ(rig.prompter.shown().first().kind, Prompter::Kind::Error);
        EXPECT_EQ(rig.prompter.lastText(), QStringLiteral("Connection reset by peer") + SendHint);
        EXPECT_EQ(rig.panel(2), QStringLiteral("Idle"));
        EXPECT_TRUE(rig.form->btnPrint->isEnabled());
    }
}

// Opened files are taken as 8-bit text, so every byte survives the save and the send unchanged.
// Only line breaks are rewritten: CR LF after each line on send, and CR LF between lines on save.
TEST(TqxEditorForm, AnOpenedFileSavesAndSendsExactlyAsRead)
{
    QByteArray everyHighByte;
    for (int b = 0x80; b <= 0xff; ++b)
        everyHighByte += char(b);
    QByteArray controls;
    // CR and LF are left out because they count as line breaks; 0x7f is added after the loop.
    for (int b = 0x01; b < 0x20; ++b) {
        if (b != '\r' && b != '\n')
            controls += char(b);
    }
    controls += char(0x7f);
    struct Case {
        const char *name;
        QByteArray file;
        QByteArray saved; // lines end with CR LF, whatever the file had
        QByteArray sent;
    };
    // In "line ends mixed", "d\n\re" reads LF and then CR as two breaks, giving an empty line
    // between d and e. A file with no final break saves without one but is sent with one.
    const Case cases[] = {
        {"no-break spaces",
         "A\xa0"
         "B\xa0\r\n\xa0\xa0",
         "A\xa0"
         "B\xa0\r\n\xa0\xa0",
         "A\xa0"
         "B\xa0\r\n\xa0\xa0\r\n"},
        {"every byte from 0x80 on", everyHighByte, everyHighByte, everyHighByte + "\r\n"},
        {"control bytes", controls + "\r\n" + controls, controls + "\r\n" + controls,
         controls + "\r\n" + controls + "\r\n"},
        {"line ends mixed", "a\rb\nc\r\nd\n\re\r\n", "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n", "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n"},
        {"Latin-1 text",
         "Gr\xf6\xdf"
         "e \xa3"
         "5 \xa9\xbf\xd7",
         "Gr\xf6\xdf"
         "e \xa3"
         "5 \xa9\xbf\xd7",
         "Gr\xf6\xdf"
         "e \xa3"
         "5 \xa9\xbf\xd7\r\n"},
    };
    RawPortSink sink;
    ASSERT_TRUE(sink.listen(QHostAddress(Loopback), 0));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sink.clear();
        EditorRig rig(sink.port());
        const QString source = dir.filePath(QStringLiteral("in.txt"));
        const QString saved = dir.filePath(QStringLiteral("out.txt"));
        // Removing the previous case's output keeps a stale file from passing the comparison.
        QFile::remove(saved);
        writeFileBytes(source, c.file);
        rig.prompter.answerFile(source);
        rig.form->btnOpenClick();
        rig.prompter.answerFile(saved);
        rig.form->btnSaveClick();
        // Comparing hex strings makes any mismatch print readable bytes.
        EXPECT_EQ(readFileBytes(saved).toHex(' '), c.saved.toHex(' '));
        // Saving moves the form's file name to the new path.
        EXPECT_EQ(rig.form->fileName(), saved);

        ASSERT_TRUE(rig.send());
        ASSERT_TRUE(waitUntil([&] { return sink.closedCount() == 1; }));
        ASSERT_EQ(sink.connections().size(), 1);
        EXPECT_EQ(sink.connections().first().toHex(' '), c.sent.toHex(' '));
        EXPECT_EQ(rig.prompter.texts(), QStringList{QStringLiteral("Data Sent")});
    }
}

// A character outside the 8-bit set blocks both Save and Print. Each such character is named once,
// quoted with its code point, in order of first appearance.
TEST(TqxEditorForm, ACharacterTheEightBitSetCannotHoldIsNamedBeforeSavingOrSending)
{
    struct Case {
        const char *name;
        QString typed;
        QString named;
    };
    // "Several": the euro appears twice but is named once, ö and ß fit the 8-bit set and are not
    // named, and the em dash follows the euro. The emoji is named by its single code point, not as
    // two surrogates.
    const Case cases[] = {
        {"euro", QStringLiteral("Preis 5\u20ac"), QStringLiteral("\"\u20ac\" (U+20AC)")},
        {"several, each named once", QStringLiteral("Preis 5\u20ac \u2014 Gr\u00f6\u00dfe \u20ac"),
         QStringLiteral("\"\u20ac\" (U+20AC), \"\u2014\" (U+2014)")},
        {"beyond the basic plane", QStringLiteral("x\U0001F600"), QStringLiteral("\"\U0001F600\" (U+1F600)")},
    };
    RawPortSink sink;
    ASSERT_TRUE(sink.listen(QHostAddress(Loopback), 0));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditorRig rig(sink.port());
        rig.form->show();
        // One key per character, as a keyboard layout that has it would send.
        for (const char32_t ch : c.typed.toUcs4())
            QTest::sendKeyEvent(QTest::Click, rig.form->EditMemo, Qt::Key_unknown, QString::fromUcs4(&ch, 1),
                                Qt::NoModifier);
        // The editor must have taken each key's text, including a character beyond the basic plane
        // sent as one key.
        ASSERT_EQ(rig.form->EditMemo->toPlainText(), c.typed);
        const QString box = QStringLiteral("The printer's 8-bit character set cannot hold ") + c.named
                            + QStringLiteral(".\n\n");

        const QString path = dir.filePath(QStringLiteral("never.txt"));
        rig.prompter.answerFile(path);
        rig.form->btnSaveClick();
        // No file is written, and panel 1 still reads Untitled.
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(rig.panel(1), QStringLiteral("Untitled"));

        rig.form->btnPrint->trigger();
        // Print is refused before any connect, so panel 2 is Idle and Print is enabled again as
        // soon as the trigger returns.
        EXPECT_EQ(rig.panel(2), QStringLiteral("Idle"));
        EXPECT_TRUE(rig.form->btnPrint->isEnabled());
        // The short wait lets any connection that did start reach the sink before the sink is
        // checked for emptiness.
        QTest::qWait(100);

        // The two boxes share their opening and differ only in their last sentence.
        EXPECT_EQ(rig.prompter.texts(),
                  (QStringList{box + QStringLiteral("Nothing was saved."), box + QStringLiteral("Nothing was sent.")}));
        for (const ScriptedPrompter::Shown &shown : rig.prompter.shown())
            EXPECT_EQ(shown.kind, Prompter::Kind::Error);
        EXPECT_TRUE(sink.connections().isEmpty());
        EXPECT_EQ(rig.form->EditMemo->toPlainText(), c.typed);
    }
}

} // namespace
