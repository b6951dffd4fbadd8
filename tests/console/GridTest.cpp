#include "GridFixture.h"

#include "Dataset.h"
#include "DbError.h"
#include "FleetSimulator.h"
#include "PrinterGrid.h"
#include "PrinterGridModel.h"
#include "PrinterStatus.h"
#include "PrinterWriteBatch.h"
#include "RequestRecord.h"
#include "SnmpConversation.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMap>
#include <QPalette>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include "WaitUntil.h"

using grid::MainWindowRig;

namespace {

// Presses the title of the column showing `field`.
void pressTitle(MainWindowRig &rig, const QString &field)
{
    QTableView *view = rig.form->PrinterInfoGrid;
    QHeaderView *header = view->horizontalHeader();
    const int section = rig.form->printerGridModel()->sectionOf(field);
    ASSERT_GE(section, 0);
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

TEST(PrinterGridSort, PressedTitlesSortAscendingAndGoToTheFirstRow)
{
    MainWindowRig rig;
    // Never shown: these addresses must not be asked for their status.
    rig.db.addPrinter(QStringLiteral("P1"), QStringLiteral("127.10.0.10"), QStringLiteral("delta"));
    rig.db.addPrinter(QStringLiteral("P2"), QStringLiteral("127.10.0.9"), QStringLiteral("alpha"));
    rig.db.addPrinter(QStringLiteral("P3"), QStringLiteral("127.9.200.1"), QStringLiteral("charlie"));
    rig.db.addPrinter(QStringLiteral("P4"), QStringLiteral("127.10.0.100"), QStringLiteral("bravo"));
    rig.db.execute(QStringLiteral("UPDATE tblPrinterInfo SET FirmwareVersion = 'v' || PrinterID"));
    rig.start(false);

    struct Case {
        const char *field;
        QStringList order;
    };
    const Case cases[] = {
        {"IPAddr", {"127.9.200.1", "127.10.0.9", "127.10.0.10", "127.10.0.100"}},
        {"PrinterName", {"alpha", "bravo", "charlie", "delta"}},
        {"FirmwareVersion", {"vP1", "vP2", "vP3", "vP4"}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.field);
        const QString field = QString::fromLatin1(test.field);
        rig.printers()->last();
        pressTitle(rig, field);
        EXPECT_EQ(rig.shown(field), test.order);
        EXPECT_EQ(rig.printers()->recNo(), 0);
        EXPECT_EQ(rig.current(field), test.order.first());
        // The grid follows: its current row is the first one.
        EXPECT_EQ(rig.form->PrinterInfoGrid->currentIndex().row(), 0);
        // The same title again keeps the order; there is no descending order.
        pressTitle(rig, field);
        EXPECT_EQ(rig.shown(field), test.order);
    }
}

TEST(PrinterGridSort, SortKeysOfTheFieldTags)
{
    EXPECT_EQ(PrinterGrid::sortFields(2), (QStringList{"IPByte1", "IPByte2", "IPByte3", "IPByte4"}));
    EXPECT_EQ(PrinterGrid::sortFields(1), QStringList{"PrinterStatus"});
    EXPECT_EQ(PrinterGrid::sortFields(6), QStringList{"ProfileName"});
    EXPECT_TRUE(PrinterGrid::sortFields(0).isEmpty());
    EXPECT_TRUE(PrinterGrid::sortFields(8).isEmpty());
}

TEST(PrinterGridColours, RowsTakeTheirStatusColourAndTheSelectedRowTheHighlight)
{
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(250, 250, 250));
    EXPECT_EQ(PrinterGridDelegate::statusBackground(QStringLiteral("Ready"), palette), QColor(250, 250, 250));
    EXPECT_EQ(PrinterGridDelegate::statusBackground(QStringLiteral("Unknown"), palette), QColor(255, 255, 0));
    for (const char *status : {"Out of Paper", "Head Up", "", "ready", "Printer Status: Unknown"})
        EXPECT_EQ(PrinterGridDelegate::statusBackground(QString::fromLatin1(status), palette), QColor(255, 0, 0))
            << status;

    MainWindowRig rig;
    rig.db.addPrinter(QStringLiteral("P1"), QStringLiteral("127.0.1.1"));
    rig.db.addPrinter(QStringLiteral("P2"), QStringLiteral("127.0.1.2"));
    rig.db.addPrinter(QStringLiteral("P3"), QStringLiteral("127.0.1.3"));
    rig.db.addPrinter(QStringLiteral("P4"), QStringLiteral("127.0.1.4"));
    rig.start(true);
    rig.db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterStatus = CASE PrinterID "
                                  "WHEN 'P1' THEN 'Ready' WHEN 'P2' THEN 'Unknown' "
                                  "WHEN 'P3' THEN 'Out of Paper' ELSE 'Ready' END"));
    rig.printers()->setSortFields({QStringLiteral("PrinterID")});
    rig.printers()->requery();
    ASSERT_TRUE(rig.printers()->locate(QStringLiteral("PrinterID"), QStringLiteral("P4")));

    QTableView *view = rig.form->PrinterInfoGrid;
    QTRY_COMPARE(view->currentIndex().row(), 3);
    const int column = rig.form->printerGridModel()->sectionOf(QStringLiteral("FirmwareVersion"));
    // The last column may lie past the window's width.
    view->scrollTo(rig.form->printerGridModel()->index(0, column));
    const QImage image = view->viewport()->grab().toImage();
    const auto colourOf = [&](int row) {
        const QRect cell = view->visualRect(rig.form->printerGridModel()->index(row, column));
        return QColor(image.pixel(image.devicePixelRatio() * QPoint(cell.right() - 4, cell.center().y())));
    };
    EXPECT_EQ(colourOf(0), view->palette().color(QPalette::Active, QPalette::Base));
    EXPECT_EQ(colourOf(1), QColor(255, 255, 0));
    EXPECT_EQ(colourOf(2), QColor(255, 0, 0));
    // The selected row is in highlight colours, whatever its status.
    const QColor selected = colourOf(3);
    EXPECT_NE(selected, view->palette().color(QPalette::Active, QPalette::Base));
    EXPECT_NE(selected, QColor(255, 0, 0));
    EXPECT_NE(selected, QColor(255, 255, 0));
}

