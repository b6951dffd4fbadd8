/*
 * Builds a status bar out of fixed-width panels, each either a plain-text QLabel or a 0-100
 * QProgressBar. Panels are kept in m_panels in the order they are added, so an index is a panel's
 * position from the left. Every accessor goes through panel(), which throws std::out_of_range for
 * a bad index. A moving gauge is an ordinary gauge flagged moving, whose range setPanelEnabled
 * switches between a busy bar and an empty one.
 */
#include "StatusPanels.h"

#include <QLabel>
#include <QProgressBar>

#include <stdexcept>

StatusPanels::StatusPanels(QWidget *parent)
    : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

int StatusPanels::addTextPanel(int width, const QString &text)
{
    // Exactly one of label and gauge is set, and the accessors test them to tell the panel's type.
    Panel p;
    p.label = new QLabel(this);
    // Panels show names and server replies: what they hold is shown, never
    // taken for markup.
    p.label->setTextFormat(Qt::PlainText);
    p.label->setText(text);
    p.label->setFixedWidth(width);
    p.label->setFrameShape(QFrame::Panel);
    p.label->setFrameShadow(QFrame::Sunken);
    addWidget(p.label);
    m_panels.append(p);
    // The new panel is the last one, so its index is the count minus one; indexes stay stable
    // because panels are only ever appended.
    return m_panels.size() - 1;
}

int StatusPanels::addGaugePanel(int width, int value)
{
    Panel p;
    p.gauge = new QProgressBar(this);
    p.gauge->setRange(0, 100);
    // The value is clamped, so 150 shows as 100 and -5 as 0.
    p.gauge->setValue(qBound(0, value, 100));
    p.gauge->setAlignment(Qt::AlignCenter);
    p.gauge->setFixedWidth(width);
    addWidget(p.gauge);
    m_panels.append(p);
    return m_panels.size() - 1;
}

int StatusPanels::addMovingGaugePanel(int width)
{
    const int index = addGaugePanel(width, 0);
    m_panels[index].moving = true;
    // A moving gauge starts disabled, so it sits still and empty until setPanelEnabled(index,
    // true) starts it.
    setPanelEnabled(index, false);
    return index;
}

void StatusPanels::setPanelEnabled(int index, bool enabled)
{
    Panel &p = panel(index);
    p.enabled = enabled;
    // Whichever widget the panel holds is the one enabled or disabled.
    QWidget *widget = p.gauge ? static_cast<QWidget *>(p.gauge) : p.label;
    widget->setEnabled(enabled);
    // An empty range makes the bar move; a stopped one shows empty.
    if (p.moving)
        p.gauge->setRange(0, enabled ? 0 : 100);
}

bool StatusPanels::isPanelEnabled(int index) const
{
    return panel(index).enabled;
}

bool StatusPanels::isMoving(int index) const
{
    const Panel &p = panel(index);
    return p.moving && p.enabled;
}

StatusPanels::Panel &StatusPanels::panel(int index)
{
    if (index < 0 || index >= m_panels.size())
        throw std::out_of_range("status panel index out of range");
    return m_panels[index];
}

const StatusPanels::Panel &StatusPanels::panel(int index) const
{
    if (index < 0 || index >= m_panels.size())
        throw std::out_of_range("status panel index out of range");
    return m_panels[index];
}

bool StatusPanels::isGauge(int index) const
{
    return panel(index).gauge != nullptr;
}

int StatusPanels::panelWidth(int index) const
{
    const Panel &p = panel(index);
    return p.gauge ? p.gauge->width() : p.label->width();
}

void StatusPanels::setPanelText(int index, const QString &text)
{
    const Panel &p = panel(index);
    if (p.label)
        p.label->setText(text);
    else
        p.gauge->setFormat(text);
}

QString StatusPanels::panelText(int index) const
{
    const Panel &p = panel(index);
    return p.label ? p.label->text() : p.gauge->text();
}

void StatusPanels::setGauge(int index, int value)
{
    const Panel &p = panel(index);
    if (p.gauge)
        p.gauge->setValue(qBound(0, value, 100));
}

int StatusPanels::gauge(int index) const
{
    const Panel &p = panel(index);
    // A text panel reads as 0 instead of throwing.
    return p.gauge ? p.gauge->value() : 0;
}
