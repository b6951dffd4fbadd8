#pragma once

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QStyledItemDelegate>

class Dataset;
class PrinterGridModel;
class PrinterStatus;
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

    // A column title was pressed: sorts the printer list by that column and
    // makes the first printer of the new order the current one.
    void PrinterInfoGridCheckButton(int section);
    // A double click anywhere in the grid, titles included.
    void PrinterInfoGridDblClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableView *m_grid;
    PrinterGridModel *m_model;
    Dataset &m_printers;
    PrinterStatus *m_status;
};
