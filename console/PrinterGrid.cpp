#include "PrinterGrid.h"

#include "Application.h"
#include "Dataset.h"
#include "PrinterGridModel.h"
#include "PrinterStatus.h"

#include <QEvent>
#include <QHeaderView>
#include <QPalette>
#include <QTableView>

PrinterGridDelegate::PrinterGridDelegate(PrinterGridModel *model, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
{
}

QColor PrinterGridDelegate::statusBackground(const QString &status, const QPalette &palette)
{
    if (status == QLatin1String("Ready"))
        return palette.color(QPalette::Active, QPalette::Base);
    if (status == QLatin1String("Unknown"))
        return QColor(255, 255, 0);
    return QColor(255, 0, 0);
}

void PrinterGridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const int statusSection = m_model->sectionOf(QStringLiteral("PrinterStatus"));
    if (statusSection < 0)
        return;
    const QString status = index.sibling(index.row(), statusSection).data(Qt::DisplayRole).toString();
    // The style paints the highlight over this brush for the selected row.
    option->backgroundBrush = statusBackground(status, option->palette);
}

PrinterGrid::PrinterGrid(QTableView *grid, PrinterGridModel *model, Dataset &printers,
                         PrinterStatus *status, QObject *parent)
    : QObject(parent)
    , m_grid(grid)
    , m_model(model)
    , m_printers(printers)
    , m_status(status)
{
    m_grid->setItemDelegate(new PrinterGridDelegate(m_model, m_grid));
    QHeaderView *header = m_grid->horizontalHeader();
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionPressed, this, [this](int section) {
        Application::guarded([&] { PrinterInfoGridCheckButton(section); });
    });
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

void PrinterGrid::PrinterInfoGridCheckButton(int section)
{
    Dataset *printers = &m_printers;
    const QString field = m_model->fieldName(section);
    const QStringList order = sortFields(printers->fieldTag(field));
    if (order.isEmpty())
        return;
    printers->setSortFields(order);
    printers->first();
}

void PrinterGrid::PrinterInfoGridDblClick()
{
    if (!m_status)
        return;
    QString address;
    if (m_printers.isOpen() && !m_printers.isEmpty())
        address = m_printers.value(QStringLiteral("IPAddr")).toString();
    m_status->SendStatusRequest(address);
}

bool PrinterGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick
        && (watched == m_grid->viewport() || watched == m_grid->horizontalHeader()->viewport()
            || watched == m_grid->verticalHeader()->viewport())) {
        Application::guarded([this] { PrinterInfoGridDblClick(); });
    }
    return QObject::eventFilter(watched, event);
}
