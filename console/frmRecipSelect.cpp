/*
 * Shows the address book as a list and links a double-clicked entry to the current mail-options
 * row by posting a new row to BookEOpts. The list is rebuilt from AddrBook whenever its rows
 * reset, change, are inserted or are removed. Each item keeps its entry's AddrID, so the picked
 * entry is found again by key after a rebuild. Opening the address book from here rebuilds the
 * list on return. Close cancels any unsaved BookEOpts row and re-queries it before accepting.
 */
#include "frmRecipSelect.h"

#include "Application.h"
#include "frmAddrBook.h"
#include "frmDMod.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TRecipSelectForm::TRecipSelectForm(TDMod &dataModule, QWidget *parent)
    : QDialog(parent)
    , m_dataModule(dataModule)
{
    setObjectName(QStringLiteral("RecipSelectForm"));
    setWindowTitle(QStringLiteral("Recipient Selection"));

    RecipList = new QListWidget(this);
    RecipList->setObjectName(QStringLiteral("RecipList"));
    RecipList->setToolTip(QStringLiteral("Double Click To\nAdd Recipent"));
    RecipList->setSelectionMode(QAbstractItemView::SingleSelection);
    RecipList->setMinimumSize(320, 160);

    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnAddrBook = new QPushButton(QStringLiteral("Address Book"), this);
    btnAddrBook->setObjectName(QStringLiteral("btnAddrBook"));
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    for (QPushButton *b : {btnClose, btnAddrBook, btnHelp})
        b->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnAddrBook);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    buttons->addWidget(btnHelp);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RecipList, 1);
    layout->addLayout(buttons);

    connect(RecipList, &QListWidget::itemDoubleClicked, this, &TRecipSelectForm::RecipListDblClick);
    connect(btnClose, &QPushButton::clicked, this, &TRecipSelectForm::btnCloseClick);
    connect(btnAddrBook, &QPushButton::clicked, this, &TRecipSelectForm::btnAddrBookClick);
    // This dialog has no help topic: its Help button shows nothing.

    {
        // Any change to AddrBook's rows rebuilds the whole list, so edits made in the address-book
        // dialog show up while this one is still open.
        Dataset *book = m_dataModule.AddrBook;
        connect(book, &Dataset::rowsReset, this, &TRecipSelectForm::fillList);
        connect(book, &Dataset::rowChanged, this, &TRecipSelectForm::fillList);
        connect(book, &Dataset::rowInserted, this, &TRecipSelectForm::fillList);
        connect(book, &Dataset::rowRemoved, this, &TRecipSelectForm::fillList);
    }
    fillList();
}

TRecipSelectForm::~TRecipSelectForm()
{
}

void TRecipSelectForm::fillList()
{
    // The picked key is read before clear; after the rebuild the entry with the same key is
    // selected again, and if that entry is gone nothing is selected.
    const QVariant picked = pickedKey();
    RecipList->clear();
    // A closed address book leaves the list empty.
    if (!m_dataModule.AddrBook->isOpen())
        return;
    Dataset *book = m_dataModule.AddrBook;
    for (int row = 0; row < book->recordCount(); ++row) {
        const QVariant key = book->value(row, QStringLiteral("AddrID"));
        if (key.isNull())
            continue; // an entry being added in the address book
        auto *item = new QListWidgetItem(book->value(row, QStringLiteral("RecipName")).toString()
                                             + QStringLiteral(" - ")
                                             + book->value(row, QStringLiteral("RecipAddr")).toString(),
                                         RecipList);
        // The key is stored in UserRole, so the picked entry is identified by key rather than by
        // its text or position.
        item->setData(Qt::UserRole, key);
        if (!picked.isNull() && key == picked)
            RecipList->setCurrentItem(item);
    }
}

QVariant TRecipSelectForm::pickedKey() const
{
    const QListWidgetItem *item = RecipList->currentItem();
    return item ? item->data(Qt::UserRole) : QVariant();
}

void TRecipSelectForm::RecipListDblClick()
{
    if (m_dataModule.AddrBook->isEmpty())
        return;
    const QVariant key = pickedKey();
    // The options row is the current row of EMailOptions; when that dataset is empty the id is
    // null and no link is made.
    const QVariant optionsId = m_dataModule.EMailOptions->isEmpty()
                                   ? QVariant()
                                   : m_dataModule.EMailOptions->value(QStringLiteral("EMailOptID"));
    // Without a picked entry or an options row there is nothing to link.
    if (key.isNull() || optionsId.isNull())
        return;

    Dataset *recipients = m_dataModule.BookEOpts;
    Application::guarded([&] {
        // On any failure the half-made row is cancelled first, so BookEOpts is not left in insert
        // or edit, and the exception is rethrown for Application::guarded to handle.
        try {
            recipients->append();
            recipients->setValue(QStringLiteral("EMailOptID"), optionsId);
            recipients->setValue(QStringLiteral("AddrID"), key);
            recipients->post();
        } catch (...) {
            if (recipients->state() == Dataset::State::Insert || recipients->state() == Dataset::State::Edit)
                recipients->cancel();
            throw;
        }
    });
}

void TRecipSelectForm::btnCloseClick()
{
    {
        Dataset *recipients = m_dataModule.BookEOpts;
        // Drops a pending BookEOpts row and re-queries the dataset, so its rows include the links
        // posted by double clicks.
        Application::guarded([recipients] {
            if (recipients->state() == Dataset::State::Insert || recipients->state() == Dataset::State::Edit)
                recipients->cancel();
            if (recipients->isOpen())
                recipients->requery();
        });
    }
    // The dialog is accepted even when the guarded work failed.
    accept();
}

void TRecipSelectForm::btnAddrBookClick()
{
    {
        // The address book is scoped so it is destroyed before the list is rebuilt; this rebuild
        // adds to the ones its row signals already triggered.
        TAddrBookForm book(m_dataModule, this);
        book.exec();
    }
    fillList();
}
