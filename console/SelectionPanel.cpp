/*
 * Builds the printer-selection panel and runs its two modes. openIn switches the commands off,
 * fills the available list from the printer query and shows the mode's target control;
 * btnCloseClick hides everything and restores the commands. Moves between the two lists, by arrow
 * buttons or by drops, and edits to the target rerun the mode's rule for OK and Schedule. OK goes
 * through okButtonPressed, which returns to the shown mode and rechecks the rule before btnOKClick
 * emits applyRequested or uploadFileFound.
 */
#include "SelectionPanel.h"

#include "FileNameEdit.h"
#include "PrinterListBox.h"
#include "ProfileLookupCombo.h"

#include "Application.h"
#include "Dataset.h"
#include "DisabledControls.h"
#include "Prompter.h"

#include <QAction>
#include <QDir>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// These are the tags the two lists carry; each list is set to accept the other's tag.
constexpr int AvailableTag = 1;
constexpr int SelectedTag = 2;

QToolButton *arrowButton(const char *name, const QString &caption, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    QFont font = button->font();
    font.setBold(true);
    font.setItalic(true);
    button->setFont(font);
    button->setAutoRaise(true);
    // NoFocus keeps a click on an arrow from taking focus and keeps the arrows out of the tab
    // order.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(28, 22);
    return button;
}

} // namespace

SelectionPanel::SelectionPanel(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("SelectionPanel"));
    setFrameShape(QFrame::StyledPanel);
    setFixedHeight(PanelHeight);
    buildControls();
    // The panel starts hidden until openIn shows it.
    hide();
}

SelectionPanel::~SelectionPanel() = default;

