#include "SpinEdit.h"

#include <QFocusEvent>
#include <QRegularExpression>

#include <limits>

SpinEdit::SpinEdit(QWidget *parent)
    : QSpinBox(parent)
{
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    setValue(0);
    setAccelerated(true);
}

void SpinEdit::setBounds(int minimum, int maximum)
{
    m_min = minimum;
    m_max = maximum;
    m_bounded = true;
}

void SpinEdit::setMaxValue(int maximum)
{
    m_max = maximum;
    m_bounded = true;
}

QString SpinEdit::valueText() const
{
    return QString::number(value());
}

bool SpinEdit::setValueText(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    if (!number.match(text).hasMatch())
        return false;
    bool ok = false;
    const int parsed = text.toInt(&ok);
    if (!ok)
        return false;
    setValue(parsed);
    return true;
}

void SpinEdit::enforceBounds()
{
    if (!m_bounded)
        return;
    // A maximum below the minimum leaves the minimum in force.
    const int clamped = qMax(m_min, qMin(value(), m_max));
    if (clamped != value())
        setValue(clamped);
}

void SpinEdit::focusInEvent(QFocusEvent *event)
{
    QSpinBox::focusInEvent(event);
    emit entered();
}

void SpinEdit::focusOutEvent(QFocusEvent *event)
{
    QSpinBox::focusOutEvent(event);
    enforceBounds();
}
