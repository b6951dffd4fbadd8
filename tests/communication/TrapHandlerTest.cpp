#include "CalibrationMonitor.h"
#include "ClosedPort.h"
#include "Database.h"
#include "ErrorLog.h"
#include "LogStamp.h"
#include "MailThread.h"
#include "NetSnmpTrap.h"
#include "ScriptedPrompter.h"
#include "SmtpServer.h"
#include "SnmpTrap.h"
#include "StackFixture.h"
#include "TrapHandler.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <functional>
#include <memory>

#include "SnmpTrapListener.h"
#include "WaitUntil.h"
#include "snmp/BerMessage.h"
#include "snmp/BerValue.h"

namespace {
// Open while it lives: the window names it to the trap handler.
class FakeCalibration : public CalibrationMonitor
{
public:
    // Registers itself with the window for its whole lifetime, so the handler finds a calibration
    // monitor only while one of these exists. Tests that need it open declare it inside the scope
    // of the trap calls.
    explicit FakeCalibration(FakeMainWindow &window)
        : m_window(window)
    {
        // The window asks this callback for the open monitor; capturing this ties the answer to
        // this object.
        m_window.calibration = [this] { return this; };
    }
    // Clearing the callback keeps the window from returning a dangling pointer once the object is
    // gone.
    ~FakeCalibration() override { m_window.calibration = nullptr; }
    // Counts every write, so a test can tell an untouched status from one rewritten with the same
    // text.
    void setCalibrationStatusText(const QString &text) override
    {
        statusText = text;
        ++textWrites;
    }
    void setCalibrationEndMark(int mark) override { endMark = mark; }
    // Starts at "Idle", so a test can see whether any status text arrived at all.
    QString statusText = QStringLiteral("Idle");
    int textWrites = 0;
    int endMark = 0;

private:
    FakeMainWindow &m_window;
};

// Builds one tblEMailOptions row: enabled fills EMailEnabled and all fills all eight per-event
// flags at once.
struct Options {
    bool enabled = true;
    bool all = true; // every trap type switched on
};

// Builds an enterprise-specific trap that the handler accepts under the default setup: community
// "public", the expected enterprise, and source equal to agent. It carries one string binding
// whose text is what a recalibration trap shows in the calibration dialog.
SnmpTrap makeTrap(const QString &agent, int specific, const QString &community = QStringLiteral("public"),
                  const QString &enterprise = QStringLiteral("1.3.6.1.4.1.5927"))
{
    SnmpTrap t;
    t.community = community;
    t.enterprise = enterprise;
    t.agentAddress = agent;
    // Generic type 6 is SNMPv1's enterprise-specific trap, so the event sits in specificType.
    t.genericType = 6;
    t.specificType = specific;
    t.sourceAddress = agent;
    t.sourcePort = 40000;
    SnmpObject text;
    text.oid = QStringLiteral("1.3.6.1.4.1.5927.2.4.1.0");
    // Type 4 is the BER OCTET STRING tag; the handler reads the bytes as the status text.
    text.type = 4;
    text.bytes = "Calibrating media";
    t.objects << text;
    return t;
}

// Loopback addresses that match the IP columns of the three printers added in SetUp.
const QString Printer1 = QStringLiteral("127.0.1.1");
const QString Printer2 = QStringLiteral("127.0.1.2");
// SN3 gets no options row in SetUp, so traps from this address find no mail settings unless a test
// adds them.
const QString NoOptions = QStringLiteral("127.0.1.3");
} // namespace

// Adds an SMTP server the handler mails to, the options ids of the two configured printers, and
// the handler itself on top of StackFixture's database, window and prompter.
class TrapHandlerTest : public StackFixture
{
protected:
    // The order matters: the SMTP port and database rows must exist before the data module opens,
    // and the handler is built last because it takes the open data module.
    void SetUp() override
    {
        // The handler connects to the port stored in the settings, so the server has to be
        // listening before that port is written.
        ASSERT_TRUE(m_smtp.start()) << m_smtp.errorText().toStdString();
        setSmtpPort(m_smtp.port());

        m_db.addPrinter(QStringLiteral("SN1"), Printer1, QStringLiteral("Label Line 1"), QStringLiteral("Dock 4"));
        m_db.addPrinter(QStringLiteral("SN2"), Printer2, QString(), QStringLiteral("Office"));
        m_db.addPrinter(QStringLiteral("SN3"), NoOptions, QStringLiteral("Spare"), QStringLiteral("Store"));
        // Every send goes to the local test server; tests that need a failing server change the
        // port or this value later.
        m_db.execute(QStringLiteral("UPDATE tblSMTPSevers SET MailServer = '127.0.0.1'"));
        // Both rows start with notification and every event on; SN3 deliberately gets none.
        m_opt1 = addOptions(QStringLiteral("SN1"), {});
        m_opt2 = addOptions(QStringLiteral("SN2"), {});
        // Linked in this order, which recipientsOf and the mail's RCPT list are expected to keep.
        for (const char *who : {"first@example.org", "second@example.org", "third@example.org"})
            addRecipient(m_opt1, QString::fromLatin1(who));
        addRecipient(m_opt2, QStringLiteral("office@example.org"));
        // Kept as a pointer so tests can reach the datasets, such as PrinterInfo and
        // CmtyNamesTable, that the handler reads.
        m_dmod = &m_stack.openDataModule();
        m_window.senderName = QStringLiteral("Vantrel Console");
        // The handler keeps references to the data module, window, error sink and network objects,
        // so all of them must outlive it.
        m_handler = std::make_unique<TrapHandler>(*m_dmod, m_window, m_errors, m_network);
    }

    void TearDown() override
    {
        // Destroyed before the fixture tears down the stack, since it still refers to the data
        // module and window.
        m_handler.reset();
        StackFixture::TearDown();
    }

    // Takes effect for the next mail, which lets a test point the handler at a closed port after
    // SetUp.
    void setSmtpPort(quint16 port) { m_settings.setValue(QStringLiteral("Network"), QStringLiteral("SmtpPort"), port); }

    // Returns the new row's EMailOptID by looking it up by printer. If a printer already has a
    // row, .at(0) may return the older one.
    int addOptions(const QString &printerId, Options o)
    {
        // The eight event columns all take o.all; there is no per-event control here, so tests
        // switch single events with setOption.
        m_db.execute(QStringLiteral("INSERT INTO tblEMailOptions (PrinterID, EMailEnabled, ColdStart, HeadUp, NoPaper, "
                                    "Recalibrating, RecalFailed, RecalSucc, Online, RibbonOut) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {printerId, int(o.enabled), int(o.all), int(o.all), int(o.all), int(o.all), int(o.all), int(o.all),
                      int(o.all), int(o.all)});
        return m_db.select(QStringLiteral("SELECT EMailOptID FROM tblEMailOptions WHERE PrinterID = ?"), {printerId})
            .at(0)
            .value(0)
            .toInt();
    }

