#include "Settings.h"
#include "TempSettings.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

struct BadValue {
    const char *raw;     // the [Schedule] line as a hand-edited file holds it
    const char *name;
    enum Reader { Integer, Binary, String } reader;
};

} // namespace

TEST(Settings, ValueOfAnotherTypeRaisesTheRegistryText)
{
    const BadValue cases[] = {
        {"Enabled=abc", "Enabled", BadValue::Integer},
        {"Enabled=@ByteArray(\\x1)", "Enabled", BadValue::Integer},
        {"Enabled=1.5", "Enabled", BadValue::Integer},
        {"Date=12345678", "Date", BadValue::Binary},
        {"Date=some text", "Date", BadValue::Binary},
        {"FileName=@ByteArray(abc)", "FileName", BadValue::String},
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
            case BadValue::Integer: schedule.readInteger(name); break;
            case BadValue::Binary: schedule.readBinary(name); break;
            case BadValue::String: schedule.readString(name); break;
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
    temp.writeRaw("[Network]\nTrapPort=0\n");
    EXPECT_EQ(Settings::snmpPort(), 161);
    EXPECT_EQ(Settings::smtpPort(), 25);
    EXPECT_EQ(Settings::rawPort(), 9100);
    EXPECT_EQ(Settings::trapPort(), 0);
    EXPECT_EQ(Settings::broadcastAddress(), QStringLiteral("255.255.255.255"));
    EXPECT_EQ(Settings::databaseUser(), QStringLiteral("Tarveth"));

    temp.writeRaw("[Network]\nTrapPort=16200\nSnmpPort=70000\nLpdPort=junk\n");
    EXPECT_EQ(Settings::trapPort(), 16200);
    // Out of range or not a number: the default.
    EXPECT_EQ(Settings::snmpPort(), 161);
    EXPECT_EQ(Settings::lpdPort(), 515);
}
