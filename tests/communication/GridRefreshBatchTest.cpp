/*
 * Checks that PrinterGridRefresh, fed status answers during a turn, leaves the PrinterInfo dataset
 * as a full RefreshPrinterGrid re-read would. It must keep the current record and emit model
 * signals from which a view can rebuild every cell. Answers and row requests collect while
 * refresh.pending() is true, and the flushed signal marks when they are applied. ModelMirror plays
 * the view, and its resets count shows whether the model fell back to whole resets or layout
 * changes.
 */
#include "RoadFixture.h"

#include "Dataset.h"
#include "DatasetModel.h"
#include "PrinterGridRefresh.h"
#include "PrinterList.h"
#include "PrinterStatus.h"
#include "ShownRows.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

// What a view holds when it learns of the model's changes only through the
// model's signals: a copy of every cell's text, kept up to date by them.
class ModelMirror
{
public:
    // The mirror takes a full copy first, then follows only the signals. Connecting with m_context
    // as the context object means Qt drops every connection when the mirror is destroyed.
    explicit ModelMirror(QAbstractItemModel &model)
        : m_model(model)
    {
        reload();
        // A reset or layout change reloads everything and is counted. The plain case expects none,
        // so its changes must arrive as finer signals.
        QObject::connect(&model, &QAbstractItemModel::modelReset, &m_context, [this] {
            ++resets;
            reload();
        });
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, &m_context, [this] {
            ++resets;
            reload();
        });
        // Only cells inside the signalled rectangle are re-read. A change the model left
        // unsignalled would leave the mirror stale, and comparing rows() with modelRows() catches
        // that.
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &m_context,
                         [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                             for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                                 for (int column = topLeft.column(); column <= bottomRight.column(); ++column)
                                     m_rows[row][column] = m_model.index(row, column).data().toString();
                         });
        // Inserted rows are read from the model at their new positions. Inserting in ascending
        // order keeps each index valid.
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &m_context,
                         [this](const QModelIndex &, int first, int last) {
                             for (int row = first; row <= last; ++row)
                                 m_rows.insert(row, rowOf(row));
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &m_context,
                         [this](const QModelIndex &, int first, int last) { m_rows.remove(first, last - first + 1); });
    }

    QVector<QStringList> rows() const { return m_rows; }
    // Reads the model directly, giving the truth that the signal-fed copy is compared against.
    QVector<QStringList> modelRows() const
    {
        QVector<QStringList> rows;
        for (int row = 0; row < m_model.rowCount(); ++row)
            rows << rowOf(row);
        return rows;
    }

    int resets = 0;

private:
    QStringList rowOf(int row) const
    {
        QStringList cells;
        for (int column = 0; column < m_model.columnCount(); ++column)
            cells << m_model.index(row, column).data().toString();
        return cells;
    }
    void reload() { m_rows = modelRows(); }

    QAbstractItemModel &m_model;
    QObject m_context;
    QVector<QStringList> m_rows;
};

} // namespace

