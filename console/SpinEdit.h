#pragma once

#include <QSpinBox>
#include <QString>

// A number field with up and down buttons whose range is enforced only when
// the operator leaves it. Until then it holds any whole number it is given,
// so values read from a printer are shown (and written back) as they came.
// Without bounds it takes any 32-bit number.
class SpinEdit : public QSpinBox
{
    Q_OBJECT
public:
    explicit SpinEdit(QWidget *parent = nullptr);

    void setBounds(int minimum, int maximum);
    void setMaxValue(int maximum);
    int minValue() const { return m_min; }
    int maxValue() const { return m_max; }
    bool hasBounds() const { return m_bounded; }

    // The value as text, as it is written to a printer.
    QString valueText() const;
    // Takes a whole decimal number; false (and no change) for anything else.
    bool setValueText(const QString &text);
    // The number a text stands for, as setValueText reads it. Throws
    // ConversionError for anything but a whole number that fits.
    static int valueOf(const QString &text);

    // Shows a text as it came: a whole number becomes the value, anything
    // else is shown as it is (value() keeps the last number) until the
    // operator types or steps a value, or a number replaces it; leaving the
    // field keeps such a text.
    void setShownText(const QString &text);
    // What the field shows, when it is a whole number within the bounds
    // (any 32-bit number without bounds); else the reason it is not, naming
    // the field as `label`.
    bool checkShown(const QString &label, QString *problem) const;
    // As checkShown, but any 32-bit number passes, bounds or not.
    bool checkWhole(const QString &label, QString *problem) const;

    void stepBy(int steps) override;

    // Brings the value into the bounds, as leaving the field does.
    void enforceBounds();

signals:
    // The field received the focus.
    void entered();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool check(const QString &label, QString *problem, bool bounded) const;

    // The text shown that is no number, while it stands.
    QString m_unnumbered;

    int m_min = 0;
    int m_max = 0;
    bool m_bounded = false;
};
