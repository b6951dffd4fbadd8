/*
 * Keeps its radio buttons in an exclusive QButtonGroup whose ids equal their list indexes, and
 * mirrors the checked one in m_index. Checks reach chosen() through the group's idToggled signal;
 * chosen() updates the index, moves the tab stop and emits itemIndexChanged. rebuild replaces all
 * the buttons and then restores the previous index, clamped to the new list.
 */
#include "RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

RadioGroup::RadioGroup(const QString &caption, const QStringList &items, QWidget *parent)
    : QGroupBox(caption, parent)
    , m_buttons(new QButtonGroup(this))
{
    new QVBoxLayout(this);
    // idToggled fires both for the button going off and for the one going on. Only the latter is
    // passed on, so one click gives one change.
    connect(m_buttons, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            chosen(id);
    });
    rebuild(items);
}

QStringList RadioGroup::items() const
{
    QStringList texts;
    for (const QRadioButton *button : m_items)
        texts << button->text();
    return texts;
}

void RadioGroup::setItems(const QStringList &items)
{
    // With the same count, only the labels change, so the checked button and the index stay as
    // they are; any other count rebuilds.
    if (items.size() == m_items.size()) {
        for (int i = 0; i < items.size(); ++i)
            m_items.at(i)->setText(items.at(i));
        return;
    }
    rebuild(items);
}

void RadioGroup::rebuild(const QStringList &items)
{
    const int keep = m_index;
    for (QRadioButton *button : m_items) {
        m_buttons->removeButton(button);
        delete button;
    }
    m_items.clear();
    // The index is reset before restoring, so setItemIndex(keep) checks a button and emits again.
    // Example: index 4 kept over three new items becomes 2.
    m_index = -1;
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), this);
        button->setObjectName(objectName() + QString::number(i));
        m_buttons->addButton(button, i);
        layout()->addWidget(button);
        m_items << button;
    }
    updateTabStop();
    setItemIndex(keep);
}

QRadioButton *RadioGroup::button(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

void RadioGroup::setItemIndex(int index)
{
    if (index >= m_items.size())
        index = int(m_items.size()) - 1;
    if (index < 0) {
        if (m_index < 0)
            return;
        // An exclusive group cannot clear its last checked button.
        m_buttons->setExclusive(false);
        for (QRadioButton *button : m_items)
            button->setChecked(false);
        m_buttons->setExclusive(true);
        // The unchecks above were dropped by the checked test in the constructor's handler, so the
        // change to none is reported here.
        chosen(-1);
        return;
    }
    // Checking raises idToggled and so chosen(). An already checked button raises nothing, which
    // matches chosen's own return on no change.
    m_items.at(index)->setChecked(true);
}

void RadioGroup::chosen(int index)
{
    if (index == m_index)
        return;
    m_index = index;
    updateTabStop();
    emit itemIndexChanged(index);
}

void RadioGroup::updateTabStop()
{
    // Tab enters the group at the chosen item (the first while none is), as
    // a click or an arrow key leaves it; however the item came to be chosen.
    const int stop = qMax(0, m_index);
    // Example: with m_index at -1, stop is 0, so only the first button keeps TabFocus.
    for (int i = 0; i < m_items.size(); ++i) {
        QRadioButton *button = m_items.at(i);
        const Qt::FocusPolicy policy = button->focusPolicy();
        button->setFocusPolicy(i == stop ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                         : Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
}
