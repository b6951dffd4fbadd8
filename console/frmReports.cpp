/*
 * A report selection dialog. It opens the data module's reports and parameters tables, lists the
 * reports in step with the reports table's cursor, and shows that report's notes. Whenever the
 * parameters table is reset, it builds one label-and-edit panel per parameter row. Typing writes
 * into that row, and leaving an edit posts it. Run Report collects every row's value in table
 * order and passes them, with the report id, to the run function. A close asked for during a run
 * waits until the outermost run returns.
 */
#include "frmReports.h"

#include "Application.h"
#include "DatasetModel.h"
#include "DialogChrome.h"
#include "DisabledControls.h"
#include "Prompter.h"
#include "frmDMod.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStatusBar>
#include <QTextDocument>
#include <QVBoxLayout>

// Set at the start of construction, before the tables open, and cleared on a failed construction
// or by the destructor when it still points at that dialog.
TReportsForm *ReportsForm = nullptr;

namespace {

// Field read into each panel's edit, written by typing, and collected row by row for a run.
const QString ParamValueField = QStringLiteral("ParamValue");
// Hint bar text while no parameter row has supplied a hint.
const QString EmptyHint = QStringLiteral("Hint:");

// True while the dataset holds an unposted edit or insert. The focus handler will not move away
// from such a row, and teardown cancels it.
bool isPending(const Dataset *dataset)
{
    return dataset->state() == Dataset::State::Edit || dataset->state() == Dataset::State::Insert;
}

} // namespace