TEST(PrinterGridRefresh, AMixedTurnOfStoredStatusesShowsAsAFullReReadWould)
{
    enum class View { Plain, SortedByStatus, FilteredOnStatus };
    struct Case {
        const char *name;
        View view;
        QStringList shown; // after the turn
    };
    // Before the turn: K1 Ready, the others Unknown; another program deletes
    // K3, renames K4 and adds K7. In the turn: K1 Ready again, K2 Out of
    // Paper, K3's and K4's rows asked for, K4 Head Up, K5 silent (the current
    // printer), K6 Head Up then Ready, K7 Out of Paper.
    const Case cases[] = {
        {"plain", View::Plain, {"K1", "K2", "K4", "K5", "K6", "K7"}},
        {"sorted by status", View::SortedByStatus, {"K4", "K2", "K7", "K1", "K6", "K5"}},
        {"filtered on status", View::FilteredOnStatus, {"K1", "K2", "K5", "K6", "K7"}},
    };
    // Each answer carries the status octets for the first OID and a descriptor naming the
    // printer's key for the second.
    const QStringList oids = {QString::fromLatin1(SnmpObjects::StatusOID), QString::fromLatin1(SnmpObjects::SysDescr)};
    const QString ready = QString::fromLatin1(QByteArray::fromHex("000001"));
    const QString outOfPaper = QString::fromLatin1(QByteArray::fromHex("000004"));
    const QString headUp = QString::fromLatin1(QByteArray::fromHex("001000"));
    // Expected final statuses. K3 is absent because it is deleted, K5 stays Unknown because it
    // never answers, and K6 ends Ready because its later answer replaces Head Up.
    const QHash<QString, QString> statuses = {{"K1", "Ready"},   {"K2", "Out of Paper"}, {"K4", "Head Up"},
                                              {"K5", "Unknown"}, {"K6", "Ready"},        {"K7", "Out of Paper"}};

    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        road::Conversation c;
        for (int i = 1; i <= 6; ++i)
            c.db.addPrinter(QStringLiteral("K%1").arg(i), QStringLiteral("127.0.1.%1").arg(i),
                            QStringLiteral("Printer %1").arg(i));
        c.start();
        // Sets the others to Unknown and re-reads, so the grid starts in the "before the turn"
        // state.
        c.db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterStatus = 'Unknown' WHERE PrinterID <> 'K1'"));
        RefreshPrinterGrid(*c.dmod);
        PrinterStatus status(*c.conversation, *c.dmod, c.errors);
        Dataset *printers = c.dmod->PrinterInfo;
        if (test.view == View::SortedByStatus)
            printers->setSortFields({QStringLiteral("PrinterStatus"), QStringLiteral("PrinterID")});
        if (test.view == View::FilteredOnStatus) {
            // The filter hides Head Up rows, so K4 leaves the filtered view once its answer lands.
            printers->setFilter([](const Dataset::Record &record) {
                return record.value(QStringLiteral("PrinterStatus")).toString() != QLatin1String("Head Up");
            });
            printers->setFiltered(true);
        }
        // K5 is made the current record; it must still be current after the flush and after the
        // full re-read.
        ASSERT_TRUE(printers->locate(QStringLiteral("PrinterID"), QStringLiteral("K5")));
        // These edits go straight to the database after the grid was read. The dataset can show
        // them only if the requested rows and the new K7 are re-read during the flush.
        c.db.execute(QStringLiteral("DELETE FROM tblPrinterInfo WHERE PrinterID = 'K3'"));
        c.db.execute(QStringLiteral("UPDATE tblPrinterInfo SET PrinterName = 'Renamed' WHERE PrinterID = 'K4'"));
        c.db.addPrinter(QStringLiteral("K7"), QStringLiteral("127.0.1.7"), QStringLiteral("Printer 7"), QString(),
                        QStringLiteral("Unknown"));
        // The mirror is attached after setup, so its resets count only the turn's signals.
        ModelMirror view(*printers->model());

        PrinterGridRefresh &refresh = c.conversation->gridRefresh();
        // The address is built from the key's digits; for example, "K6" becomes 127.0.1.6.
        const auto answer = [&](const char *key, const QString &octets) {
            const QString id = QString::fromLatin1(key);
            c.answer(4, {octets, QStringLiteral("T, D, 1, %1").arg(id)}, 0, 0,
                     QStringLiteral("127.0.1.%1").arg(id.mid(1)), oids);
        };
        answer("K6", headUp);
        answer("K1", ready);
        answer("K2", outOfPaper);
        refresh.requestRow(QStringLiteral("K3"));
        refresh.requestRow(QStringLiteral("K4"));
        answer("K4", headUp);
        answer("K7", outOfPaper);
        answer("K6", ready);
        // Nothing has been applied yet; the changes wait for the flush that flushed announces.
        ASSERT_TRUE(refresh.pending());
        QSignalSpy flushed(&refresh, &PrinterGridRefresh::flushed);
        ASSERT_TRUE(flushed.wait(3000));

        EXPECT_EQ(shownKeys(printers), test.shown);
        EXPECT_EQ(printers->value(QStringLiteral("PrinterID")).toString(), QStringLiteral("K5"));
        for (int row = 0; row < printers->recordCount(); ++row) {
            const QString key = printers->value(row, QStringLiteral("PrinterID")).toString();
            EXPECT_EQ(printers->value(row, QStringLiteral("PrinterStatus")).toString(), statuses.value(key))
                << key.toStdString();
        }
        EXPECT_EQ(c.column(QStringLiteral("K4"), QStringLiteral("PrinterName")).toString(), QStringLiteral("Renamed"));
        EXPECT_EQ(c.column(QStringLiteral("K6"), QStringLiteral("PrinterStatus")).toString(), QStringLiteral("Ready"));
        // A view that follows the model's signals shows every change.
        EXPECT_EQ(view.rows(), view.modelRows());
        // Only the plain view must avoid resets. Sorting and filtering may move rows, so a reset
        // or layout change is allowed there.
        if (test.view == View::Plain) {
            EXPECT_EQ(view.resets, 0);
        }

        // A full re-read after the flush changes neither the shown rows nor the current record, so
        // the batched turn matched it.
        const QStringList afterTheTurn = shownRows(printers);
        RefreshPrinterGrid(*c.dmod);
        EXPECT_EQ(afterTheTurn, shownRows(printers));
        EXPECT_EQ(printers->value(QStringLiteral("PrinterID")).toString(), QStringLiteral("K5"));
    }
}

