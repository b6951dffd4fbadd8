/*
 * Adds the printer grid's behaviour to a QTableView. A delegate colours each row by its status, a
 * vertical header draws a marker at the current row, pressing a column title re-sorts the printer
 * dataset by the fields of that column's tag, and a double click on cells or either header sends a
 * status request for the current printer. holdRows swaps the grid model's source for a snapshot
 * copy so the view stops following the dataset; releaseRows puts the live source back and deletes
 * the copy.
 */
#include "PrinterGrid.h"

#include "Application.h"
#include "Dataset.h"
#include "PrinterGridModel.h"
#include "PrinterStatus.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>

namespace {

// A copy of a model's rows and titles as they were when it was taken.
class HeldRows : public QAbstractTableModel
{
public:
    // Copies only top-level rows and only display values, row by row; later changes to the source
    // do not reach the copy.
    HeldRows(const QAbstractItemModel &source, QObject *parent)
        : QAbstractTableModel(parent)
        , m_rows(source.rowCount())
        , m_columns(source.columnCount())
    {
        m_titles.reserve(m_columns);
        for (int column = 0; column < m_columns; ++column)
            m_titles << source.headerData(column, Qt::Horizontal, Qt::DisplayRole);
        // The qsizetype product keeps a large row-by-column count from overflowing int.
        m_values.reserve(qsizetype(m_rows) * m_columns);
        for (int row = 0; row < m_rows; ++row)
            for (int column = 0; column < m_columns; ++column)
                m_values << source.index(row, column).data(Qt::DisplayRole);
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_columns;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The edit role returns the same stored display value, since the copy holds nothing else.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return QVariant();
        // Index is row * columns + column, e.g. row 2, column 3 of 7 columns is value 17; value()
        // gives an empty QVariant outside the list.
        return m_values.value(qsizetype(index.row()) * m_columns + index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        // Vertical headers and other roles fall back to the base class defaults.
        return m_titles.value(section);
    }

private:
    int m_rows;
    int m_columns;
    QVariantList m_titles;
    QVariantList m_values;
};

} // namespace

PrinterGridDelegate::PrinterGridDelegate(PrinterGridModel *model, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
{
}

QColor PrinterGridDelegate::statusBackground(const QString &status, const QPalette &palette)
{
    // "Ready" takes the palette's Base colour, so a ready row looks like an ordinary cell.
    if (status == QLatin1String("Ready"))
        return palette.color(QPalette::Active, QPalette::Base);
    if (status == QLatin1String("Unknown"))
        return QColor(255, 255, 0);
    return QColor(255, 0, 0);
}

void PrinterGridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Looked up for each cell painted; a grid without the status column keeps the style's default
    // background.
    const int statusSection = m_model->sectionOf(QStringLiteral("PrinterStatus"));
    if (statusSection < 0)
        return;
    // The status comes from the same row's status column, so every cell of a row gets the same
    // colour.
    const QString status = index.sibling(index.row(), statusSection).data(Qt::DisplayRole).toString();
    // The style paints the highlight over this brush for the selected row.
    option->backgroundBrush = statusBackground(status, option->palette);
}

RowMarkerHeader::RowMarkerHeader(QWidget *parent)
    : QHeaderView(Qt::Vertical, parent)
{
    // The header only shows the marker: pressing it selects nothing and it is never highlighted.
    setSectionsClickable(false);
    setHighlightSections(false);
}

int RowMarkerHeader::markedRow() const
{
    const QItemSelectionModel *selection = selectionModel();
    // With no selection model or no current index, no row is marked.
    if (!selection || !selection->currentIndex().isValid())
        return -1;
    return selection->currentIndex().row();
}

void RowMarkerHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    // The plain section is drawn first, and the marker goes on top only for the marked row.
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    if (logicalIndex != markedRow())
        return;
    // A small triangle pointing at the row, as wide as the column allows.
    const int side = qMax(3, qMin(rect.width() - 4, rect.height() - 6));
    const QPointF centre = QRectF(rect).center();
    const QPolygonF marker({QPointF(centre.x() - side / 2.0, centre.y() - side / 2.0),
                            QPointF(centre.x() + side / 2.0, centre.y()),
                            QPointF(centre.x() - side / 2.0, centre.y() + side / 2.0)});
    // save and restore keep the pen, brush and antialiasing from carrying over into the painting
    // of later sections.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette().color(QPalette::ButtonText));
    painter->drawPolygon(marker);
    painter->restore();
}

