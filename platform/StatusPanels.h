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

    int panelCount() const { return m_panels.size(); }
    bool isGauge(int index) const;
    int panelWidth(int index) const;

    void setPanelText(int index, const QString &text);
    QString panelText(int index) const;
    // Clamped to 0-100.
    void setGauge(int index, int value);
    int gauge(int index) const;

private:
    struct Panel {
        QLabel *label = nullptr;
        QProgressBar *gauge = nullptr;
    };
    const Panel &panel(int index) const;

    QVector<Panel> m_panels;
};
