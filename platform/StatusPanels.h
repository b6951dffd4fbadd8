#pragma once

#include <QStatusBar>
#include <QVector>

class QLabel;
class QProgressBar;

// A status bar of fixed-width panels, each either a text or a 0-100 gauge,
// addressed by index from the left.
class StatusPanels : public QStatusBar
{
    Q_OBJECT
public:
    explicit StatusPanels(QWidget *parent = nullptr);

    // Appends a panel and returns its index.
    int addTextPanel(int width, const QString &text = QString());
    int addGaugePanel(int width, int value = 0);
    // A gauge that shows activity without progress; it moves only while the
    // panel is enabled.
    int addMovingGaugePanel(int width);

    int panelCount() const { return m_panels.size(); }
    bool isGauge(int index) const;
    int panelWidth(int index) const;

    void setPanelText(int index, const QString &text);
    QString panelText(int index) const;
    // Clamped to 0-100.
    void setGauge(int index, int value);
    int gauge(int index) const;

    void setPanelEnabled(int index, bool enabled);
    bool isPanelEnabled(int index) const;
    // A moving gauge that is enabled, so running.
    bool isMoving(int index) const;

private:
    struct Panel {
        QLabel *label = nullptr;
        QProgressBar *gauge = nullptr;
        bool moving = false;
        bool enabled = true; // the panel's own state, whatever its window's
    };
    const Panel &panel(int index) const;
    Panel &panel(int index);

    QVector<Panel> m_panels;
};
