/*
 * Drives the recipient selection dialog against a temporary database that SetUp fills with two
 * mail-enabled printers and a two-entry address book, with SN1 made current. Helpers read the
 * stored links between a printer's mail options and address book entries straight from the tables,
 * so each test checks what the dialog wrote rather than what its datasets show. Double clicks
 * reach the list through its viewport as mouse events, while the empty cases call the handler
 * directly.
 */
#include "EMailConfigFixture.h"

#include "DataLineEdit.h"
#include "frmAddrBook.h"
#include "frmRecipSelect.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

class RecipSelectFormTest : public EMailConfigFixture
{
protected:
    void SetUp() override
    {
        EMailConfigFixture::SetUp();
        m_db.addPrinter(QStringLiteral("SN1"), QStringLiteral("127.0.1.1"), QStringLiteral("One"));
        m_db.addPrinter(QStringLiteral("SN2"), QStringLiteral("127.0.1.2"), QStringLiteral("Two"));
        // Both printers get an options row, yet the assertion at the end requires only one to be
        // visible once SN1 is current; this is what lets the tests show that nothing lands on SN2.
        m_db.execute(QStringLiteral("INSERT INTO tblEMailOptions (PrinterID, EMailEnabled) VALUES ('SN1', 1)"));
        m_db.execute(QStringLiteral("INSERT INTO tblEMailOptions (PrinterID, EMailEnabled) VALUES ('SN2', 1)"));
        // Zed is stored before Amy so that the name order the list must show differs from
        // insertion order.
        addEntry(QStringLiteral("Zed"), QStringLiteral("zed@example.org"));
        addEntry(QStringLiteral("Amy"), QStringLiteral("amy@example.org"));
        // Each dataset is reread after the direct SQL inserts, before the locate that needs
        // PrinterInfo to hold SN1.
        m_dmod->PrinterInfo->requery();
        m_dmod->EMailOptions->requery();
        m_dmod->AddrBook->requery();
        m_dmod->BookEOpts->requery();
        ASSERT_TRUE(m_dmod->PrinterInfo->locate(QStringLiteral("PrinterID"), QStringLiteral("SN1")));
        ASSERT_EQ(m_dmod->EMailOptions->recordCount(), 1);
    }

    void addEntry(const QString &name, const QString &address)
    {
        m_db.execute(QStringLiteral("INSERT INTO tblAddrBook (RecipName, RecipAddr) VALUES (?, ?)"), {name, address});
    }

    // Takes the first row's id and relies on SetUp having inserted exactly one options row per
    // printer.
    int optionsIdOf(const char *printer) const
    {
        return m_db
            .select(QStringLiteral("SELECT EMailOptID FROM tblEMailOptions WHERE PrinterID = ?"),
                    {QString::fromLatin1(printer)})
            .at(0)
            .value(0)
            .toInt();
    }

    // Sorted by address so that expected lists have a fixed order, amy before zed, whichever was
    // linked first.
    QStringList recipientsOf(const char *printer) const
    {
        QStringList out;
        for (const QSqlRecord &r :
             m_db.select(QStringLiteral("SELECT a.RecipAddr FROM tblBookEOpts b JOIN tblAddrBook a "
                                        "ON a.AddrID = b.AddrID WHERE b.EMailOptID = ? "
                                        "ORDER BY a.RecipAddr"),
                         {optionsIdOf(printer)}))
            out << r.value(0).toString();
        return out;
    }

    // Returns the first item whose text begins with prefix, or nullptr when none does, so callers
    // can assert on a missing entry.
    static QListWidgetItem *itemStarting(QListWidget *list, const QString &prefix)
    {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(prefix))
                return list->item(i);
        return nullptr;
    }

    // The single click comes first so the item is current and selected when the double click
    // reaches the list, both at the centre of the item's rectangle.
    static void doubleClick(QListWidget *list, QListWidgetItem *item)
    {
        const QPoint at = list->visualItemRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
};

TEST_F(RecipSelectFormTest, ListsTheBookByNameWithAddresses)
{
    TRecipSelectForm form(*m_dmod);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Recipient Selection"));
    EXPECT_EQ(form.RecipList->toolTip(), QStringLiteral("Double Click To\nAdd Recipent"));
    ASSERT_EQ(form.RecipList->count(), 2);
    // Entries read "Name - address" and are ordered by name, not by insertion.
    EXPECT_EQ(form.RecipList->item(0)->text(), QStringLiteral("Amy - amy@example.org"));
    EXPECT_EQ(form.RecipList->item(1)->text(), QStringLiteral("Zed - zed@example.org"));
}

