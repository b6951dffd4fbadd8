#pragma once

#include <QListWidget>
#include <QStringList>

// A list box of printer addresses whose entries can be dragged to another
// list box. It takes drops only from the list of the tag it is told; what a
// drop does is up to the owner: the list itself never moves or removes
// entries on a drop.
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

    // Drops are taken from the list box of this tag; 0, the default, takes none.
    void setAcceptedTag(int tag) { m_acceptedTag = tag; }
    // Whether a drag from `source` may be dropped here.
    bool accepts(QObject *source) const;

signals:
    // A drop from `source` that the list accepted.
    void dropped(QObject *source);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    int m_tag;
    int m_acceptedTag = 0;
};
