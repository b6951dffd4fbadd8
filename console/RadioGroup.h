#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

// A framed group of radio buttons chosen by item index, -1 for none. The
// index changes by a click or by setItemIndex; both raise itemIndexChanged.
// Tab stops at the chosen item only.
class RadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    RadioGroup(const QString &caption, const QStringList &items, QWidget *parent = nullptr);

    QStringList items() const;
    // Relabels the items; as many as before keep their buttons and the chosen
    // item stays chosen.
    void setItems(const QStringList &items);

    int itemIndex() const { return m_index; }
    // Below 0 chooses no item, beyond the last item the last one.
    void setItemIndex(int index);

    QRadioButton *button(int index) const;

signals:
    void itemIndexChanged(int index);

private:
    void rebuild(const QStringList &items);
    void chosen(int index);
    void updateTabStop();

    QButtonGroup *m_buttons;
    QList<QRadioButton *> m_items;
    int m_index = -1;
};
