#include "frmRecipSelect.h"

#include "Application.h"
#include "frmAddrBook.h"
#include "frmDMod.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TRecipSelectForm *RecipSelectForm = nullptr;

TRecipSelectForm::TRecipSelectForm(QWidget *parent)
    : QDialog(parent)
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

    if (DMod) {
        Dataset *book = DMod->AddrBook;
        connect(book, &Dataset::rowsReset, this, &TRecipSelectForm::fillList);
        connect(book, &Dataset::rowChanged, this, &TRecipSelectForm::fillList);
        connect(book, &Dataset::rowInserted, this, &TRecipSelectForm::fillList);
        connect(book, &Dataset::rowRemoved, this, &TRecipSelectForm::fillList);
    }
    fillList();
    RecipSelectForm = this;
}

TRecipSelectForm::~TRecipSelectForm()
{
    if (RecipSelectForm == this)
        RecipSelectForm = nullptr;
}

void TRecipSelectForm::fillList()
{
    const QVariant picked = pickedKey();
    RecipList->clear();
    if (!DMod || !DMod->AddrBook->isOpen())
        return;
    Dataset *book = DMod->AddrBook;
    for (int row = 0; row < book->recordCount(); ++row) {
        const QVariant key = book->value(row, QStringLiteral("AddrID"));
        if (key.isNull())
            continue;   // an entry being added in the address book
        auto *item = new QListWidgetItem(book->value(row, QStringLiteral("RecipName")).toString()
                                             + QStringLiteral(" - ")
                                             + book->value(row, QStringLiteral("RecipAddr")).toString(),
                                         RecipList);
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
    if (!DMod || DMod->AddrBook->isEmpty())
        return;
    const QVariant key = pickedKey();
    const QVariant optionsId = DMod->EMailOptions->isEmpty() ? QVariant()
                                                             : DMod->EMailOptions->value(QStringLiteral("EMailOptID"));
    // Without a picked entry or an options row there is nothing to link.
    if (key.isNull() || optionsId.isNull())
        return;

    Dataset *recipients = DMod->BookEOpts;
    Application::guarded([&] {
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
    if (DMod) {
        Dataset *recipients = DMod->BookEOpts;
        Application::guarded([recipients] {
            if (recipients->state() == Dataset::State::Insert || recipients->state() == Dataset::State::Edit)
                recipients->cancel();
            if (recipients->isOpen())
                recipients->requery();
        });
    }
    accept();
}

void TRecipSelectForm::btnAddrBookClick()
{
    {
        TAddrBookForm book(this);
        book.exec();
    }
    fillList();
}
