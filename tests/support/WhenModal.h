#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs `step` on the first visible modal window that `wanted` accepts,
// inside its modal loop; the step must close it.
inline void whenModal(std::function<bool(QWidget *)> wanted, std::function<void(QWidget *)> step)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, wanted, step] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !wanted(modal))
            return;
        timer->stop();
        timer->deleteLater();
        step(modal);
    });
    timer->start();
}

// The same for whichever modal window comes first.
inline void whenModal(std::function<void(QWidget *)> step)
{
    whenModal([](QWidget *) { return true; }, std::move(step));
}
