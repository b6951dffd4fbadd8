#include "CursorFollowHold.h"

#include "Dataset.h"

#include <QTimer>

CursorFollowHold::CursorFollowHold(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &CursorFollowHold::release);
}

CursorFollowHold::~CursorFollowHold()
{
    release();
}

void CursorFollowHold::hold(Dataset &dataset)
{
    if (m_held && m_dataset == &dataset)
        return;
    release();
    dataset.disableControls();
    m_dataset = &dataset;
    m_held = true;
    // A zero timer fires once the events already waiting are handled: every
    // answer of this turn moves the cursor under the one hold.
    m_timer->start(0);
}

void CursorFollowHold::release()
{
    m_timer->stop();
    if (!m_held)
        return;
    m_held = false;
    // Cleared first: a listener may hold again from within enableControls().
    const QPointer<Dataset> dataset = m_dataset;
    m_dataset.clear();
    if (dataset)
        dataset->enableControls();
}
