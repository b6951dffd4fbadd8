/*
 * A multi-select list widget of text entries that can be dragged to another such list. It accepts
 * a drag only from another PrinterListBox whose tag equals its accepted tag, always as a copy,
 * inserts nothing itself and reports the drop through dropped(); the owner then moves entries with
 * takeSelected, takeAll and appendEntries.
 */
#include "PrinterListBox.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

PrinterListBox::PrinterListBox(int tag, QWidget *parent)
    : QListWidget(parent)
    , m_tag(tag)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // The owner moves the entries; a copy action keeps Qt from removing them
    // from the source on its own.
    setDefaultDropAction(Qt::CopyAction);
}

QStringList PrinterListBox::entries() const
{
    QStringList list;
    list.reserve(count());
    for (int row = 0; row < count(); ++row)
        list.append(item(row)->text());
    return list;
}

void PrinterListBox::setEntries(const QStringList &entries)
{
    clear();
    addItems(entries);
}

void PrinterListBox::appendEntries(const QStringList &entries)
{
    addItems(entries);
}

QStringList PrinterListBox::takeSelected()
{
    QStringList taken;
    // The row only advances when its entry is kept, because takeItem shifts the next entry into
    // the same row.
    for (int row = 0; row < count();) {
        if (item(row)->isSelected()) {
            QListWidgetItem *entry = takeItem(row);
            taken.append(entry->text());
            // takeItem hands the item over, so it is deleted here once its text is taken.
            delete entry;
        } else {
            ++row;
        }
    }
    return taken;
}

QStringList PrinterListBox::takeAll()
{
    const QStringList taken = entries();
    clear();
    return taken;
}

void PrinterListBox::selectRows(const QList<int> &rows)
{
    clearSelection();
    for (int row : rows) {
        // item() gives null for a row out of range, so such rows are skipped.
        if (QListWidgetItem *entry = item(row))
            entry->setSelected(true);
    }
}

bool PrinterListBox::accepts(QObject *source) const
{
    const auto *list = qobject_cast<const PrinterListBox *>(source);
    // A list never accepts a drag from itself, and an accepted tag of 0 accepts nothing.
    return list && list != this && m_acceptedTag != 0 && list->tag() == m_acceptedTag;
}

void PrinterListBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (accepts(event->source())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PrinterListBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (accepts(event->source())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PrinterListBox::dropEvent(QDropEvent *event)
{
    QObject *source = event->source();
    if (!accepts(source)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    // The base dropEvent is not called, so accepting inserts no item; the list changes only
    // through the owner's handling of dropped.
    event->accept();
    emit dropped(source);
}
