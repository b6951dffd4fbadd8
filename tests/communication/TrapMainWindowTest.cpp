/*
 * Sends net-snmp traps to the main window's trap listener and checks what follows. A cold start
 * brings a request to the printer agent socket, a known printer's trap brings mail through a local
 * SMTP server, and the Advanced menu actions open their dialogs. The fixture writes the agent and
 * SMTP ports, the sender name and the mail tables before it creates the program objects. The tests
 * then reach the window through the MainForm global.
 */
#include "StackFixture.h"
#include "NetSnmpTrap.h"
#include "ProgramObjects.h"
#include "SmtpServer.h"
#include "SnmpTrapListener.h"
#include "TrapHandler.h"
#include "frmCmtyNames.h"
#include "frmConfigEMail.h"
#include "frmMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QSignalSpy>
#include <QTimer>
#include <QUdpSocket>

namespace {
// A maker trap from net-snmp's snmptrap.
void sendTrap(quint16 port, const QString &agent, int specific)
{
    // Community and enterprise stay fixed, so the tests vary only the target port, the agent
    // address that picks the printer, and the specific code.
    sendNetSnmpTrap(port, QStringLiteral("public"), QStringLiteral("1.3.6.1.4.1.5927"), agent, specific);
}
} // namespace

// Owns the agent socket, the SMTP server and the program objects, and fills the database and
// settings those objects start from.
class TrapMainWindowTest : public StackFixture
{
protected:
    void SetUp() override
    {
        // A stand-in printer agent: the identity request after a cold start lands here.
        ASSERT_TRUE(m_agent.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        m_settings.setValue(QStringLiteral("Network"), QStringLiteral("SnmpPort"), m_agent.localPort());
        m_settings.setValue(QStringLiteral("Main"), QStringLiteral("FromPrinter"), QStringLiteral("Fleet Watch"));
        // On failure the server's error text is printed with the assertion.
        ASSERT_TRUE(m_smtp.start()) << m_smtp.errorText().toStdString();
        m_settings.setValue(QStringLiteral("Network"), QStringLiteral("SmtpPort"), m_smtp.port());

        m_db.addPrinter(QStringLiteral("SN5"), QStringLiteral("127.0.1.5"), QStringLiteral("Pack 5"),
                        QStringLiteral("Hall"));
        // Pointing the mail server at loopback, with the SMTP port set above, delivers
        // notifications to m_smtp.
        m_db.execute(QStringLiteral("UPDATE tblSMTPSevers SET MailServer = '127.0.0.1'"));
        m_db.execute(
            QStringLiteral("INSERT INTO tblEMailOptions (PrinterID, EMailEnabled, NoPaper) VALUES ('SN5', 1, 1)"));
        m_db.execute(
            QStringLiteral("INSERT INTO tblAddrBook (RecipName, RecipAddr) VALUES ('Hall', 'hall@example.org')"));
        // The scalar subquery relies on tblAddrBook holding only the one row inserted just above,
        // linking it to SN5's mail options.
        m_db.execute(QStringLiteral("INSERT INTO tblBookEOpts (EMailOptID, AddrID) "
                                    "SELECT EMailOptID, (SELECT AddrID FROM tblAddrBook) FROM tblEMailOptions"));
        ASSERT_TRUE(m_objects.create(m_db.dmodOptions(), m_prompter));
        // The listener must already be bound before a test reads its port and sends to it.
        ASSERT_TRUE(MainForm->TrapsSnmp->isActive());
    }

    QUdpSocket m_agent;
    SmtpServer m_smtp;
    ProgramObjects m_objects;
};

TEST_F(TrapMainWindowTest, ColdStartThroughTheListenerAsksThePrinterForItsIdentity)
{
    // The spy is attached before the trap is sent, so an early datagram is not missed.
    QSignalSpy request(&m_agent, &QUdpSocket::readyRead);
    sendTrap(MainForm->TrapsSnmp->localPort(), QStringLiteral("127.0.0.1"), 0);
    ASSERT_TRUE(request.wait(10000));
    // The buffer is sized to the first pending datagram, and only that datagram is read.
    QByteArray datagram(int(m_agent.pendingDatagramSize()), '\0');
    m_agent.readDatagram(datagram.data(), datagram.size());
    // A get request (A0) for sysName among the identity objects, with the read community.
    EXPECT_TRUE(datagram.contains(QByteArray::fromHex("a0")));
    EXPECT_TRUE(datagram.contains(QByteArray::fromHex("06082b06010201010500")));
    // The configured read community must appear in the raw request bytes.
    EXPECT_TRUE(datagram.contains(DMod->CmtyNamesTable->value(QStringLiteral("ReadName")).toString().toLatin1()));
    EXPECT_EQ(MainForm->trapHandler()->acceptedCount(), 1u);
}

TEST_F(TrapMainWindowTest, NotificationCarriesTheRegistrySenderName)
{
    sendTrap(MainForm->TrapsSnmp->localPort(), QStringLiteral("127.0.1.5"), 3);
    ASSERT_TRUE(m_smtp.waitForMessages(1));
    const SmtpServer::Message mail = m_smtp.messages()[0];
    // The display name comes from the Main/FromPrinter setting, and the address is the printer's
    // IP at localhost.
    EXPECT_EQ(mail.header("From"), QByteArray("\"Fleet Watch\" <127.0.1.5@localhost>"));
    EXPECT_EQ(mail.body(), QByteArray("Printer Name: Pack 5\r\nPrinter Location: Hall\r\nIP Address: 127.0.1.5\r\n"
                                      "Message: Out of Media\r\n"));
}

TEST_F(TrapMainWindowTest, AdvancedMenuOpensTheCommunityAndMailDialogs)
{
    QAction *community = MainForm->command(QStringLiteral("MainMenuCommunityName"));
    QAction *mail = MainForm->command(QStringLiteral("MainMenuEMail"));
    ASSERT_NE(community, nullptr);
    ASSERT_NE(mail, nullptr);
    EXPECT_TRUE(community->isEnabled());
    EXPECT_TRUE(mail->isEnabled());

    bool communityShown = false;
    // The zero-delay timer fires inside the dialog's event loop started by trigger(), so it sees
    // the dialog open and dismisses it, letting trigger() return.
    QTimer::singleShot(0, [&] {
        communityShown = CmtyNamesForm && CmtyNamesForm->isVisible() && CmtyNamesForm->isModal();
        if (CmtyNamesForm)
            CmtyNamesForm->BitBtn1Click();
    });
    community->trigger();
    EXPECT_TRUE(communityShown);
    EXPECT_NE(CmtyNamesForm, nullptr); // hidden, not freed

    QWidget *mailOwner = nullptr;
    // The mail dialog is found as a child of the window. Its parent is recorded before it is
    // closed.
    QTimer::singleShot(0, [&] {
        if (auto *dialog = MainForm->findChild<TEMailConfigForm *>()) {
            mailOwner = dialog->parentWidget();
            dialog->close();
        }
    });
    mail->trigger();
    EXPECT_EQ(mailOwner, MainForm);
    // No such child remains, so the dialog does not stay attached to the window after it closes.
    EXPECT_EQ(MainForm->findChild<TEMailConfigForm *>(), nullptr);
    // On failure, any prompt texts are printed joined by '|'.
    EXPECT_TRUE(m_prompter.shown().isEmpty()) << qPrintable(m_prompter.texts().join(QLatin1Char('|')));
}
