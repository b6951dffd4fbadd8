/*
 * Shows the data module's Profiles dataset as a one-column grid of names beside a read-only memo
 * with the current profile's description. The current profile is deleted by the button, or by
 * Ctrl+Delete after a confirmation. Grid and dataset are kept in step both ways: gridRowChanged
 * moves the dataset when the grid's current row changes, and datasetMoved moves the grid and
 * refreshes the memo when the dataset signals. m_syncing stops each of them from re-entering the
 * other. A name edited in the grid is posted before the row changes and when the dialog closes,
 * and Escape in the grid cancels it.
 */
#include "frmDeleteProfile.h"

#include "Application.h"
#include "Dataset.h"
#include "DatasetModel.h"
#include "DialogChrome.h"
#include "Prompter.h"
#include "DialogChrome.h"
#include "frmDMod.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

} // namespace

TDeleteProfileForm::TDeleteProfileForm(TDMod &dataModule, Prompter &prompter, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , m_dataModule(dataModule)
    , m_prompter(prompter)
{
    setObjectName(QStringLiteral("DeleteProfileForm"));
    setWindowTitle(QStringLiteral("Delete Profile"));
    // Left through its close box; Escape only abandons an edit in the grid.
    DialogChrome::ignoreEscape(this);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->horizontalHeader()->hide();
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any key press on a cell starts editing the name, as well as a double click or the edit key.
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    DBGrid1->setTabKeyNavigation(true);
    // The dialog sees the grid's key presses first, for Ctrl+Delete and Escape.
    DBGrid1->installEventFilter(this);

    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setReadOnly(true);
    // The memo takes no focus, so Tab moves only between the grid and the button.
    DBMemo1->setFocusPolicy(Qt::NoFocus);

    btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnDelete->setAutoDefault(false);

    auto *right = new QVBoxLayout;
    right->addWidget(DBMemo1, 1);
    right->addWidget(btnDelete, 0, Qt::AlignRight);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(right, 1);
    setFixedSize(460, 220);

    connect(btnDelete, &QPushButton::clicked, this, &TDeleteProfileForm::btnDeleteClick);

    DialogChrome::centre(this);

    // Binding runs last, once every widget exists. Without a Profiles dataset the grid has no
    // model and none of the dataset signals are connected.
    bindToProfiles();
}

TDeleteProfileForm::~TDeleteProfileForm()
{
}

void TDeleteProfileForm::bindToProfiles()
{
    Dataset *profiles = m_dataModule.Profiles;
    if (!profiles)
        return;
    DatasetModel *model = profiles->model();
    // The grid works on the dataset's own model, so a name typed in a cell edits the dataset's
    // current record.
    DBGrid1->setModel(model);
    // One column: the profile's name.
    const int nameColumn = model->column(QStringLiteral("ProfileName"));
    // Every column except the name is hidden.
    for (int column = 0; column < model->columnCount(); ++column)
        DBGrid1->setColumnHidden(column, column != nameColumn);

    // The selection model exists only after setModel, so this connection has to follow it.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                gridRowChanged(current.row(), previous.row());
            });
    // Each of these four dataset signals moves the grid to the dataset's current row and reloads
    // the memo.
    connect(profiles, &Dataset::currentChanged, this, &TDeleteProfileForm::datasetMoved);
    connect(profiles, &Dataset::rowsReset, this, &TDeleteProfileForm::datasetMoved);
    connect(profiles, &Dataset::rowRemoved, this, &TDeleteProfileForm::datasetMoved);
    connect(profiles, &Dataset::rowChanged, this, &TDeleteProfileForm::datasetMoved);
    // First sync, so the dialog opens on the dataset's current row.
    datasetMoved();
}

void TDeleteProfileForm::datasetMoved()
{
    Dataset *profiles = m_dataModule.Profiles;
    // The m_syncing guard also covers the grid's own signals: selectRow below triggers
    // currentRowChanged, and gridRowChanged returns while the flag is set.
    if (!profiles || m_syncing)
        return;
    m_syncing = true;
    // With row 2 current, the grid's current index becomes (2, name column) and row 2 is selected.
    // A negative recNo, as on an empty dataset, leaves the grid alone and empties the memo.
    const int row = profiles->recNo();
    if (row >= 0 && DBGrid1->model()) {
        const int nameColumn = profiles->model()->column(QStringLiteral("ProfileName"));
        DBGrid1->setCurrentIndex(DBGrid1->model()->index(row, nameColumn));
        DBGrid1->selectRow(row);
    }
    DBMemo1->setPlainText(row >= 0 ? profiles->value(QStringLiteral("Desc")).toString() : QString());
    m_syncing = false;
}