// Signals are connected before FormCreate opens the tables, so their first resets already reach
// the list and the panels. If FormCreate throws, FormDestroy disconnects and closes the tables,
// the global is cleared, and the exception goes on to the caller. The window flags give a title,
// system menu, close and minimize buttons, but no maximize.
TReportsForm::TReportsForm(TDMod &dmod, ReportsLibrary::RunReportFunction runReport, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , m_dmod(dmod)
    , m_runReport(runReport)
{
    // The hint bar is fed while the tables open, so the dialog is known first.
    ReportsForm = this;
    setObjectName(QStringLiteral("ReportsForm"));
    setWindowTitle(QStringLiteral("Report Selection"));
    setFont(QFont(QStringLiteral("Verdana"), 8));
    DialogChrome::setHelpContext(this, HelpContext);

    auto *layout = new QVBoxLayout(this);

    SelectionGroup = new QGroupBox(QStringLiteral("Report Selection"), this);
    SelectionGroup->setObjectName(QStringLiteral("SelectionGroup"));
    auto *selection = new QVBoxLayout(SelectionGroup);
    auto *reportsLabel = new QLabel(QStringLiteral("Reports"), SelectionGroup);
    ReportsList = new QListView(SelectionGroup);
    ReportsList->setObjectName(QStringLiteral("ReportsList"));
    ReportsList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ReportsList->setSelectionMode(QAbstractItemView::SingleSelection);
    reportsLabel->setBuddy(ReportsList);
    auto *descLabel = new QLabel(QStringLiteral("Report Description"), SelectionGroup);
    DescMemo = new QPlainTextEdit(SelectionGroup);
    DescMemo->setObjectName(QStringLiteral("DescMemo"));
    DescMemo->setReadOnly(true);
    DescMemo->setFocusPolicy(Qt::NoFocus);
    // Room for six reports and five lines of notes, each scrolling beyond:
    // with the parameter grid the dialog stays inside a 1024 x 768 screen.
    const int line = fontMetrics().lineSpacing();
    // With a line spacing of 13 and a frame width of 1, the list is 6 × 15 + 2 = 92 pixels tall.
    ReportsList->setFixedHeight(6 * (line + 2) + 2 * ReportsList->frameWidth());
    // With a line spacing of 13, a frame of 1 and a document margin of 4, the notes box is 65 + 2
    // × 5 = 75 pixels tall.
    DescMemo->setFixedHeight(5 * line + 2 * (DescMemo->frameWidth() + int(DescMemo->document()->documentMargin())));
    selection->addWidget(reportsLabel);
    selection->addWidget(ReportsList);
    selection->addWidget(descLabel);
    selection->addWidget(DescMemo);
    layout->addWidget(SelectionGroup);

    ParamGroup = new QGroupBox(QStringLiteral("Report Parameters"), this);
    ParamGroup->setObjectName(QStringLiteral("ParamGroup"));
    auto *params = new QVBoxLayout(ParamGroup);
    ParamCtrlGrid = new QScrollArea(ParamGroup);
    ParamCtrlGrid->setObjectName(QStringLiteral("ParamCtrlGrid"));
    ParamCtrlGrid->setWidgetResizable(true);
    ParamCtrlGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Panels are inserted at their row index, ahead of the trailing stretch, which keeps them
    // packed at the top in table order.
    m_paramPanels = new QWidget;
    m_paramLayout = new QVBoxLayout(m_paramPanels);
    m_paramLayout->setContentsMargins(2, 2, 2, 2);
    m_paramLayout->setSpacing(2);
    m_paramLayout->addStretch(1);
    ParamCtrlGrid->setWidget(m_paramPanels);
    ParamStatusBar = new QStatusBar(ParamGroup);
    ParamStatusBar->setObjectName(QStringLiteral("ParamStatusBar"));
    ParamStatusBar->setSizeGripEnabled(false);
    // Its text comes from the data module's paramHint signal, and rebuildParamPanels resets it
    // when a report has no parameters.
    m_hintPanel = new QLabel(EmptyHint, ParamStatusBar);
    ParamStatusBar->addWidget(m_hintPanel, 1);
    params->addWidget(ParamCtrlGrid);
    params->addWidget(ParamStatusBar);
    layout->addWidget(ParamGroup);
    // A fixed border: the dialog takes the size of its contents and keeps it,
    // the room of the parameter grid included while the grid is hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    QSizePolicy gridPolicy = ParamCtrlGrid->sizePolicy();
    gridPolicy.setRetainSizeWhenHidden(true);
    ParamCtrlGrid->setSizePolicy(gridPolicy);

    auto *buttons = DialogChrome::addButtonBox(this, QDialogButtonBox::Close | QDialogButtonBox::Help);
    btnRunReport = buttons->addButton(QStringLiteral("&Run Report"), QDialogButtonBox::ActionRole);
    btnRunReport->setObjectName(QStringLiteral("btnRunReport"));
    BitBtn1 = DialogChrome::boxButton(buttons, QDialogButtonBox::Close, "BitBtn1");
    btnHelp = DialogChrome::boxButton(buttons, QDialogButtonBox::Help, "btnHelp");
    connect(btnRunReport, &QPushButton::clicked, this, &TReportsForm::btnRunReportClick);

    // Every connection to the data module and its tables targets this dialog or its hint label, so
    // the blanket disconnects in FormDestroy remove them all.
    connect(&m_dmod, &TDMod::paramHint, m_hintPanel, &QLabel::setText);
    connect(m_dmod.ReportsTable, &Dataset::currentChanged, this, &TReportsForm::followReports);
    connect(m_dmod.ReportsTable, &Dataset::rowsReset, this, &TReportsForm::followReports);
    connect(m_dmod.ParamsTable, &Dataset::rowsReset, this, &TReportsForm::rebuildParamPanels);
    // Each change of the notes re-checks whether the parameter grid is shown. followReports calls
    // the same handler directly when the notes stay the same.
    connect(DescMemo, &QPlainTextEdit::textChanged, this, &TReportsForm::DescMemoChange);

    try {
        FormCreate();
    } catch (...) {
        FormDestroy();
        ReportsForm = nullptr;
        throw;
    }
    DialogChrome::centre(this);
}

// The global is cleared only if it still points here, so a later dialog's registration is left
// alone.
TReportsForm::~TReportsForm()
{
    FormDestroy();
    if (ReportsForm == this)
        ReportsForm = nullptr;
}

// The reports table opens before the parameters table, and the list gets its model only once both
// are open. followReports then selects the current report, the panels are built, and the grid
// visibility is set before any run has filled the value list.
void TReportsForm::FormCreate()
{
    m_dmod.ReportsTable->open();
    m_dmod.ParamsTable->open();
    ReportsList->setModel(m_dmod.ReportsTable->model());
    // A negative column lookup for ReportName falls back to column 0.
    ReportsList->setModelColumn(std::max(0, m_dmod.ReportsTable->model()->column(QStringLiteral("ReportName"))));
    connect(ReportsList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // When followReports sets the list's current index, the row already equals the
                // cursor, so this handler does not move the table again. Only a click moves it.
                if (current.isValid() && current.row() != m_dmod.ReportsTable->recNo())
                    Application::guarded([&] { m_dmod.ReportsTable->moveTo(current.row()); });
            });
    followReports();
    rebuildParamPanels();
    UpdateParamGrid();
    ParamValues.clear();
}

// Disconnecting first means closing the tables no longer calls into the dialog. The list drops its
// model before the tables close. Construction failure and the destructor both call this.
void TReportsForm::FormDestroy()
{
    disconnect(&m_dmod, nullptr, this, nullptr);
    disconnect(&m_dmod, nullptr, m_hintPanel, nullptr);
    disconnect(m_dmod.ReportsTable, nullptr, this, nullptr);
    disconnect(m_dmod.ParamsTable, nullptr, this, nullptr);
    if (ReportsList->selectionModel())
        disconnect(ReportsList->selectionModel(), nullptr, this, nullptr);
    ReportsList->setModel(nullptr);
    // A value typed but never stored is dropped with the tables.
    if (isPending(m_dmod.ParamsTable))
        m_dmod.ParamsTable->cancel();
    m_dmod.ReportsTable->close();
    m_dmod.ParamsTable->close();
    ParamValues.clear();
}