namespace {

// The background of every visible cell as the window shows it, by row and
// model column: what the screen holds, not a fresh rendering, so a cell the
// grid did not repaint keeps its old colour.
using CellColours = QList<QMap<int, QColor>>;
CellColours shownBackgrounds(MainWindowRig &rig)
{
    QTableView *view = rig.form->PrinterInfoGrid;
    const QImage window = rig.form->screen()->grabWindow(rig.form->winId()).toImage();
    const QAbstractItemModel *model = view->model();
    CellColours rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QMap<int, QColor> cells;
        for (int column = 0; column < model->columnCount(); ++column) {
            if (view->isColumnHidden(column))
                continue;
            const QRect cell = view->visualRect(model->index(row, column)) & view->viewport()->rect();
            if (cell.width() < 6)
                continue;
            // The right end of the cell: past any text.
            const QPoint at = view->viewport()->mapTo(rig.form, QPoint(cell.right() - 2, cell.center().y()));
            cells.insert(column, QColor(window.pixel(window.devicePixelRatio() * at)));
        }
        rows << cells;
    }
    return rows;
}

} // namespace

TEST(PrinterGridColours, AfterStatusAnswersEveryCellOfARowIsPaintedAsAFullReReadPaintsIt)
{
    MainWindowRig rig(MainWindowRig::OnFleet{5});
    FleetSimulator *fleet = rig.fleet();
    ASSERT_TRUE(fleet);
    for (int i = 0; i < 5; ++i)
        rig.db.addPrinter(fleet->printer(i)->identity().serial, fleet->address(i));
    rig.start(false);
    rig.printers()->setSortFields(
        {QStringLiteral("IPByte1"), QStringLiteral("IPByte2"), QStringLiteral("IPByte3"), QStringLiteral("IPByte4")});
    rig.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.form));
    // The first show asks every printer; all are ready.
    ASSERT_TRUE(waitUntil([&] { return rig.shown(QStringLiteral("PrinterStatus")) == QStringList(5, "Ready"); }));
    rig.printers()->first();

    // Two printers change; Update Status marks every row Unknown, then the answers come.
    const QByteArray headUp = QByteArray::fromHex("001000");
    fleet->printer(2)->setStatus(headUp);
    fleet->printer(4)->setStatus(headUp);
    const QString headUpText = *PrinterStatus::statusText(headUp);
    const QStringList after{"Ready", "Ready", headUpText, "Ready", headUpText};
    rig.form->UpdateStatus1->trigger();
    ASSERT_TRUE(waitUntil([&] { return rig.shown(QStringLiteral("PrinterStatus")) == after; }));

    QTableView *view = rig.form->PrinterInfoGrid;
    const int statusColumn = rig.form->printerGridModel()->sectionOf(QStringLiteral("PrinterStatus"));
    ASSERT_GE(statusColumn, 0);
    ASSERT_EQ(view->currentIndex().row(), 0);
    const auto expected = [&](int row) {
        return PrinterGridDelegate::statusBackground(after.at(row), view->palette());
    };
    // The status cells themselves are repainted in any case: wait for them.
    // Row 0 is the selected row, in highlight colours.
    CellColours answered;
    ASSERT_TRUE(waitUntil([&] {
        answered = shownBackgrounds(rig);
        for (int row = 1; row < answered.size(); ++row)
            if (answered.at(row).value(statusColumn) != expected(row))
                return false;
        return true;
    }));

    // A full re-read repaints everything.
    rig.form->RefreshPrinterGrid();
    CellColours reread;
    ASSERT_TRUE(waitUntil([&] {
        reread = shownBackgrounds(rig);
        for (int row = 1; row < reread.size(); ++row)
            for (const QColor &colour : reread.at(row))
                if (colour != expected(row))
                    return false;
        return true;
    }));
    ASSERT_EQ(answered.size(), 5);
    ASSERT_EQ(reread.size(), 5);
    for (int row = 0; row < reread.size(); ++row) {
        ASSERT_GE(reread.at(row).size(), 3) << row;
        ASSERT_EQ(answered.at(row).keys(), reread.at(row).keys()) << row;
        for (auto cell = reread.at(row).cbegin(); cell != reread.at(row).cend(); ++cell)
            EXPECT_EQ(answered.at(row).value(cell.key()).name(), cell.value().name())
                << "row " << row << " column " << cell.key() << " (" << after.at(row).toStdString() << ")";
    }
}

