/*
 * Edits the relay agent query through a read-only grid and a row of line edits. BoundFields lists
 * the six edited fields with their ranges, and fieldValue turns typed text into the value to
 * store, throwing ConversionError when it cannot. Typing into an edit records its field in m_typed
 * and puts the dataset into edit or insert. loadEdits refills only the untyped edits from the
 * current row, and storePending writes the typed ones and posts. The grid cursor and the dataset's
 * current row follow each other both ways; m_syncing and m_modelChanging keep programmatic cursor
 * moves from counting as the operator's choice.
 */
#include "frmRelayAgent.h"

#include "Application.h"
#include "ConversionError.h"
#include "Dataset.h"
#include "DatasetModel.h"
#include "DbError.h"
#include "DialogChrome.h"
#include "RelayAgentGridModel.h"
#include "frmDMod.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <climits>
#include <iterator>

// Null until a form registers itself: the constructor takes the slot only when it is empty, and
// the menu command sets and restores it around its own instance.
TRelayAgentForm *RelayAgentForm = nullptr;

namespace {

// One edited field: its dataset field name, whether it holds an integer, and the inclusive range
// an integer must fall in; text fields ignore the range.
struct BoundField {
    const char *field;
    bool integer;
    int minimum;
    int maximum;
};

// Octets are small integers (any of them, not only 0 to 255); the port is an
// integer; the description is text of at most 50 characters.
const BoundField BoundFields[] = {
    {"Byte1", true, -32768, 32767}, {"Byte2", true, -32768, 32767},   {"Byte3", true, -32768, 32767},
    {"Byte4", true, -32768, 32767}, {"Port", true, INT_MIN, INT_MAX}, {"Description", false, 0, 0},
};
// Also the description edit's maximum length.
constexpr int DescriptionLength = 50;

// Linear search by name; an unknown name falls back to the last entry, Description, matching
// editOf's fallback to DescEdit.
const BoundField &boundField(const QString &field)
{
    for (const BoundField &bound : BoundFields)
        if (field == QLatin1String(bound.field))
            return bound;
    return BoundFields[std::size(BoundFields) - 1];
}

// The field's value for the typed text, as the field itself would take it.
QVariant fieldValue(const QString &field, const QString &text)
{
    // Text fields keep the text untrimmed and turn empty text into NULL; integer fields turn
    // whitespace-only text into NULL.
    const BoundField &bound = boundField(field);
    if (!bound.integer)
        return text.isEmpty() ? QVariant() : QVariant(text);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QVariant();
    bool ok = false;
    // For example, " 300 " in Byte1 parses to 300, which is within -32768 to 32767 and is stored
    // as int 300; "12a" fails here with the first message. Port's range is INT_MIN to INT_MAX, so
    // the int cast below never truncates.
    const qlonglong number = trimmed.toLongLong(&ok, 10);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    // For example, "70000" in Byte1 throws "70000 is not a valid value for field 'Byte1'. The
    // allowed range is -32768 to 32767".
    if (number < bound.minimum || number > bound.maximum)
        throw ConversionError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                                  .arg(number)
                                  .arg(field)
                                  .arg(bound.minimum)
                                  .arg(bound.maximum));
    return QVariant(int(number));
}

QString fieldText(const QVariant &value)
{
    // NULL is shown as an empty edit.
    return value.isNull() ? QString() : value.toString();
}

}

TRelayAgentForm::TRelayAgentForm(TDMod &dataModule, QWidget *parent)
    : QDialog(parent)
{
    buildWindow();
    // Rows added in an earlier use stayed where they were inserted; the grid
    // lists the agents in the query's order, by address.
    Dataset *agents = dataModule.RelayAgentQuery;
    // A failed requery is handled by the guard, and the form is still bound to the query.
    if (agents && agents->isOpen())
        Application::guarded([agents]() { agents->requery(); });
    bindDataset(agents);
    if (!RelayAgentForm)
        RelayAgentForm = this;
}

TRelayAgentForm::~TRelayAgentForm()
{
    // Unregisters only while it is still the registered instance.
    if (RelayAgentForm == this)
        RelayAgentForm = nullptr;
}

