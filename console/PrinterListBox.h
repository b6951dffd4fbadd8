#pragma once

#include <QListWidget>
#include <QStringList>

#include <functional>

// A list box of printer addresses whose entries can be dragged to another
// list box. Whether a drop is taken, and what it does, is up to the owner:
// the list itself never moves or removes entries on a drop.
class PrinterListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit PrinterListBox(int tag, QWidget *parent = nullptr);

    // Tells the lists apart in drag-and-drop (1 available, 2 selected).
    int tag() const { return m_tag; }

    QStringList entries() const;
    void setEntries(const QStringList &entries);
    void appendEntries(const QStringList &entries);
    // Takes the selected entries out, in list order, and returns them.
    QStringList takeSelected();
    // Takes every entry out, in list order, and returns them.
    QStringList takeAll();
    // Selects the entries at these 0-based rows (others are unselected).
    void selectRows(const QList<int> &rows);

    // Asked while a drag from `source` hovers; true accepts it.
    std::function<bool(QObject *source)> onDragOver;
    // A drop from `source` that onDragOver accepted.
    std::function<void(QObject *source)> onDragDrop;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool accepts(QObject *source) const;

    int m_tag;
};
