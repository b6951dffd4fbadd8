/*
 * Tests the log window TLogForm, driving it only through a ScriptedPrompter that answers its
 * questions and file dialogs. The window keeps its lines newest first and capped at
 * TLogForm::MaxLines, and turns any line break inside a line into a space. Its read-only memo
 * mirrors the stored lines. Save writes the lines with CRLF endings to the file chosen in the
 * dialog. Clear first asks whether to save. Each test compares form.lines() with lists from
 * numbered() and then checks that the memo shows the same text.
 */
#include "FileBytes.h"
#include "ScriptedPrompter.h"
#include "TempSettings.h"
#include "frmLog.h"
#include "frmMain.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>

#include <stdexcept>

namespace {

QStringList numbered(int first, int last)
{
    QStringList lines;
    for (int i = last; i >= first; --i)
        lines << QStringLiteral("line %1").arg(i);
    return lines;
}

class LogFormTest : public ::testing::Test
{
protected:
    void fill(int count)
    {
        for (int i = 1; i <= count; ++i)
            form.AddLogLine(QStringLiteral("line %1").arg(i));
    }
    // What the operator sees matches the log's lines.
    void expectMemoShowsLines() { EXPECT_EQ(form.LogMemo->toPlainText(), form.lines().join(QLatin1Char('\n'))); }

    // Declared before form because members are built in declaration order, and form takes this
    // prompter when it is built; form is also destroyed first.
    ScriptedPrompter prompter;
    TLogForm form{prompter};
    // Gives each test its own empty folder for saved files.
    QTemporaryDir dir;
};

} // namespace

TEST_F(LogFormTest, WindowIsTheLogWithItsPopup)
{
    EXPECT_EQ(LogForm, &form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Vantrel Log"));
    EXPECT_EQ(form.size(), QSize(512, 399));
    EXPECT_TRUE(form.LogMemo->isReadOnly());
    EXPECT_EQ(form.Save1->text(), QStringLiteral("Save..."));
    EXPECT_EQ(form.Clear1->text(), QStringLiteral("Clear"));
}

TEST_F(LogFormTest, NewestLineFirstAndTheOldestDropsAtTheCap)
{
    fill(149);
    EXPECT_EQ(form.lines(), numbered(1, 149));
    form.AddLogLine(QStringLiteral("line 150"));
    EXPECT_EQ(form.lines().size(), TLogForm::MaxLines);
    EXPECT_EQ(form.lines(), numbered(1, 150));

    form.AddLogLine(QStringLiteral("line 151"));
    form.AddLogLine(QStringLiteral("line 152"));
    EXPECT_EQ(form.lines().size(), 150);
    EXPECT_EQ(form.lines().first(), QStringLiteral("line 152"));
    EXPECT_EQ(form.lines().last(), QStringLiteral("line 3"));
    EXPECT_EQ(form.lines(), numbered(3, 152));
    expectMemoShowsLines();
}

// A CRLF pair becomes one space while each lone CR or LF becomes its own space, so
// "two\n\nbreaks\r" shows two spaces in the middle and one at the end. The escaped bytes in the
// last case likewise become spaces.
TEST_F(LogFormTest, LinesHoldingBreaksStayOneLineEachAcrossTheCap)
{
    const struct {
        const char *text;
        const char *shown;
    } cases[] = {
        {"agent said\r\nno route", "agent said no route"},
        {"lf\nonly", "lf only"},
        {"cr\ronly", "cr only"},
        {"two\n\nbreaks\r", "two  breaks "},
        {"\xe2\x80\xa8separator\xe2\x80\xa9", " separator "},
    };
    // The break cases go in first and fill() then pushes every one of them out, so the loop below
    // checks flattening on lines that each evict the oldest.
    for (const auto &c : cases)
        form.AddLogLine(QString::fromUtf8(c.text));
    fill(TLogForm::MaxLines);
    // The first cases are gone at the cap, the memo still shows the stored lines.
    EXPECT_EQ(form.lines(), numbered(1, TLogForm::MaxLines));
    expectMemoShowsLines();
    // One text block per stored line shows that no break from the evicted cases survived into the
    // memo.
    EXPECT_EQ(form.LogMemo->document()->blockCount(), TLogForm::MaxLines);

    // Each case is checked as it arrives at the top, with the cap already reached, so the
    // flattening and the eviction happen together.
    for (const auto &c : cases) {
        form.AddLogLine(QString::fromUtf8(c.text));
        EXPECT_EQ(form.lines().first(), QString::fromUtf8(c.shown)) << c.text;
    }
    EXPECT_EQ(form.lines().size(), TLogForm::MaxLines);
    EXPECT_EQ(form.LogMemo->document()->blockCount(), TLogForm::MaxLines);
    expectMemoShowsLines();
}

// The main window's AddLogLine ends up in this fixture's form, which is the global LogForm checked
// in the first test.
TEST_F(LogFormTest, TheMainWindowsLogLinesGoToTheLogWindow)
{
    // Built before the main window, whose construction reads the settings.
    TempSettings settings;
    TMainForm main;
    main.AddLogLine(QStringLiteral("SNMP Error - 127.0.0.9 : Status - 2 : 1.3.6.1 x"));
    EXPECT_EQ(form.lines(), QStringList{QStringLiteral("SNMP Error - 127.0.0.9 : Status - 2 : 1.3.6.1 x")});
    expectMemoShowsLines();
}

TEST_F(LogFormTest, SaveWritesNewestFirstWithCrLfAfterEachLine)
{
    fill(3);
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    // A longer file already at the path shows that saving truncates it: if it only overwrote, the
    // tail of the old text would remain.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older and much longer file that must be replaced entirely\n");
    old.close();

    prompter.answerFile(path);
    form.Save1Click();
    // Every line, including the last, ends with CRLF, and the newest comes first.
    EXPECT_EQ(readFileBytes(path), QByteArray("line 3\r\nline 2\r\nline 1\r\n"));
    ASSERT_EQ(prompter.fileDialogs().size(), 1);
    const Prompter::FileDialog dialog = prompter.fileDialogs().first();
    EXPECT_EQ(dialog.filter, QStringLiteral("Text Files (*.txt)|*.txt"));
    EXPECT_EQ(dialog.defaultSuffix, QStringLiteral("txt"));
    // The dialog is told not to ask about overwriting, and no other box appears either.
    EXPECT_FALSE(dialog.overwritePrompt);
    // No question about replacing the file.
    EXPECT_TRUE(prompter.shown().isEmpty());
    EXPECT_EQ(form.lines().size(), 3);
}

// With no lines there are no CRLFs, so the file holds zero bytes.
TEST_F(LogFormTest, SavingAnEmptyLogWritesAnEmptyFile)
{
    const QString path = dir.filePath(QStringLiteral("empty.txt"));
    prompter.answerFile(path);
    form.Save1Click();
    EXPECT_EQ(readFileBytes(path), QByteArray());
}

// The parent folders do not exist, so the write fails. The error must name the path, and the two
// lines stay in the log.
TEST_F(LogFormTest, FailedSaveRaisesAndKeepsTheLog)
{
    fill(2);
    const QString path = dir.filePath(QStringLiteral("no/such/folder/log.txt"));
    prompter.answerFile(path);
    try {
        form.Save1Click();
        FAIL() << "no error raised";
    } catch (const std::runtime_error &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(path)) << error.what();
    }
    EXPECT_EQ(form.lines().size(), 2);
}

