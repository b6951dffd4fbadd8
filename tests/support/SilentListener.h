#pragma once

#include <QTcpSocket>

// A listener on 127.0.0.1 whose accept queue is full, so that a further
// connect gets no answer to its SYN at all and stays pending.
class SilentListener
{
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;

    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
    QTcpSocket m_filler;
};
