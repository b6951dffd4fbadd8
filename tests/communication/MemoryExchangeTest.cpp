/*
 * Tests MemoryExchange over the fixture's PrinterDialogSnmp and simulated printers. A read asks
 * for five numbered settings, gives each object found in the answer through settingRead, and then
 * signals readTaken if all five came or readIncomplete with the missing numbers. A write sets four
 * values and a fifth object, which makes the printer restart. The fixture helper listen records
 * every signal of one read into a Read, so a test can compare both order and content; an error
 * answer is reported through refused, and stopListening makes the exchange ignore answers.
 */
#include "PrinterDialogFixture.h"

#include "MemoryExchange.h"
#include "SnmpAnswer.h"
#include "SnmpObjects.h"

#include <gtest/gtest.h>

namespace {

// Compared with the PDU recorded for the write request.
constexpr int SetTag = 0xA3;

// Maps a setting number to its OID; the reads ask for settings 7, 28, 25, 38 and 26, in that
// order.
QString memory(int number)
{
    return SnmpObjects::settingOid(number);
}

class MemoryExchangeTest : public PrinterDialogFixture
{
protected:
    // What the exchange gave of one read answer, in order.
    struct Read {
        // One entry per settingRead, in the order emitted.
        QList<QPair<int, QString>> settings;
        bool taken = false;
        // One entry per readIncomplete, each holding the missing setting numbers.
        QList<QList<int>> incomplete;
        QStringList refused;
    };

    // The lambdas capture read by reference and have no context object, so read must outlive every
    // emission of exchange.
    void listen(MemoryExchange &exchange, Read &read)
    {
        QObject::connect(&exchange, &MemoryExchange::settingRead, [&read](int setting, const QString &value) {
            read.settings.append({setting, value});
        });
        QObject::connect(&exchange, &MemoryExchange::readTaken, [&read] { read.taken = true; });
        QObject::connect(&exchange, &MemoryExchange::readIncomplete,
                         [&read](const QList<int> &missing) { read.incomplete << missing; });
        QObject::connect(&exchange, &MemoryExchange::refused, [&read](const QString &text) { read.refused << text; });
    }
};

} // namespace

TEST_F(MemoryExchangeTest, AReadGivesEveryObjectOfTheAnswerInItsOrder)
{
    // The values are distinct, so each setting's place in the result is checked as well as its
    // value.
    const QList<QPair<int, int>> printerValues = {{7, 100}, {28, 8192}, {25, 2048}, {38, 6000}, {26, 131072}};
    for (const auto &value : printerValues)
        ASSERT_TRUE(m_fleet->setValue(1, memory(value.first), 2, QString::number(value.second))) << value.first;
    MemoryExchange exchange(*m_snmp);
    Read read;
    listen(exchange, read);
    QSignalSpy answered(&exchange, &MemoryExchange::answered);

    exchange.read(m_fleet->address(1));
    ASSERT_TRUE(answered.wait(3000));
    EXPECT_TRUE(read.taken);
    EXPECT_TRUE(read.refused.isEmpty());
    // The numbers 7, 28, 25, 38 and 26 map to these MemoryExchange constants, in the order the
    // read requested them.
    const QList<QPair<int, QString>> expected = {{MemoryExchange::ObjectSpace, QStringLiteral("100")},
                                                 {MemoryExchange::TextBuffer, QStringLiteral("8192")},
                                                 {MemoryExchange::TextBufferOverflow, QStringLiteral("2048")},
                                                 {MemoryExchange::EthernetTextBuffer, QStringLiteral("6000")},
                                                 {MemoryExchange::ImageBuffer, QStringLiteral("131072")}};
    EXPECT_EQ(read.settings, expected);
    // The read went to the printer named, not the current one.
    EXPECT_TRUE(m_fleet->requests(0).isEmpty());
    // onlyRequest(1) waits for printer 1's request and expects exactly one.
    EXPECT_EQ(onlyRequest(1).oids(), (QStringList{memory(7), memory(28), memory(25), memory(38), memory(26)}));
}