    // The column name is spliced into the SQL text with arg, so it must be a real column of
    // tblEMailOptions; only the value and the printer are bound.
    void setOption(const QString &printerId, const QString &column, bool on)
    {
        m_db.execute(QStringLiteral("UPDATE tblEMailOptions SET %1 = ? WHERE PrinterID = ?").arg(column),
                     {int(on), printerId});
    }

    void addRecipient(int optionsId, const QString &address)
    {
        m_db.execute(QStringLiteral("INSERT INTO tblAddrBook (RecipName, RecipAddr) VALUES (?, ?)"),
                     {address.section(QLatin1Char('@'), 0, 0), address});
        // Finds the entry again by address. If the address appears twice, the first row returned
        // is the one linked.
        const int addrId = m_db.select(QStringLiteral("SELECT AddrID FROM tblAddrBook WHERE RecipAddr = ?"), {address})
                               .at(0)
                               .value(0)
                               .toInt();
        m_db.execute(QStringLiteral("INSERT INTO tblBookEOpts (EMailOptID, AddrID) VALUES (?, ?)"),
                     {optionsId, addrId});
    }

    // The recipients as the database lists them for one printer.
    QStringList recipientsOf(int optionsId)
    {
        // Reads the same query the handler uses for recipients, so the expected list and order
        // come from the database rather than being restated.
        QStringList out;
        for (const QSqlRecord &r :
             m_db.select(QStringLiteral("SELECT RecipAddr FROM qryRecipList WHERE EMailOptID = ?"), {optionsId}))
            out << r.value(0).toString();
        return out;
    }

    // Mails the handler queued; waits for each send to end.
    bool waitForSends(QSignalSpy &finished, int count)
    {
        // Polls for up to 200 × 100 ms, 20 seconds in all, then reports whether enough
        // mailFinished signals arrived.
        for (int i = 0; i < 200 && finished.count() < count; ++i)
            finished.wait(100);
        return finished.count() >= count;
    }

    // Moves PrinterInfo's current record. Recalibration traps reach the calibration dialog only
    // when they come from this printer.
    void pointGridAt(const QString &printerId)
    {
        ASSERT_TRUE(m_dmod->PrinterInfo->locate(QStringLiteral("PrinterID"), printerId));
    }

    // Started in SetUp; it records every message it receives, including envelope recipients and
    // raw data.
    SmtpServer m_smtp;
    std::unique_ptr<TrapHandler> m_handler;
    int m_opt1 = 0;
    int m_opt2 = 0;
};

// A single HeadUp trap from printer 1 yields exactly one mail, not one per recipient, sent to all
// three linked addresses.
TEST_F(TrapHandlerTest, OneMailToAllRecipientsInRowOrderWithTheExactBody)
{
    QSignalSpy queued(m_handler.get(), &TrapHandler::mailQueued);
    QSignalSpy finished(m_handler->mailThread(), &SMTPThread::mailFinished);
    // mailQueued is checked right after the call returns: the handler queues the mail
    // synchronously, while the SMTP thread sends it later.
    m_handler->TrapsSnmpTrap(makeTrap(Printer1, HeadUp));
    ASSERT_EQ(queued.count(), 1);
    ASSERT_TRUE(m_smtp.waitForMessages(1));
    // Waits for the thread's finish too, so no failure box could still be on its way when the
    // prompter is checked.
    ASSERT_TRUE(waitForSends(finished, 1));

    const QStringList expected = recipientsOf(m_opt1);
    ASSERT_EQ(expected.size(), 3);
    const SmtpServer::Message mail = m_smtp.messages().at(0);
    EXPECT_EQ(mail.rcptTos, expected);
    EXPECT_EQ(QString::fromUtf8(mail.header("To")), expected.join(QLatin1Char(',')));
    // The sender is the window's senderName in quotes, with the agent's IP plus "@localhost" as
    // the address; the envelope sender below uses the same address.
    EXPECT_EQ(mail.header("From"), QByteArray("\"Vantrel Console\" <127.0.1.1@localhost>"));
    EXPECT_EQ(mail.mailFrom, QStringLiteral("127.0.1.1@localhost"));
    EXPECT_EQ(mail.header("Subject"), QByteArray("Printer Notification"));
    EXPECT_EQ(mail.body(), QByteArray("Printer Name: Label Line 1\r\n"
                                      "Printer Location: Dock 4\r\n"
                                      "IP Address: 127.0.1.1\r\n"
                                      "Message: Head Is Up\r\n"));
    // No prompter box means the send succeeded.
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    // The handler closes its lookup datasets after use, so they hold no query results between
    // traps.
    EXPECT_FALSE(m_dmod->EMailLookup->isOpen());
    EXPECT_FALSE(m_dmod->RecipList->isOpen());
}