TEST(PrinterGridRefresh, AViewFollowingTheModelSeesEveryStatusOfALargeTurn)
{
    struct Case {
        int printers;
        int answering; // every `step`th printer from the first answers
        int step;
    };
    // With step 1 the answering printers are neighbours. With step 3, rows 1, 4, 7 and so on are
    // split by silent ones, so each changed row forms a run of its own.
    const Case cases[] = {
        {300, 300, 1}, // one range of neighbours
        {300, 100, 3}, // every answer a range of its own
        {500, 120, 2},
    };
    const QStringList oids = {QString::fromLatin1(SnmpObjects::StatusOID), QString::fromLatin1(SnmpObjects::SysDescr)};
    const QByteArray octets[] = {QByteArray::fromHex("000001"), QByteArray::fromHex("000004"),
                                 QByteArray::fromHex("001000")};
    // Keys are zero-padded to five digits; for example, 7 becomes "P00007", so text order follows
    // number order.
    const auto keyOf = [](int n) { return QStringLiteral("P%1").arg(n, 5, 10, QLatin1Char('0')); };
    for (const Case &test : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 of %2, step %3").arg(test.answering).arg(test.printers).arg(test.step).toStdString());
        road::Conversation c;
        c.db.addPrinters(test.printers);
        c.start();
        PrinterStatus status(*c.conversation, *c.dmod, c.errors);
        Dataset *printers = c.dmod->PrinterInfo;
        ASSERT_TRUE(printers->locate(QStringLiteral("PrinterID"), keyOf(2)));
        ModelMirror view(*printers->model());
        const QVector<QStringList> before = view.modelRows();
        // The spy counts the dataChanged signals emitted during the flush.
        QSignalSpy changed(printers->model(), &QAbstractItemModel::dataChanged);

        for (int i = 0; i < test.answering; ++i) {
            // n = 1 + i * step; for example, step 3 and i = 2 give n = 7, which uses octets[1] and
            // address 127.0.9.7. The % 256 keeps the last address byte in range, so 300 becomes
            // 44.
            const int n = 1 + i * test.step;
            c.answer(4, {QString::fromLatin1(octets[n % 3]), QStringLiteral("T, D, 1, %1").arg(keyOf(n))}, 0, 0,
                     QStringLiteral("127.0.9.%1").arg(n % 256), oids);
        }
        QSignalSpy flushed(&c.conversation->gridRefresh(), &PrinterGridRefresh::flushed);
        ASSERT_TRUE(flushed.wait(3000));

        EXPECT_EQ(view.resets, 0);
        EXPECT_EQ(view.rows(), view.modelRows());
        // Neighbouring rows that changed are told of together: one signal
        // per run of them.
        const QVector<QStringList> after = view.modelRows();
        ASSERT_EQ(after.size(), before.size());
        // A run starts at a changed row whose predecessor is unchanged; for example, changed rows
        // 1, 2, 3 and 5 make two runs.
        int runs = 0;
        for (int row = 0; row < after.size(); ++row)
            if (after.at(row) != before.at(row) && (row == 0 || after.at(row - 1) == before.at(row - 1)))
                ++runs;
        EXPECT_GT(runs, 0);
        // Neighbouring changed rows must come in one dataChanged each, neither split apart nor
        // merged across unchanged rows.
        EXPECT_EQ(changed.size(), runs);
        EXPECT_EQ(printers->value(QStringLiteral("PrinterID")).toString(), keyOf(2));
        const QStringList afterTheTurn = shownRows(printers);
        RefreshPrinterGrid(*c.dmod);
        EXPECT_EQ(afterTheTurn, shownRows(printers));
    }
}
