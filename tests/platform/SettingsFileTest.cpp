/*
 * Tests SettingsFile, an in-memory INI reader and writer, against Qt's QSettings INI format.
 * Several tests read one byte string with SettingsFile and with QSettings on a temporary file,
 * then compare each value by type and content. Others store values through SettingsFile and read
 * them back through both readers, and check that setValue changes only the text of the value it
 * stores. A per-key Kinds map (Ini, Text, AsTyped) changes how one named value is read and
 * written, and those tests check that its neighbours are still read the usual way. QtIni gives
 * each QSettings a fresh file, and shown turns a QVariant into text with its type name, so a
 * failure message shows both.
 */
#include "SettingsFile.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <QtEndian>

#include <bit>

namespace {

// Returns the eight bytes of a double in little-endian order. bit_cast keeps the bit pattern
// rather than converting the number, and qToLittleEndian makes the bytes the same on any host.
QByteArray dateBytes(double value)
{
    const quint64 bits = qToLittleEndian(std::bit_cast<quint64>(value));
    return QByteArray(reinterpret_cast<const char *>(&bits), sizeof bits);
}

// Qt's own INI reader and writer, on a file of its own each time (it caches
// files by name).
class QtIni
{
public:
    QString writeFile(const QByteArray &text)
    {
        // m_count is incremented before formatting, so the first file is f1.ini and no two calls
        // on one QtIni share a name. A reused name could let QSettings hand back an earlier file's
        // contents from its cache.
        const QString path = m_dir.filePath(QStringLiteral("f%1.ini").arg(++m_count));
        QFile file(path);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that
        // return void. If the open fails, the path is still returned and a later comparison fails.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    QByteArray readFile(const QString &path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    // Gives a path but creates no file, for cases where QSettings itself writes the file.
    QString newPath() { return m_dir.filePath(QStringLiteral("f%1.ini").arg(++m_count)); }

private:
    // Removed with every file in it when the QtIni is destroyed, so no path is used after that.
    QTemporaryDir m_dir;
    int m_count = 0;
};

// Builds "type name: content" so that EXPECT_EQ on two strings reports type and value together. A
// string list is joined with "|" inside brackets, for example QStringList{"a","b"} gives
// "QStringList: [a|b]". Byte arrays print as space-separated hex so NUL and line ends stay
// visible. An invalid QVariant has no type name and prints as "invalid: ".
std::string shown(const QVariant &value)
{
    QString text = QString::fromLatin1(value.metaType().name() ? value.metaType().name() : "invalid");
    text += QStringLiteral(": ");
    if (value.metaType().id() == QMetaType::QStringList)
        text += QLatin1Char('[') + value.toStringList().join(QStringLiteral("|")) + QLatin1Char(']');
    else if (value.metaType().id() == QMetaType::QByteArray)
        text += QString::fromLatin1(value.toByteArray().toHex(' '));
    else
        text += value.toString();
    return text.toStdString();
}

} // namespace

// Files that earlier versions and administrators wrote read exactly as Qt's
// INI reader reads them: every value of every group, same type, same content
// (where every value ends with its line, as Qt's reader does not always have it:
// see AValueNeverRunsPastItsLine).
TEST(SettingsFile, ReadsEveryValueAsQtsIniReaderDoes)
{
    // Each file covers one family of syntax: padding, comma lists and quotes, escapes, comments
    // and lines without "=", typed "@" values, a BOM with CR LF and a repeated group,
    // percent-encoded and General groups, and a value before any group followed by a broken
    // header.
    const char *const files[] = {
        "[Main]\nAppCaption=Label Fleet\nFromPrinter=  padded  \n",
        "[Main]\nAppCaption=Fleet, north wing\nList=a,b , \"c, d\" ,e\n",
        "[Main]\nQuoted=\"  keep blanks \"\nHalf=ab\"cd;ef\"gh\nEmpty=\nBlank=   \n",
        "[Main]\nEsc=a\\tb\\nc\\\\d\\\"e\\?\\'\\q\nHex=\\x41\\x4a2z\nOct=\\101\\0x\nTail=abc\\\n",
        "[Main]\nComment=value ; note\nSemi=\"a;b\"\n; a comment line\n  ; indented comment\nnot a pair\n",
        "[Schedule]\nEnabled=5\nDate=@ByteArray(\\0\\0\\0\\0\\0\\0\\xf0?)\nFileName=/srv/fw/tx2.bin\n",
        "[Schedule]\nDate=@ByteArray(abcd)\nOther=@Invalid()\nAt=@@home\nRect=@Rect(1 2 3 4)\nOdd=@Nothing(1)\n",
        "[Main]\nMixed=@ByteArray(x), plain\nAts=@@a, b\nUtf=Gr\xc3\xb6\xc3\x9f"
        "e \xe2\x82\xac\n",
        "\xef\xbb\xbf[Main]\r\nCrLf=yes\r\nSpaced Key = v \r\n[Main]\r\nCrLf=again\r\n",
        "[General]\nTop=1\n[My%20Group]\nKey%3D=1\nSub\\Key=2\n[general]\nTop=2\n[%General]\nOwn=3\n",
        "Before=1\n[Network]\nTrapPort=0\n [ Network ] \nSnmpPort = 16161 \n[Broken\nX=1\n",
    };
    QtIni qt;
    for (const char *text : files) {
        SCOPED_TRACE(text);
        const QByteArray bytes(text);
        const SettingsFile ours(bytes);
        // Qt reads each text from a new file, and its allKeys list drives the comparison. So this
        // loop checks only keys Qt finds, and the loop after it checks the other way for chosen
        // names.
        QSettings theirs(qt.writeFile(bytes), QSettings::IniFormat);
        const QStringList keys = theirs.allKeys();
        // An empty key list would let the loop below pass without comparing anything, so every
        // file must give Qt at least one key.
        ASSERT_FALSE(keys.isEmpty());
        for (const QString &key : keys) {
            SCOPED_TRACE(key.toStdString());
            // allKeys names keys as "group/name". A key Qt reads from General has no slash, so the
            // group is empty and mid(0) gives the whole key as the name.
            const qsizetype slash = key.lastIndexOf(u'/');
            const QString group = slash < 0 ? QString() : key.left(slash);
            const QString name = key.mid(slash + 1);
            ASSERT_TRUE(ours.contains(group, name));
            const QVariant expected = theirs.value(key);
            const QVariant actual = ours.value(group, name);
            // Three checks: the rendered text gives a readable failure, metaType separates a
            // QString from a QByteArray with the same text, and operator== compares the values
            // themselves.
            EXPECT_EQ(shown(actual), shown(expected));
            EXPECT_EQ(actual.metaType(), expected.metaType());
            EXPECT_TRUE(actual == expected);
        }
        // Nothing found that Qt does not find.
        for (const char *absent : {"Main/B", "Main/not a pair", "Main/; a comment line"}) {
            const QString key = QString::fromLatin1(absent);
            if (!theirs.contains(key)) {
                EXPECT_FALSE(ours.contains(key.section(u'/', 0, 0), key.section(u'/', 1)));
            }
        }
    }
}

// Values the earlier versions wrote (through Qt's writer) read back identically.
TEST(SettingsFile, ValuesWrittenByQtReadBackIdentically)
{
    // Each value is one that Qt's writer escapes in its own way: comma, semicolon, outer blanks,
    // quote and backslash, control characters, a leading "@", non-Latin text, the empty string,
    // date bytes, raw bytes with NUL and line ends, and ints up to the smallest int.
    const QVariant values[] = {
        QStringLiteral("plain"),
        QStringLiteral("Fleet, north wing"),
        QStringLiteral("semi;colon"),
        QStringLiteral("  blanks  "),
        QStringLiteral("quote\" and back\\slash"),
        QStringLiteral("tab\there\nnewline"),
        QStringLiteral("@at start"),
        QStringLiteral("Gr\u00f6\u00dfe \u20ac"),
        QString(),
        dateBytes(45292.75),
        dateBytes(0),
        QByteArray("\x00\x01\xff\x7f\x80\n\r=;,\"\\ ", 14),
        QVariant(5),
        QVariant(-2147483647 - 1),
    };
    QtIni qt;
    for (const QVariant &value : values) {
        SCOPED_TRACE(shown(value));
        const QString path = qt.newPath();
        {
            // The inner scope destroys the writer, which saves the file before readFile reads it.
            QSettings writer(path, QSettings::IniFormat);
            writer.setValue(QStringLiteral("Group/Name"), value);
        }
        const SettingsFile ours(qt.readFile(path));
        const QVariant read = ours.value(QStringLiteral("Group"), QStringLiteral("Name"));
        // Qt writes an int as decimal text with no type marker, so it comes back as a QString: 5
        // as "5", and the smallest int as "-2147483648".
        if (value.metaType().id() == QMetaType::Int)
            EXPECT_EQ(read, QVariant(value.toString()));
        else
            EXPECT_EQ(shown(read), shown(value));
    }
}

// What this writer stores reads back the same through it and through Qt's reader.
TEST(SettingsFile, WrittenValuesReadBackTheSameHereAndInQt)
{
    const QVariant values[] = {
        QStringLiteral("plain"),
        QStringLiteral("Fleet, north wing"),
        QStringLiteral("a;b=c"),
        QStringLiteral(" lead and trail "),
        QStringLiteral("quote\" back\\slash"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("tab\tnew\nline\rcr\x01"),
        QStringLiteral("@at"),
        QStringLiteral("Gr\u00f6\u00dfe \u20ac"),
        QString(),
        dateBytes(45292.75),
        dateBytes(-1.5),
        QByteArray("\x00\x31\xff\x7f\x80\n\r=;,\"\\ ", 14),
    };
    QtIni qt;
    // As an INI value and as text to the end of the line (file names, captions).
    for (const SettingsFile::Kind kind : {SettingsFile::Kind::Ini, SettingsFile::Kind::Text}) {
        // Only Group/Name gets a kind, so Other keeps the default reading and shows that the kind
        // does not spread to its neighbours.
        const SettingsFile::Kinds kinds{{QStringLiteral("Group/Name"), kind}};
        for (const QVariant &value : values) {
            SCOPED_TRACE(shown(value) + (kind == SettingsFile::Kind::Text ? " (text)" : ""));
            // The starting text has a comment and another value, so the write must leave existing
            // lines in place. Other still has to read "1" through Qt afterwards.
            SettingsFile ours(QByteArray("; kept\n[Group]\nOther=1\n"), kinds);
            // setValue returns true when the text changed. Name is not in the starting text, so
            // storing it always changes the text.
            EXPECT_TRUE(ours.setValue(QStringLiteral("Group"), QStringLiteral("Name"), value));
            EXPECT_EQ(shown(ours.value(QStringLiteral("Group"), QStringLiteral("Name"))), shown(value));
            const SettingsFile reread(ours.text(), kinds);
            EXPECT_EQ(shown(reread.value(QStringLiteral("Group"), QStringLiteral("Name"))), shown(value));
            // Qt parses what SettingsFile wrote, which checks that both kinds produce text Qt's
            // INI reader accepts.
            QSettings theirs(qt.writeFile(ours.text()), QSettings::IniFormat);
            EXPECT_EQ(shown(theirs.value(QStringLiteral("Group/Name"))), shown(value));
            EXPECT_EQ(theirs.value(QStringLiteral("Group/Other")).toString(), QStringLiteral("1"));
            // Storing the same value again changes nothing.
            SettingsFile again(ours.text(), kinds);
            // A new SettingsFile built from the stored text must see the same value as no change
            // and keep the bytes identical. This holds even for values whose spelling could have
            // been written another way.
            EXPECT_FALSE(again.setValue(QStringLiteral("Group"), QStringLiteral("Name"), value));
            EXPECT_EQ(again.text(), ours.text());
        }
    }
}

// A change touches the text of its own value; comments, lines that are not
// values, other groups, line ends and the order stay byte for byte.
TEST(SettingsFile, ChangesOnlyTheTextOfTheValuesWritten)
{
    // The original mixes a comment, a caption that is not valid @ByteArray syntax, a line without
    // "=", a blank line, a hash line, a value with blanks and a trailing comment, and a group with
    // CR LF ends. Each case edits one value, and its expected text is the original with only that
    // value's text changed or one line added.
    const QByteArray original = "; Vantrel settings, kept by hand\n"
                                "[Main]\n"
                                "AppCaption=@ByteArray(bad)\n"
                                "this line is not a value\n"
                                "\n"
                                "# a hash comment = not ours\n"
                                "[Schedule]\n"
                                "Enabled = 1 ; armed by Ann\n"
                                "Date=@ByteArray(\\0\\0\\0\\0\\0\\0\\xf0?)\n"
                                "FileName=/srv/fw/old.bin\n"
                                "\n"
                                "; network next\n"
                                "[Network]\r\n"
                                "TrapPort=16200\r\n";
    const struct {
        const char *name;
        const char *group;
        const char *key;
        QVariant value;
        QByteArray expected;
    } cases[] = {
        {"value replaced in place, comment after it kept", "Schedule", "Enabled", 0,
         QByteArray(original).replace("Enabled = 1 ; armed", "Enabled = 0 ; armed")},
        {"binary value replaced", "Schedule", "Date", dateBytes(0),
         QByteArray(original).replace("\\0\\0\\0\\0\\0\\0\\xf0?", "\\0\\0\\0\\0\\0\\0\\0\\0")},
        {"new value after the group's last value", "Schedule", "Extra", QStringLiteral("x"),
         QByteArray(original).replace("old.bin\n", "old.bin\nExtra=x\n")},
        {"new value in a group with CR LF lines", "Network", "SnmpPort", 16161,
         QByteArray(original) + "SnmpPort=16161\r\n"},
        {"new group at the end", "Upload", "FtpUser", QStringLiteral("ann"),
         QByteArray(original) + "\n[Upload]\nFtpUser=ann\n"},
        {"text with a comma quoted", "Schedule", "FileName", QStringLiteral("/srv/fw, v2.bin"),
         QByteArray(original).replace("/srv/fw/old.bin", "\"/srv/fw, v2.bin\"")},
    };
    // Each case starts from its own copy of the original, so no case sees another case's edit.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFile file(original);
        EXPECT_TRUE(file.setValue(QString::fromLatin1(c.group), QString::fromLatin1(c.key), c.value));
        // For example, Extra goes straight after FileName, before the blank line and "; network
        // next". SnmpPort takes the CR LF ending of its group. Upload is appended after a blank
        // line with "\n" endings, and the comma in the file name is quoted.
        EXPECT_EQ(file.text(), c.expected);
    }
    // The same value in another spelling is left as it was written.
    SettingsFile same(original);
    EXPECT_FALSE(same.setValue(QStringLiteral("Network"), QStringLiteral("TrapPort"), 16200));
    EXPECT_FALSE(same.setValue(QStringLiteral("Schedule"), QStringLiteral("Enabled"), 1));
    EXPECT_EQ(same.text(), original);
}

// A password is read whole, as typed: no list at commas, no comment at
// semicolons, backslashes and "@" kept; quotes only around the whole value,
// for outer blanks or quote characters, with \" and \\ inside.
TEST(SettingsFile, LiteralKeysReadTheValueAsTyped)
{
    // Each line as typed beside the password it must give. In the plain cases commas, semicolons,
    // "=", backslashes and "@" are all kept.
    const struct {
        const char *line;
        const char *password;
    } cases[] = {
        {"FtpPassword=Pass,word", "Pass,word"},
        {"FtpPassword=abc;def", "abc;def"},
        {"FtpPassword=a, b ,c", "a, b ,c"},
        {"FtpPassword=  spaced out  ", "spaced out"},
        {"FtpPassword=\"  keep blanks  \"", "  keep blanks  "},
        {"FtpPassword=back\\slash\\n", "back\\slash\\n"},
        {"FtpPassword=\"back\\\\slash\"", "back\\slash"},
        {"FtpPassword=it's \"half", "it's \"half"},
        {"FtpPassword=\"\\\"quoted\\\"\"", "\"quoted\""},
        {"FtpPassword=\"a;b,c\"", "a;b,c"},
        {"FtpPassword=x=y", "x=y"},
        {"FtpPassword=@ByteArray(x)", "@ByteArray(x)"},
        {"FtpPassword=Gr\xc3\xb6\xc3\x9f"
         "e",
         "Gr\xc3\xb6\xc3\x9f"
         "e"},
        {"FtpPassword=", ""},
    };
    // Only Upload/FtpPassword reads as typed; FtpUser and Main/A keep the default reading.
    const SettingsFile::Kinds literal{{QStringLiteral("Upload/FtpPassword"), SettingsFile::Kind::AsTyped}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // The line after it is still read, even after an unbalanced quote.
        const SettingsFile file(QByteArray("[Upload]\n") + c.line + "\nFtpUser=ann\n[Main]\nA=1\n", literal);
        EXPECT_EQ(file.value(QStringLiteral("Upload"), QStringLiteral("FtpPassword")),
                  QVariant(QString::fromUtf8(c.password)));
        EXPECT_EQ(file.value(QStringLiteral("Upload"), QStringLiteral("FtpUser")).toString(), QStringLiteral("ann"));
        EXPECT_EQ(file.value(QStringLiteral("Main"), QStringLiteral("A")).toString(), QStringLiteral("1"));
        // Written back, it reads the same.
        SettingsFile written(QByteArray("[Upload]\nFtpUser=ann\n"), literal);
        written.setValue(QStringLiteral("Upload"), QStringLiteral("FtpPassword"), QString::fromUtf8(c.password));
        const SettingsFile reread(written.text(), literal);
        EXPECT_EQ(reread.value(QStringLiteral("Upload"), QStringLiteral("FtpPassword")),
                  QVariant(QString::fromUtf8(c.password)))
            << written.text().constData();
    }
}

// A value ends with its line, whatever it holds: a quote left open makes that
// one value unreadable, a backslash at the end continues nothing, and every
// line after it is read as usual.
TEST(SettingsFile, AValueNeverRunsPastItsLine)
{
    // One value expected in the file: where it is, and what it must read as.
    struct Read {
        const char *group;
        const char *name;
        const char *value; // nullptr: there, but unreadable for its open quote
    };
    const struct {
        const char *text;
        QList<Read> reads;
        // Names that must not be found at all, such as a key that begins with a quote.
        QStringList absent; // "group/name"
    } cases[] = {
        {"[Main]\nA=\"unterminated\nB=2\n[Next]\nC=3\n",
         {{"Main", "A", nullptr}, {"Main", "B", "2"}, {"Next", "C", "3"}},
         {}},
        {"[Main]\nCont=first\\\nsecond=2\nMulti=\"line one\nline two\"\nAfter=1\n",
         {{"Main", "Cont", "first"}, {"Main", "second", "2"}, {"Main", "Multi", nullptr}, {"Main", "After", "1"}},
         {}},
        {"[Main]\r\nAppCaption=North \"wing fleet\r\n[Network]\r\nSnmpPort=16161\r\n[Schedule]\r\nEnabled=1\r\n",
         {{"Main", "AppCaption", nullptr}, {"Network", "SnmpPort", "16161"}, {"Schedule", "Enabled", "1"}},
         {}},
        {"[Main]\nA=\"open ; no comment ends it\nB=\"closed\" ; a comment\n",
         {{"Main", "A", nullptr}, {"Main", "B", "closed"}},
         {}},
        {"[Main]\nA=\"an escaped \\\" closes nothing\nB=1\n", {{"Main", "A", nullptr}, {"Main", "B", "1"}}, {}},
        {"[Main]\n\"Odd=1\nB=2\n", {{"Main", "B", "2"}}, {QStringLiteral("Main/\"Odd")}},
    };
    // Each text is read with no kinds, so every value uses the default INI reading.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const SettingsFile file(QByteArray(c.text));
        for (const Read &read : c.reads) {
            SCOPED_TRACE(read.name);
            const QString group = QString::fromLatin1(read.group);
            const QString name = QString::fromLatin1(read.name);
            ASSERT_TRUE(file.contains(group, name));
            // hasUnclosedQuote is true exactly for values expected as nullptr, and those read as
            // an invalid QVariant rather than as partial text.
            EXPECT_EQ(file.hasUnclosedQuote(group, name), read.value == nullptr);
            if (read.value)
                EXPECT_EQ(file.value(group, name), QVariant(QString::fromLatin1(read.value)));
            else
                EXPECT_FALSE(file.value(group, name).isValid());
        }
        for (const QString &key : c.absent)
            EXPECT_FALSE(file.contains(key.section(u'/', 0, 0), key.section(u'/', 1))) << qPrintable(key);
    }
    // The value as it stands, for naming it in a message.
    const SettingsFile named(QByteArray("[Main]\nA =  \"open ; x  \nB= 1 ; note\n"));
    EXPECT_EQ(named.writtenValue(QStringLiteral("Main"), QStringLiteral("A")), QStringLiteral("\"open ; x"));
    EXPECT_EQ(named.writtenValue(QStringLiteral("Main"), QStringLiteral("B")), QStringLiteral("1"));
}

