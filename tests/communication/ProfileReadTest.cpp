/*
 * These tests drive ProfileService::SendProfileReadRequest, which reads the settable objects of
 * the printer at PrinterInfo's current row into a profile just stored through the Profiles
 * dataset. On a usable answer, the service stores one tblProfileDetails row per object, links that
 * printer and emits profileReadFinished(true). The cases cover a full read, a timeout or error
 * answer where the new profile is deleted again, a duplicate answer, the current row moving before
 * the answer, a matching answer from the wrong address, and answers that fail part-way through
 * storing. The helpers list the catalogue's settable objects and turn stored or expected details
 * into "OIDID=value" strings so whole profiles compare in one check.
 */
#include "ProfileFixture.h"

#include "Dataset.h"

#include <QElapsedTimer>
#include <QHash>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include "WaitUntil.h"
#include "snmp/BerMessage.h"
#include "snmp/BerValue.h"

#include <string>

namespace {

// A row of tblOID that a profile can hold.
struct Setable {
    int oidId;
    QString oid;
};

} // namespace

class ProfileReadTest : public ProfileFixture
{
protected:
    // The rows of tblOID with ProfileSetable set, in OIDID order. The read's get must list its
    // objects in this same order.
    QList<Setable> setables() const
    {
        QList<Setable> list;
        for (const QSqlRecord &row :
             m_db.select(QStringLiteral("SELECT OIDID, OID FROM tblOID WHERE ProfileSetable <> 0 ORDER BY OIDID")))
            list.append({row.value(0).toInt(), row.value(1).toString()});
        return list;
    }

    // Stores a new profile the way the new-profile dialog does and returns its key.
    int storeNewProfile(const QString &name)
    {
        // The row is posted through the Profiles dataset, then its key is read back by name. The
        // first row found is taken, so each name must be unique when the select runs.
        Dataset *profiles = m_dmod->Profiles;
        profiles->append();
        profiles->setValue(QStringLiteral("ProfileName"), name);
        profiles->post();
        return m_db.select(QStringLiteral("SELECT ProfileID FROM tblProfiles WHERE ProfileName = ?"), {name})
            .first()
            .value(0)
            .toInt();
    }

    // The read targets whichever printer is current when it is sent, so tests choose the printer
    // this way.
    void makeCurrent(int index)
    {
        ASSERT_TRUE(m_dmod->PrinterInfo->locate(QStringLiteral("PrinterID"), printerId(index)));
    }

    // A profile's details as "OIDID=value", in OIDID order.
    QStringList detailsOf(int profileId) const
    {
        // For example, a profile holding 12 for OIDID 17 gives "17=12".
        QStringList details;
        for (const QSqlRecord &row : m_db.select(
                 QStringLiteral("SELECT OidID, ProfileValue FROM tblProfileDetails WHERE ProfileID = ? ORDER BY OidID"),
                 {profileId}))
            details.append(row.value(0).toString() + QLatin1Char('=') + row.value(1).toString());
        return details;
    }

    // The details of a profile holding these values for the settable objects.
    static QStringList detailsFor(const QList<Setable> &objects, const QStringList &values)
    {
        // QList::value gives an empty string when there are fewer values than objects, so a short
        // list still yields one entry per object.
        QStringList details;
        for (int i = 0; i < objects.size(); ++i)
            details.append(QString::number(objects[i].oidId) + QLatin1Char('=') + values.value(i));
        return details;
    }

    int profileCount() const
    {
        // Counts every stored profile. A read that fails must leave this count as it was before
        // the new profile was stored.
        return m_db.select(QStringLiteral("SELECT COUNT(*) FROM tblProfiles")).first().value(0).toInt();
    }
};

