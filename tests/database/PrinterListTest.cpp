#include "PrinterList.h"

#include "ScriptedPrompter.h"
#include "TempDatabase.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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
    ASSERT_EQ(moves.count(), 1); // no intermediate positions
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

    // A closed list is read again, and then it has a printer.
    dmod->PrinterInfo->setFiltered(false);
    dmod->PrinterInfo->close();
    prompter.clear();
    EXPECT_FALSE(NoPrintersGuard(*dmod));
    EXPECT_TRUE(prompter.shown().isEmpty());
    ASSERT_TRUE(dmod->PrinterInfo->isOpen());
    EXPECT_EQ(dmod->PrinterInfo->recordCount(), 1);

    // A closed list read again without a printer is still refused.
    db.execute(QStringLiteral("DELETE FROM tblPrinterInfo"));
    dmod->PrinterInfo->close();
    EXPECT_TRUE(NoPrintersGuard(*dmod));
    EXPECT_EQ(prompter.texts(), QStringList{NoPrinters});
}

// A file no write can reach: immutable for root, whom permissions do not
// bind, read-only for others.
class WriteProtection
{
public:
    explicit WriteProtection(QString file)
        : m_file(std::move(file))
    {
    }
    ~WriteProtection() { lift(); }

    bool apply()
    {
        m_applied = ::geteuid() == 0 ? QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_file}) == 0
                                     : ::chmod(QFile::encodeName(m_file).constData(), 0444) == 0;
        return m_applied;
    }
    void lift()
    {
        if (!m_applied)
            return;
        if (::geteuid() == 0)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_file});
        else
            ::chmod(QFile::encodeName(m_file).constData(), 0644);
        m_applied = false;
    }

private:
    QString m_file;
    bool m_applied = false;
};

TEST(NoPrintersGuard, AListThatCouldNotBeReadAtStartIsReadByTheNextCommandOnceTheCauseIsGone)
{
    const QString readOnly = QStringLiteral("attempt to write a readonly database");
    ScriptedPrompter prompter;
    TempDatabase db;
    db.addPrinter(QStringLiteral("SN1"), QStringLiteral("10.0.0.1"), QStringLiteral("Lab 1"));
    db.addPrinter(QStringLiteral("SN2"), QStringLiteral("10.0.0.2"), QStringLiteral("Lab 2"));
    // An earlier run made the file the console's own (its update record).
    db.createDMod().reset();
    ASSERT_TRUE(prompter.shown().isEmpty()) << prompter.lastText().toStdString();
    db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterStatus = 'Ready'"));
    WriteProtection protection(db.printersFile());
    ASSERT_TRUE(protection.apply());

    auto dmod = db.createDMod();
    EXPECT_EQ(prompter.texts(), QStringList{readOnly});
    EXPECT_FALSE(dmod->PrinterInfo->isOpen());

    // While the cause lasts, each command says what it is, not that there are no printers.
    for (int attempt = 0; attempt < 2; ++attempt) {
        prompter.clear();
        EXPECT_TRUE(NoPrintersGuard(*dmod));
        EXPECT_EQ(prompter.texts(), QStringList{readOnly});
        EXPECT_FALSE(dmod->PrinterInfo->isOpen());
    }

    protection.lift();
    prompter.clear();
    EXPECT_FALSE(NoPrintersGuard(*dmod));
    EXPECT_TRUE(prompter.shown().isEmpty()) << prompter.lastText().toStdString();
    ASSERT_TRUE(dmod->PrinterInfo->isOpen());
    EXPECT_EQ(dmod->PrinterInfo->recordCount(), 2);
    for (int row = 0; row < dmod->PrinterInfo->recordCount(); ++row)
        EXPECT_EQ(dmod->PrinterInfo->value(row, QStringLiteral("PrinterStatus")).toString(), QStringLiteral("Unknown"));
    EXPECT_TRUE(dmod->Profiles->isOpen());
    // The list that was read is the one the next command uses: no second read.
    QSignalSpy reads(dmod->PrinterInfo, &Dataset::rowsReset);
    EXPECT_FALSE(NoPrintersGuard(*dmod));
    EXPECT_TRUE(reads.isEmpty());
}

} // namespace