TEST_F(MemoryExchangeTest, AReadAnswerThatLeavesObjectsOutIsNotTaken)
{
    // Example: OnlyTheOverflow gives only 25, so one setting is emitted, readIncomplete carries
    // {7, 28, 38, 26} in read order and readTaken is never emitted; EveryObjectTwice emits 10
    // settings and is taken.
    const QList<int> all = {7, 28, 25, 38, 26};
    const struct {
        const char *name;
        QList<int> given;
        QList<int> missing;
    } cases[] = {
        {"NoObjectSpace", {28, 25, 38, 26}, {7}},   {"NoImageBuffer", {7, 28, 25, 38}, {26}},
        {"OnlyTheOverflow", {25}, {7, 28, 38, 26}}, {"Nothing", {}, all},
        {"EveryObjectTwice", all + all, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryExchange exchange(*m_snmp);
        Read read;
        listen(exchange, read);
        SnmpAnswer answer;
        // Marks the answer as a read so that handleAnswer, called directly here without the
        // network, treats it as one.
        answer.requestId = int(DialogRequestKind::Read);
        // Objects are numbered from 1, and index 1 holds the unrelated object, so the count is one
        // more than the settings given.
        answer.objects.setCount(int(c.given.size()) + 1);
        // An object the read did not ask for fills nothing.
        answer.objects.setOid(1, QStringLiteral("1.3.6.1.4.1.5927.2.3.1.27.0"));
        answer.objects.setValue(1, QStringLiteral("5"));
        for (int i = 0; i < c.given.size(); ++i) {
            answer.objects.setOid(i + 2, memory(c.given[i]));
            answer.objects.setType(i + 2, 2);
            answer.objects.setValue(i + 2, QStringLiteral("4096"));
        }
        exchange.handleAnswer(answer);
        // Settings that did come are emitted even when the answer is incomplete.
        EXPECT_EQ(read.settings.size(), c.given.size()) << "what came is still given";
        EXPECT_EQ(read.taken, c.missing.isEmpty());
        EXPECT_EQ(read.incomplete, c.missing.isEmpty() ? QList<QList<int>>() : QList<QList<int>>{c.missing});
    }
}

TEST_F(MemoryExchangeTest, AWriteSendsTheFourSizesThenTheRestart)
{
    MemoryExchange exchange(*m_snmp);
    QSignalSpy answered(&exchange, &MemoryExchange::answered);
    const int restartsBefore = m_fleet->printer(0)->restartCount();
    // The four values go to settings 7, 28, 25 and 38 in that order, followed by a fifth object
    // set to 1.
    exchange.write(m_fleet->address(0),
                   {QStringLiteral("64"), QStringLiteral("9000"), QStringLiteral("1200"), QStringLiteral("7000")});
    ASSERT_TRUE(answered.wait(3000));
    const RequestRecord request = onlyRequest();
    EXPECT_EQ(request.pdu, SetTag);
    EXPECT_EQ(request.community, QStringLiteral("private"));
    EXPECT_EQ(request.oids(),
              (QStringList{memory(7), memory(28), memory(25), memory(38), QStringLiteral("1.3.6.1.4.1.5927.2.2.1.0")}));
    EXPECT_EQ(request.values(), (QStringList{QStringLiteral("64"), QStringLiteral("9000"), QStringLiteral("1200"),
                                             QStringLiteral("7000"), QStringLiteral("1")}));
    // Confirms that the printer stored the value, not just that the request was sent.
    EXPECT_EQ(m_fleet->valueText(0, memory(28)), QStringLiteral("9000"));
    // The restart happens after the answer, so it is waited for instead of checked at once.
    EXPECT_TRUE(waitUntil([&] { return m_fleet->printer(0)->restartCount() == restartsBefore + 1; }));
}

TEST_F(MemoryExchangeTest, AnErrorAnswerIsRefusedWithItsIndexAndStatusAndFillsNothing)
{
    MemoryExchange exchange(*m_snmp);
    Read read;
    listen(exchange, read);
    QSignalSpy answered(&exchange, &MemoryExchange::answered);
    // The printer answers with an error; refused reports its index and status, here 0 and 5.
    m_fleet->printer(0)->refuse = true;
    exchange.read(m_fleet->address(0));
    ASSERT_TRUE(answered.wait(3000));
    EXPECT_EQ(read.refused, QStringList{QStringLiteral("ErrorIndex: 0 - ErrorStatus 5")});
    EXPECT_FALSE(read.taken);
    EXPECT_TRUE(read.settings.isEmpty());
}

TEST_F(MemoryExchangeTest, AfterStoppingNoAnswerIsHandled)
{
    MemoryExchange exchange(*m_snmp);
    Read read;
    listen(exchange, read);
    QSignalSpy dialogAnswers(m_snmp.get(), &PrinterDialogSnmp::answered);
    exchange.read(m_fleet->address(0));
    // Stops listening before the answer arrives; the dialog sender still emits answered, which
    // proves an answer did come.
    exchange.stopListening();
    ASSERT_TRUE(dialogAnswers.wait(3000));
    EXPECT_FALSE(read.taken);
    EXPECT_TRUE(read.settings.isEmpty());
}
