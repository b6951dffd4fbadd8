#pragma once

#include <QObject>
#include <QPointer>

class Dataset;
class QTimer;

// Keeps a dataset's listeners (the grid following its cursor, its details)
// waiting until the end of the event-loop turn. The cursor itself moves at
// once, so code reading the current row sees every step; only the showing
// happens once per turn, for wherever the cursor ended. A burst of answers
// that each make their printer current then costs one scroll and repaint
// instead of thousands.
class CursorFollowHold : public QObject
{
    Q_OBJECT

public:
    explicit CursorFollowHold(QObject *parent = nullptr);
    ~CursorFollowHold() override;

    // Holds `dataset` until the turn ends (nothing more when already held).
    void hold(Dataset &dataset);
    // Lets the listeners follow now; whoever is about to show a box calls it
    // first, so the window behind the box shows where the cursor is.
    void release();
    bool held() const { return m_held; }

private:
    QTimer *m_timer;
    QPointer<Dataset> m_dataset;
    bool m_held = false;
};