TEST_F(RecipSelectFormTest, SecondDoubleClickOnTheSameEntryIsRefused)
{
    TRecipSelectForm form(*m_dmod);
    ASSERT_TRUE(activate(&form));
    QListWidgetItem *amy = itemStarting(form.RecipList, QStringLiteral("Amy"));
    ASSERT_NE(amy, nullptr);

    doubleClick(form.RecipList, amy);
    EXPECT_EQ(recipientsOf("SN1"), QStringList{QStringLiteral("amy@example.org")});
    EXPECT_TRUE(m_prompter.shown().isEmpty());
    EXPECT_EQ(m_dmod->BookEOpts->recordCount(), 1);

    // A repeated pick shows one error box, leaves the stored links unchanged and returns the link
    // dataset to Browse instead of leaving an insert pending.
    doubleClick(form.RecipList, amy);
    ASSERT_EQ(m_prompter.shown().size(), 1);
    EXPECT_EQ(m_prompter.shown()[0].text, QStringLiteral("Recipient Already Added!"));
    EXPECT_EQ(recipientsOf("SN1"), QStringList{QStringLiteral("amy@example.org")});
    EXPECT_EQ(m_dmod->BookEOpts->state(), Dataset::State::Browse);

    // The dialog stays open for more.
    doubleClick(form.RecipList, itemStarting(form.RecipList, QStringLiteral("Zed")));
    EXPECT_EQ(recipientsOf("SN1"), (QStringList{QStringLiteral("amy@example.org"), QStringLiteral("zed@example.org")}));
    // Links are made only under SN1's options, the printer located in SetUp.
    EXPECT_TRUE(recipientsOf("SN2").isEmpty());
    EXPECT_TRUE(form.isVisible());
}

TEST_F(RecipSelectFormTest, NothingPickedOrEmptyBookAddsNothing)
{
    {
        TRecipSelectForm form(*m_dmod);
        // With no current item the handler must add nothing and must leave BookEOpts in Browse.
        form.RecipList->setCurrentItem(nullptr);
        form.RecipListDblClick();
        EXPECT_EQ(m_dmod->BookEOpts->state(), Dataset::State::Browse);
    }
    m_db.execute(QStringLiteral("DELETE FROM tblAddrBook"));
    m_dmod->AddrBook->requery();
    {
        TRecipSelectForm form(*m_dmod);
        EXPECT_EQ(form.RecipList->count(), 0);
        // An empty list reaches the handler with nothing to pick; neither a prompt nor a stored
        // link is expected.
        form.RecipListDblClick();
    }
    EXPECT_TRUE(recipientsOf("SN1").isEmpty());
    EXPECT_EQ(m_dmod->BookEOpts->state(), Dataset::State::Browse);
    EXPECT_TRUE(m_prompter.shown().isEmpty());
}

TEST_F(RecipSelectFormTest, EntriesAddedInTheAddressBookShowAfterwards)
{
    TRecipSelectForm form(*m_dmod);
    ASSERT_TRUE(activate(&form));
    // The button's click does not return until the address book is closed in this callback, which
    // the zero-delay timer runs once the book's event loop is running.
    QTimer::singleShot(0, [&] {
        auto *book = form.findChild<TAddrBookForm *>();
        ASSERT_NE(book, nullptr);
        book->btnAdd->click();
        QTest::keyClicks(book->RecipEdit, QStringLiteral("Mo"));
        QTest::keyClicks(book->AddrEdit, QStringLiteral("mo@example.org"));
        book->btnClose->click();
    });
    form.btnAddrBook->click();
    // After the book closes, the list holds Mo alongside Amy and Zed.
    ASSERT_EQ(form.RecipList->count(), 3);
    EXPECT_NE(itemStarting(form.RecipList, QStringLiteral("Mo - mo@example.org")), nullptr);
}

TEST_F(RecipSelectFormTest, CloseDropsAPendingRowAndRereadsTheRecipients)
{
    TRecipSelectForm form(*m_dmod);
    ASSERT_TRUE(activate(&form));
    // Leaves an unposted row in BookEOpts so that Close has a pending insert to cancel.
    m_dmod->BookEOpts->append();
    // The spy starts here, so only a reread caused by Close is counted.
    QSignalSpy reread(m_dmod->BookEOpts, &Dataset::rowsReset);
    form.btnClose->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(m_dmod->BookEOpts->state(), Dataset::State::Browse);
    EXPECT_GE(reread.count(), 1);
    EXPECT_TRUE(recipientsOf("SN1").isEmpty());
}
