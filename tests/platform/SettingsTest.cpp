/*
 * Tests Settings, which reads and writes one group of the settings file, through TempSettings,
 * whose raw file bytes each test writes. A value that does not fit the reader's type raises
 * Settings::TypeError with a message naming the value, its group and the text as written. The port
 * and account accessors fall back to defaults, and port problems are listed by portProblems.
 * fileProblem names a settings path that is a folder, and sync then throws a runtime_error giving
 * the reason. The last test runs under a file size limit of zero and checks that storing values
 * the file already holds saves nothing and leaves the bytes unchanged.
 */
#include "FileBytes.h"
#include "FileSizeLimit.h"
#include "Settings.h"
#include "TempSettings.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// One hand-edited value, the reader to call on it, and the exact error message expected.
struct BadValue {
    const char *group;
    // A raw text that starts with "[" brings its own header, in any case; any other text is put
    // under "[group]".
    const char *raw; // the group's lines as a hand-edited file holds them
    const char *name;
    // Date calls readBinary with a size of 8; Binary calls it with no size.
    enum Reader { Integer, Binary, Date, String } reader;
    const char *error;
};

} // namespace

// A value that cannot be read as the type its reader expects raises the
// registry's error, naming the value, its group and what the file holds.
// A number stored as "@Variant(...)" is no registry number or text, and a
// quote left open makes a value unreadable whatever its type.
TEST(Settings, ValueOfAnotherTypeRaisesTheRegistryText)
{
    // Each case breaks one rule: text where a number is expected, "@" types where a number or text
    // is expected, a decimal number, or a quote left open. The message repeats the value as
    // written, so an open quote shows as a doubled quote at the start of the message's quoted
    // text.
    const BadValue cases[] = {
        {"Schedule", "Enabled=abc", "Enabled", BadValue::Integer,
         "Invalid data type for 'Enabled' in [Schedule]: \"abc\""},
        {"Schedule", "Enabled=@ByteArray(\\x1)", "Enabled", BadValue::Integer,
         "Invalid data type for 'Enabled' in [Schedule]: \"@ByteArray(\\x1)\""},
        {"Schedule", "Enabled=1.5", "Enabled", BadValue::Integer,
         "Invalid data type for 'Enabled' in [Schedule]: \"1.5\""},
        {"Schedule", "Enabled=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)", "Enabled", BadValue::Integer,
         "Invalid data type for 'Enabled' in [Schedule]: \"@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\""},
        {"Schedule", "Enabled=\"1 ; armed", "Enabled", BadValue::Integer,
         "Unclosed quote in 'Enabled' in [Schedule]: \"\"1 ; armed\""},
        {"Schedule", "[schedule]\nenabled = \"1", "Enabled", BadValue::Integer,
         "Unclosed quote in 'Enabled' in [Schedule]: \"\"1\""},
        {"Schedule", "Date=12345678", "Date", BadValue::Binary,
         "Invalid data type for 'Date' in [Schedule]: \"12345678\""},
        {"Schedule", "Date=some text", "Date", BadValue::Binary,
         "Invalid data type for 'Date' in [Schedule]: \"some text\""},
        {"Schedule", "Date=@ByteArray(abcd)", "Date", BadValue::Date,
         "Invalid data type for 'Date' in [Schedule]: \"@ByteArray(abcd)\""},
        {"Schedule", "Date=\"@ByteArray(abcdefgh)", "Date", BadValue::Binary,
         "Unclosed quote in 'Date' in [Schedule]: \"\"@ByteArray(abcdefgh)\""},
        {"Schedule", "FileName=@ByteArray(abc)", "FileName", BadValue::String,
         "Invalid data type for 'FileName' in [Schedule]: \"@ByteArray(abc)\""},
        {"Schedule", "FileName=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)", "FileName", BadValue::String,
         "Invalid data type for 'FileName' in [Schedule]: \"@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\""},
        {"Main", "AppCaption=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)", "AppCaption", BadValue::String,
         "Invalid data type for 'AppCaption' in [Main]: \"@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\""},
    };
    for (const BadValue &c : cases) {
        SCOPED_TRACE(c.raw);
        // A new TempSettings for each case, so each reads only its own text.
        TempSettings temp;
        const QByteArray raw(c.raw);
        temp.writeRaw(raw.startsWith('[') ? raw + "\n" : QByteArray("[") + c.group + "]\n" + raw + "\n");
        Settings group(QString::fromLatin1(c.group));
        const QString name = QString::fromLatin1(c.name);
        ASSERT_TRUE(group.contains(name));
        // A reader that returns instead of throwing reaches FAIL. The catch compares the whole
        // message, not just its start.
        try {
            switch (c.reader) {
            case BadValue::Integer:
                group.readInteger(name);
                break;
            case BadValue::Binary:
                group.readBinary(name);
                break;
            case BadValue::Date:
                group.readBinary(name, 8);
                break;
            case BadValue::String:
                group.readString(name);
                break;
            }
            FAIL() << "no error raised";
        } catch (const Settings::TypeError &error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), QString::fromLatin1(c.error));
        }
    }
}