TEST(PrinterGridDoubleClick, AsksTheCurrentPrinterForItsStatus)
{
    FleetSimulator::Options options;
    options.count = 3;
    FleetSimulator fleet(options);
    ASSERT_TRUE(fleet.start());
    MainWindowRig rig(fleet.port());
    for (int i = 0; i < 3; ++i)
        rig.db.addPrinter(fleet.printer(i)->identity().serial, fleet.address(i));
    rig.start(true);
    // The first show asked every printer once.
    for (int i = 0; i < 3; ++i)
        QTRY_COMPARE(fleet.requests(i).size(), 1);
    fleet.clearRecords();

    QTableView *view = rig.form->PrinterInfoGrid;
    ASSERT_TRUE(rig.printers()->locate(QStringLiteral("IPAddr"), fleet.address(1)));
    QTRY_COMPARE(view->currentIndex().row(), rig.printers()->recNo());
    const QRect cell = view->visualRect(view->currentIndex());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());

    QTRY_COMPARE(fleet.requests(1).size(), 1);
    const RequestRecord request = fleet.requests(1).first();
    ASSERT_EQ(request.varBinds.size(), 2);
    EXPECT_EQ(request.varBinds.first().oid, QStringLiteral("1.3.6.1.4.1.5927.2.1.1.0"));
    EXPECT_TRUE(fleet.requests(0).isEmpty());
    EXPECT_TRUE(fleet.requests(2).isEmpty());

    // A double click on a title counts as well: the first click sorted, so
    // the first printer of the new order is asked.
    QHeaderView *header = view->horizontalHeader();
    const int section = rig.form->printerGridModel()->sectionOf(QStringLiteral("IPAddr"));
    const QPoint title(header->sectionViewportPosition(section) + 5, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, title);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, title);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, title);
    QTRY_COMPARE(fleet.requests(0).size(), 1);
    EXPECT_TRUE(rig.prompter.shown().isEmpty());
}

// The window shows the hourglass while each status answer is stored, and
// takes it away however the store ends: stored, ended early, or refused by
// the database, again and again.
TEST(PrinterStatusCursor, TheWindowShowsTheHourglassWhileEachAnswerIsStored)
{
    MainWindowRig rig;
    rig.db.addPrinter(QStringLiteral("K1"), QStringLiteral("127.0.9.1"));
    rig.start(false);
    PrinterStatus *status = rig.form->printerStatus();
    ASSERT_TRUE(status);
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);

    // The cursor as the window left it at each step; connected after the
    // window, so its slot has run by then.
    const auto shape = [] {
        return QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1;
    };
    QList<int> seen;
    QObject::connect(status, &PrinterStatus::storingChanged, [&](bool) { seen << shape(); });
    QObject::connect(status, &PrinterStatus::statusStored, [&] { seen << shape(); });

    struct Case {
        const char *name;
        const char *descr;
        QByteArray octets;
        bool refused; // the database refuses the write
        QList<int> seen; // at the store's start, at its stored text, at its end
    };
    const int wait = int(Qt::WaitCursor);
    const Case cases[] = {
        {"stored", "T, D, 1, K1", QByteArray::fromHex("04"), false, {wait, wait, -1}},
        {"three pieces", "T, D, K1", QByteArray::fromHex("04"), false, {wait, -1}},
        {"no bit set", "T, D, 1, K1", QByteArray::fromHex("00"), false, {wait, -1}},
        {"refused", "T, D, 1, K1", QByteArray::fromHex("01"), true, {wait, -1}},
        {"refused again", "T, D, 1, K1", QByteArray::fromHex("08"), true, {wait, -1}},
        {"stored after", "T, D, 1, K1", QByteArray::fromHex("01"), false, {wait, wait, -1}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The answers' writes are stored, so the fixture's connection may change the schema.
        rig.form->conversation()->writeBatch().commit();
        rig.db.execute(test.refused
                           ? QStringLiteral("CREATE TRIGGER IF NOT EXISTS Refuse BEFORE UPDATE ON tblPrinterInfo "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                           : QStringLiteral("DROP TRIGGER IF EXISTS Refuse"));
        seen.clear();
        if (test.refused)
            EXPECT_THROW(status->StoreStatus(QString::fromLatin1(test.descr), test.octets), DbError);
        else
            status->StoreStatus(QString::fromLatin1(test.descr), test.octets);
        EXPECT_EQ(seen, test.seen);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}
