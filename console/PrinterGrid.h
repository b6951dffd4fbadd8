#pragma once

#include <QColor>
#include <QHeaderView>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>

class Dataset;
class PrinterGridModel;
class PrinterStatus;
class QAbstractItemModel;
class QPalette;
class QTableView;

// Paints each row of the printer grid in its printer's status colour; the
// selected row keeps the highlight colours.
class PrinterGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit PrinterGridDelegate(PrinterGridModel *model, QObject *parent = nullptr);

    // "Ready" the window colour, "Unknown" yellow, anything else red.
    static QColor statusBackground(const QString &status, const QPalette &palette);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    PrinterGridModel *m_model;
};

// The grid's indicator column: a marker at the current row in place of row
// numbers, which a narrow column would cut.
class RowMarkerHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit RowMarkerHeader(QWidget *parent = nullptr);

    // The row the marker stands at; -1 with no current row.
    int markedRow() const;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
};

// The printer grid's own behaviour on top of its columns: sorting by a
// pressed column title, the status colours and the double click that asks
// the current printer for its status.
class PrinterGrid : public QObject
{
    Q_OBJECT
public:
    // printers: the printer query the grid shows.
    PrinterGrid(QTableView *grid, PrinterGridModel *model, Dataset &printers, PrinterStatus *status,
                QObject *parent = nullptr);

    // The sort order of a field tag (1 to 7); empty for any other tag.
    static QStringList sortFields(int tag);
    // Width of a column that shows every one of texts in full, in the
    // grid's font; never below minimum.
    static int columnWidthFor(const QTableView *grid, const QStringList &texts, int minimum);

    // A column title was pressed: sorts the printer list by that column and
    // makes the first printer of the new order the current one.
    void PrinterInfoGridCheckButton(int section);
    // A double click anywhere in the grid, titles included.
    void PrinterInfoGridDblClick();

    // While held, the grid shows the rows as they were when the hold began
    // and does not follow the printer list (a locate window); release shows
    // the list as it is then.
    void holdRows();
    void releaseRows();
    bool rowsHeld() const { return m_held != nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableView *m_grid;
    PrinterGridModel *m_model;
    Dataset &m_printers;
    PrinterStatus *m_status;
    QAbstractItemModel *m_held = nullptr;
    QPointer<QAbstractItemModel> m_live;
};