// One Settings writes and syncs; a second Settings reads the values back. The bytes include NUL,
// 0xff, CR LF and "=", and the file name has a comma.
TEST(Settings, ValuesRoundTripThroughTheFile)
{
    TempSettings temp;
    const QByteArray bytes("\x00\x01\xff\x7f\x80\n\r=", 8);
    {
        Settings schedule(QStringLiteral("Schedule"));
        schedule.writeInteger(QStringLiteral("Enabled"), 1);
        schedule.writeBinary(QStringLiteral("Date"), bytes);
        schedule.writeString(QStringLiteral("FileName"), QStringLiteral("/srv/fw, v2.bin"));
        schedule.sync();
    }
    Settings schedule(QStringLiteral("Schedule"));
    EXPECT_EQ(schedule.readInteger(QStringLiteral("Enabled")), 1);
    EXPECT_EQ(schedule.readBinary(QStringLiteral("Date")), bytes);
    EXPECT_EQ(schedule.readString(QStringLiteral("FileName")), QStringLiteral("/srv/fw, v2.bin"));
}

// With no values in the file, contains is false, readString gives an empty string, readInteger
// gives its default argument, and readBinary gives empty bytes.
TEST(Settings, MissingValuesReadAsDefaults)
{
    TempSettings temp;
    Settings main(QStringLiteral("Main"));
    EXPECT_FALSE(main.contains(QStringLiteral("AppCaption")));
    EXPECT_EQ(main.readString(QStringLiteral("AppCaption")), QString());
    EXPECT_EQ(main.readInteger(QStringLiteral("Enabled"), 7), 7);
    EXPECT_TRUE(main.readBinary(QStringLiteral("Date")).isEmpty());
}

TEST(Settings, HandWrittenIntegersAndUnquotedTextAreRead)
{
    TempSettings temp;
    temp.writeRaw("[Schedule]\nEnabled=5\n[Main]\nAppCaption=Fleet, north wing\n");
    EXPECT_EQ(Settings(QStringLiteral("Schedule")).readInteger(QStringLiteral("Enabled")), 5);
    EXPECT_EQ(Settings(QStringLiteral("Main")).readString(QStringLiteral("AppCaption")),
              QStringLiteral("Fleet, north wing"));
}

// Ports in the file are used as written, including the edge values 1 and 65535. Ports not in the
// file give 25, 21 and 23, and none of this is reported as a problem.
TEST(Settings, PortsHaveTheirDefaultsAndCanBeMoved)
{
    TempSettings temp;
    temp.writeRaw("[Network]\nTrapPort=16200\nSnmpPort=16161\nLpdPort=1\nRawPort=65535\n");
    EXPECT_EQ(Settings::trapPort(), 16200);
    EXPECT_EQ(Settings::snmpPort(), 16161);
    EXPECT_EQ(Settings::lpdPort(), 1);
    EXPECT_EQ(Settings::rawPort(), 65535);
    EXPECT_EQ(Settings::smtpPort(), 25);
    EXPECT_EQ(Settings::ftpPort(), 21);
    EXPECT_EQ(Settings::telnetPort(), 23);
    EXPECT_EQ(Settings::broadcastAddress(), QStringLiteral("255.255.255.255"));
    EXPECT_EQ(Settings::databaseUser(), QStringLiteral("Tarveth"));
    EXPECT_TRUE(Settings::portProblems().isEmpty()) << qPrintable(Settings::portProblems().join(QLatin1Char('|')));
}