// Yes offers the save dialog, and the log empties unless the save raises; cancelling the dialog
// still empties it. No empties without a dialog, and Cancel leaves everything as it was.
TEST_F(LogFormTest, ClearFollowsTheAnswerToItsQuestion)
{
    struct Case {
        const char *name;
        int answer;
        bool chooseFile; // a file is chosen in the save dialog
        bool failingFile; // ... one that cannot be written
        bool emptied;
        bool written;
        bool raises;
    } cases[] = {
        {"yes and save", Prompter::Yes, true, false, true, true, false},
        {"yes, save cancelled", Prompter::Yes, false, false, true, false, false},
        {"yes, save fails", Prompter::Yes, true, true, false, false, true},
        {"no", Prompter::No, false, false, true, false, false},
        {"cancel", Prompter::Cancel, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh prompter and log per case, so that scripted answers and recorded boxes do not
        // carry over between cases.
        ScriptedPrompter local;
        TLogForm log(local);
        log.AddLogLine(QStringLiteral("first"));
        log.AddLogLine(QStringLiteral("second"));
        // Cases that choose no file still get a distinct path, named after the case, so the
        // existence check below can show that nothing was written.
        const QString path = dir.filePath(c.failingFile ? QStringLiteral("missing/dir/x.txt")
                                                        : QString::fromLatin1(c.name) + QStringLiteral(".txt"));
        local.answer(c.answer);
        if (c.chooseFile)
            local.answerFile(path);
        bool raised = false;
        try {
            log.Clear1Click();
        } catch (const std::runtime_error &) {
            raised = true;
        }
        EXPECT_EQ(raised, c.raises);
        ASSERT_GE(local.shown().size(), 1);
        EXPECT_EQ(local.shown()[0].kind, Prompter::Kind::Information);
        EXPECT_EQ(local.shown()[0].text, QStringLiteral("Save log before clearing?"));
        EXPECT_EQ(local.shown()[0].buttons, Prompter::Yes | Prompter::No | Prompter::Cancel);
        EXPECT_EQ(log.lines().isEmpty(), c.emptied);
        EXPECT_EQ(log.LogMemo->toPlainText().isEmpty(), c.emptied);
        EXPECT_EQ(QFile::exists(path), c.written);
        if (c.written) {
            EXPECT_EQ(readFileBytes(path), QByteArray("second\r\nfirst\r\n"));
        }
        // With Yes the save dialog was offered, otherwise not.
        EXPECT_EQ(local.fileDialogs().size(), c.answer == Prompter::Yes ? 1 : 0);
    }
}
