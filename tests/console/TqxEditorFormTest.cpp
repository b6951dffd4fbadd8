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

#include <memory>

namespace {

const QString Loopback = QStringLiteral("127.0.0.1");
const QString SendHint = QStringLiteral("\n\n\rPlease make sure RTEL is on and RTEL Port is set to 9100");

struct EditorRig
{
    // rawPort 0: a port that refuses; printer false: an empty printer list.
    explicit EditorRig(quint16 rawPort, bool printer = true)
    {
        if (rawPort == 0) {
            QTcpServer server;
            server.listen(QHostAddress(Loopback), 0);
            rawPort = server.serverPort();
        }
        settings.setValue(QStringLiteral("Network"), QStringLiteral("RawPort"), rawPort);
        if (printer)
            db.addPrinter(QStringLiteral("R1"), Loopback, QStringLiteral("Dock 4"));
        dmod = db.createDMod();
        form = std::make_unique<TTqxEditorForm>(*dmod->PrinterInfo);
    }

    QString panel(int index) const { return form->TqxStatusBar->panelText(index); }

    // Presses Print and waits for the end of the send.
    bool send() const
    {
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

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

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
    QTest::keyClick(rig.form->EditMemo, Qt::Key_Escape);
    EXPECT_TRUE(rig.form->isVisible());
    EXPECT_EQ(rig.form->EditMemo->toPlainText(), QStringLiteral("unsaved"));
}

TEST(TqxEditorForm, SendsEveryLineWithCrLfToTheRawPort)
{
    struct Case {
        const char *name;
        QString typed;        // keys; "\n" presses Return
        QByteArray expected;
    };
    const QString longLine = QString(600, QLatin1Char('X'));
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
        const QStringList pieces = test.typed.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                QTest::keyClick(rig.form->EditMemo, Qt::Key_Return);
            QTest::keyClicks(rig.form->EditMemo, pieces[i]);
        }
        QSignalSpy finished(rig.form.get(), &TTqxEditorForm::sendFinished);
        rig.form->btnPrint->trigger();
        EXPECT_EQ(rig.panel(2), QStringLiteral("Connecting..."));
        EXPECT_FALSE(rig.form->btnPrint->isEnabled());
        ASSERT_TRUE(finished.wait(5000));
        EXPECT_TRUE(finished.first().at(0).toBool());
        ASSERT_TRUE(waitUntil([&] { return sink.closedCount() == 1; }));
        ASSERT_EQ(sink.connections().size(), 1);
        EXPECT_EQ(sink.connections().first(), test.expected);
        EXPECT_EQ(rig.prompter.texts(), QStringList{QStringLiteral("Data Sent")});
        EXPECT_EQ(rig.prompter.shown().first().kind, Prompter::Kind::Information);
        EXPECT_EQ(rig.panel(2), QStringLiteral("Idle"));
        EXPECT_TRUE(rig.form->btnPrint->isEnabled());
    }
}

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

TEST(TqxEditorForm, AFailedSendShowsTheErrorWithTheHint)
{
    struct Case {
        const char *name;
        bool printer;
        const char *error;   // nullptr: any text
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

TEST(TqxEditorForm, OpenAndSaveUseCrLfAndKeepTheWorkingDirectory)
{
    EditorRig rig(0);
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString workingDir = QDir::currentPath();
    const QString source = elsewhere.filePath(QStringLiteral("label.txt"));
    writeFile(source, "^XA\n^FO50,50\r^FDHi\r\n^XZ\n");

    rig.prompter.answerFile(source);
    rig.form->btnOpenClick();
    EXPECT_EQ(rig.form->EditMemo->toPlainText(), QStringLiteral("^XA\n^FO50,50\n^FDHi\n^XZ\n"));
    EXPECT_EQ(rig.form->fileName(), source);
    EXPECT_TRUE(rig.panel(1).endsWith(QStringLiteral("label.txt")) || rig.panel(1).contains(QChar(0x2026)))
        << rig.panel(1).toStdString();
    EXPECT_EQ(QDir::currentPath(), workingDir);

    // Lines joined with CR LF; nothing added after the last line.
    const QString saved = elsewhere.filePath(QStringLiteral("saved.txt"));
    rig.prompter.answerFile(saved);
    rig.form->btnSaveClick();
    EXPECT_EQ(fileBytes(saved), QByteArray("^XA\r\n^FO50,50\r\n^FDHi\r\n^XZ\r\n"));
    rig.form->EditMemo->setPlainText(QStringLiteral("A\nB"));
    rig.prompter.answerFile(saved);
    rig.form->btnSaveClick();
    EXPECT_EQ(fileBytes(saved), QByteArray("A\r\nB"));
    EXPECT_EQ(rig.form->fileName(), saved);
    EXPECT_EQ(QDir::currentPath(), workingDir);

    const QList<Prompter::FileDialog> dialogs = rig.prompter.fileDialogs();
    ASSERT_EQ(dialogs.size(), 3);
    EXPECT_EQ(dialogs[0].filter, QStringLiteral("Text Filess (*.txt)|*.txt|All Files (*.*)|*.*"));
    EXPECT_EQ(dialogs[1].filter, QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*"));
    for (const Prompter::FileDialog &dialog : dialogs)
        EXPECT_EQ(dialog.defaultSuffix, QStringLiteral("txt"));
    EXPECT_TRUE(dialogs[1].overwritePrompt);
    EXPECT_TRUE(rig.prompter.shown().isEmpty());
}

TEST(TqxEditorForm, CancelledAndFailedFileDialogsChangeNothing)
{
    EditorRig rig(0);
    QTemporaryDir elsewhere;
    rig.form->EditMemo->setPlainText(QStringLiteral("kept"));

    rig.form->btnOpenClick();   // cancelled
    rig.form->btnSaveClick();   // cancelled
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

} // namespace
