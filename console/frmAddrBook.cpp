/*
 * Edits the data module's address book: a grid showing only recipient names, two edits bound to
 * the current record, and buttons to add, delete, cancel or close. The grid and the dataset follow
 * each other: followCursor moves the grid's current row to the dataset's record with signals
 * blocked, and a row the operator picks goes through gridRowPicked, which stores or drops the
 * pending record before locating the pick by its AddrID. m_modelChanging counts model changes in
 * progress, so current-row moves the view makes during inserts, removals and resets are not taken
 * as picks. A plain Tab released in the name edit stores the pending record and starts a new one.
 */
#include "frmAddrBook.h"

#include "Application.h"
#include "DataLineEdit.h"
#include "DialogChrome.h"
#include "MainWindowContext.h"
#include "DatasetModel.h"
#include "FieldTitleModel.h"
#include "frmDMod.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Edit and Insert are the states holding unsaved changes.
bool isPending(const Dataset *d)
{
    return d->state() == Dataset::State::Edit || d->state() == Dataset::State::Insert;
}

QPushButton *addButton(const QString &caption, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // Not auto-default, so Enter in an edit presses none of the buttons.
    button->setAutoDefault(false);
    // Tab goes round the two edits and Help only.
    button->setFocusPolicy(Qt::ClickFocus);
    return button;
}
} // namespace