// A port that is not a number from 1 to 65535 gives the default, and is named
// with its value and the port used instead.
TEST(Settings, InvalidPortsGiveTheDefaultAndAreNamed)
{
    // Each case has one bad port line, the accessor that reads it, the port expected instead, and
    // the one problem text expected.
    const struct {
        const char *line;
        quint16 (*reader)();
        quint16 used;
        const char *problem;
    } cases[] = {
        {"SnmpPort=abc", &Settings::snmpPort, 161,
         "Invalid port \"abc\" for 'SnmpPort' in [Network]; a port is a number from 1 to 65535. Using port 161 "
         "instead."},
        {"TrapPort=70000", &Settings::trapPort, 162,
         "Invalid port \"70000\" for 'TrapPort' in [Network]; a port is a number from 1 to 65535. Using port 162 "
         "instead."},
        {"TrapPort=0", &Settings::trapPort, 162,
         "Invalid port \"0\" for 'TrapPort' in [Network]; a port is a number from 1 to 65535. Using port 162 instead."},
        {"SmtpPort=-25", &Settings::smtpPort, 25,
         "Invalid port \"-25\" for 'SmtpPort' in [Network]; a port is a number from 1 to 65535. Using port 25 "
         "instead."},
        {"FtpPort=", &Settings::ftpPort, 21,
         "Invalid port \"\" for 'FtpPort' in [Network]; a port is a number from 1 to 65535. Using port 21 instead."},
        {"TelnetPort=23.5", &Settings::telnetPort, 23,
         "Invalid port \"23.5\" for 'TelnetPort' in [Network]; a port is a number from 1 to 65535. Using port 23 "
         "instead."},
        {"RawPort=91,00", &Settings::rawPort, 9100,
         "Invalid port \"91, 00\" for 'RawPort' in [Network]; a port is a number from 1 to 65535. Using port 9100 "
         "instead."},
        {"LpdPort=4294967811", &Settings::lpdPort, 515,
         "Invalid port \"4294967811\" for 'LpdPort' in [Network]; a port is a number from 1 to 65535. Using port 515 "
         "instead."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        TempSettings temp;
        // TrapPort=16200 is added unless the case sets TrapPort itself, so portProblems names only
        // the case's own port.
        QByteArray text = QByteArray("[Network]\n") + c.line + "\n";
        if (!text.contains("TrapPort"))
            text += "TrapPort=16200\n";
        temp.writeRaw(text);
        // For example, "RawPort=91,00" is read as a list and named as "91, 00". 4294967811 is 2^32
        // + 515, so a number cut to 32 bits would quietly give 515; the problem text shows it is
        // rejected instead.
        EXPECT_EQ(c.reader(), c.used);
        EXPECT_EQ(Settings::portProblems(), QStringList{QString::fromLatin1(c.problem)});
    }
}

// A value whose quote does not close on its line cannot be read: the default
// stands in for it, and the lines after it are read as usual.
TEST(Settings, AnUnreadableValueGivesTheDefault)
{
    // Every value here opens a quote that its line never closes. The accessors give their
    // defaults, while the ports on the following lines are read as written.
    TempSettings temp;
    temp.writeRaw("[Upload]\nFtpUser=\"ann\nFtpPassword=\"secret\n[Network]\nBroadcastAddress=\"127.0.0.1\n"
                  "TrapPort=16200\nSnmpPort=16161\n[Database]\nUser=\"dba\n");
    EXPECT_EQ(Settings::ftpUser(), QStringLiteral("Tarveth"));
    // The password is read as typed, so its opening quote is part of the value and not an unclosed
    // quote.
    EXPECT_EQ(Settings::ftpPassword(), QStringLiteral("\"secret")); // as typed
    EXPECT_EQ(Settings::broadcastAddress(), QStringLiteral("255.255.255.255"));
    EXPECT_EQ(Settings::databaseUser(), QStringLiteral("Tarveth"));
    EXPECT_EQ(Settings::trapPort(), 16200);
    EXPECT_EQ(Settings::snmpPort(), 16161);
}

// Passwords hold any character and are read whole, as the administrator typed them.
TEST(Settings, FtpPasswordIsReadAsTyped)
{
    const struct {
        const char *line;
        const char *password;
    } cases[] = {
        {"FtpPassword=Pass,word", "Pass,word"},
        {"FtpPassword=abc;def", "abc;def"},
        {"FtpPassword=ab\"cd", "ab\"cd"},
        {"FtpPassword=C:\\tmp\\x", "C:\\tmp\\x"},
        {"FtpPassword=  trimmed  ", "trimmed"},
        {"FtpPassword=\" lead and trail \"", " lead and trail "},
        {"FtpPassword=\"\\\"both\\\"\"", "\"both\""},
    };
    // FtpUser is read after each password line, so a password that ran into the next line would
    // show up there.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        TempSettings temp;
        temp.writeRaw(QByteArray("[Upload]\nFtpUser=ann\n") + c.line + "\n");
        EXPECT_EQ(Settings::ftpPassword(), QString::fromUtf8(c.password));
        EXPECT_EQ(Settings::ftpUser(), QStringLiteral("ann"));
    }
}