// Group and value names match whatever their case, and a value goes into
// the group that is there: never into a second group of the same name, also
// after a value that cannot be read.
TEST(SettingsFile, NamesMatchWithoutRegardToCaseAndValuesGoIntoTheGroupThatIsThere)
{
    // Date bytes that setValue must write as an @ByteArray line, as the expected text shows.
    const QByteArray one = dateBytes(1);
    const struct {
        const char *name;
        QByteArray original;
        const char *group;
        const char *key;
        QVariant value;
        QByteArray expected;
    } cases[] = {
        {"value of another case replaced", "[schedule]\nenabled=1\n", "Schedule", "Enabled", 0,
         "[schedule]\nenabled=0\n"},
        {"new value into the group of another case", "[schedule]\nenabled=1\n; end\n", "Schedule", "Date", one,
         "[schedule]\nenabled=1\nDate=@ByteArray(\\0\\0\\0\\0\\0\\0\\xf0?)\n; end\n"},
        {"CR LF, all capitals", "[NETWORK]\r\nSNMPPORT=161\r\n", "Network", "SnmpPort", 16161,
         "[NETWORK]\r\nSNMPPORT=16161\r\n"},
        {"after an open quote in the group before", "[Main]\nAppCaption=North \"wing fleet\n[Schedule]\nEnabled=0\n",
         "Schedule", "Enabled", 1, "[Main]\nAppCaption=North \"wing fleet\n[Schedule]\nEnabled=1\n"},
        {"new value after an open quote", "[Main]\nFromPrinter=Printer \"Bot\n[Schedule]\n", "Schedule", "FileName",
         QStringLiteral("/x/a.bin"), "[Main]\nFromPrinter=Printer \"Bot\n[Schedule]\nFileName=/x/a.bin\n"},
        {"the unreadable value itself replaced", "[Schedule]\nEnabled=\"1 ; by Ann\nDate=x\n", "schedule", "enabled", 0,
         "[Schedule]\nEnabled=0\nDate=x\n"},
    };
    // Each case starts from its own original, and each write must find the group already there in
    // any case, or the value as written.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFile file(c.original);
        const QString group = QString::fromLatin1(c.group);
        const QString key = QString::fromLatin1(c.key);
        EXPECT_TRUE(file.setValue(group, key, c.value));
        EXPECT_EQ(file.text(), c.expected);
        // The text is reread with the group in capitals and the key in lower case. It must give
        // what encodeValue then decodeValue make of the value, so lookup that ignores case and the
        // write round trip are checked together, for example int 0 comes back as "0".
        EXPECT_EQ(SettingsFile(file.text()).value(group.toUpper(), key.toLower()).toString(),
                  SettingsFile::decodeValue(SettingsFile::encodeValue(c.value)).toString());
    }
    // Values in [General] are read with an empty group whatever the key's case. "Networks" shows
    // that a group name matches as a whole name, not as a prefix.
    const SettingsFile lower("[network]\nsnmpport=16161\n[General]\nTOP=1\n");
    EXPECT_EQ(lower.value(QStringLiteral("Network"), QStringLiteral("SnmpPort")).toString(), QStringLiteral("16161"));
    EXPECT_EQ(lower.value(QString(), QStringLiteral("Top")).toString(), QStringLiteral("1"));
    EXPECT_FALSE(lower.contains(QStringLiteral("Networks"), QStringLiteral("SnmpPort")));
}