// Notes are empty while the reports table is closed. A negative cursor position leaves the list's
// selection as it is.
void TReportsForm::followReports()
{
    Dataset *reports = m_dmod.ReportsTable;
    const QString notes = reports->isOpen() ? reports->value(QStringLiteral("ReportNotes")).toString() : QString();
    if (ReportsList->model() && reports->recNo() >= 0) {
        const QModelIndex index = ReportsList->model()->index(reports->recNo(), ReportsList->modelColumn());
        if (ReportsList->currentIndex() != index)
            ReportsList->setCurrentIndex(index);
    }
    // setPlainText triggers DescMemoChange through textChanged. The else branch calls it directly,
    // so the grid check runs on every call either way.
    if (DescMemo->toPlainText() != notes)
        DescMemo->setPlainText(notes);
    else
        DescMemoChange();
}

void TReportsForm::DescMemoChange()
{
    UpdateParamGrid();
}

// A closed parameters table leaves the grid as it is. An open one with no rows hides it, and any
// row shows it. The hidden grid still holds its room.
void TReportsForm::UpdateParamGrid()
{
    Dataset *params = m_dmod.ParamsTable;
    if (!params->isOpen())
        return;
    ParamCtrlGrid->setVisible(params->recordCount() > 0);
}

// The old panels are deleted explicitly before new ones are built. Each panel reads its row by
// index, without moving the table's cursor. The edit is limited to 50 characters, and a non-empty
// ParamMask becomes its input mask.
void TReportsForm::rebuildParamPanels()
{
    for (const ParamPanel &p : m_panels)
        delete p.panel;
    m_panels.clear();
    Dataset *params = m_dmod.ParamsTable;
    const int count = params->isOpen() ? params->recordCount() : 0;
    // The hint is written on each move to a parameter row; a report without
    // any shows none, not the hint of the report chosen before.
    if (count == 0)
        m_hintPanel->setText(EmptyHint);
    for (int row = 0; row < count; ++row) {
        auto *panel = new QFrame(m_paramPanels);
        panel->setObjectName(QStringLiteral("ParamPanel%1").arg(row));
        panel->setFrameShape(QFrame::StyledPanel);
        auto *box = new QVBoxLayout(panel);
        box->setContentsMargins(4, 2, 4, 2);
        auto *label = new QLabel(params->value(row, QStringLiteral("ParamNameUsr")).toString(), panel);
        label->setObjectName(QStringLiteral("ParamLabel"));
        auto *edit = new QLineEdit(panel);
        edit->setObjectName(QStringLiteral("ParamEdit"));
        edit->setMaxLength(50);
        const QString mask = params->value(row, QStringLiteral("ParamMask")).toString();
        if (!mask.isEmpty())
            edit->setInputMask(mask);
        // textEdited fires only for user typing, so filling the edit here writes nothing back to
        // the table.
        edit->setText(params->value(row, ParamValueField).toString());
        label->setBuddy(edit);
        box->addWidget(label);
        box->addWidget(edit);
        m_paramLayout->insertWidget(row, panel);
        edit->installEventFilter(this);
        // The closure captures the row index. A keystroke moves the cursor to that row only when
        // it is elsewhere, then writes the whole text into the value field.
        connect(edit, &QLineEdit::textEdited, this, [this, row](const QString &text) {
            Application::guarded([&] {
                Dataset *p = m_dmod.ParamsTable;
                if (p->recNo() != row)
                    p->moveTo(row);
                p->setValue(ParamValueField, text);
            });
        });
        m_panels.append({panel, label, edit});
    }
    // One column of panels, three in view at a time, as tall for every
    // report so that the dialog keeps its size.
    int panelHeight = 0;
    // With no panels, a throwaway frame with the same font, frame shape, margins and children is
    // measured instead, so an empty grid is as tall as a filled one.
    if (m_panels.isEmpty()) {
        QFrame prototype;
        prototype.setFont(font());
        prototype.setFrameShape(QFrame::StyledPanel);
        auto *box = new QVBoxLayout(&prototype);
        box->setContentsMargins(4, 2, 4, 2);
        box->addWidget(new QLabel(QStringLiteral("Hint"), &prototype));
        box->addWidget(new QLineEdit(&prototype));
        panelHeight = prototype.sizeHint().height();
    } else {
        panelHeight = m_panels.first().panel->sizeHint().height();
    }
    // With a panel height of 40, a spacing of 2, three visible rows and a frame width of 1, the
    // grid is 3 × 42 + 2 + 4 = 132 pixels tall.
    ParamCtrlGrid->setFixedHeight(VisibleParamRows * (panelHeight + m_paramLayout->spacing())
                                  + 2 * ParamCtrlGrid->frameWidth() + 4);
    UpdateParamGrid();
}

