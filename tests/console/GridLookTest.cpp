/*
 * Checks how the printer grid looks on screen, using the window's own font and style metrics
 * rather than fixed pixel counts. It covers four things: every status text fits the status column,
 * columns wider than the window bring a horizontal scroll bar, the row marker follows the current
 * row, and the profile combo shows "(none)" in ordinary text colour. The window tests build a
 * MainWindowRig, store loopback printers and show the window before measuring.
 */
#include "GridFixture.h"

#include "Dataset.h"
#include "PrinterGrid.h"
#include "PrinterGridModel.h"
#include "PrinterStatus.h"
#include "ProfileLookupCombo.h"
#include "WaitUntil.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTest>

using grid::MainWindowRig;

namespace {

int statusSection(const MainWindowRig &rig)
{
    // The model column of the status field; callers assert it is not negative before using it.
    return rig.form->printerGridModel()->sectionOf(QStringLiteral("PrinterStatus"));
}

} // namespace

TEST(GridLook, EveryStatusTextTheConsoleCanShowFitsItsColumn)
{
    // The list covers every text a status answer can give, and the one the
    // start gives every printer.
    const QStringList texts = PrinterStatus::statusTexts();
    // Bit positions 0 to 63: the text of each must be among the listed status texts.
    for (int position = 0; position < 64; ++position)
        EXPECT_TRUE(texts.contains(PrinterStatus::bitText(position))) << position;

    MainWindowRig rig;
    // One printer per status text, with addresses counting up from 127.0.1.1.
    for (int i = 0; i < texts.size(); ++i)
        rig.db.addPrinter(QStringLiteral("P%1").arg(i), QStringLiteral("127.0.1.%1").arg(i + 1));
    // The first show asks for every status: "Unknown" until answers come.
    rig.start(true);
    EXPECT_TRUE(texts.contains(rig.current(QStringLiteral("PrinterStatus"))));
    // Gives each printer one distinct text, then re-reads the grid so every text is shown.
    for (int i = 0; i < texts.size(); ++i)
        rig.db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterStatus = ? WHERE PrinterID = ?"),
                       {texts.at(i), QStringLiteral("P%1").arg(i)});
    rig.form->RefreshPrinterGrid();

    QTableView *grid = rig.form->PrinterInfoGrid;
    const QFontMetrics metrics(grid->font());
    // Room for the focus frame margin plus one pixel on each side; a margin of 2 gives 2 * (2 + 1)
    // = 6 pixels added to the text's width.
    const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    const int column = statusSection(rig);
    ASSERT_GE(column, 0);
    ASSERT_EQ(grid->model()->rowCount(), texts.size());
    QStringList shown;
    for (int row = 0; row < texts.size(); ++row) {
        const QModelIndex cell = grid->model()->index(row, column);
        const QString text = cell.data().toString();
        SCOPED_TRACE(text.toStdString());
        shown << text;
        EXPECT_GE(grid->visualRect(cell).width(), metrics.horizontalAdvance(text) + margins);
    }
    // Sorted on both sides, so the check is that each text appears once, whatever order the grid
    // uses.
    shown.sort();
    QStringList expected = texts;
    expected.sort();
    EXPECT_EQ(shown, expected);
    // No column is narrower than its width in the window's layout or its title.
    for (const PrinterGridModel::Column &spec : PrinterGridModel::columns()) {
        const int section = rig.form->printerGridModel()->sectionOf(QString::fromLatin1(spec.field));
        EXPECT_GE(grid->columnWidth(section), spec.width) << spec.field;
        EXPECT_GE(grid->columnWidth(section), metrics.horizontalAdvance(QString::fromLatin1(spec.title)) + margins)
            << spec.field;
    }
}

TEST(GridLook, ColumnsWiderThanTheWindowScrollSideways)
{
    MainWindowRig rig;
    rig.db.addPrinter(QStringLiteral("P1"), QStringLiteral("127.0.1.1"));
    rig.start(false);
    rig.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.form));
    QTableView *grid = rig.form->PrinterInfoGrid;
    // Without this, the test would prove nothing, so it stops if the columns fit.
    const bool wider = grid->horizontalHeader()->length() > grid->viewport()->width();
    ASSERT_TRUE(wider) << "columns no wider than the window: nothing to scroll";
    // Waits because the scroll bar is shown only after the layout settles.
    EXPECT_TRUE(waitUntil([&] { return grid->horizontalScrollBar()->isVisible(); }));
    EXPECT_GT(grid->horizontalScrollBar()->maximum(), 0);
}

TEST(GridLook, TheIndicatorColumnMarksTheCurrentRowAndTitlesStayPlain)
{
    MainWindowRig rig;
    for (int i = 1; i <= 20; ++i)
        rig.db.addPrinter(QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("127.0.1.%1").arg(i));
    rig.start(false);
    rig.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.form));
    QTableView *grid = rig.form->PrinterInfoGrid;
    auto *indicator = qobject_cast<RowMarkerHeader *>(grid->verticalHeader());
    ASSERT_NE(indicator, nullptr);
    // The marker starts on the first row.
    EXPECT_EQ(indicator->markedRow(), 0);

    grid->setFocus();
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(grid, Qt::Key_Down);
    // Twelve Down presses from row 0 reach row 12, in both the marker and the dataset's current
    // record.
    EXPECT_EQ(indicator->markedRow(), 12);
    EXPECT_EQ(rig.printers()->recNo(), 12);
    // Whole rows are selected: no title may take the selected look.
    EXPECT_FALSE(grid->horizontalHeader()->highlightSections());
    EXPECT_FALSE(grid->verticalHeader()->highlightSections());
}

TEST(GridLook, NoneInTheProfileBoxReadsLikeAProfileName)
{
    ProfileLookupCombo combo;
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    EXPECT_EQ(combo.currentText(), QString());
    EXPECT_EQ(combo.displayText(), QStringLiteral("(none)"));
    // The placeholder colour must match the button text colour in both active and inactive groups,
    // so "(none)" is not drawn dimmed.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        EXPECT_EQ(combo.palette().color(group, QPalette::PlaceholderText),
                  combo.palette().color(group, QPalette::ButtonText));
}