// File names and captions are text to the end of their line: commas,
// semicolons, quotes, backslashes and runs of blanks are part of them. Only
// a value that is one quoted string as a whole is unquoted, and "@" at the
// start is read as the console has always written it. A value read and
// stored again unchanged keeps its line byte for byte.
TEST(SettingsFile, TextValuesAreReadWholeAndKeptAsWritten)
{
    // Only AppCaption and FileName are read as text; Next is read as a normal INI value.
    const SettingsFile::Kinds kinds{{QStringLiteral("Main/AppCaption"), SettingsFile::Kind::Text},
                                    {QStringLiteral("Schedule/FileName"), SettingsFile::Kind::Text}};
    const struct {
        const char *group;
        const char *line;
        QVariant value;
    } cases[] = {
        {"Schedule", "FileName=/x/a, b.bin", QStringLiteral("/x/a, b.bin")},
        {"Schedule", "FileName=/x/fw,  v2;beta.bin", QStringLiteral("/x/fw,  v2;beta.bin")},
        {"Schedule", "filename=/x/lower case key.bin", QStringLiteral("/x/lower case key.bin")},
        {"Schedule", "FileName=/x/a.bin ; not a comment", QStringLiteral("/x/a.bin ; not a comment")},
        {"Schedule", "FileName=/srv/a\\b.bin", QStringLiteral("/srv/a\\b.bin")},
        {"Schedule", "FileName=\"C:\\\\fw\\\\a, b.bin\"", QStringLiteral("C:\\fw\\a, b.bin")},
        {"Schedule", "FileName=", QString()},
        {"Schedule", "FileName=@@home.bin", QStringLiteral("@home.bin")},
        {"Schedule", "FileName=@String(x, y)", QStringLiteral("x, y")},
        {"Schedule", "FileName=@ByteArray(f.bin)", QByteArray("f.bin")},
        {"Schedule", "FileName=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)", QVariant(5)},
        {"Main", "AppCaption=Fleet \"North\" wing", QStringLiteral("Fleet \"North\" wing")},
        {"Main", "AppCaption=North \"wing fleet", QStringLiteral("North \"wing fleet")},
        {"Main", "AppCaption=  padded  ", QStringLiteral("padded")},
        {"Main", "AppCaption=\"  kept  \"", QStringLiteral("  kept  ")},
        {"Main", "AppCaption=\"North\" and \"South\"", QStringLiteral("\"North\" and \"South\"")},
        {"Main", "AppCaption=\"say \\\"hi\\\", then go\"", QStringLiteral("say \"hi\", then go")},
        {"Main",
         "AppCaption=Gr\xc3\xb6\xc3\x9f"
         "e \xe2\x82\xac  Fleet",
         QStringLiteral("Gr\u00f6\u00dfe \u20ac  Fleet")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const QString group = QString::fromLatin1(c.group);
        // Each case sits in its own group with a Next line after it, so the value has to end at
        // its line.
        const QByteArray text = "[" + QByteArray(c.group) + "]\n" + c.line + "\nNext=1\n";
        SettingsFile file(text, kinds);
        // The name is taken as written before the first "=", so "filename" checks lookup with a
        // lower-case key.
        const QString name = QString::fromLatin1(c.line).section(u'=', 0, 0);
        EXPECT_FALSE(file.hasUnclosedQuote(group, name));
        const QVariant value = file.value(group, name);
        EXPECT_EQ(shown(value), shown(c.value));
        EXPECT_EQ(value.metaType(), c.value.metaType());
        EXPECT_EQ(file.value(group, QStringLiteral("Next")).toString(), QStringLiteral("1"));
        // Only string results are stored back, since the "@" cases read as other types. Storing
        // the value just read must report no change and keep every byte, so "  padded  ", read as
        // "padded", keeps its blanks.
        if (value.metaType().id() == QMetaType::QString) {
            EXPECT_FALSE(file.setValue(group, name, value));
            EXPECT_EQ(file.text(), text);
        }
    }
}