// When focus moves between two edits, FocusOut on the old one arrives first and posts its row, so
// the FocusIn that follows finds nothing pending and moves the cursor. If that post fails, the row
// stays pending and the cursor does not move. The event is always passed on to QDialog.
bool TReportsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        int row = -1;
        for (int i = 0; i < m_panels.size(); ++i)
            if (m_panels.at(i).edit == watched)
                row = i;
        if (row >= 0) {
            const auto *focus = static_cast<QFocusEvent *>(event);
            if (event->type() == QEvent::FocusIn && m_dmod.ParamsTable->recNo() != row
                && !isPending(m_dmod.ParamsTable)) {
                Application::guarded([&] { m_dmod.ParamsTable->moveTo(row); });
            } else if (event->type() == QEvent::FocusOut && focus->reason() != Qt::ActiveWindowFocusReason
                       && focus->reason() != Qt::PopupFocusReason) {
                ParamEditExit();
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TReportsForm::ParamEditExit()
{
    // The error box takes the focus away from the edit again; one exit at a time.
    if (m_leavingEdit)
        return;
    Dataset *params = m_dmod.ParamsTable;
    if (!params->isOpen() || params->recNo() < 0)
        return;
    // The scope guard clears the flag on every way out, including exceptions other than DbError
    // that leave this method.
    m_leavingEdit = true;
    auto done = qScopeGuard([this] { m_leavingEdit = false; });
    try {
        // The row is put into edit state before posting. Only DbError is turned into a message
        // here.
        params->edit();
        params->post();
    } catch (const DbError &error) {
        ShowParamError(error);
    }
}

void TReportsForm::ShowParamError(const DbError &error)
{
    // Any database message containing "must have a value" is replaced by the required-parameter
    // wording; all other texts are shown unchanged.
    if (error.text().contains(QLatin1String("must have a value")))
        Prompter::error(QStringLiteral("This parameter is required, Please enter a value!"));
    else
        Prompter::error(error.text());
}

void TReportsForm::btnRunReportClick()
{
    // Runs can nest, because Run Report can be clicked again while a preview is open. Only the
    // call that takes the counter back to 0 carries out a close stored by done. For example, Close
    // during a run stores 0, and when that run returns, the counter goes 1 → 0 and
    // QDialog::done(0) runs.
    ++m_runs;
    Application::guarded([this] { runSelectedReport(); });
    if (--m_runs > 0 || !m_closeAfterRun)
        return;
    const int result = *m_closeAfterRun;
    m_closeAfterRun.reset();
    QDialog::done(result);
}

void TReportsForm::done(int result)
{
    // The report library works on the catalogue's tables and the database
    // until its preview is closed: the dialog, and its hold on the main
    // window, stay until then.
    if (m_runs > 0) {
        m_closeAfterRun = result;
        return;
    }
    QDialog::done(result);
}

void TReportsForm::runSelectedReport()
{
    ParamValues.clear();
    Dataset *params = m_dmod.ParamsTable;
    if (params->isOpen() && params->recordCount() > 0) {
        // A typed value not yet posted is stored before the values are collected.
        if (isPending(params))
            params->post();
        // Back at the first row before the controls follow again.
        const DisabledControls held(*params);
        // The guard is declared after held, so it is destroyed first. The table is back at row 0
        // before the held controls are released.
        auto rewind = qScopeGuard([params] { params->first(); });
        for (params->first(); !params->eof(); params->next())
            ParamValues.append(params->value(ParamValueField).toString());
    }
    // Report id 0 is passed while the reports table is closed.
    const int reportId = m_dmod.ReportsTable->isOpen() ? m_dmod.ReportsTable->value(QStringLiteral("ReportID")).toInt()
                                                       : 0;
    if (m_runReport) {
        // The list is handed on as it stands; a nested run refills ours meanwhile.
        const QStringList values = ParamValues;
        m_runReport(reportId, values);
    }
}

QList<QLabel *> TReportsForm::paramLabels() const
{
    QList<QLabel *> labels;
    for (const ParamPanel &p : m_panels)
        labels.append(p.label);
    return labels;
}

QList<QLineEdit *> TReportsForm::paramEdits() const
{
    QList<QLineEdit *> edits;
    for (const ParamPanel &p : m_panels)
        edits.append(p.edit);
    return edits;
}

QString TReportsForm::hintText() const
{
    return m_hintPanel->text();
}

void MainMenuReportsClick(QWidget *owner, TDMod &dmod, ReportsLibrary::RunReportFunction runReport)
{
    // Closing the dialog at the end of this scope closes both tables through FormDestroy. An
    // exception from construction reaches the caller.
    TReportsForm form(dmod, runReport, owner);
    form.exec();
}
