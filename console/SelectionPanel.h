#pragma once

#include <QFileInfo>
#include <QFrame>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class Dataset;
class FileNameEdit;
class PrinterListBox;
class ProfileLookupCombo;
class QAction;
class QLabel;
class QPushButton;
class QToolButton;

// What the selection panel is preparing.
enum class SelectionPanelMode : int {
    None = 0, // closed (also after a scheduled run)
    Profile = 1, // apply a profile to the selected printers
    Upload = 2, // upload a firmware file to the selected printers
};

// The bottom panel of the main window in which the operator picks printers
// for a bulk operation: available printers on the left, chosen ones on the
// right in order, the mode's target (profile or file name) and OK.
//
// It knows the main window only through the commands it switches off while
// open and through its signals: OK in Profile mode asks for an apply, OK in
// Upload mode reports the firmware file it found.
class SelectionPanel : public QFrame
{
    Q_OBJECT
public:
    static constexpr int PanelHeight = 159;
    static constexpr int HelpClosed = 1;
    static constexpr int HelpProfile = 19;
    static constexpr int HelpUpload = 22;

    explicit SelectionPanel(QWidget *parent = nullptr);
    ~SelectionPanel() override;

    // The datasets it reads: the printer query as the grid shows it, and the
    // profiles for the combo. Unset, the panel lists nothing.
    void setPrinterInfo(Dataset *printerInfo);
    void setProfiles(Dataset *profiles);
    // The commands switched off while the panel is open, in order.
    void setCommands(const QList<QAction *> &commands);
    QList<QAction *> commands() const;
    // The program's folder: the working directory after the browse dialog.
    void setAppDir(const QString &appDir) { m_appDir = appDir; }
    QString appDir() const { return m_appDir; }

    SelectionPanelMode mode() const { return m_mode; }
    void setMode(SelectionPanelMode mode);

    // --- opening and closing -------------------------------------------------
    void btnProfileClick();
    void MainMenuUploadClick();
    void btnCloseClick();

    void DisableCommands();
    void EnableCommands();
    // Lists the printers the grid shows and empties the selection.
    void FillAvailableList();
    void UpdateOKButton();

    // --- handlers --------------------------------------------------------------
    void btnMoveSelectedToSelectedClick();
    void btnMoveAllToSelectedClick();
    void btnMoveSelectedToAvailableClick();
    void btnMoveAllToAvailableClick();
    bool SelectedListDragOver(QObject *source) const;
    void SelectedListDragDrop(QObject *source);
    bool AvailableListDragOver(QObject *source) const;
    void AvailableListDragDrop(QObject *source);
    void ProfileComboChange();
    void FilenameEditChange();
    void FilenameEditAfterDialog();
    // Runs the current mode's operation (also what the scheduled run calls).
    void btnOKClick();

    // The firmware file found by the last OK in Upload mode.
    QFileInfo uploadFileInfo() const { return m_uploadFileInfo; }

    // --- controls ---------------------------------------------------------------
    QLabel *Label2 = nullptr;
    PrinterListBox *AvailableList = nullptr;
    QLabel *Label3 = nullptr;
    PrinterListBox *SelectedList = nullptr;
    QToolButton *btnMoveSelectedToSelected = nullptr;
    QToolButton *btnMoveAllToSelected = nullptr;
    QToolButton *btnMoveSelectedToAvailable = nullptr;
    QToolButton *btnMoveAllToAvailable = nullptr;
    QLabel *EditLabel = nullptr;
    ProfileLookupCombo *ProfileCombo = nullptr;
    FileNameEdit *FilenameEdit = nullptr;
    QPushButton *btnSchedule = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnClose = nullptr;

signals:
    // The main window's help context follows the mode.
    void helpContextChanged(int context);
    // OK in Profile mode: write profile profileId to these printers, in order.
    void applyRequested(int profileId, const QStringList &addresses);
    // OK in Upload mode found the file; the upload dialog takes it from here.
    void uploadFileFound(const QFileInfo &file);
    // The Schedule button.
    void scheduleRequested();

private:
    void buildControls();
    void applyProfileForm();
    void applyUploadForm();
    void okButtonPressed();
    void openIn(SelectionPanelMode mode);
    Dataset *printerInfo() const;
    Dataset *profiles() const;

    SelectionPanelMode m_mode = SelectionPanelMode::None;
    // The mode whose controls the panel shows; a scheduled run may change
    // m_mode behind the operator's back.
    SelectionPanelMode m_shownMode = SelectionPanelMode::None;
    QPointer<Dataset> m_printerInfo;
    QPointer<Dataset> m_profiles;
    QList<QPointer<QAction>> m_commands;
    QHash<QAction *, bool> m_enabledBefore;
    QString m_appDir;
    QFileInfo m_uploadFileInfo;
};
