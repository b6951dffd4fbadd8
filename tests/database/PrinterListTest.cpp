#include "PrinterList.h"

#include "ScriptedPrompter.h"
#include "TempDatabase.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString NoPrinters = QStringLiteral("No printers available to perform this action!");

TEST(RefreshPrinterGrid, KeepsTheCurrentPrinterAndMovesTheGridOnce)
{
    ScriptedPrompter prompter;
    TempDatabase db;
    db.addPrinter(QStringLiteral("B"), QStringLiteral("10.0.0.10"), QStringLiteral("Bravo"));
    db.addPrinter(QStringLiteral("D"), QStringLiteral("10.0.0.9"), QStringLiteral("Delta"));
    db.addPrinter(QStringLiteral("C"), QStringLiteral("10.0.0.2"), QStringLiteral("Charlie"));
    auto dmod = db.createDMod();
    Dataset *printers = dmod->PrinterInfo;
    printers->setSortFields({QStringLiteral("PrinterName")});
    ASSERT_TRUE(printers->locate(QStringLiteral("PrinterID"), QStringLiteral("C")));
    ASSERT_EQ(printers->recNo(), 1);

    // A printer that sorts before the current one arrives meanwhile.
    db.addPrinter(QStringLiteral("A"), QStringLiteral("10.0.0.1"), QStringLiteral("Alpha"));
    QSignalSpy moves(printers, &Dataset::currentChanged);
    RefreshPrinterGrid(*dmod);
    EXPECT_EQ(printers->recordCount(), 4);
    EXPECT_EQ(printers->value(QStringLiteral("PrinterID")).toString(), QStringLiteral("C"));
    EXPECT_EQ(printers->recNo(), 2);
    ASSERT_EQ(moves.count(), 1);   // no intermediate positions
    EXPECT_EQ(moves.first().first().toInt(), 2);

    // The current printer is gone: the cursor stays where the re-read left it.
    db.execute(QStringLiteral("DELETE FROM tblPrinterInfo WHERE PrinterID = 'C'"));
    RefreshPrinterGrid(*dmod);
    EXPECT_EQ(printers->recordCount(), 3);
    EXPECT_EQ(printers->recNo(), 0);

    // An empty list re-reads and finds nothing, without an error.
    db.execute(QStringLiteral("DELETE FROM tblPrinterInfo"));
    EXPECT_NO_THROW(RefreshPrinterGrid(*dmod));
    EXPECT_EQ(printers->recNo(), -1);
    EXPECT_TRUE(prompter.shown().isEmpty());
}

TEST(RefreshPrinterGrid, ComparesTheKeyExactly)
{
    ScriptedPrompter prompter;
    TempDatabase db;
    db.addPrinter(QStringLiteral("abc"), QStringLiteral("10.0.0.1"));
    db.addPrinter(QStringLiteral("ABC"), QStringLiteral("10.0.0.2"));
    auto dmod = db.createDMod();
    dmod->PrinterInfo->moveTo(1);
    RefreshPrinterGrid(*dmod);
    EXPECT_EQ(dmod->PrinterInfo->value(QStringLiteral("PrinterID")).toString(), QStringLiteral("ABC"));
}

TEST(RefreshPrinterGrid, AnErrorWhileReReadingReachesTheCaller)
{
    ScriptedPrompter prompter;
    TempDatabase db;
    auto dmod = db.createDMod();
    dmod->PrintersDB->close();
    EXPECT_THROW(RefreshPrinterGrid(*dmod), DbError);
    EXPECT_FALSE(dmod->PrinterInfo->controlsDisabled());
}

TEST(NoPrintersGuard, RefusesAnEmptyGridAsShown)
{
    ScriptedPrompter prompter;
    TempDatabase db;
    auto dmod = db.createDMod();

    // No printers at all.
    EXPECT_TRUE(NoPrintersGuard(*dmod));
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.lastText(), NoPrinters);
    EXPECT_EQ(prompter.shown().first().kind, Prompter::Kind::Error);
    EXPECT_EQ(prompter.shown().first().buttons, int(Prompter::Ok));

    db.addPrinter(QStringLiteral("SN1"), QStringLiteral("10.0.0.1"), QStringLiteral("Lab 1"));
    RefreshPrinterGrid(*dmod);
    prompter.clear();
    EXPECT_FALSE(NoPrintersGuard(*dmod));
    EXPECT_TRUE(prompter.shown().isEmpty());

    // A filter that hides every printer: the table has rows, the grid none.
    dmod->PrinterInfo->setFilter([](const Dataset::Record &r) { return r.value(QStringLiteral("New")).toBool(); });
    dmod->PrinterInfo->setFiltered(true);
    EXPECT_TRUE(NoPrintersGuard(*dmod));
    EXPECT_EQ(prompter.texts(), QStringList{NoPrinters});

    // A closed list counts as empty.
    dmod->PrinterInfo->setFiltered(false);
    dmod->PrinterInfo->close();
    prompter.clear();
    EXPECT_TRUE(NoPrintersGuard(*dmod));
    EXPECT_EQ(prompter.texts(), QStringList{NoPrinters});
}

} // namespace