void TRelayAgentForm::buildWindow()
{
    setObjectName(QStringLiteral("RelayAgentForm"));
    setWindowTitle(QStringLiteral("Relay Agents"));
    // F1 and the Help button show this context through the help router.
    DialogChrome::setHelpContext(this, HelpContext);
    // Only title, system menu and close button; together with the fixed-size layout below, the
    // dialog cannot be resized or maximised.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Cells are never edited in place; every change goes through the line edits below.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setMinimumSize(360, 160);

    // A width of 0 leaves the edit unfixed, so DescEdit stretches with column 2.
    auto makeEdit = [this](const char *name, int width) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        if (width > 0)
            edit->setFixedWidth(width);
        return edit;
    };
    IpAddressLabel = new QLabel(QStringLiteral("IP Address"), this);
    Byte1Edit = makeEdit("Byte1Edit", 40);
    Byte2Edit = makeEdit("Byte2Edit", 40);
    Byte3Edit = makeEdit("Byte3Edit", 40);
    Byte4Edit = makeEdit("Byte4Edit", 40);
    PortLabel = new QLabel(QStringLiteral("Port"), this);
    PortEdit = makeEdit("PortEdit", 60);
    DescLabel = new QLabel(QStringLiteral("Description"), this);
    DescEdit = makeEdit("DescEdit", 0);
    DescEdit->setMaxLength(DescriptionLength);
    IpAddressLabel->setBuddy(Byte1Edit);
    PortLabel->setBuddy(PortEdit);
    DescLabel->setBuddy(DescEdit);

    auto makeButton = [this](const char *name, const QString &caption) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QLatin1String(name));
        // With auto-default off on every button, Enter goes only to Done, the default.
        button->setAutoDefault(false);
        return button;
    };
    btnAdd = makeButton("btnAdd", QStringLiteral("&Add"));
    btnRemove = makeButton("btnRemove", QStringLiteral("&Remove"));
    btnCancel = makeButton("btnCancel", QStringLiteral("&Cancel"));
    btnDone = makeButton("btnDone", QStringLiteral("&Done"));
    btnHelp = makeButton("btnHelp", QStringLiteral("Help"));
    btnDone->setDefault(true);

    auto *octets = new QHBoxLayout;
    octets->setSpacing(2);
    const QList<QLineEdit *> octetEdits = {Byte1Edit, Byte2Edit, Byte3Edit, Byte4Edit};
    for (int i = 0; i < octetEdits.size(); ++i) {
        if (i > 0)
            octets->addWidget(new QLabel(QStringLiteral("."), this));
        octets->addWidget(octetEdits[i]);
    }

    auto *fields = new QGridLayout;
    fields->addWidget(IpAddressLabel, 0, 0);
    fields->addLayout(octets, 1, 0);
    fields->addWidget(PortLabel, 0, 1);
    fields->addWidget(PortEdit, 1, 1);
    fields->addWidget(DescLabel, 0, 2);
    fields->addWidget(DescEdit, 1, 2);
    fields->setColumnStretch(2, 1);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {btnAdd, btnRemove, btnCancel, btnDone, btnHelp})
        buttons->addWidget(button);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    // The dialog's size follows the layout's size hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    QWidget::setTabOrder(DBGrid1, Byte1Edit);
    QWidget::setTabOrder(Byte1Edit, Byte2Edit);
    QWidget::setTabOrder(Byte2Edit, Byte3Edit);
    QWidget::setTabOrder(Byte3Edit, Byte4Edit);
    QWidget::setTabOrder(Byte4Edit, PortEdit);
    QWidget::setTabOrder(PortEdit, DescEdit);
    QWidget::setTabOrder(DescEdit, btnAdd);
    QWidget::setTabOrder(btnAdd, btnRemove);
    QWidget::setTabOrder(btnRemove, btnCancel);
    QWidget::setTabOrder(btnCancel, btnDone);
    QWidget::setTabOrder(btnDone, btnHelp);

    // Add and Remove run inside Application::guarded, so a DbError or ConversionError is handled
    // there instead of leaving the slot.
    connect(btnAdd, &QPushButton::clicked, this, [this]() { Application::guarded([this]() { btnAddClick(); }); });
    connect(btnRemove, &QPushButton::clicked, this, [this]() { Application::guarded([this]() { btnRemoveClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &TRelayAgentForm::reject);
    // The dialog is accepted only when guarded reports success; a bad value or a failed post keeps
    // it open with the row pending.
    connect(btnDone, &QPushButton::clicked, this, [this]() {
        if (Application::guarded([this]() { btnDoneClick(); }))
            accept();
    });
    connect(btnHelp, &QPushButton::clicked, this, &TRelayAgentForm::btnHelpClick);

    for (const BoundField &bound : BoundFields) {
        const QString field = QLatin1String(bound.field);
        // textEdited fires only for the operator's typing, not for setText in loadEdits, so
        // refilling an edit never marks it as typed.
        connect(editOf(field), &QLineEdit::textEdited, this, [this, field]() { editTyped(field); });
    }
}

void TRelayAgentForm::bindDataset(Dataset *agents)
{
    m_dataset = agents;
    if (!m_dataset)
        return;

    m_gridModel = new RelayAgentGridModel(this);
    m_gridModel->setSourceModel(m_dataset->model());
    // Rows that come and go with the dataset move the grid's cursor too; only
    // a move the operator made is a choice of another row. The count goes up
    // before the grid and its selection hear of a change and down after them,
    // since slots run in the order they were connected.
    auto modelBusy = [this]() { ++m_modelChanging; };
    auto modelDone = [this]() { --m_modelChanging; };
    connect(m_gridModel, &QAbstractItemModel::rowsAboutToBeInserted, this, modelBusy);
    connect(m_gridModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, modelBusy);
    connect(m_gridModel, &QAbstractItemModel::modelAboutToBeReset, this, modelBusy);
    DBGrid1->setModel(m_gridModel);
    connect(m_gridModel, &QAbstractItemModel::rowsInserted, this, modelDone);
    connect(m_gridModel, &QAbstractItemModel::rowsRemoved, this, modelDone);
    connect(m_gridModel, &QAbstractItemModel::modelReset, this, modelDone);
    QHeaderView *header = DBGrid1->horizontalHeader();
    // Every column starts hidden; each column in RelayAgentGridModel::columns() that the model has
    // is shown and moved to the next visual position, so a listed column the model lacks leaves no
    // gap.
    for (int section = 0; section < m_gridModel->columnCount(); ++section)
        DBGrid1->setColumnHidden(section, true);
    int visual = 0;
    for (const RelayAgentGridModel::Column &column : RelayAgentGridModel::columns()) {
        const int section = m_gridModel->sectionOf(QLatin1String(column.field));
        if (section < 0)
            continue;
        DBGrid1->setColumnHidden(section, false);
        header->moveSection(header->visualIndex(section), visual++);
    }

    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // Only a move the operator makes outside a sync or a model change is taken as
                // choosing another row.
                if (!m_syncing && m_modelChanging == 0 && current.isValid())
                    gridRowChosen(current.row());
            });
    connect(m_dataset, &Dataset::currentChanged, this, [this](int row) {
        selectGridRow(row);
        loadEdits();
    });
    connect(m_dataset, &Dataset::rowsReset, this, [this]() {
        selectGridRow(m_dataset->recNo());
        loadEdits();
    });
    connect(m_dataset, &Dataset::rowChanged, this, [this](int row) {
        // Only a change to the current row refreshes the edits.
        if (row == m_dataset->recNo())
            loadEdits();
    });
    // Posting, cancelling and starting an edit all refill the untyped edits.
    connect(m_dataset, &Dataset::stateChanged, this, [this]() { loadEdits(); });

    // Brings the grid and the edits in line with the dataset's current row at bind time.
    selectGridRow(m_dataset->recNo());
    loadEdits();
}

