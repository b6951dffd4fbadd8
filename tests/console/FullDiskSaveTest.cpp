#include "FileBytes.h"
#include "FileSizeLimit.h"
#include "frmLog.h"
#include "frmTqxEditor.h"
#include "ScriptedPrompter.h"
#include "Settings.h"
#include "StatusPanels.h"
#include "TempDatabase.h"
#include "TempSettings.h"
#include "UploadScheduler.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// What a writer did in the child: the error it raised ("" when none) and
// what is left of the data it was asked to keep.
QByteArray report(const std::function<QByteArray()> &work)
{
    try {
        const QByteArray left = work();
        return "saved|" + left;
    } catch (const std::exception &error) {
        return QByteArray("error:") + error.what() + "|";
    }
}

QByteArray logLines(const TLogForm &log)
{
    return log.lines().join(QLatin1Char(',')).toUtf8();
}

} // namespace

// On a disk that fills part-way through the save, every writer that saves a
// file says that writing it failed (it was created: not "Cannot create") and
// why, in the system's words; keeps the file it would have replaced, and
// keeps its own data.
TEST(FullDiskSave, EveryWriterReportsTheFailureAndKeepsTheOldFileAndItsData)
{
    QTemporaryDir dir;
    TempSettings settings;
    // Built here, saving in the child.
    TempDatabase db;
    db.addPrinter(QStringLiteral("R1"), QStringLiteral("127.0.0.1"), QStringLiteral("Dock 4"));
    const std::unique_ptr<TDMod> dmod = db.createDMod();
    ScriptedPrompter editorBoxes;
    TTqxEditorForm editor(*dmod->PrinterInfo, editorBoxes);
    editor.EditMemo->setPlainText(QStringLiteral("^XA\n^FO50,50^FDa label longer than what fits^FS\n^XZ"));
    const QString target = dir.filePath(QStringLiteral("target.txt"));
    const QByteArray old = "the file as it was before, long enough to be over the limit\r\n";
    const QByteArray oldSettings = "; site notes\n[Schedule]\nEnabled=0\nFileName=/srv/fw/a.bin\n[Network]\nTrapPort="
                                   + QByteArray::number(settings.trapPort()) + "\n";

    const struct {
        const char *name;
        const char *errorStart; // the error text starts so
        const char *left; // the data kept after the failure
        std::function<QByteArray()> work;
        QString file;
        QByteArray before;
    } cases[] = {
        {"log: Save...", "Cannot write file \"", "third,second,first",
         [&] {
             ScriptedPrompter prompter;
             TLogForm log(prompter);
             for (const char *line : {"first", "second", "third"})
                 log.AddLogLine(QString::fromLatin1(line));
             prompter.answerFile(target);
             return report([&] {
                        log.Save1Click();
                        return QByteArray();
                    })
                    + logLines(log);
         },
         target, old},
        {"log: Clear, save first: Yes", "Cannot write file \"", "third,second,first",
         [&] {
             ScriptedPrompter prompter;
             TLogForm log(prompter);
             for (const char *line : {"first", "second", "third"})
                 log.AddLogLine(QString::fromLatin1(line));
             prompter.answer(Prompter::Yes);
             prompter.answerFile(target);
             return report([&] {
                        log.Clear1Click();
                        return QByteArray();
                    })
                    + logLines(log);
         },
         target, old},
        {"upload list", "Cannot write file \"", "",
         [&] {
             return report([&] {
                 UploadScheduler::writeList(target, {QStringLiteral("127.0.7.1"), QStringLiteral("127.0.7.2"),
                                                     QStringLiteral("127.0.7.3"), QStringLiteral("127.0.7.4")});
                 return QByteArray();
             });
         },
         target, old},
        {"TQX editor: Save", "Cannot write file \"", "Untitled",
         [&] {
             editorBoxes.answerFile(target);
             editor.btnSaveClick();
             const QString shown = editorBoxes.texts().join(QLatin1Char('|'));
             return (shown.isEmpty() ? QByteArray("saved|") : "error:" + shown.toUtf8() + "|")
                    + editor.TqxStatusBar->panelText(1).toUtf8();
         },
         target, old},
        {"settings", "Cannot save the settings file \"", "",
         [&] {
             return report([&] {
                 Settings schedule(QStringLiteral("Schedule"));
                 schedule.writeInteger(QStringLiteral("Enabled"), 1);
                 schedule.writeString(QStringLiteral("FileName"), QStringLiteral("/srv/fw/a much longer name.bin"));
                 schedule.sync();
                 return QByteArray();
             });
         },
         settings.filePath(), oldSettings},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(c.file, c.before);
        const std::optional<QByteArray> result = runWithFileSizeLimit(16, c.work);
        ASSERT_TRUE(result.has_value());
        // The file by its path, then the system's reason ("File too large" for
        // the size limit that stands in for the full disk).
        const QByteArray expectedError = QByteArray("error:") + c.errorStart + QDir::toNativeSeparators(c.file).toUtf8()
                                         + "\". " + strerror(EFBIG);
        const qsizetype bar = result->lastIndexOf('|');
        EXPECT_EQ(result->left(bar), expectedError);
        EXPECT_EQ(result->mid(bar + 1), QByteArray(c.left));
        EXPECT_EQ(readFileBytes(c.file), c.before);
    }
}

// With room on the disk the same writers save (the limit itself is no fault).
TEST(FullDiskSave, WithRoomTheWritersSave)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("log.txt"));
    const std::optional<QByteArray> result = runWithFileSizeLimit(1 << 20, [&] {
        ScriptedPrompter prompter;
        TLogForm log(prompter);
        log.AddLogLine(QStringLiteral("only"));
        prompter.answer(Prompter::Yes);
        prompter.answerFile(target);
        return report([&] {
            log.Clear1Click();
            return logLines(log);
        });
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, QByteArray("saved|"));
    EXPECT_EQ(readFileBytes(target), QByteArray("only\r\n"));
}