TEST_F(ProfileReadTest, StoresEveryProfileSettableValueAndLinksThePrinter)
{
    const QList<Setable> objects = setables();
    // The read is only a real test of storage with several objects.
    ASSERT_GE(objects.size(), 5);

    // Values unlike the defaults, different for every object.
    QHash<int, QString> expected;
    for (int i = 0; i < objects.size(); ++i) {
        // Printer 1's object i is set to i + 2 with type 2, so no two objects share a value.
        ASSERT_TRUE(m_fleet->setValue(1, objects[i].oid, 2, QString::number(i + 2))) << objects[i].oid.toStdString();
        // The expected value is the printer's own text for the object, which is what the stored
        // detail must match.
        expected.insert(objects[i].oidId, m_fleet->valueText(1, objects[i].oid));
    }
    // The last object gets size + 1, so with 11 objects it is "12". This confirms the loop set
    // every object.
    ASSERT_EQ(expected.value(objects.last().oidId), QString::number(objects.size() + 1));

    const int id = storeNewProfile(QStringLiteral("From the second"));
    makeCurrent(1);
    QSignalSpy finished(m_service, &ProfileService::profileReadFinished);
    // The read counts as pending as soon as the request is sent.
    m_service->SendProfileReadRequest();
    EXPECT_TRUE(m_service->readPending());
    ASSERT_TRUE(finished.wait(3000));
    // The signal's first argument reports success.
    EXPECT_TRUE(finished.first().first().toBool());

    QHash<int, QString> stored;
    for (const QSqlRecord &row :
         m_db.select(QStringLiteral("SELECT OidID, ProfileValue FROM tblProfileDetails WHERE ProfileID = ?"), {id}))
        stored.insert(row.value(0).toInt(), row.value(1).toString());
    // Exactly one detail is stored for each settable object, with nothing missing and nothing
    // extra.
    EXPECT_EQ(stored.size(), objects.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(stored.value(it.key()).toStdString(), it.value().toStdString()) << "OIDID " << it.key();

    // Only the printer that was read is linked.
    EXPECT_EQ(profileOf(1).toInt(), id);
    EXPECT_TRUE(profileOf(0).isNull());
    EXPECT_TRUE(profileOf(2).isNull());

    // One get, with the read community, for the settable objects in catalogue order.
    const QList<RequestRecord> gets = received(1, GetTag);
    ASSERT_EQ(gets.size(), 1);
    // Reads use the read community, and the get lists the settable objects in catalogue order.
    EXPECT_EQ(gets[0].community, QStringLiteral("public"));
    ASSERT_EQ(gets[0].varBinds.size(), objects.size());
    for (int i = 0; i < objects.size(); ++i)
        EXPECT_EQ(gets[0].varBinds[i].oid, objects[i].oid);
    EXPECT_TRUE(received(0, GetTag).isEmpty());

    // The grid shows the profile; the window is back.
    ASSERT_TRUE(m_dmod->PrinterInfo->locate(QStringLiteral("PrinterID"), printerId(1)));
    EXPECT_EQ(m_dmod->PrinterInfo->value(QStringLiteral("ProfileName")).toString(), QStringLiteral("From the second"));
    EXPECT_EQ(m_window.state(), QStringLiteral("Idle"));
    // The progress bar reached 100 and was then reset to 0.
    EXPECT_TRUE(m_window.progress.contains(100));
    EXPECT_EQ(m_window.progress.last(), 0);
    EXPECT_TRUE(m_window.enabled());
    EXPECT_FALSE(m_service->readPending());
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

// A read that gets no usable answer in time: the profile goes again, the
// operator is told, and anything arriving later changes nothing.
struct SilentCase {
    // Used as the suffix of the generated test name.
    const char *name;
    bool refuse; // answers at once with an error (a refused community)
    int slowMs; // answers this late
};

class ProfileReadTimeOutTest : public ProfileReadTest, public ::testing::WithParamInterface<SilentCase>
{ };

TEST_P(ProfileReadTimeOutTest, DeletesTheNewProfileAndGivesTheWindowBack)
{
    const SilentCase c = GetParam();
    // Printer 0 keeps a link to another profile, to prove that the failed read's clean-up touches
    // only its own profile.
    const int kept = addProfile(QStringLiteral("Kept"), {{17, QStringLiteral("5")}});
    m_db.execute(QStringLiteral("UPDATE tblPrinterInfo SET ProfileID = ? WHERE PrinterID = ?"), {kept, printerId(0)});
    m_dmod->PrinterInfo->requery();

    SimulatedPrinter *printer = m_fleet->printer(1);
    printer->refuse = c.refuse;
    printer->slowMs = c.slowMs;
    // The count is taken before the new profile is stored, so after the deletion it must be equal
    // again.
    const int before = profileCount();
    const int id = storeNewProfile(QStringLiteral("Never filled"));
    makeCurrent(1);

    QSignalSpy finished(m_service, &ProfileService::profileReadFinished);
    QSignalSpy answers(m_manager, &SnmpManager::answered);
    // The main window is disabled here so the check below can show that the service enables it
    // again.
    m_window.setMainEnabled(false); // as the Create command leaves it
    QElapsedTimer clock;
    clock.start();
    m_service->SendProfileReadRequest();

    if (c.refuse) {
        // The error answer is logged at once; the read still waits.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_log.lines().isEmpty(); }, 2000));
        // The error line is written well before the read's time-out ends.
        EXPECT_LT(clock.elapsed(), 3000);
        EXPECT_EQ(m_log.lines().size(), 1);
        EXPECT_TRUE(m_log.lines().first().contains(QStringLiteral("Unable to 'GET' profile data")))
            << m_log.lines().first().toStdString();
        // An error answer does not end the read; only the time-out does.
        EXPECT_TRUE(m_service->readPending());
    }

    ASSERT_TRUE(finished.wait(7000));
    EXPECT_FALSE(finished.first().first().toBool());
    // The read ends no earlier than ReadTimeOutMs after sending, with 5 ms of slack.
    EXPECT_GE(clock.elapsed(), ProfileService::ReadTimeOutMs - 5);

    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.shown().first().kind, Prompter::Kind::Error);
    EXPECT_EQ(m_prompter.shown().first().text, QStringLiteral("Printer Not Responding"));
    EXPECT_EQ(profileCount(), before);
    // The new profile is gone both from the database and from the Profiles dataset.
    EXPECT_TRUE(m_db.select(QStringLiteral("SELECT * FROM tblProfiles WHERE ProfileID = ?"), {id}).isEmpty());
    EXPECT_FALSE(m_dmod->Profiles->locate(QStringLiteral("ProfileID"), id));
    EXPECT_TRUE(m_window.enabled());
    EXPECT_EQ(m_window.state(), QStringLiteral("Idle"));
    // Printer 0's existing link survives the clean-up.
    EXPECT_EQ(profileOf(0).toInt(), kept);
    EXPECT_TRUE(profileOf(1).isNull());

    if (c.slowMs > 0) {
        // The late answer comes and is ignored.
        // The spy hears the answer after the conversation has handled it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.count() >= 1; }, 4000));
        // Nothing is stored for the deleted profile, no link is made and no second prompt appears.
        EXPECT_TRUE(m_db.select(QStringLiteral("SELECT * FROM tblProfileDetails WHERE ProfileID = ?"), {id}).isEmpty());
        EXPECT_TRUE(profileOf(1).isNull());
        EXPECT_EQ(profileCount(), before);
        EXPECT_EQ(m_prompter.shown().size(), 1);
    }
}

// One case answers late and the other answers at once with an error. Each case's name becomes the
// test name suffix.
INSTANTIATE_TEST_SUITE_P(ProfileRead, ProfileReadTimeOutTest,
                         ::testing::Values(SilentCase{"LateAnswer", false, 4700}, SilentCase{"ErrorAnswer", true, 0}),
                         [](const ::testing::TestParamInfo<SilentCase> &caseInfo) {
                             return std::string(caseInfo.param.name);
                         });

TEST_F(ProfileReadTest, OnlyTheFirstAnswerIsTaken)
{
    const int id = storeNewProfile(QStringLiteral("Once"));
    makeCurrent(0);
    QSignalSpy finished(m_service, &ProfileService::profileReadFinished);
    m_service->SendProfileReadRequest();
    ASSERT_TRUE(finished.wait(3000));
    const int details = m_db.select(QStringLiteral("SELECT COUNT(*) FROM tblProfileDetails WHERE ProfileID = ?"), {id})
                            .first()
                            .value(0)
                            .toInt();
    ASSERT_GT(details, 0);

    // The same answer once more (a duplicate datagram, say) stores nothing.
    m_service->ProfileReadAnswer(answerFrom(address(0)));
    EXPECT_EQ(m_db.select(QStringLiteral("SELECT COUNT(*) FROM tblProfileDetails WHERE ProfileID = ?"), {id})
                  .first()
                  .value(0)
                  .toInt(),
              details);
    // profileReadFinished is emitted only once.
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(ProfileReadTest, AnAnswerIsTakenByItsRequestAndLinksThePrinterItCameFrom)
{
    // The answer belongs to the read by its request alone: the list's current
    // row moves to another printer before it comes, and the printer at the
    // answering address is still the one linked, with the values it sent.
    const QList<Setable> objects = setables();
    ASSERT_FALSE(objects.isEmpty());
    QStringList sent;
    QStringList otherHas;
    for (int i = 0; i < objects.size(); ++i) {
        ASSERT_TRUE(m_fleet->setValue(1, objects[i].oid, 2, QString::number(2 + i))) << objects[i].oid.toStdString();
        sent.append(m_fleet->valueText(1, objects[i].oid));
        otherHas.append(m_fleet->valueText(0, objects[i].oid));
    }
    // The two printers must hold different values, so details taken from the wrong printer would
    // fail the check below.
    ASSERT_NE(sent, otherHas);
    const int id = storeNewProfile(QStringLiteral("Answered after a move"));
    makeCurrent(1);
    QSignalSpy finished(m_service, &ProfileService::profileReadFinished);
    m_service->SendProfileReadRequest();
    // The current row moves only after the request has been sent.
    makeCurrent(0);

    ASSERT_TRUE(finished.wait(3000));
    EXPECT_TRUE(finished.first().first().toBool());
    // The stored details match printer 1's values, not those of the now-current printer 0.
    EXPECT_EQ(detailsOf(id), detailsFor(objects, sent));
    EXPECT_EQ(profileOf(1).toInt(), id);
    EXPECT_TRUE(profileOf(0).isNull());
    // Printer 0 was never asked.
    EXPECT_TRUE(received(0, GetTag).isEmpty());
    EXPECT_FALSE(m_service->readPending());
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

TEST_F(ProfileReadTest, AnAnswerFromAnotherAddressThanTheOneAskedIsNotTaken)
{
    // Another printer sends an answer with the read's wire identifier before
    // the printer asked answers: only the asked printer's answer is taken.
    m_fleet->printer(1)->slowMs = 300;
    const QList<Setable> objects = setables();
    ASSERT_FALSE(objects.isEmpty());
    const int id = storeNewProfile(QStringLiteral("Answered elsewhere"));
    makeCurrent(1);
    QSignalSpy finished(m_service, &ProfileService::profileReadFinished);
    m_service->SendProfileReadRequest();
    // The test waits for printer 1's get so it can copy that request's id.
    ASSERT_TRUE(waitUntil([&] { return !received(1, GetTag).isEmpty(); }));
    const RequestRecord request = received(1, GetTag).first();

    ber::Message answer;
    answer.community = "public";
    answer.pdu = ber::TagGetResponse;
    answer.requestId = request.requestId;
    QStringList forged;
    QStringList printerHas;
    for (int i = 0; i < objects.size(); ++i) {
        ber::VarBind bind;
        ASSERT_EQ(ber::oidFromText(objects[i].oid.toStdString(), bind.oid), ber::Error::None);
        bind.type = ber::TagOctetString;
        // The values 70 and up differ from what printer 1 holds, so storing them would show in the
        // details.
        bind.value = std::to_string(70 + i);
        answer.varBinds.push_back(bind);
        forged.append(QString::number(70 + i));
        printerHas.append(m_fleet->valueText(1, objects[i].oid));
    }
    ASSERT_NE(forged, printerHas);
    std::string datagram;
    ASSERT_EQ(ber::encodeMessage(answer, datagram), ber::Error::None);
    QUdpSocket other;
    // The socket binds to printer 0's address, so the answer comes from an address other than the
    // one asked.
    ASSERT_TRUE(other.bind(QHostAddress(address(0)), 0));
    other.writeDatagram(QByteArray(datagram.data(), qsizetype(datagram.size())), QHostAddress::LocalHost,
                        m_manager->localPort());

    ASSERT_TRUE(finished.wait(3000));
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(detailsOf(id), detailsFor(objects, printerHas));
    // The printer asked is the one linked; the other keeps what it had.
    EXPECT_EQ(profileOf(1).toInt(), id);
    EXPECT_TRUE(profileOf(0).isNull());
    EXPECT_FALSE(m_service->readPending());
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    // The manager drops the answer with the matching id and counts it as unknown, instead of
    // handing it to the read.
    EXPECT_EQ(m_manager->droppedUnknown(), 1u);
}

// An answer that cannot be stored whole leaves no profile behind: not the
// details stored before the failure, not the link, not the profile's row.
TEST_F(ProfileReadTest, AnAnswerThatCannotBeStoredWholeLeavesNoProfile)
{
    // 300 characters are more than the value's column accepts.
    const QString tooLong = QString(300, QLatin1Char('x'));
    // The error text expected in the box when a value does not fit its column.
    const QString fieldTooSmall = QStringLiteral("The field is too small to accept the amount of data you attempted "
                                                 "to add. Try inserting or pasting less data.");
    const struct {
        const char *name;
        // -2 means the last object, which is worked out after the catalogue has been read.
        int overLong; // 0-based object answered with 300 characters; -1: none
        bool linkRefused; // the printer's link to the profile fails
        QString box;
    } cases[] = {
        {"sixth of the objects too long", 5, false, fieldTooSmall},
        {"last object too long", -2, false, fieldTooSmall},
        {"first object too long", 0, false, fieldTooSmall},
        {"the link refused after every detail", -1, true, QStringLiteral("link refused")},
    };
    const QList<Setable> objects = setables();
    // There are exactly 11 settable objects, so case -2 means index 10 and case 5 means a value in
    // the middle.
    ASSERT_EQ(objects.size(), 11);
    const int kept = addProfile(QStringLiteral("Kept"), {{17, QStringLiteral("5")}});
    m_db.execute(QStringLiteral("UPDATE tblPrinterInfo SET ProfileID = ? WHERE PrinterID = ?"), {kept, printerId(0)});
    m_dmod->PrinterInfo->requery();
    // The printer asked is an agent of the test's own at an address of its
    // own and the agent port, answering with what each case needs.
    const QString printerAddress = QStringLiteral("127.0.9.1");
    const auto storeAddress = [&](const QString &address) {
        // Each of the four dotted pieces goes into its own IPByte column on printer 1's row.
        const QStringList bytes = address.split(QLatin1Char('.'));
        m_db.execute(QStringLiteral("UPDATE tblPrinterInfo SET IPByte1 = ?, IPByte2 = ?, IPByte3 = ?, IPByte4 = ? "
                                    "WHERE PrinterID = ?"),
                     {bytes[0].toInt(), bytes[1].toInt(), bytes[2].toInt(), bytes[3].toInt(), printerId(1)});
        m_dmod->PrinterInfo->requery();
    };
    storeAddress(printerAddress);
    QUdpSocket printerSocket;
    // The socket binds to the fleet's port, the port the service sends gets to.
    ASSERT_TRUE(printerSocket.bind(QHostAddress(printerAddress), m_fleet->port()));

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The prompts and the fleet's records are cleared so each case starts clean.
        m_prompter.clear();
        m_fleet->clearRecords();
        // The trigger aborts any update that sets a ProfileID, so the link fails only after every
        // detail has been stored. The trigger's message becomes the box text.
        if (c.linkRefused)
            m_db.execute(
                QStringLiteral("CREATE TRIGGER RefuseLink BEFORE UPDATE OF ProfileID ON tblPrinterInfo "
                               "WHEN NEW.ProfileID IS NOT NULL BEGIN SELECT RAISE(ABORT, 'link refused'); END"));
        const int profilesBefore = profileCount();
        const int detailsBefore =
            m_db.select(QStringLiteral("SELECT COUNT(*) FROM tblProfileDetails")).first().value(0).toInt();
        const int id = storeNewProfile(QStringLiteral("Half read"));
        makeCurrent(1);
        m_window.setMainEnabled(false); // as the Create command leaves it
        QSignalSpy finished(m_service, &ProfileService::profileReadFinished);
        m_service->SendProfileReadRequest();
        // The request is decoded only to copy its id into the answer.
        ASSERT_TRUE(waitUntil([&] { return printerSocket.hasPendingDatagrams(); }));
        const QNetworkDatagram request = printerSocket.receiveDatagram();
        ber::Message asked;
        ASSERT_EQ(
            ber::decodeMessage(std::string_view(request.data().constData(), std::size_t(request.data().size())), asked),
            ber::Error::None);

        // The printer's answer: eleven values, one of them perhaps too long for its column.
        const int overLong = c.overLong == -2 ? int(objects.size()) - 1 : c.overLong;
        ber::Message answer;
        answer.community = "public";
        answer.pdu = ber::TagGetResponse;
        answer.requestId = asked.requestId;
        for (int i = 0; i < objects.size(); ++i) {
            ber::VarBind bind;
            ASSERT_EQ(ber::oidFromText(objects[i].oid.toStdString(), bind.oid), ber::Error::None);
            bind.type = ber::TagOctetString;
            // Every other object gets 10 + i, which fits its column.
            bind.value = i == overLong ? tooLong.toStdString() : std::to_string(10 + i);
            answer.varBinds.push_back(bind);
        }
        std::string datagram;
        ASSERT_EQ(ber::encodeMessage(answer, datagram), ber::Error::None);
        // The answer goes back to the address and port the request came from.
        printerSocket.writeDatagram(QByteArray(datagram.data(), qsizetype(datagram.size())), request.senderAddress(),
                                    quint16(request.senderPort()));

        ASSERT_TRUE(finished.wait(3000));
        // The read fails, and exactly one error box is shown.
        EXPECT_FALSE(finished.first().first().toBool());
        ASSERT_EQ(m_prompter.shown().size(), 1);
        EXPECT_EQ(m_prompter.shown().first().kind, Prompter::Kind::Error);
        EXPECT_EQ(m_prompter.shown().first().text, c.box);

        // Nothing of the read stays: in the file and in what the datasets show.
        EXPECT_EQ(profileCount(), profilesBefore);
        EXPECT_TRUE(m_db.select(QStringLiteral("SELECT * FROM tblProfiles WHERE ProfileID = ?"), {id}).isEmpty());
        EXPECT_TRUE(m_db.select(QStringLiteral("SELECT * FROM tblProfileDetails WHERE ProfileID = ?"), {id}).isEmpty());
        EXPECT_EQ(m_db.select(QStringLiteral("SELECT COUNT(*) FROM tblProfileDetails")).first().value(0).toInt(),
                  detailsBefore);
        EXPECT_FALSE(m_dmod->Profiles->locate(QStringLiteral("ProfileID"), id));
        EXPECT_EQ(m_dmod->ProfileDetails->recordCount(), detailsBefore);
        EXPECT_FALSE(m_dmod->ProfileDetails->locate(QStringLiteral("ProfileID"), id));
        EXPECT_TRUE(profileOf(1).isNull());
        EXPECT_EQ(profileOf(0).toInt(), kept);
        EXPECT_FALSE(m_dmod->PrintersDB->inTransaction());
        EXPECT_TRUE(m_window.enabled());
        EXPECT_EQ(m_window.state(), QStringLiteral("Idle"));
        EXPECT_FALSE(m_service->readPending());
        // The trigger is dropped so that later cases and the final read can link.
        if (c.linkRefused)
            m_db.execute(QStringLiteral("DROP TRIGGER RefuseLink"));
    }

    // The next read of the same printer, back at its simulated address, is stored whole.
    m_prompter.clear();
    // With its simulated address restored, printer 1's real agent answers the last read.
    storeAddress(address(1));
    const int id = storeNewProfile(QStringLiteral("Whole"));
    makeCurrent(1);
    QSignalSpy finished(m_service, &ProfileService::profileReadFinished);
    m_service->SendProfileReadRequest();
    ASSERT_TRUE(finished.wait(3000));
    EXPECT_TRUE(finished.first().first().toBool());
    // A full read stores all 11 details and links the printer, so the failed cases left nothing in
    // the way.
    EXPECT_EQ(m_db.select(QStringLiteral("SELECT COUNT(*) FROM tblProfileDetails WHERE ProfileID = ?"), {id})
                  .first()
                  .value(0)
                  .toInt(),
              objects.size());
    EXPECT_EQ(profileOf(1).toInt(), id);
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}