QLineEdit *TRelayAgentForm::editOf(const QString &field) const
{
    if (field == QLatin1String("Byte1"))
        return Byte1Edit;
    if (field == QLatin1String("Byte2"))
        return Byte2Edit;
    if (field == QLatin1String("Byte3"))
        return Byte3Edit;
    if (field == QLatin1String("Byte4"))
        return Byte4Edit;
    if (field == QLatin1String("Port"))
        return PortEdit;
    return DescEdit;
}

void TRelayAgentForm::editTyped(const QString &field)
{
    if (!m_dataset || !m_dataset->isOpen())
        return;
    // The field is marked before the state changes because edit() and insert() emit stateChanged,
    // and the resulting loadEdits would otherwise overwrite the text just typed.
    m_typed.insert(field);
    if (m_dataset->state() != Dataset::State::Browse)
        return;
    // Typing starts editing the row; with no row at all it starts a new one.
    Application::guarded([this]() {
        // With no rows there is nothing to edit, so a new row is inserted instead.
        if (m_dataset->isEmpty())
            m_dataset->insert();
        else
            m_dataset->edit();
    });
}

void TRelayAgentForm::loadEdits()
{
    if (!m_dataset)
        return;
    // A row being inserted counts even when recNo is negative; without any row the untyped edits
    // are cleared.
    const bool hasRow = m_dataset->isOpen()
                        && (m_dataset->recNo() >= 0 || m_dataset->state() == Dataset::State::Insert);
    for (const BoundField &bound : BoundFields) {
        const QString field = QLatin1String(bound.field);
        if (m_typed.contains(field))
            continue;
        editOf(field)->setText(hasRow ? fieldText(m_dataset->value(field)) : QString());
    }
}

