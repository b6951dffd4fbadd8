#include "Settings.h"
#include "TempSettings.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

struct BadValue {
    const char *raw; // the [Schedule] line as a hand-edited file holds it
    const char *name;
    enum Reader { Integer, Binary, String } reader;
};

} // namespace

TEST(Settings, ValueOfAnotherTypeRaisesTheRegistryText)
{
    const BadValue cases[] = {
        {"Enabled=abc", "Enabled", BadValue::Integer}, {"Enabled=@ByteArray(\\x1)", "Enabled", BadValue::Integer},
        {"Enabled=1.5", "Enabled", BadValue::Integer}, {"Date=12345678", "Date", BadValue::Binary},
        {"Date=some text", "Date", BadValue::Binary},  {"FileName=@ByteArray(abc)", "FileName", BadValue::String},
    };
    for (const BadValue &c : cases) {
        SCOPED_TRACE(c.raw);
        TempSettings temp;
        temp.writeRaw(QByteArray("[Schedule]\n") + c.raw + "\n");
        Settings schedule(QStringLiteral("Schedule"));
        const QString name = QString::fromLatin1(c.name);
        ASSERT_TRUE(schedule.contains(name));
        try {
            switch (c.reader) {
            case BadValue::Integer:
                schedule.readInteger(name);
                break;
            case BadValue::Binary:
                schedule.readBinary(name);
                break;
            case BadValue::String:
                schedule.readString(name);
                break;
            }
            FAIL() << "no error raised";
        } catch (const Settings::TypeError &error) {
            EXPECT_STREQ(error.what(), qPrintable(QStringLiteral("Invalid data type for '%1'").arg(name)));
        }
    }
}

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
        QByteArray text = QByteArray("[Network]\n") + c.line + "\n";
        if (!text.contains("TrapPort"))
            text += "TrapPort=16200\n";
        temp.writeRaw(text);
        EXPECT_EQ(c.reader(), c.used);
        EXPECT_EQ(Settings::portProblems(), QStringList{QString::fromLatin1(c.problem)});
    }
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
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        TempSettings temp;
        temp.writeRaw(QByteArray("[Upload]\nFtpUser=ann\n") + c.line + "\n");
        EXPECT_EQ(Settings::ftpPassword(), QString::fromUtf8(c.password));
        EXPECT_EQ(Settings::ftpUser(), QStringLiteral("ann"));
    }
}
