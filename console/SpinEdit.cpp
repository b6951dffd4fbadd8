/*
 * Implements the number field declared beside it. The spin box itself spans the whole int range,
 * while the operator's bounds live in m_min, m_max and m_bounded and are applied only by
 * enforceBounds, on focus loss or when called. A text that is no number is kept in m_unnumbered
 * and put back into the line edit after the base class's focus-out and show handling, and typing,
 * stepping or any value change empties it. checkShown and checkWhole judge m_unnumbered when it is
 * set, else the shown text, so callers validate what the operator sees rather than value().
 */
#include "SpinEdit.h"

#include "ConversionError.h"
#include "ipwfix.h"

#include <QFocusEvent>
#include <QLineEdit>

#include <limits>

SpinEdit::SpinEdit(QWidget *parent)
    : QSpinBox(parent)
{
    // The widest range, so setValue never clamps a number read from a printer; the operator's
    // bounds are held apart in m_min and m_max.
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    setValue(0);
    setAccelerated(true);
    // Any edit or value change ends a kept non-numeric text, so the checks look at the real text
    // again.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_unnumbered.clear(); });
    connect(this, &QSpinBox::valueChanged, this, [this] { m_unnumbered.clear(); });
}

// Only records the bounds; the current value stays as it is until enforceBounds runs.
void SpinEdit::setBounds(int minimum, int maximum)
{
    m_min = minimum;
    m_max = maximum;
    m_bounded = true;
}

// Changes the maximum alone, keeping the earlier minimum (0 if never set), and switches the bounds
// on.
void SpinEdit::setMaxValue(int maximum)
{
    m_max = maximum;
    m_bounded = true;
}

QString SpinEdit::valueText() const
{
    return QString::number(value());
}

int SpinEdit::valueOf(const QString &text)
{
    // A 64-bit result lets a number just outside int, such as 2147483648, be refused here rather
    // than wrapped.
    const qint64 number = DecimalValue(text);
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return int(number);
}

bool SpinEdit::setValueText(const QString &text)
{
    try {
        setValue(valueOf(text));
        return true;
    } catch (const ConversionError &) {
        return false;
    }
}

void SpinEdit::setShownText(const QString &text)
{
    // A whole number becomes the value; only other text is kept as shown.
    if (setValueText(text))
        return;
    m_unnumbered = text;
    lineEdit()->setText(text);
}

void SpinEdit::stepBy(int steps)
{
    m_unnumbered.clear();
    QSpinBox::stepBy(steps);
}

bool SpinEdit::checkShown(const QString &label, QString *problem) const
{
    return check(label, problem, m_bounded);
}

bool SpinEdit::checkWhole(const QString &label, QString *problem) const
{
    return check(label, problem, false);
}

bool SpinEdit::check(const QString &label, QString *problem, bool bounded) const
{
    // The kept text when there is one, else what the box shows.
    const QString shown = m_unnumbered.isEmpty() ? text() : m_unnumbered;
    bool inBounds = false;
    try {
        const int number = valueOf(shown);
        // An inverted pair allows one number: with m_min 5 and m_max 3 the upper limit becomes 5,
        // so only 5 passes.
        inBounds = !bounded || (number >= m_min && number <= qMax(m_min, m_max));
    } catch (const ConversionError &) {
        inBounds = false;
    }
    if (inBounds)
        return true;
    if (problem) {
        *problem = bounded ? QStringLiteral("%1: \"%2\" is not a number from %3 to %4.")
                                 .arg(label, shown, QString::number(m_min), QString::number(qMax(m_min, m_max)))
                           : QStringLiteral("%1: \"%2\" is not a whole number.").arg(label, shown);
    }
    return false;
}

void SpinEdit::enforceBounds()
{
    if (!m_bounded)
        return;
    // A maximum below the minimum leaves the minimum in force.
    const int clamped = qMax(m_min, qMin(value(), m_max));
    // With bounds 1 to 10, a value of 42 becomes 10 and -3 becomes 1; setValue is called only when
    // the value moves, so an in-range value emits no valueChanged.
    if (clamped != value())
        setValue(clamped);
}

void SpinEdit::focusInEvent(QFocusEvent *event)
{
    QSpinBox::focusInEvent(event);
    // Emitted after the base class has handled the focus.
    emit entered();
}

void SpinEdit::focusOutEvent(QFocusEvent *event)
{
    // Saved first: the base class's focus-out may rewrite the text or change the value, which
    // clears m_unnumbered.
    const QString unnumbered = m_unnumbered;
    QSpinBox::focusOutEvent(event);
    // Leaving without typing keeps a text that is no number: it must not
    // turn into a number nobody chose.
    if (!unnumbered.isEmpty()) {
        m_unnumbered = unnumbered;
        lineEdit()->setText(unnumbered);
        return;
    }
    // Bounds are applied only when a number is shown.
    enforceBounds();
}

void SpinEdit::showEvent(QShowEvent *event)
{
    // Saved for the same reason as in focusOutEvent: showing may rewrite the text.
    const QString unnumbered = m_unnumbered;
    QSpinBox::showEvent(event);
    if (!unnumbered.isEmpty()) {
        m_unnumbered = unnumbered;
        lineEdit()->setText(unnumbered);
    }
}