void TRelayAgentForm::selectGridRow(int row)
{
    if (!m_gridModel)
        return;
    // Selection changes made here raise currentRowChanged, and the flag keeps that from being
    // taken as the operator choosing a row.
    m_syncing = true;
    if (row >= 0 && row < m_gridModel->rowCount()) {
        const int section = m_gridModel->sectionOf(QStringLiteral("IpAddr"));
        // The index goes in the IpAddr column when the model has one, otherwise in column 0; the
        // whole row is selected either way.
        const QModelIndex index = m_gridModel->index(row, section < 0 ? 0 : section);
        DBGrid1->selectionModel()->setCurrentIndex(index,
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        DBGrid1->selectionModel()->clear();
    }
    m_syncing = false;
}

void TRelayAgentForm::gridRowChosen(int row)
{
    // Clicking the current row while browsing changes nothing; while a row is pending, even the
    // same row goes through storePending.
    if (row == m_dataset->recNo() && m_dataset->state() == Dataset::State::Browse)
        return;
    // Leaving a pending row stores it, as scrolling away from it always did.
    if (!Application::guarded([this]() { storePending(); })) {
        // When storing fails the grid goes back to the dataset's row, and the pending row and its
        // typed text stay as they were.
        selectGridRow(m_dataset->recNo());
        return;
    }
    Application::guarded([this, row]() { m_dataset->moveTo(row); });
    // Re-syncs to wherever the dataset actually ended, which also covers a moveTo that failed.
    selectGridRow(m_dataset->recNo());
    loadEdits();
}

void TRelayAgentForm::writeEdits()
{
    for (const BoundField &bound : BoundFields) {
        const QString field = QLatin1String(bound.field);
        // Only typed fields are written; the rest keep the row's values. A ConversionError
        // part-way leaves the earlier fields set and the row pending.
        if (m_typed.contains(field))
            m_dataset->setValue(field, fieldValue(field, editOf(field)->text()));
    }
}

void TRelayAgentForm::storePending()
{
    if (!m_dataset || m_dataset->state() == Dataset::State::Browse || m_dataset->state() == Dataset::State::Inactive)
        return;
    writeEdits();
    // When post throws, m_typed is kept, so the typed text stays in the edits for another try.
    m_dataset->post();
    m_typed.clear();
    loadEdits();
}

void TRelayAgentForm::discardPending()
{
    // Cleared before the cancel, so the refills from stateChanged and the call below restore every
    // edit from the row.
    m_typed.clear();
    if (m_dataset && (m_dataset->state() == Dataset::State::Edit || m_dataset->state() == Dataset::State::Insert))
        m_dataset->cancel();
    loadEdits();
}

void TRelayAgentForm::btnAddClick()
{
    if (!m_dataset)
        return;
    // A pending row is stored first; if that throws, no new row is inserted.
    storePending();
    m_dataset->insert();
    Byte1Edit->setFocus();
}

void TRelayAgentForm::btnRemoveClick()
{
    if (!m_dataset)
        return;
    // A new row that was never stored is only discarded; nothing is removed.
    if (m_dataset->state() == Dataset::State::Insert) {
        discardPending();
        return;
    }
    if (m_dataset->isEmpty())
        throw DbError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    // A pending edit is dropped first, so remove acts on the stored row.
    discardPending();
    m_dataset->remove();
}

void TRelayAgentForm::btnCancelClick()
{
    discardPending();
}

void TRelayAgentForm::btnDoneClick()
{
    storePending();
}

void TRelayAgentForm::btnHelpClick()
{
    DialogChrome::requestHelp(this);
}

void TRelayAgentForm::reject()
{
    // The dialog closes even when discarding fails, since guarded's result is ignored.
    Application::guarded([this]() { btnCancelClick(); });
    QDialog::reject();
}

void TRelayAgentForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred each time it is shown, after the base handling.
    DialogChrome::centre(this);
}

void MainMenuRelayAgentClick(QWidget *owner, TDMod &dataModule)
{
    // The editor of the run stays the global one once this instance is gone.
    TRelayAgentForm *const previous = RelayAgentForm;
    // Because exec runs inside guarded, the form is deleted and the previous instance restored
    // even when exec throws.
    auto *form = new TRelayAgentForm(dataModule, owner);
    RelayAgentForm = form;
    Application::guarded([form]() { form->exec(); });
    delete form;
    RelayAgentForm = previous;
}
