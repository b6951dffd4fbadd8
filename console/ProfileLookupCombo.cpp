/*
 * A read-only combo of profile names whose item data are ProfileID keys, filled from a bound
 * profile dataset and reloaded on each of its row changes. The chosen key is kept in m_key apart
 * from the current index and shown again after every reload, with "(none)" as the placeholder when
 * no key is chosen. valueChanged is emitted when the key changes through the user's choice,
 * through setKeyValue, or when a reload drops a key that is gone.
 */
#include "ProfileLookupCombo.h"

#include "Dataset.h"

#include <QEvent>
#include <QPalette>

ProfileLookupCombo::ProfileLookupCombo(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
    setMaxVisibleItems(8);
    setPlaceholderText(QString::fromLatin1(NoneText));
    setCurrentIndex(-1);
    showNoneAsValue();
    connect(this, &QComboBox::activated, this, &ProfileLookupCombo::onActivated);
}

void ProfileLookupCombo::showNoneAsValue()
{
    // "(none)" is a value of its own, not a hint: it reads like any profile
    // name instead of in the faded hint colour.
    QPalette colours = palette();
    // All three colour groups are set, so "(none)" reads the same in an active, inactive or
    // disabled window.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        colours.setColor(group, QPalette::PlaceholderText, colours.color(group, QPalette::ButtonText));
    setPalette(colours);
}

void ProfileLookupCombo::changeEvent(QEvent *event)
{
    QComboBox::changeEvent(event);
    // After a style change the placeholder colour is set again.
    if (event->type() == QEvent::StyleChange)
        showNoneAsValue();
}

ProfileLookupCombo::~ProfileLookupCombo()
{
    unbind();
}

void ProfileLookupCombo::unbind()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_dataset = nullptr;
}

void ProfileLookupCombo::bind(Dataset *profiles)
{
    // Binding the same dataset again does nothing, not even a reload.
    if (profiles == m_dataset)
        return;
    unbind();
    m_dataset = profiles;
    if (profiles) {
        // Each of the four dataset signals reloads at once.
        auto reloadLater = [this]() { reload(); };
        m_connections.append(connect(profiles, &Dataset::rowsReset, this, reloadLater));
        m_connections.append(connect(profiles, &Dataset::rowChanged, this, reloadLater));
        m_connections.append(connect(profiles, &Dataset::rowInserted, this, reloadLater));
        m_connections.append(connect(profiles, &Dataset::rowRemoved, this, reloadLater));
    }
    reload();
}

void ProfileLookupCombo::reload()
{
    // While set, onActivated ignores activations raised as the items are rebuilt.
    m_reloading = true;
    clear();
    if (m_dataset && m_dataset->isOpen()) {
        for (int row = 0; row < m_dataset->recordCount(); ++row) {
            const QVariant key = m_dataset->value(row, QStringLiteral("ProfileID"));
            // A row still being inserted has no key yet and is no choice.
            if (!key.isNull())
                addItem(m_dataset->value(row, QStringLiteral("ProfileName")).toString(), key);
        }
    }
    m_reloading = false;

    // A chosen profile that went away leaves nothing chosen.
    if (!m_key.isNull() && findData(m_key) < 0) {
        m_key = QVariant();
        showKey();
        emit valueChanged();
        return;
    }
    showKey();
}

void ProfileLookupCombo::setKeyValue(const QVariant &key)
{
    // A key not among the items is taken as none, so m_key only ever holds a listed key or null.
    const QVariant next = key.isNull() || findData(key) < 0 ? QVariant() : key;
    // Compared before the assignment, so setting the same key again emits nothing.
    const bool changed = !(next == m_key);
    m_key = next;
    showKey();
    if (changed)
        emit valueChanged();
}

QString ProfileLookupCombo::displayText() const
{
    if (m_key.isNull())
        return QString::fromLatin1(NoneText);
    const int index = findData(m_key);
    return index < 0 ? QString::fromLatin1(NoneText) : itemText(index);
}

void ProfileLookupCombo::onActivated(int index)
{
    if (m_reloading)
        return;
    setKeyValue(index < 0 ? QVariant() : itemData(index));
}

void ProfileLookupCombo::showKey()
{
    // findData gives -1 for a key not listed, which shows the placeholder.
    setCurrentIndex(m_key.isNull() ? -1 : findData(m_key));
}