TAddrBookForm::TAddrBookForm(TDMod &dataModule, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , m_dataModule(dataModule)
{
    setObjectName(QStringLiteral("AddrBookForm"));
    setWindowTitle(QStringLiteral("Address Book"));
    DialogChrome::setHelpContext(this, HelpContext);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The grid only shows and picks; all editing goes through the two bound edits.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setFocusPolicy(Qt::ClickFocus);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    auto *recipLabel = new QLabel(QStringLiteral("Recipent Name"), this);
    RecipEdit = new DataLineEdit(this);
    RecipEdit->setObjectName(QStringLiteral("RecipEdit"));
    RecipEdit->setMaxLength(50);
    recipLabel->setBuddy(RecipEdit);
    auto *addrLabel = new QLabel(QStringLiteral("EMail Address"), this);
    AddrEdit = new DataLineEdit(this);
    AddrEdit->setObjectName(QStringLiteral("AddrEdit"));
    AddrEdit->setMaxLength(200);
    addrLabel->setBuddy(AddrEdit);

    btnAdd = addButton(QStringLiteral("&Add"), "btnAdd", this);
    btnDelete = addButton(QStringLiteral("&Delete"), "btnDelete", this);
    btnClose = addButton(QStringLiteral("Close"), "btnClose", this);
    btnCancel = addButton(QStringLiteral("C&ancel Edit"), "btnCancel", this);
    btnHelp = addButton(QStringLiteral("&Help"), "btnHelp", this);
    // Help, unlike the other buttons, takes Tab focus and closes the ring of the two edits.
    btnHelp->setFocusPolicy(Qt::StrongFocus);

    auto *right = new QVBoxLayout;
    right->addWidget(recipLabel);
    right->addWidget(RecipEdit);
    right->addWidget(addrLabel);
    right->addWidget(AddrEdit);
    auto *buttons = new QGridLayout;
    buttons->addWidget(btnAdd, 0, 0);
    buttons->addWidget(btnDelete, 0, 1);
    buttons->addWidget(btnCancel, 1, 0);
    buttons->addWidget(btnClose, 1, 1);
    buttons->addWidget(btnHelp, 2, 1);
    right->addLayout(buttons);
    right->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(right);
    // The dialog takes the size its layout needs and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    DBGrid1->setMinimumSize(200, 220);
    RecipEdit->setMinimumWidth(240);

    setTabOrder(RecipEdit, AddrEdit);
    setTabOrder(AddrEdit, btnHelp);
    setTabOrder(btnHelp, RecipEdit);
    // The ring above has no start; the fast entry starts at the name.
    RecipEdit->setFocus(Qt::OtherFocusReason);

    connect(btnAdd, &QPushButton::clicked, this, &TAddrBookForm::btnAddClick);
    connect(btnDelete, &QPushButton::clicked, this, &TAddrBookForm::btnDeleteClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TAddrBookForm::btnCancelClick);
    connect(btnHelp, &QPushButton::clicked, this, [this] { DialogChrome::requestHelp(this); });
    RecipEdit->installEventFilter(this);

    {
        Dataset *book = m_dataModule.AddrBook;
        m_gridModel = new FieldTitleModel(this);
        m_gridModel->setSourceModel(book->model());
        m_gridModel->setTitle(QStringLiteral("RecipName"), QStringLiteral("Recipient Name"));
        // The view moves its current row by itself while rows come and go;
        // only a move made by the operator picks an entry.
        auto changing = [this] { ++m_modelChanging; };
        // Clamped at zero, so an unmatched end signal cannot leave the counter negative and mute
        // every later pick.
        auto changed = [this] { m_modelChanging = qMax(0, m_modelChanging - 1); };
        connect(m_gridModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, changing);
        connect(m_gridModel, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(m_gridModel, &QAbstractItemModel::rowsAboutToBeInserted, this, changing);
        connect(m_gridModel, &QAbstractItemModel::rowsInserted, this, changed);
        connect(m_gridModel, &QAbstractItemModel::modelAboutToBeReset, this, changing);
        connect(m_gridModel, &QAbstractItemModel::modelReset, this, changed);
        DBGrid1->setModel(m_gridModel);
        // Only the name column stays visible; rerun after each reset, since a reset may bring new
        // columns.
        auto hideOthers = [this] {
            const int shown = m_gridModel->sectionOf(QStringLiteral("RecipName"));
            for (int c = 0; c < m_gridModel->columnCount(); ++c)
                DBGrid1->setColumnHidden(c, c != shown);
        };
        hideOthers();
        connect(m_gridModel, &QAbstractItemModel::modelReset, this, hideOthers);
        // Picks reach gridRowPicked only outside model changes; followCursor also blocks this
        // signal for its own moves.
        connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex &current) {
                    if (current.isValid() && m_modelChanging == 0)
                        gridRowPicked(current.row());
                });
        // Both a record move and a reload bring the grid back to the dataset's record.
        connect(book, &Dataset::currentChanged, this, &TAddrBookForm::followCursor);
        connect(book, &Dataset::rowsReset, this, &TAddrBookForm::followCursor);
        RecipEdit->bind(book, QStringLiteral("RecipName"));
        AddrEdit->bind(book, QStringLiteral("RecipAddr"));
        // Brings the grid to the record current when the dialog opens.
        followCursor();
    }
    DialogChrome::centre(this);
}

// Disconnected first, so storing or dropping the record in FormDestroy cannot start a new pick
// from the grid.
TAddrBookForm::~TAddrBookForm()
{
    // The grid is going: no more picks from it.
    if (DBGrid1->selectionModel())
        DBGrid1->selectionModel()->disconnect(this);
    Application::guarded([this] { FormDestroy(); });
}

void TAddrBookForm::FormDestroy()
{
    // Nothing to do when no record is pending.
    if (!isPending(m_dataModule.AddrBook))
        return;
    // Keep only what is complete; the blank entry of the fast entry goes.
    if (!RecipEdit->text().isEmpty() && !AddrEdit->text().isEmpty())
        m_dataModule.AddrBook->post();
    else
        m_dataModule.AddrBook->cancel();
}

// Settles the pending record before another step: an edit is always stored, an insert is stored
// unless both fields are still empty, in which case it is dropped.
void TAddrBookForm::checkBrowseMode()
{
    Dataset *book = m_dataModule.AddrBook;
    if (book->state() == Dataset::State::Edit)
        book->post();
    else if (book->state() == Dataset::State::Insert) {
        const bool untouched = book->value(QStringLiteral("RecipName")).toString().isEmpty()
                               && book->value(QStringLiteral("RecipAddr")).toString().isEmpty();
        if (untouched)
            book->cancel();
        else
            book->post();
    }
}