TEST_F(TrapHandlerTest, AnAddressBookEntryWithSeveralAddressesReachesEachOfThem)
{
    // One address-book entry holding two comma-separated addresses; the handler splits it and
    // trims the space after the comma.
    addRecipient(m_opt2, QStringLiteral("desk@example.org, night@example.org"));
    QSignalSpy finished(m_handler->mailThread(), &SMTPThread::mailFinished);
    m_handler->TrapsSnmpTrap(makeTrap(Printer2, HeadUp));
    ASSERT_TRUE(m_smtp.waitForMessages(1));
    ASSERT_TRUE(waitForSends(finished, 1));

    // The split addresses take the entry's place in link order, after the recipient linked in
    // SetUp.
    const QStringList expected = {QStringLiteral("office@example.org"), QStringLiteral("desk@example.org"),
                                  QStringLiteral("night@example.org")};
    const SmtpServer::Message mail = m_smtp.messages().at(0);
    EXPECT_EQ(mail.rcptTos, expected);
    EXPECT_EQ(QString::fromUtf8(mail.header("To")), expected.join(QLatin1Char(',')));
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

// All eight events go to printer 2, whose name column is empty, and every one is mailed because
// all options are on.
TEST_F(TrapHandlerTest, EachTrapTypeCarriesItsOwnText)
{
    const struct {
        int type;
        const char *text;
    } cases[] = {
        {ColdStart, "Pritner Restarted"},
        {HeadUp, "Head Is Up"},
        {NoPaper, "Out of Media"},
        {Recalibrating, "Recalibrating"},
        {RecalFailed, "Recalibration Failed"},
        {RecalSucc, "Recalibration Successful"},
        {Online, "Printer Online"},
        {RibbonOut, "Out of Ribbon"},
    };
    QSignalSpy finished(m_handler->mailThread(), &SMTPThread::mailFinished);
    // Sent back to back without waiting; the expectations below rely on mails arriving in trap
    // order.
    for (const auto &c : cases)
        m_handler->TrapsSnmpTrap(makeTrap(Printer2, c.type));
    // Matching mails[i] to cases[i] depends on this ordering.
    ASSERT_TRUE(m_smtp.waitForMessages(8));
    const QList<SmtpServer::Message> mails = m_smtp.messages();
    ASSERT_EQ(mails.size(), 8);
    for (int i = 0; i < 8; ++i) {
        // An empty printer name leaves the line with nothing after the label.
        EXPECT_EQ(mails[i].body(), QByteArray("Printer Name: \r\nPrinter Location: Office\r\nIP Address: 127.0.1.2\r\n"
                                              "Message: ")
                                       + cases[i].text + "\r\n")
            << cases[i].type;
        EXPECT_EQ(mails[i].rcptTos, QStringList{QStringLiteral("office@example.org")});
    }
}

// Three cold starts: printer 1 with its ColdStart option off, SN3 without options, and an address
// in no printer row. Each is still accepted and asks for identity.
TEST_F(TrapHandlerTest, ColdStartWithItsOptionOffRequestsIdentityAndSendsNoMail)
{
    setOption(QStringLiteral("SN1"), QStringLiteral("ColdStart"), false);
    QSignalSpy identity(m_handler.get(), &TrapHandler::identityRequested);
    QSignalSpy queued(m_handler.get(), &TrapHandler::mailQueued);
    // The last address belongs to no printer, so identity is requested even without a printer row.
    for (const QString &agent : {Printer1, NoOptions, QStringLiteral("127.0.9.9")}) {
        SnmpTrap trap = makeTrap(agent, ColdStart);
        trap.genericType = 0; // a generic cold start of the maker counts the same
        m_handler->TrapsSnmpTrap(trap);
    }
    // One identityRequested per trap, in arrival order, with the agent address as the only
    // argument.
    ASSERT_EQ(identity.count(), 3);
    EXPECT_EQ(identity.at(0).at(0).toString(), Printer1);
    EXPECT_EQ(identity.at(1).at(0).toString(), NoOptions);
    EXPECT_EQ(identity.at(2).at(0).toString(), QStringLiteral("127.0.9.9"));
    EXPECT_EQ(queued.count(), 0);
    // Accepted, even though nothing is mailed, because community and enterprise matched.
    EXPECT_EQ(m_handler->acceptedCount(), 3u);
}

// Enterprise and community must match exactly: a longer, shorter or extended OID, a different
// case, a trailing space or an empty community each drop the trap before any other step.
TEST_F(TrapHandlerTest, ForeignTrapsAreIgnoredEntirely)
{
    const struct {
        const char *enterprise;
        const char *community;
    } cases[] = {
        {"1.3.6.1.4.1.5927.1", "public"}, {"1.3.6.1.4.1.592", "public"},  {"1.3.6.1.4.1.59271", "public"},
        {"1.3.6.1.4.1.9", "public"},      {"1.3.6.1.4.1.5927", "Public"}, {"1.3.6.1.4.1.5927", "PUBLIC"},
        {"1.3.6.1.4.1.5927", "public "},  {"1.3.6.1.4.1.5927", ""},       {"1.3.6.1.4.1.5927", "private"},
    };
    // The dialog is open and the grid is on printer 1, so even RecalSucc would have changed it had
    // the trap been accepted.
    FakeCalibration calibration(m_window);
    pointGridAt(QStringLiteral("SN1"));
    QSignalSpy identity(m_handler.get(), &TrapHandler::identityRequested);
    QSignalSpy queued(m_handler.get(), &TrapHandler::mailQueued);
    // 9 cases × 3 types = 27 traps, none of which may have any effect.
    for (const auto &c : cases)
        for (int type : {ColdStart, HeadUp, RecalSucc})
            m_handler->TrapsSnmpTrap(
                makeTrap(Printer1, type, QString::fromLatin1(c.community), QString::fromLatin1(c.enterprise)));
    EXPECT_EQ(identity.count(), 0);
    EXPECT_EQ(queued.count(), 0);
    EXPECT_EQ(calibration.textWrites, 0);
    EXPECT_EQ(calibration.endMark, 0);
    // Ignored traps leave acceptedCount unchanged.
    EXPECT_EQ(m_handler->acceptedCount(), 0u);
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    EXPECT_EQ(m_smtp.messageCount(), 0);
}

// The accepted community comes from CmtyNamesTable's TrapName field and is read again for each
// trap.
TEST_F(TrapHandlerTest, ChangedTrapCommunityCountsFromTheNextTrap)
{
    QSignalSpy identity(m_handler.get(), &TrapHandler::identityRequested);
    // Posting the new name makes it the only accepted community: the default "public" is refused
    // right after.
    m_dmod->CmtyNamesTable->setValue(QStringLiteral("TrapName"), QStringLiteral("s3cret"));
    m_dmod->CmtyNamesTable->post();
    // SN3 has no options row, so a cold start it sends produces identityRequested and nothing
    // else, which makes the signal count a clean test of acceptance.
    m_handler->TrapsSnmpTrap(makeTrap(NoOptions, ColdStart, QStringLiteral("public")));
    EXPECT_EQ(identity.count(), 0);
    m_handler->TrapsSnmpTrap(makeTrap(NoOptions, ColdStart, QStringLiteral("s3cret")));
    EXPECT_EQ(identity.count(), 1);
}

// Specific types that map to no event, including negatives and INT_MIN, are still counted as
// accepted but cause no signal, mail, box or dialog change.
TEST_F(TrapHandlerTest, TypesWithoutMeaningAreAcceptedAndDoNothing)
{
    FakeCalibration calibration(m_window);
    pointGridAt(QStringLiteral("SN1"));
    QSignalSpy identity(m_handler.get(), &TrapHandler::identityRequested);
    QSignalSpy queued(m_handler.get(), &TrapHandler::mailQueued);
    // INT_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
    for (int type : {1, 9, 10, 255, -1, -2147483647 - 1})
        m_handler->TrapsSnmpTrap(makeTrap(Printer1, type));
    EXPECT_EQ(m_handler->acceptedCount(), 6u);
    EXPECT_EQ(identity.count(), 0);
    EXPECT_EQ(queued.count(), 0);
    EXPECT_EQ(calibration.textWrites, 0);
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

// Mail needs all three conditions: notification enabled, the event's option on, and at least one
// linked recipient. Each printer here is missing exactly one of them.
TEST_F(TrapHandlerTest, NoMailUnlessEnabledWithOptionAndRecipients)
{
    // Printer 1: HeadUp option on but notification off.
    setOption(QStringLiteral("SN1"), QStringLiteral("EMailEnabled"), false);
    // Printer 2: everything on but no recipients.
    m_db.execute(QStringLiteral("DELETE FROM tblBookEOpts WHERE EMailOptID = ?"), {m_opt2});
    // Printer 3's options row has HeadUp off.
    addOptions(QStringLiteral("SN3"), {true, true});
    // SN3's new row has every event on except HeadUp, which is the one the traps below report.
    setOption(QStringLiteral("SN3"), QStringLiteral("HeadUp"), false);
    // The id is looked up again here because addOptions' return value was not kept.
    addRecipient(m_db.select(QStringLiteral("SELECT EMailOptID FROM tblEMailOptions WHERE PrinterID = 'SN3'"))
                     .at(0)
                     .value(0)
                     .toInt(),
                 QStringLiteral("store@example.org"));

    QSignalSpy queued(m_handler.get(), &TrapHandler::mailQueued);
    for (const QString &agent : {Printer1, Printer2, NoOptions})
        m_handler->TrapsSnmpTrap(makeTrap(agent, HeadUp));
    EXPECT_EQ(queued.count(), 0);
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    EXPECT_FALSE(m_dmod->EMailLookup->isOpen());
    EXPECT_FALSE(m_dmod->RecipList->isOpen());

    // The same printer 3 with its option on does mail: the set-up is otherwise sound.
    setOption(QStringLiteral("SN3"), QStringLiteral("HeadUp"), true);
    // Turning on only HeadUp produces a mail, so the missing option alone held back the earlier
    // one.
    m_handler->TrapsSnmpTrap(makeTrap(NoOptions, HeadUp));
    EXPECT_EQ(queued.count(), 1);
}

// Each trap reads options, recipients and printer addresses from the database as they are at that
// moment, with no cached copy: every step's change shows up in the very next trap.
TEST_F(TrapHandlerTest, EachTrapFindsTheOptionsAndRecipientsAsStoredThen)
{
    // Steps in order, each changing what the previous left; a HeadUp trap of
    // printer 1 follows every step. No recipients expected: no mail.
    struct Step {
        const char *name;
        QStringList sql;
        const char *agent;
        QStringList recipients;
    };
    const QStringList first3 = {QStringLiteral("first@example.org"), QStringLiteral("second@example.org"),
                                QStringLiteral("third@example.org")};
    // The steps build on each other. "late" is added before "second" is removed, so later lists
    // read first, third, late. Moving SN1 to .9 makes the old address unknown and the new one
    // valid.
    const Step steps[] = {
        {"as set up", {}, "127.0.1.1", first3},
        {"a recipient linked",
         {QStringLiteral("INSERT INTO tblAddrBook (RecipName, RecipAddr) VALUES ('late', 'late@example.org')"),
          QStringLiteral("INSERT INTO tblBookEOpts (EMailOptID, AddrID) SELECT %1, AddrID FROM tblAddrBook "
                         "WHERE RecipAddr = 'late@example.org'")
              .arg(m_opt1)},
         "127.0.1.1",
         first3 + QStringList{QStringLiteral("late@example.org")}},
        {"a recipient unlinked",
         {QStringLiteral("DELETE FROM tblBookEOpts WHERE AddrID = (SELECT AddrID FROM tblAddrBook "
                         "WHERE RecipAddr = 'second@example.org')")},
         "127.0.1.1",
         {QStringLiteral("first@example.org"), QStringLiteral("third@example.org"),
          QStringLiteral("late@example.org")}},
        {"notification switched off",
         {QStringLiteral("UPDATE tblEMailOptions SET EMailEnabled = 0 WHERE PrinterID = 'SN1'")},
         "127.0.1.1",
         {}},
        {"switched on again",
         {QStringLiteral("UPDATE tblEMailOptions SET EMailEnabled = 1 WHERE PrinterID = 'SN1'")},
         "127.0.1.1",
         {QStringLiteral("first@example.org"), QStringLiteral("third@example.org"),
          QStringLiteral("late@example.org")}},
        {"the printer moved: its old address",
         {QStringLiteral("UPDATE tblPrinterInfo SET IPByte4 = 9 WHERE PrinterID = 'SN1'")},
         "127.0.1.1",
         {}},
        {"the printer moved: its new address",
         {},
         "127.0.1.9",
         {QStringLiteral("first@example.org"), QStringLiteral("third@example.org"),
          QStringLiteral("late@example.org")}},
        {"every link gone", {QStringLiteral("DELETE FROM tblBookEOpts")}, "127.0.1.9", {}},
    };
    QSignalSpy queued(m_handler.get(), &TrapHandler::mailQueued);
    int mails = 0;
    // mails counts only the steps that expect a mail; it is the running total that both queued and
    // the server should reach.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        for (const QString &sql : step.sql)
            m_db.execute(sql);
        m_handler->TrapsSnmpTrap(makeTrap(QString::fromLatin1(step.agent), HeadUp));
        // An empty expected list means no mail, so the queued count must stay the same.
        if (step.recipients.isEmpty()) {
            EXPECT_EQ(queued.count(), mails);
            continue;
        }
        ++mails;
        ASSERT_EQ(queued.count(), mails);
        ASSERT_TRUE(m_smtp.waitForMessages(mails));
        // Each mail's recipients are checked against the step that caused it, which is the newest
        // message on the server.
        EXPECT_EQ(m_smtp.messages().at(mails - 1).rcptTos, step.recipients);
    }
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

// Recipients come in the order the links were made, not the order of the address-book entries: the
// entries a, b, c are linked as c, a, b.
TEST_F(TrapHandlerTest, RecipientsFollowTheOrderTheyWereLinkedInNotTheAddressBooks)
{
    for (const char *who : {"a@example.org", "b@example.org", "c@example.org"})
        m_db.execute(QStringLiteral("INSERT INTO tblAddrBook (RecipName, RecipAddr) VALUES ('x', ?)"),
                     {QString::fromLatin1(who)});
    // Linked c, a, b: the list reads the links in the order they were made.
    for (const char *who : {"c@example.org", "a@example.org", "b@example.org"})
        m_db.execute(QStringLiteral("INSERT INTO tblBookEOpts (EMailOptID, AddrID) SELECT ?, AddrID FROM tblAddrBook "
                                    "WHERE RecipAddr = ?"),
                     {m_opt2, QString::fromLatin1(who)});
    // NoPaper is on for printer 2, whose existing link to office comes first.
    m_handler->TrapsSnmpTrap(makeTrap(Printer2, NoPaper));
    ASSERT_TRUE(m_smtp.waitForMessages(1));
    // office was linked in SetUp, so it leads; c, a and b follow in the order of their links.
    const QStringList expected = {QStringLiteral("office@example.org"), QStringLiteral("c@example.org"),
                                  QStringLiteral("a@example.org"), QStringLiteral("b@example.org")};
    EXPECT_EQ(m_smtp.messages().at(0).rcptTos, expected);
}

// With nothing listening on the SMTP port, the thread's connection error appears in one error box
// with a fixed prefix.
TEST_F(TrapHandlerTest, RefusedServerShowsTheFailureBoxExactly)
{
    // closedPort gives a port with no listener, so the connect is refused quickly instead of
    // timing out.
    const quint16 port = closedPort();
    setSmtpPort(port);
    QSignalSpy finished(m_handler->mailThread(), &SMTPThread::mailFinished);
    m_handler->TrapsSnmpTrap(makeTrap(Printer1, NoPaper));
    ASSERT_TRUE(waitForSends(finished, 1));
    // The box appears after the send thread reports back, so the test keeps polling instead of
    // checking once.
    QTRY_COMPARE(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.shown()[0].kind, Prompter::Kind::Error);
    // The prefix's separator is "\n\r" in that order, and the address and port come from the mail
    // server setting and SmtpPort.
    EXPECT_EQ(m_prompter.shown()[0].text,
              QStringLiteral("Printer EMail Notification Failed.\n\rCouldn't connect to server (127.0.0.1:%1): "
                             "Connection refused")
                  .arg(port));
}

// An empty MailServer value still sends through the mail thread, and the failure comes back as the
// same kind of box.
TEST_F(TrapHandlerTest, EmptyMailServerFailsWithTheBox)
{
    // Edits the current SMTPServers record through the dataset, which the handler reads on its
    // next trap.
    m_dmod->SMTPServers->setValue(QStringLiteral("MailServer"), QString());
    m_dmod->SMTPServers->post();
    QSignalSpy finished(m_handler->mailThread(), &SMTPThread::mailFinished);
    m_handler->TrapsSnmpTrap(makeTrap(Printer1, NoPaper));
    ASSERT_TRUE(waitForSends(finished, 1));
    QTRY_COMPARE(m_prompter.shown().size(), 1);
    EXPECT_TRUE(m_prompter.shown()[0].text.startsWith(QStringLiteral("Printer EMail Notification Failed.\n\r")));
}

// Two traps sent before any mail is out still give two separate mails, in trap order.
TEST_F(TrapHandlerTest, TwoQuickTrapsGiveTwoMailsInOrder)
{
    m_handler->TrapsSnmpTrap(makeTrap(Printer1, HeadUp));
    m_handler->TrapsSnmpTrap(makeTrap(Printer1, RibbonOut));
    ASSERT_TRUE(m_smtp.waitForMessages(2));
    const QList<SmtpServer::Message> mails = m_smtp.messages();
    ASSERT_EQ(mails.size(), 2);
    EXPECT_TRUE(mails[0].body().endsWith("Message: Head Is Up\r\n"));
    EXPECT_TRUE(mails[1].body().endsWith("Message: Out of Ribbon\r\n"));
}

// A failing query during trap handling shows the database error in a box, and nothing else of that
// trap runs, including the cold start's identity request.
TEST_F(TrapHandlerTest, DatabaseErrorShowsTheErrorAndSkipsTheRest)
{
    QSignalSpy identity(m_handler.get(), &TrapHandler::identityRequested);
    // Dropping the options table makes the handler's options lookup fail on the next trap.
    m_db.execute(QStringLiteral("DROP TABLE tblEMailOptions"));
    m_handler->TrapsSnmpTrap(makeTrap(Printer1, ColdStart));
    // Checked with no waiting: the database error box is shown synchronously inside TrapsSnmpTrap.
    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.shown()[0].kind, Prompter::Kind::Error);
    EXPECT_TRUE(m_prompter.shown()[0].text.contains(QStringLiteral("tblEMailOptions")))
        << m_prompter.shown()[0].text.toStdString();
    EXPECT_EQ(identity.count(), 0);
    // Even on error the lookup datasets end closed.
    EXPECT_FALSE(m_dmod->EMailLookup->isOpen());
    EXPECT_FALSE(m_dmod->RecipList->isOpen());
}

// Only recalibration events from the printer under the grid cursor reach the dialog: the agent
// text must equal that printer's IP exactly. RecalFailed and RecalSucc also set the end mark, and
// Recalibrating does not.
TEST_F(TrapHandlerTest, RecalibrationTrapsReachTheOpenCalibrationOfTheCurrentPrinter)
{
    const struct {
        const char *agent;
        int type;
        bool touched;
        int mark;
    } cases[] = {
        {"127.0.1.1", Recalibrating, true, 0},
        {"127.0.1.1", RecalFailed, true, RecalFailed},
        {"127.0.1.1", RecalSucc, true, RecalSucc},
        {"127.0.1.2", RecalFailed, false, 0}, // another printer
        {"127.0.1.2", RecalSucc, false, 0},
        {"127.0.1.10", RecalSucc, false, 0}, // only a prefix of the text matches
        {"127.0.1.1", HeadUp, false, 0},
        {"127.0.1.1", Online, false, 0},
    };
    pointGridAt(QStringLiteral("SN1"));
    for (const auto &c : cases) {
        // A new dialog per case starts each one from "Idle" and end mark 0.
        FakeCalibration calibration(m_window);
        m_handler->TrapsSnmpTrap(makeTrap(QString::fromLatin1(c.agent), c.type));
        // The status text is the trap's first binding, "Calibrating media" from makeTrap, whenever
        // the dialog is touched.
        EXPECT_EQ(calibration.textWrites > 0, c.touched) << c.agent << " " << c.type;
        EXPECT_EQ(calibration.statusText, c.touched ? QStringLiteral("Calibrating media") : QStringLiteral("Idle"))
            << c.agent << " " << c.type;
        EXPECT_EQ(calibration.endMark, c.mark) << c.agent << " " << c.type;
    }
}

// A RecalSucc followed by a Recalibrating trap: the second updates the text but keeps the earlier
// end mark.
TEST_F(TrapHandlerTest, TypeFourNeverClearsAnEarlierEndMark)
{
    pointGridAt(QStringLiteral("SN1"));
    FakeCalibration calibration(m_window);
    m_handler->TrapsSnmpTrap(makeTrap(Printer1, RecalSucc));
    SnmpTrap again = makeTrap(Printer1, Recalibrating);
    // A different binding text shows that the second trap really wrote the status.
    again.objects[0].bytes = "Measuring gap";
    m_handler->TrapsSnmpTrap(again);
    // Recalibrating never writes an end mark, so RecalSucc's mark stays.
    EXPECT_EQ(calibration.endMark, RecalSucc);
    EXPECT_EQ(calibration.statusText, QStringLiteral("Measuring gap"));
}

// With no bindings, the status falls back to the event's own text, the same one the mail uses.
TEST_F(TrapHandlerTest, RecalibrationTrapWithoutBindingsShowsItsEventText)
{
    pointGridAt(QStringLiteral("SN1"));
    FakeCalibration calibration(m_window);
    SnmpTrap bare = makeTrap(Printer1, RecalFailed);
    // Removes the one string binding that makeTrap adds.
    bare.objects.clear();
    m_handler->TrapsSnmpTrap(bare);
    EXPECT_EQ(calibration.statusText, QStringLiteral("Recalibration Failed"));
    EXPECT_EQ(calibration.endMark, RecalFailed);
}

// With no dialog open, a recalibration trap still goes the usual mail way.
TEST_F(TrapHandlerTest, WithoutCalibrationDialogRecalibrationTrapsOnlyMail)
{
    // No FakeCalibration exists here, so the window's callback is unset.
    ASSERT_EQ(m_window.calibrationMonitor(), nullptr);
    pointGridAt(QStringLiteral("SN1"));
    QSignalSpy queued(m_handler.get(), &TrapHandler::mailQueued);
    m_handler->TrapsSnmpTrap(makeTrap(Printer1, RecalFailed));
    EXPECT_EQ(queued.count(), 1);
}

// Real datagrams through the listener: the handler counts traps it drops separately from those it
// accepts, and accepted ones act as in the direct tests.
TEST_F(TrapHandlerTest, NetSnmpTrapsReachTheHandlerThroughTheListener)
{
    SnmpTrapListener listener;
    listener.setLocalHost(QStringLiteral("127.0.0.1"));
    listener.setLocalPort(0);
    listener.activate();
    // The listener emits each decoded trap straight into the handler's slot.
    QObject::connect(&listener, &SnmpTrapListener::trap, m_handler.get(), &TrapHandler::TrapsSnmpTrap);
    QSignalSpy traps(&listener, &SnmpTrapListener::trap);
    QSignalSpy identity(m_handler.get(), &TrapHandler::identityRequested);

    // sendNetSnmpTrap sends from outside this process to the listener's port, carrying printer 1's
    // address as agent and one string binding.
    auto sendTrap = [&](const QString &community, const QString &enterprise, int specific) {
        sendNetSnmpTrap(
            listener.localPort(), community, enterprise, Printer1, specific,
            {QStringLiteral("1.3.6.1.4.1.5927.2.4.1.0"), QStringLiteral("s"), QStringLiteral("Calibration done")});
    };

    pointGridAt(QStringLiteral("SN1"));
    FakeCalibration calibration(m_window);
    sendTrap(QStringLiteral("Public"), QStringLiteral("1.3.6.1.4.1.5927"), ColdStart);
    sendTrap(QStringLiteral("public"), QStringLiteral("1.3.6.1.4.1.5927.1"), ColdStart);
    sendTrap(QStringLiteral("public"), QStringLiteral("1.3.6.1.4.1.5927"), RecalSucc);
    sendTrap(QStringLiteral("public"), QStringLiteral("1.3.6.1.4.1.5927"), ColdStart);
    // Datagrams arrive asynchronously; the test waits up to 10 s until all four have been decoded.
    QTRY_COMPARE_WITH_TIMEOUT(traps.count(), 4, 10000);

    // Two are refused: one for the community's case and one for the extended enterprise. The
    // RecalSucc and the last cold start are accepted.
    EXPECT_EQ(m_handler->ignoredCount(), 2u);
    EXPECT_EQ(m_handler->acceptedCount(), 2u);
    ASSERT_EQ(identity.count(), 1);
    EXPECT_EQ(identity.at(0).at(0).toString(), Printer1);
    // The RecalSucc binding's text reaches the dialog, since printer 1 is the current printer.
    EXPECT_EQ(calibration.statusText, QStringLiteral("Calibration done"));
    EXPECT_EQ(calibration.endMark, RecalSucc);
    // Both accepted traps had their options on: two mails, in trap order.
    ASSERT_TRUE(m_smtp.waitForMessages(2));
    // The RecalSucc mail comes first because it was sent first; the cold start mail follows.
    EXPECT_TRUE(m_smtp.messages()[0].body().endsWith("Message: Recalibration Successful\r\n"));
    EXPECT_TRUE(m_smtp.messages()[1].body().endsWith("Message: Pritner Restarted\r\n"));
}

// With the community dataset closed, every trap is counted as ignored and has no effect: no
// identity request and no box.
TEST_F(TrapHandlerTest, TrapsWhileTheCommunityNamesAreClosedAreDropped)
{
    // The handler exists only with a data module; before its datasets are
    // open (or after they closed) no trap can be checked for the community.
    m_dmod->CmtyNamesTable->close();
    // Makes sure the dataset really is closed before traps are sent, so the counts below test that
    // state.
    ASSERT_FALSE(m_dmod->CmtyNamesTable->isOpen());
    QSignalSpy identity(m_handler.get(), &TrapHandler::identityRequested);
    m_handler->TrapsSnmpTrap(makeTrap(Printer1, ColdStart));
    m_handler->TrapsSnmpTrap(makeTrap(Printer1, HeadUp));
    EXPECT_EQ(m_handler->ignoredCount(), 2u);
    EXPECT_EQ(identity.count(), 0);
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

// Control characters in the printer's name, location and the sender name become spaces in body and
// header; tab is kept.
TEST_F(TrapHandlerTest, ControlCharactersOfAPrinterNeverReachTheMailServer)
{
    // Holds NUL, ESC and the text after ESC; in the expected body each control character becomes
    // one space, so "[31m" stays.
    const QString name = QStringLiteral("Line") + QChar(0) + QStringLiteral("1\x1b[31m");
    const QString location = QStringLiteral("Dock\x07\t4\x7f");
    m_db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterName = ?, PrinterLocation = ? WHERE PrinterID = ?"),
                 {name, location, QStringLiteral("SN1")});
    m_window.senderName = QStringLiteral("Console\x1b");

    m_handler->TrapsSnmpTrap(makeTrap(Printer1, HeadUp));
    ASSERT_TRUE(m_smtp.waitForMessages(1));
    const SmtpServer::Message mail = m_smtp.messages().at(0);
    // Location "Dock\x07\t4\x7f" turns into "Dock \t4 ": BEL and DEL become spaces, the tab stays.
    EXPECT_EQ(mail.body(), QByteArray("Printer Name: Line 1 [31m\r\n"
                                      "Printer Location: Dock \t4 \r\n"
                                      "IP Address: 127.0.1.1\r\n"
                                      "Message: Head Is Up\r\n"));
    // The trailing ESC of the sender name becomes a space inside the quotes.
    EXPECT_EQ(mail.header("From"), QByteArray("\"Console \" <127.0.1.1@localhost>"));
    // What the server received holds no control byte but the line ends and tab.
    for (qsizetype i = 0; i < mail.data.size(); ++i) {
        const uchar b = uchar(mail.data.at(i));
        // A CR counts as a line end only before LF, and an LF only after CR; a lone CR or LF fails
        // the check.
        const bool lineEnd = (b == '\r' && i + 1 < mail.data.size() && mail.data.at(i + 1) == '\n')
                             || (b == '\n' && i > 0 && mail.data.at(i - 1) == '\r');
        // Every other byte must be printable ASCII or higher, not DEL.
        EXPECT_TRUE((b >= 0x20 && b != 0x7f) || b == '\t' || lineEnd) << "byte " << int(b) << " at " << i;
    }
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

// With the SMTP port closed, 200 traps fail. One box opens for the first; the other 199 fail while
// it is open and are summed in a single second box, and all 200 failures are logged one per line.
TEST_F(TrapHandlerTest, ADeadMailServerDuringATrapBurstOpensOneBoxAtATimeAndLogsEveryFailure)
{
    // The log's 150-line limit is below this, so the test also covers the summary text that
    // mentions it.
    constexpr int Traps = 200;
    const quint16 port = closedPort();
    setSmtpPort(port);
    ErrorLog log;
    // The handler writes failure lines to the window's log while this test runs.
    m_window.log = &log;
    QSignalSpy logged(&log, &ErrorLog::lineAdded);
    // The handler's boxes go to the prompter it was built with.
    ScriptedPrompter &prompter = m_prompter;

    // Port 0 lets the system pick a free port, which the sender reads back from localPort.
    SnmpTrapListener listener;
    listener.setLocalHost(QStringLiteral("127.0.0.1"));
    listener.setLocalPort(0);
    listener.activate();
    QObject::connect(&listener, &SnmpTrapListener::trap, m_handler.get(), &TrapHandler::TrapsSnmpTrap);
    // A separate UDP socket stands in for the printers and sends the encoded datagrams.
    QUdpSocket printer;
    ASSERT_TRUE(printer.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    // Odd traps: printer 1's head is up; even ones: printer 2 is out of media.
    auto sendTrap = [&](int n) {
        // Encodes a trap in BER by hand, so its agent address and specific type vary with n.
        ber::Message m;
        m.community = "public";
        m.pdu = ber::TagTrap;
        ber::oidFromText("1.3.6.1.4.1.5927", m.enterprise);
        // Odd n come from printer 1 (.1) and even n from printer 2 (.2).
        m.agentAddress = {127, 0, 1, std::uint8_t(n % 2 ? 1 : 2)};
        m.genericTrap = 6;
        m.specificTrap = n % 2 ? HeadUp : NoPaper;
        // The timestamp keeps each datagram distinct.
        m.timeStamp = std::uint32_t(n);
        std::string datagram;
        ASSERT_EQ(ber::encodeMessage(m, datagram), ber::Error::None);
        printer.writeDatagram(datagram.data(), qint64(datagram.size()), QHostAddress::LocalHost, listener.localPort());
    };

    // The first failure opens the box; the rest of the burst arrives and
    // fails while it stays open.
    prompter.onOpen << [&] {
        // Runs while the first box is open: traps 2 to 200 arrive and fail in the background.
        for (int n = 2; n <= Traps; ++n)
            sendTrap(n);
    };
    // The first box stays open until all 200 failures are in the log, so every later one happens
    // while it is open.
    prompter.holds << [&] { return logged.count() >= Traps; };
    const QDateTime start = QDateTime::currentDateTime();
    sendTrap(1);

    // Done when all failures are logged, exactly two boxes were shown and none is open.
    ASSERT_TRUE(waitUntil(
        [&] { return logged.count() >= Traps && prompter.shown().size() == 2 && prompter.openNow() == 0; }, 30000))
        << logged.count() << " failures logged, " << prompter.shown().size() << " boxes";
    // A short extra wait makes sure no third box or extra log line follows.
    EXPECT_FALSE(waitUntil([&] { return prompter.shown().size() > 2 || logged.count() > Traps; }, 300));
    EXPECT_EQ(m_handler->acceptedCount(), quint64(Traps));
    // The prompter never had two boxes open at once.
    EXPECT_EQ(prompter.mostOpenAtOnce(), 1);
    const QString error = QStringLiteral("Couldn't connect to server (127.0.0.1:%1): Connection refused").arg(port);
    // The second box gives the number failed while the first was open, Traps - 1 = 199, and ends
    // with the last error text.
    EXPECT_EQ(prompter.texts(),
              (QStringList{QStringLiteral("Printer EMail Notification Failed.\n\r") + error,
                           QStringLiteral("Printer EMail Notification Failed.\n\r%1 more notification mails failed "
                                          "while the previous message was open. Each was added to the error log, "
                                          "which keeps its 150 newest lines; the last error: ")
                                   .arg(Traps - 1)
                               + error}));

    // Each failure made its own line, naming the printer and its event, with its time.
    const QDateTime end = QDateTime::currentDateTime();
    // Exactly one log line per trap; no failure is lost or duplicated.
    ASSERT_EQ(logged.count(), Traps);
    for (int n = 1; n <= Traps; ++n) {
        const QString expected = QStringLiteral("Printer EMail Notification Failed - %1 : ")
                                     .arg(n % 2 ? QStringLiteral("127.0.1.1 (Head Is Up)")
                                                : QStringLiteral("127.0.1.2 (Out of Media)"))
                                 + error;
        // Log lines are in trap order, and each has a timestamp taken between the start and end of
        // the run.
        EXPECT_TRUE(stampedBetween(logged.at(n - 1).at(0).toString(), expected, start, end))
            << logged.at(n - 1).at(0).toString().toStdString();
    }
}

// A database that fails every mail lookup, under a stream of traps through
// the listener: the boxes come one at a time and only a few over the run
// (the operator closes one now and then), every failure is a line of the
// log, and once the fault is gone the next trap is mailed.
TEST_F(TrapHandlerTest, ALastingDatabaseErrorUnderATrapStreamOpensAFewBoxesOneAtATime)
{
    // A second connection that can take an exclusive lock on the printers file.
    Database holder(QStringLiteral("LockHolder"));
    // Each case brings its own trap count, a piece of the expected engine error text, and
    // callbacks to cause and then remove the database error.
    struct Case {
        const char *name;
        int traps;
        QString error; // a part of the engine's text
        std::function<void()> fault;
        std::function<void()> clear;
    };
    // The view fails on every read because SQLite's abs() of the smallest 64-bit integer raises
    // "integer overflow".
    const Case cases[] = {
        {"the options table replaced by a view that fails", 5000, QStringLiteral("integer overflow"),
         [&] {
             // The real table is kept under another name so that clear can restore it with its
             // data.
             m_db.execute(QStringLiteral("ALTER TABLE tblEMailOptions RENAME TO keptEMailOptions"));
             m_db.execute(QStringLiteral("CREATE VIEW tblEMailOptions AS SELECT * FROM keptEMailOptions "
                                         "WHERE abs(-9223372036854775807 - 1) >= 0"));
         },
         [&] {
             m_db.execute(QStringLiteral("DROP VIEW tblEMailOptions"));
             m_db.execute(QStringLiteral("ALTER TABLE keptEMailOptions RENAME TO tblEMailOptions"));
         }},
        {"the file locked by another program", 100, QStringLiteral("locked"),
         [&] {
             // Waits for the lock as long as a few traps take, not five seconds.
             m_dmod->PrintersDB->execute(QStringLiteral("PRAGMA busy_timeout = 20"));
             // Opens the same file the handler's connection uses.
             holder.open(m_db.printersFile());
             // An exclusive transaction blocks the handler's reads until clear rolls it back.
             holder.execute(QStringLiteral("BEGIN EXCLUSIVE"));
         },
         [&] {
             holder.execute(QStringLiteral("ROLLBACK"));
             holder.close();
         }},
    };
    // Each case uses its own log, listener and socket, while the handler and prompter carry over;
    // counters are measured from a baseline for that reason.
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        ErrorLog log;
        m_window.log = &log;
        int failures = 0;
        // Counts the failure lines the handler writes to this case's log.
        QObject::connect(&log, &ErrorLog::lineAdded, &log, [&] { ++failures; });
        m_prompter.clear();
        SnmpTrapListener listener;
        listener.setLocalHost(QStringLiteral("127.0.0.1"));
        listener.setLocalPort(0);
        listener.activate();
        QObject::connect(&listener, &SnmpTrapListener::trap, m_handler.get(), &TrapHandler::TrapsSnmpTrap);
        // The handler's accepted count keeps growing across cases, so handled() subtracts the
        // count at the start of this case.
        const quint64 handledBefore = m_handler->acceptedCount();
        // handled() is the number of traps accepted so far in this case.
        const auto handled = [&] { return int(m_handler->acceptedCount() - handledBefore); };
        QUdpSocket printer;
        ASSERT_TRUE(printer.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        const auto sendTrap = [&](int specific) {
            ber::Message m;
            m.community = "public";
            m.pdu = ber::TagTrap;
            ber::oidFromText("1.3.6.1.4.1.5927", m.enterprise);
            m.agentAddress = {127, 0, 1, 1};
            m.genericTrap = 6;
            m.specificTrap = specific;
            std::string datagram;
            ASSERT_EQ(ber::encodeMessage(m, datagram), ber::Error::None);
            printer.writeDatagram(datagram.data(), qint64(datagram.size()), QHostAddress::LocalHost,
                                  listener.localPort());
        };
        // The printer sends as fast as the console takes them in, inside a
        // box's loop as outside; a few hundred on their way at most, so the
        // socket's buffer drops none.
        int sent = 0;
        // The 1 ms timer keeps firing while a box's event loop runs, so traps keep arriving during
        // an open box.
        QTimer stream;
        stream.setInterval(1);
        QObject::connect(&stream, &QTimer::timeout, [&] {
            // Up to 50 sends per tick, stopping at the case's total or when 200 are unaccounted
            // for, so the socket buffer never overflows.
            for (int i = 0; i < 50 && sent < test.traps && sent - handled() < 200; ++i, ++sent)
                sendTrap(HeadUp);
        });
        // Each box stays open while a quarter of the traps fail.
        for (int box = 0; box < 20; ++box) {
            // Shared per box so the open and hold callbacks agree on the failure count at the
            // moment it opened.
            auto openedAt = std::make_shared<int>(0);
            m_prompter.onOpen << [&failures, openedAt] { *openedAt = failures; };
            // A box closes after another quarter of the traps have failed, or when all have, so
            // only a few boxes cover the whole run. With 5000 traps that is 1250 failures each.
            m_prompter.holds <<
                [&failures, &test, openedAt] { return failures >= qMin(test.traps, *openedAt + test.traps / 4); };
        }
        // The error starts before the stream, so every trap in the case fails.
        test.fault();
        stream.start();

        // Up to two minutes for every trap to be accepted and the last box closed.
        ASSERT_TRUE(waitUntil([&] { return handled() == test.traps && m_prompter.openNow() == 0; }, 120000))
            << handled() << " traps handled, " << m_prompter.shown().size() << " boxes";
        stream.stop();
        EXPECT_EQ(failures, test.traps);
        EXPECT_EQ(m_prompter.mostOpenAtOnce(), 1);
        const QStringList boxes = m_prompter.texts();
        // At least the first box and one summary box; each lasting about a quarter of the run
        // keeps the total small.
        ASSERT_GE(boxes.size(), 2);
        // At most six with a quarter per box, plus room for scheduling delay.
        EXPECT_LE(boxes.size(), 6);
        EXPECT_TRUE(boxes.first().contains(test.error)) << boxes.first().toStdString();
        for (const QString &box : boxes.mid(1)) {
            EXPECT_TRUE(box.contains(QStringLiteral(" more errors occurred in the background while the previous "
                                                    "message was open. ")))
                << box.toStdString();
            // Each summary box ends with the text of the first box.
            EXPECT_TRUE(box.endsWith(boxes.first())) << box.toStdString();
        }
        ASSERT_FALSE(log.lines().isEmpty());
        // Failures are logged as database errors with the agent address.
        EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("Database Error - 127.0.1.1 : ")))
            << log.lines().first().toStdString();

        // The fault gone, the console handles the next trap as ever.
        test.clear();
        // Counted before the new trap, because the server keeps messages from earlier cases.
        const int mailsBefore = int(m_smtp.messages().size());
        sendTrap(NoPaper);
        ASSERT_TRUE(m_smtp.waitForMessages(mailsBefore + 1));
        EXPECT_TRUE(m_smtp.messages().last().body().endsWith("Message: Out of Media\r\n"));
        EXPECT_EQ(failures, test.traps);
        EXPECT_EQ(m_prompter.shown().size(), boxes.size());
        // The open and hold callbacks capture this case's locals, so they are cleared before the
        // next case or the fixture ends.
        m_prompter.holds.clear();
        m_prompter.onOpen.clear();
        m_window.log = nullptr;
    }
}
