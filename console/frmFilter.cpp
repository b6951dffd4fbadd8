/*
 * Builds the filter dialog and turns its text and chosen column into a row filter on the printer
 * dataset. A static table maps each radio choice, by index, to a caption, a column, a status-bar
 * prefix and how empty text is treated. The static helpers read that table through a clamped
 * index. OK sets and enables the filter, moves to the first row, writes the status text and
 * accepts. Cancel or Escape only puts the main window's filter toggle back up and closes.
 */
#include "frmFilter.h"

#include "MainWindowContext.h"
#include "Dataset.h"
#include "DialogChrome.h"

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// One row per radio button, in the order of the FilterOn enum: button id i uses Choices[i].
struct Choice {
    const char *caption;
    const char *column;
    const char *statusPrefix;
    // True: empty text matches rows whose column is null. False: it matches a non-null empty
    // string.
    bool emptyMeansNull;
};

const Choice Choices[] = {
    {"Name", "PrinterName", "Filtered: Printer Name - \"", false},
    {"Type", "PrinterType", "Filtered: Printer Type - \"", false},
    {"Location", "PrinterLocation", "Filtered: Location - \"", false},
    {"Profile", "ProfileName", "Filtered: Profile - \"", true},
    {"Firmware", "FirmwareVersion", "Filtered: Firmware - \"", true},
};
// Five entries, so valid indexes run from 0 to 4.
constexpr int ChoiceCount = int(sizeof Choices / sizeof Choices[0]);

const Choice &choice(int index)
{
    // An out-of-range index is clamped. A checkedId of -1 (no button checked) gives Name, and 9
    // gives Firmware.
    return Choices[qBound(0, index, ChoiceCount - 1)];
}

} // namespace

TFilterForm::TFilterForm(Dataset &printers, MainWindowContext &window, QAction *filterButton, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_printers(printers)
    , m_window(window)
    , m_filterButton(filterButton)
{
    setObjectName(QStringLiteral("FilterForm"));
    setWindowTitle(QStringLiteral("Filter"));
    QFont dialogFont(QStringLiteral("Verdana"));
    dialogFont.setPointSize(8);
    setFont(dialogFont);
    setFixedSize(376, 179);

    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Filter Criteria"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    FilterEdit = new QLineEdit(this);
    FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    Label1->setBuddy(FilterEdit);
    layout->addWidget(Label1);
    layout->addWidget(FilterEdit);

    FilterGroup = new QGroupBox(QStringLiteral("Filter On"), this);
    FilterGroup->setObjectName(QStringLiteral("FilterGroup"));
    FilterChoice = new QButtonGroup(this);
    auto *choices = new QHBoxLayout(FilterGroup);
    for (int i = 0; i < ChoiceCount; ++i) {
        auto *button = new QRadioButton(QString::fromLatin1(Choices[i].caption), FilterGroup);
        button->setObjectName(QStringLiteral("FilterGroup%1").arg(i));
        FilterChoice->addButton(button, i);
        choices->addWidget(button);
    }
    // Name starts checked, so filterIndex starts at 0.
    FilterChoice->button(Name)->setChecked(true);
    layout->addWidget(FilterGroup);

    QDialogButtonBox *box = DialogChrome::addButtonBox(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    btnOK = DialogChrome::boxButton(box, QDialogButtonBox::Ok, "btnOK", QStringLiteral("OK"));
    btnOK->setDefault(true);
    btnCancel = DialogChrome::boxButton(box, QDialogButtonBox::Cancel, "btnCancel", QStringLiteral("Cancel"));
    btnCancel->setAutoDefault(false);

    // OK sets the filter, then closes.
    disconnect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // btnOKClick calls accept itself, after the filter is set.
    connect(btnOK, &QPushButton::clicked, this, &TFilterForm::btnOKClick);
}

TFilterForm::~TFilterForm() = default;

int TFilterForm::filterIndex() const
{
    // Returns -1 when no button is checked; the helpers clamp that to Name.
    return FilterChoice->checkedId();
}

QString TFilterForm::filterColumn(int index)
{
    return QString::fromLatin1(choice(index).column);
}

Dataset::RowFilter TFilterForm::rowFilter(int index, const QString &text)
{
    const QString column = filterColumn(index);
    if (text.isEmpty()) {
        // Example: Profile with empty text keeps only printers that have no profile value.
        if (choice(index).emptyMeansNull)
            return [column](const Dataset::Record &record) { return record.value(column).isNull(); };
        return [column](const Dataset::Record &record) {
            const QVariant value = record.value(column);
            return !value.isNull() && value.toString().isEmpty();
        };
    }
    // The text is matched as it stands: it is data, never part of a pattern.
    return [column, text](const Dataset::Record &record) {
        const QVariant value = record.value(column);
        // Example: Name with "lab" keeps "Label-3" and "LAB2" but not "Main Lab" or a null name.
        return !value.isNull() && value.toString().startsWith(text, Qt::CaseInsensitive);
    };
}

QString TFilterForm::statusText(int index, const QString &text)
{
    // Example: Location with "Hall" gives Filtered: Location - "Hall" followed by the closing
    // quote.
    return QString::fromLatin1(choice(index).statusPrefix) + text + QLatin1Char('"');
}

void TFilterForm::btnOKClick()
{
    const QString text = FilterEdit->text();
    const int index = filterIndex();
    m_printers.setFilter(rowFilter(index, text));
    m_printers.setFiltered(true);
    // Moving to the first row after filtering makes the current row one that passes the filter.
    m_printers.first();
    m_window.setFilterText(statusText(index, text));
    accept();
}

void TFilterForm::btnCancelClick()
{
    // The toggle may be null, in which case Cancel only closes.
    if (m_filterButton) {
        m_filterButton->setChecked(false);
        m_filterButton->setText(QStringLiteral("Filter"));
    }
}

void TFilterForm::reject()
{
    // The toggle is reset before the base reject closes the dialog.
    btnCancelClick();
    QDialog::reject();
}