void TAddrBookForm::followCursor()
{
    // The dataset's record number is used directly as the grid row; a negative or too large number
    // leaves the grid as it is.
    const int row = m_dataModule.AddrBook->recNo();
    if (row >= 0 && row < m_gridModel->rowCount() && DBGrid1->currentIndex().row() != row) {
        // Blocked so this move does not come back as a pick through currentRowChanged.
        const QSignalBlocker block(DBGrid1->selectionModel());
        // sectionOf may be negative when the column is missing; qMax falls back to the first
        // column.
        const int column = qMax(0, m_gridModel->sectionOf(QStringLiteral("RecipName")));
        DBGrid1->selectionModel()->setCurrentIndex(m_gridModel->index(row, column),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void TAddrBookForm::gridRowPicked(int row)
{
    Dataset *book = m_dataModule.AddrBook;
    // Picking the current record never stores or drops its pending changes: this return and the
    // one inside the lambda both stop there, leaving only followCursor.
    if (row == book->recNo() && !isPending(book))
        return;
    Application::guarded([&] {
        if (row == book->recNo())
            return;
        // Storing or dropping the pending entry may move rows: find the pick by key.
        const QVariant picked = book->value(row, QStringLiteral("AddrID"));
        checkBrowseMode();
        // A null key leaves the dataset where checkBrowseMode put it.
        if (!picked.isNull())
            book->locate(QStringLiteral("AddrID"), picked);
    });
    // Always run, so the grid shows the record that ended up current.
    followCursor();
}

void TAddrBookForm::btnAddClick()
{
    Application::guarded([this] {
        // The pending record is settled first by the same rule as a grid pick, so a blank insert
        // is dropped before the new one starts.
        checkBrowseMode();
        m_dataModule.AddrBook->insert();
    });
    // Focus returns to the name so entry continues there.
    RecipEdit->setFocus(Qt::OtherFocusReason);
}

void TAddrBookForm::btnDeleteClick()
{
    Application::guarded([this] {
        // An open BookEOpts is read again after the removal; a closed one is left alone.
        m_dataModule.AddrBook->remove();
        if (m_dataModule.BookEOpts->isOpen())
            m_dataModule.BookEOpts->requery();
    });
    RecipEdit->setFocus(Qt::OtherFocusReason);
}

void TAddrBookForm::btnCancelClick()
{
    if (isPending(m_dataModule.AddrBook))
        m_dataModule.AddrBook->cancel();
    RecipEdit->setFocus(Qt::OtherFocusReason);
}

// Acts on a Tab release delivered to the name edit with no Shift, Ctrl or Alt held.
void TAddrBookForm::RecipEditKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    if (key != Qt::Key_Tab || (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return;
    // Only with a record pending: a Tab in browse mode starts no insert.
    if (!isPending(m_dataModule.AddrBook))
        return;
    Application::guarded([this] {
        // post comes before insert, so if posting throws no new record is begun.
        m_dataModule.AddrBook->post();
        m_dataModule.AddrBook->insert();
    });
}

bool TAddrBookForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == RecipEdit && event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Auto-repeat releases are skipped, so holding Tab down posts and inserts once.
        if (!key->isAutoRepeat())
            RecipEditKeyUp(key->key(), key->modifiers());
    }
    // The event is never consumed; the edit still receives its key release.
    return QDialog::eventFilter(watched, event);
}

void TAddrBookForm::keyPressEvent(QKeyEvent *event)
{
    // Plain Escape cancels the pending record instead of closing the dialog, as QDialog would;
    // Escape with a modifier still reaches the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // click() goes through btnCancelClick, so the focus also returns to the name edit.
        btnCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