void RowMarkerHeader::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QHeaderView::currentChanged(current, previous);
    // The whole viewport is repainted because both the old and the new marked sections must be
    // redrawn.
    viewport()->update();
}

PrinterGrid::PrinterGrid(QTableView *grid, PrinterGridModel *model, Dataset &printers, PrinterStatus *status,
                         QObject *parent)
    : QObject(parent)
    , m_grid(grid)
    , m_model(model)
    , m_printers(printers)
    , m_status(status)
{
    // The delegate is parented to the grid widget and deleted with it.
    m_grid->setItemDelegate(new PrinterGridDelegate(m_model, m_grid));
    QHeaderView *header = m_grid->horizontalHeader();
    // Pressing a title, rather than releasing it, re-sorts.
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionPressed, this,
            [this](int section) { Application::guarded([&] { PrinterInfoGridCheckButton(section); }); });
    // Filters on all three viewports, so a double click on cells, column titles or row markers
    // reaches eventFilter.
    m_grid->viewport()->installEventFilter(this);
    header->viewport()->installEventFilter(this);
    m_grid->verticalHeader()->viewport()->installEventFilter(this);
}

QStringList PrinterGrid::sortFields(int tag)
{
    switch (tag) {
    case 1:
        return {QStringLiteral("PrinterStatus")};
    case 2:
        return {QStringLiteral("IPByte1"), QStringLiteral("IPByte2"), QStringLiteral("IPByte3"),
                QStringLiteral("IPByte4")};
    case 3:
        return {QStringLiteral("PrinterName")};
    case 4:
        return {QStringLiteral("PrinterType")};
    case 5:
        return {QStringLiteral("PrinterLocation")};
    case 6:
        return {QStringLiteral("ProfileName")};
    case 7:
        return {QStringLiteral("FirmwareVersion")};
    default:
        return {};
    }
}

int PrinterGrid::columnWidthFor(const QTableView *grid, const QStringList &texts, int minimum)
{
    const QFontMetrics metrics(grid->font());
    int widest = 0;
    for (const QString &text : texts)
        widest = qMax(widest, metrics.horizontalAdvance(text));
    // The cell's text margins on both sides, and the grid line.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    // E.g. a widest text of 60 pixels with a focus margin metric of 2 gives a margin of 3 and a
    // width of 60 + 6 + 1 = 67, unless minimum is larger; empty texts give margins alone.
    return qMax(minimum, widest + 2 * margin + 1);
}

void PrinterGrid::PrinterInfoGridCheckButton(int section)
{
    Dataset *printers = &m_printers;
    const QString field = m_model->fieldName(section);
    const QStringList order = sortFields(printers->fieldTag(field));
    // A field whose tag is outside 1 to 7 gives no order, and the press leaves the sort as it was.
    if (order.isEmpty())
        return;
    printers->setSortFields(order);
    // Moving to the first record after setting the order makes the top row of the new order
    // current.
    printers->first();
}

void PrinterGrid::PrinterInfoGridDblClick()
{
    // Without a status object the double click does nothing.
    if (!m_status)
        return;
    QString address;
    // A closed or empty dataset sends the request with an empty address.
    if (m_printers.isOpen() && !m_printers.isEmpty())
        address = m_printers.value(QStringLiteral("IPAddr")).toString();
    m_status->SendStatusRequest(address);
}

void PrinterGrid::holdRows()
{
    QAbstractItemModel *live = m_model->sourceModel();
    // A second hold keeps the first snapshot; with no source there is nothing to hold.
    if (m_held || !live)
        return;
    // The live source is kept in a QPointer, so if it is deleted during the hold, release sets a
    // null source instead of a freed one.
    m_live = live;
    m_held = new HeldRows(*live, this);
    m_model->setSourceModel(m_held);
}

void PrinterGrid::releaseRows()
{
    if (!m_held)
        return;
    // The source is swapped back before the copy is deleted, so the proxy never points at a freed
    // model.
    m_model->setSourceModel(m_live);
    delete m_held;
    m_held = nullptr;
}

bool PrinterGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick
        && (watched == m_grid->viewport() || watched == m_grid->horizontalHeader()->viewport()
            || watched == m_grid->verticalHeader()->viewport())) {
        Application::guarded([this] { PrinterInfoGridDblClick(); });
    }
    // The double click is not consumed and still reaches the widget.
    return QObject::eventFilter(watched, event);
}