void SelectionPanel::buildControls()
{
    Label2 = new QLabel(QStringLiteral("Available Printers"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    AvailableList = new PrinterListBox(AvailableTag, this);
    AvailableList->setObjectName(QStringLiteral("AvailableList"));
    Label3 = new QLabel(QStringLiteral("Selected Printers"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    SelectedList = new PrinterListBox(SelectedTag, this);
    SelectedList->setObjectName(QStringLiteral("SelectedList"));

    btnMoveSelectedToSelected = arrowButton("btnMoveSelectedToSelected", QStringLiteral(">"), this);
    btnMoveAllToSelected = arrowButton("btnMoveAllToSelected", QStringLiteral(">>"), this);
    btnMoveSelectedToAvailable = arrowButton("btnMoveSelectedToAvailable", QStringLiteral("<"), this);
    btnMoveAllToAvailable = arrowButton("btnMoveAllToAvailable", QStringLiteral("<<"), this);

    EditLabel = new QLabel(this);
    EditLabel->setObjectName(QStringLiteral("EditLabel"));
    ProfileCombo = new ProfileLookupCombo(this);
    ProfileCombo->setObjectName(QStringLiteral("ProfileCombo"));
    ProfileCombo->hide();
    FilenameEdit = new FileNameEdit(this);
    FilenameEdit->setObjectName(QStringLiteral("FilenameEdit"));
    FilenameEdit->setInitialDir(QDir::rootPath());
    FilenameEdit->hide();

    btnSchedule = new QPushButton(QStringLiteral("Schedule"), this);
    btnSchedule->setObjectName(QStringLiteral("btnSchedule"));
    // Schedule and OK start disabled; the mode's rule enables them once there is a target and at
    // least one selected printer.
    btnSchedule->setEnabled(false);
    btnSchedule->hide();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setEnabled(false);
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto *available = new QVBoxLayout;
    available->addWidget(Label2);
    available->addWidget(AvailableList);
    auto *selected = new QVBoxLayout;
    selected->addWidget(Label3);
    selected->addWidget(SelectedList);

    auto *arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(btnMoveSelectedToSelected);
    arrows->addWidget(btnMoveAllToSelected);
    arrows->addWidget(btnMoveSelectedToAvailable);
    arrows->addWidget(btnMoveAllToAvailable);
    arrows->addStretch();

    // The combo and the edit share one place; the mode shows one of them.
    auto *target = new QGridLayout;
    target->addWidget(ProfileCombo, 0, 0);
    target->addWidget(FilenameEdit, 0, 0);
    auto *middle = new QVBoxLayout;
    middle->addWidget(EditLabel);
    middle->addLayout(target);
    middle->addStretch();
    middle->addWidget(btnSchedule);
    middle->addWidget(btnOK);
    middle->addWidget(btnClose);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    // Stretch factors 3, 2 and 3 share out spare width, about 300, 200 and 300 pixels out of 800
    // for the two lists and the middle column.
    layout->addLayout(available, 3);
    layout->addLayout(arrows);
    layout->addLayout(middle, 2);
    layout->addLayout(selected, 3);

    connect(btnMoveSelectedToSelected, &QToolButton::clicked, this, &SelectionPanel::btnMoveSelectedToSelectedClick);
    connect(btnMoveAllToSelected, &QToolButton::clicked, this, &SelectionPanel::btnMoveAllToSelectedClick);
    connect(btnMoveSelectedToAvailable, &QToolButton::clicked, this, &SelectionPanel::btnMoveSelectedToAvailableClick);
    connect(btnMoveAllToAvailable, &QToolButton::clicked, this, &SelectionPanel::btnMoveAllToAvailableClick);

    // Each list takes drops tagged as the other list. The drop handlers check the source again
    // before moving anything.
    SelectedList->setAcceptedTag(AvailableTag);
    AvailableList->setAcceptedTag(SelectedTag);
    connect(SelectedList, &PrinterListBox::dropped, this, &SelectionPanel::SelectedListDragDrop);
    connect(AvailableList, &PrinterListBox::dropped, this, &SelectionPanel::AvailableListDragDrop);

    connect(ProfileCombo, &ProfileLookupCombo::valueChanged, this, &SelectionPanel::ProfileComboChange);
    connect(FilenameEdit, &FileNameEdit::textChanged, this, &SelectionPanel::FilenameEditChange);
    connect(FilenameEdit, &FileNameEdit::afterDialog, this, &SelectionPanel::FilenameEditAfterDialog);

    // Schedule is only forwarded; it is enabled by the same upload rule as OK.
    connect(btnSchedule, &QPushButton::clicked, this, &SelectionPanel::scheduleRequested);
    // The click goes through okButtonPressed, which rechecks the rule, rather than straight to
    // btnOKClick.
    connect(btnOK, &QPushButton::clicked, this, &SelectionPanel::okButtonPressed);
    connect(btnClose, &QPushButton::clicked, this, &SelectionPanel::btnCloseClick);

    // OK is the window's default button while the panel shows it enabled.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        // Return and Enter anywhere in the window click OK only while the panel is visible and OK
        // is enabled.
        connect(shortcut, &QShortcut::activated, this, [this]() {
            if (!isHidden() && btnOK->isEnabled())
                btnOK->click();
        });
    }
}

void SelectionPanel::setPrinterInfo(Dataset *printerInfo)
{
    m_printerInfo = printerInfo;
}

void SelectionPanel::setProfiles(Dataset *profiles)
{
    m_profiles = profiles;
    // Binds the combo at once; openIn binds it again only if the combo still has no dataset.
    ProfileCombo->bind(profiles);
}

Dataset *SelectionPanel::printerInfo() const
{
    return m_printerInfo;
}

Dataset *SelectionPanel::profiles() const
{
    return m_profiles;
}

void SelectionPanel::setCommands(const QList<QAction *> &commands)
{
    // The actions are held as QPointer, so actions deleted later read as null and every loop over
    // m_commands skips them.
    m_commands.clear();
    for (QAction *command : commands)
        m_commands.append(command);
}

QList<QAction *> SelectionPanel::commands() const
{
    QList<QAction *> list;
    for (const QPointer<QAction> &command : m_commands) {
        if (command)
            list.append(command);
    }
    return list;
}

void SelectionPanel::setMode(SelectionPanelMode mode)
{
    // Changes only m_mode. The shown controls and m_shownMode stay, so okButtonPressed still acts
    // in the shown mode.
    m_mode = mode;
}

// --- opening and closing ------------------------------------------------------------

void SelectionPanel::openIn(SelectionPanelMode mode)
{
    // The commands go off first. FillAvailableList also empties the selection and disables OK and
    // Schedule, so each opening starts with OK off.
    DisableCommands();
    FillAvailableList();
    if (mode == SelectionPanelMode::Profile) {
        EditLabel->setText(QStringLiteral("Profile"));
        // The data module exists only after the main window; bind on first use.
        if (!ProfileCombo->dataset() && profiles())
            ProfileCombo->bind(profiles());
        // Each opening in Profile mode starts with no profile chosen.
        ProfileCombo->resetValue();
        ProfileCombo->show();
        show();
        m_mode = SelectionPanelMode::Profile;
        // m_shownMode records what the operator sees, for okButtonPressed.
        m_shownMode = m_mode;
        emit helpContextChanged(HelpProfile);
    } else {
        EditLabel->setText(QStringLiteral("Filename"));
        // The file name is cleared on each opening, and Schedule appears only in this mode.
        FilenameEdit->setText(QString());
        FilenameEdit->show();
        btnSchedule->show();
        show();
        m_mode = SelectionPanelMode::Upload;
        m_shownMode = m_mode;
        emit helpContextChanged(HelpUpload);
    }
}

void SelectionPanel::btnProfileClick()
{
    openIn(SelectionPanelMode::Profile);
}

void SelectionPanel::MainMenuUploadClick()
{
    openIn(SelectionPanelMode::Upload);
}

void SelectionPanel::btnCloseClick()
{
    emit helpContextChanged(HelpClosed);
    btnOK->setEnabled(false);
    btnSchedule->setEnabled(false);
    hide();
    // Both targets go, whatever a scheduled run left the mode at, so the next
    // opening never shows the two in one place.
    ProfileCombo->hide();
    FilenameEdit->hide();
    btnSchedule->hide();
    m_mode = SelectionPanelMode::None;
    m_shownMode = SelectionPanelMode::None;
    // Restores each command to the state recorded when the panel opened.
    EnableCommands();
}

void SelectionPanel::DisableCommands()
{
    for (const QPointer<QAction> &command : std::as_const(m_commands)) {
        if (!command)
            continue;
        // Commands that were off before the panel opened stay off after it.
        if (!m_enabledBefore.contains(command))
            m_enabledBefore.insert(command, command->isEnabled());
        command->setEnabled(false);
        // A menu re-enables its own command whenever its window is enabled
        // again (at the end of a profile apply, say); switched off itself,
        // it stays off until the panel closes.
        if (QMenu *menu = command->menu<QMenu *>())
            menu->setEnabled(false);
    }
}

void SelectionPanel::EnableCommands()
{
    for (const QPointer<QAction> &command : std::as_const(m_commands)) {
        if (!command)
            continue;
        // Commands with no recorded state come back enabled. The record is cleared so that the
        // next opening records afresh.
        const bool enabled = m_enabledBefore.value(command, true);
        if (QMenu *menu = command->menu<QMenu *>())
            menu->setEnabled(enabled);
        command->setEnabled(enabled);
    }
    m_enabledBefore.clear();
}

void SelectionPanel::FillAvailableList()
{
    AvailableList->clear();
    SelectedList->clear();

    Dataset *query = printerInfo();
    if (query && query->isOpen()) {
        // Rows are read by index, so the grid's cursor never moves; the
        // controls are held still all the same while the walk runs.
        QStringList addresses;
        {
            // DisabledControls holds the query's controls for this block only; they are released
            // before the list is filled.
            const DisabledControls held(*query);
            // The list follows the query's row order: rows 0 to 2 give three addresses in that
            // order.
            const int rows = query->recordCount();
            addresses.reserve(rows);
            for (int row = 0; row < rows; ++row)
                addresses.append(query->value(row, QStringLiteral("IPAddr")).toString());
        }
        AvailableList->setEntries(addresses);
    }

    // OK and Schedule go off even when there is no query, since the selection is now empty.
    btnOK->setEnabled(false);
    btnSchedule->setEnabled(false);
}

// --- the OK rule ----------------------------------------------------------------------

void SelectionPanel::applyProfileForm()
{
    // Judged by the combo's shown text rather than its key: while no profile is chosen the combo
    // shows "(none)", so OK stays off.
    btnOK->setEnabled(ProfileCombo->displayText() != QLatin1String(ProfileLookupCombo::NoneText)
                      && SelectedList->count() > 0);
}

void SelectionPanel::applyUploadForm()
{
    // One rule drives both OK and Schedule: a file name text that isn't empty plus at least one
    // selected printer. Whether the file exists is checked only at OK.
    const bool ready = !FilenameEdit->text().isEmpty() && SelectedList->count() > 0;
    btnOK->setEnabled(ready);
    btnSchedule->setEnabled(ready);
}

void SelectionPanel::UpdateOKButton()
{
    // Any mode but Profile, None included, uses the upload rule.
    if (m_mode == SelectionPanelMode::Profile)
        applyProfileForm();
    else
        applyUploadForm();
}

void SelectionPanel::ProfileComboChange()
{
    applyProfileForm();
}

void SelectionPanel::FilenameEditChange()
{
    applyUploadForm();
}

// --- moves ------------------------------------------------------------------------------

void SelectionPanel::btnMoveSelectedToSelectedClick()
{
    // takeSelected removes the entries from the available list and appendEntries adds them at the
    // end, so the selected list keeps the order in which printers were moved.
    SelectedList->appendEntries(AvailableList->takeSelected());
    UpdateOKButton();
}

void SelectionPanel::btnMoveAllToSelectedClick()
{
    SelectedList->appendEntries(AvailableList->takeAll());
    UpdateOKButton();
}

void SelectionPanel::btnMoveSelectedToAvailableClick()
{
    AvailableList->appendEntries(SelectedList->takeSelected());
    UpdateOKButton();
}

void SelectionPanel::btnMoveAllToAvailableClick()
{
    AvailableList->appendEntries(SelectedList->takeAll());
    UpdateOKButton();
}

bool SelectionPanel::SelectedListDragOver(QObject *source) const
{
    return SelectedList->accepts(source);
}

void SelectionPanel::SelectedListDragDrop(QObject *source)
{
    // A drop moves the available list's selection through the arrow button's handler, and only
    // when the source is accepted.
    if (SelectedListDragOver(source))
        btnMoveSelectedToSelectedClick();
}

bool SelectionPanel::AvailableListDragOver(QObject *source) const
{
    return AvailableList->accepts(source);
}

void SelectionPanel::AvailableListDragDrop(QObject *source)
{
    // The same as above in the other direction: the selected list's selection goes back to the end
    // of the available list.
    if (AvailableListDragOver(source))
        btnMoveSelectedToAvailableClick();
}

// --- OK and the file dialog ---------------------------------------------------------

void SelectionPanel::okButtonPressed()
{
    // The operator's OK acts in the mode whose controls the panel shows, and
    // only when that mode's rule allows it: a scheduled run may have changed
    // the mode and the button's state since.
    if (m_shownMode != SelectionPanelMode::None)
        m_mode = m_shownMode;
    UpdateOKButton();
    // The rule is rerun first, so an enabled button left over from an earlier state can't run an
    // operation whose rule no longer holds.
    if (btnOK->isEnabled())
        btnOKClick();
}

void SelectionPanel::btnOKClick()
{
    if (m_mode == SelectionPanelMode::Profile) {
        const QVariant key = ProfileCombo->keyValue();
        const QStringList addresses = SelectedList->entries();
        // With no chosen profile or an empty selection, nothing is emitted; otherwise the key goes
        // out as an int.
        if (key.isNull() || addresses.isEmpty())
            return;
        emit applyRequested(key.toInt(), addresses);
        return;
    }

    const QString name = FilenameEdit->fileName();
    const QFileInfo entry(name);
    // An empty name, or one with no file behind it, shows the message and leaves uploadFileInfo as
    // it was.
    if (name.isEmpty() || !entry.exists()) {
        // Named as typed: a name cut at its first blank points nowhere.
        Prompter::error(QStringLiteral("File Not Found\n\n\r") + FilenameEdit->text());
        if (!isHidden() && !FilenameEdit->isHidden())
            FilenameEdit->setFocus();
        return;
    }
    // Stored before the signal, so a receiver can already read uploadFileInfo().
    m_uploadFileInfo = entry;
    emit uploadFileFound(entry);
}

void SelectionPanel::FilenameEditAfterDialog()
{
    // The database files and the upload list are named relative to the
    // working directory, which the dialog may have moved.
    if (m_appDir.isEmpty())
        return;
    // A failed change is reported through showException, and the working directory stays as the
    // dialog left it.
    if (!QDir::setCurrent(m_appDir))
        showException(std::runtime_error(
            QStringLiteral("Cannot change to the folder %1").arg(QDir::toNativeSeparators(m_appDir)).toStdString()));
}