// A settings path that is a folder is named at start; a save to it fails
// naming the settings file and the reason.
TEST(Settings, AFolderForAFileIsNamedAndASaveToItSaysWhyItFailed)
{
    TempSettings temp;
    // Under TempSettings there is no file problem. The message appears only after the variable
    // points at a folder, and it names the path with native separators.
    EXPECT_EQ(Settings::fileProblem(), QString());
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Vantrel.ini"));
    ASSERT_TRUE(QDir().mkpath(folder));
    qputenv("VANTREL_SETTINGS", folder.toLocal8Bit());
    const QString native = QDir::toNativeSeparators(folder);
    EXPECT_EQ(
        Settings::fileProblem(),
        QStringLiteral("The settings file \"%1\" is a folder. The defaults are used, and no setting can be saved.")
            .arg(native));

    Settings schedule(QStringLiteral("Schedule"));
    EXPECT_FALSE(schedule.contains(QStringLiteral("Enabled")));
    // Writing a value causes no error here; the failure comes at sync, and its message must give a
    // reason other than "Unknown error".
    schedule.writeInteger(QStringLiteral("Enabled"), 1);
    try {
        schedule.sync();
        FAIL() << "no error raised";
    } catch (const std::runtime_error &error) {
        const QString text = QString::fromUtf8(error.what());
        const QString start = QStringLiteral("Cannot save the settings file \"%1\". ").arg(native);
        EXPECT_TRUE(text.startsWith(start)) << error.what();
        EXPECT_GT(text.size(), start.size()) << "no reason given";
        EXPECT_FALSE(text.contains(QStringLiteral("Unknown error"))) << error.what();
    }
    // The failed save leaves the folder in place.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// Values stored as the file holds them already are no change: nothing is
// saved (a full disk costs nothing then) and their lines stay as written.
TEST(Settings, AValueStoredUnchangedIsNotSaved)
{
    TempSettings temp;
    const QByteArray text = "[schedule]\nEnabled = 1 ; by Ann\nDate=@ByteArray(\\0\\0\\0\\0\\0\\0\\xf0?)\n"
                            "FileName=/x/fw,  v2;beta.bin\n[Main]\nAppCaption=Fleet \"North\" wing\n[Network]\n"
                            "TrapPort=16200\n";
    temp.writeRaw(text);
    // The eight bytes that the Date line's escapes stand for, compared in hex with what readBinary
    // returns after the saves.
    const QByteArray one("\0\0\0\0\0\0\xf0?", 8);
    // With a size limit of zero, a save that wrote bytes would fail, and the lambda would return
    // "error:" and the message instead of "saved".
    const std::optional<QByteArray> result = runWithFileSizeLimit(0, [&] {
        try {
            Settings schedule(QStringLiteral("Schedule"));
            // Every value is written back exactly as it was read, including the lower-case
            // [schedule] group, the blanks and comment around Enabled, and the comma, blanks and
            // semicolon in FileName.
            schedule.writeInteger(QStringLiteral("Enabled"), schedule.readInteger(QStringLiteral("Enabled")));
            schedule.writeBinary(QStringLiteral("Date"), schedule.readBinary(QStringLiteral("Date"), 8));
            schedule.writeString(QStringLiteral("FileName"), schedule.readString(QStringLiteral("FileName")));
            schedule.sync();
            Settings main(QStringLiteral("Main"));
            main.writeString(QStringLiteral("AppCaption"), main.readString(QStringLiteral("AppCaption")));
            main.sync();
            // The result also carries the values read after both syncs, so the comparison checks
            // that they still read as they did before.
            return QByteArray("saved|") + schedule.readString(QStringLiteral("FileName")).toUtf8() + '|'
                   + main.readString(QStringLiteral("AppCaption")).toUtf8() + '|'
                   + schedule.readBinary(QStringLiteral("Date")).toHex();
        } catch (const std::exception &error) {
            return QByteArray("error:") + error.what();
        }
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, "saved|/x/fw,  v2;beta.bin|Fleet \"North\" wing|" + one.toHex());
    // The file on disk must still hold the original bytes exactly.
    EXPECT_EQ(readFileBytes(temp.filePath()), text);
}