bool TDeleteProfileForm::storePendingEdit()
{
    Dataset *profiles = m_dataModule.Profiles;
    // Browse or Inactive means there is nothing to store, which counts as success.
    if (!profiles || profiles->state() == Dataset::State::Browse || profiles->state() == Dataset::State::Inactive)
        return true;
    // The result is whatever Application::guarded reports for the post, shown through this
    // dialog's prompter.
    return Application::guarded(m_prompter, [profiles] { profiles->post(); });
}

void TDeleteProfileForm::gridRowChanged(int row, int previous)
{
    Dataset *profiles = m_dataModule.Profiles;
    if (!profiles || m_syncing)
        return;
    // A name changed in the grid is stored when the current row changes; a
    // refused name keeps the grid on its row.
    if (!storePendingEdit()) {
        // Going back to the previous row under m_syncing keeps this reselection from starting
        // another store.
        m_syncing = true;
        if (previous >= 0)
            DBGrid1->selectRow(previous);
        m_syncing = false;
        return;
    }
    // Only a real move goes to the dataset. The same row or no row just refreshes the grid and
    // memo directly.
    if (row >= 0 && row != profiles->recNo())
        profiles->moveTo(row);
    else
        datasetMoved();
}

void TDeleteProfileForm::abandonPendingEdit()
{
    Dataset *profiles = m_dataModule.Profiles;
    if (profiles && (profiles->state() == Dataset::State::Edit || profiles->state() == Dataset::State::Insert))
        profiles->cancel();
    // Refreshes even when nothing was cancelled.
    datasetMoved();
}

void TDeleteProfileForm::btnDeleteClick()
{
    Dataset *profiles = m_dataModule.Profiles;
    // Does nothing on a closed or empty dataset.
    if (!profiles || !profiles->isOpen() || profiles->isEmpty())
        return;
    // An edit in progress is dropped with the row it belongs to.
    if (profiles->state() == Dataset::State::Edit || profiles->state() == Dataset::State::Insert)
        profiles->cancel();
    // Checked again because cancelling an inserted row can leave no rows at all.
    if (profiles->isEmpty())
        return;
    // ProfilesBeforeDelete unlinks the printers and refreshes the grid first.
    Application::guarded(m_prompter, [profiles] { profiles->remove(); });
}

void TDeleteProfileForm::deleteWithConfirmation()
{
    Dataset *profiles = m_dataModule.Profiles;
    if (!profiles || !profiles->isOpen() || profiles->isEmpty())
        return;
    // Cancel is the default answer, so a stray Enter keeps the profile.
    if (m_prompter.message(Prompter::Kind::Confirmation, QStringLiteral("Delete record?"),
                           Prompter::Ok | Prompter::Cancel, QString(), Prompter::Cancel)
        == Prompter::Ok)
        btnDeleteClick();
}

bool TDeleteProfileForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // While a name is edited the keys go to the editor, not the grid.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            deleteWithConfirmation();
            return true;
        }
        // A name typed and entered but not yet stored is abandoned, as a
        // data grid does.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            abandonPendingEdit();
            return true;
        }
    }
    // Every other event, and every other key, goes on to the normal handling.
    return QDialog::eventFilter(watched, event);
}

void TDeleteProfileForm::done(int result)
{
    // A name still being edited is stored when the dialog goes; a refused one
    // is dropped so the data module is left in browse state.
    Dataset *profiles = m_dataModule.Profiles;
    // The store is tried first, and a refused one is cancelled, so closing never leaves the
    // dataset editing.
    if (!storePendingEdit() && profiles && profiles->state() != Dataset::State::Browse)
        profiles->cancel();
    QDialog::done(result);
}

void Delete1Click(QWidget *owner, TDMod &dataModule)
{
    // The dialog reports errors through the data module's own prompter.
    TDeleteProfileForm form(dataModule, dataModule.prompter(), owner);
    form.exec();
}
