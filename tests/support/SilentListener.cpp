/*
 * Binds a TCP socket to a loopback port the kernel picks, listens with a backlog of zero and never
 * accepts. A filler connection is then made to it, so that the queue has no room for a further
 * connect.
 */
#include "SilentListener.h"

#include <gtest/gtest.h>

#include <QHostAddress>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

SilentListener::SilentListener()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // Any failure in bind or listen is reported as a test failure, but construction still goes on.
    EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr *>(&address), length), 0);
    EXPECT_EQ(::listen(m_fd, 0), 0);
    ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
    // Port 0 was asked for, so getsockname is what reports the port actually assigned.
    m_port = ntohs(address.sin_port);
    m_filler.connectToHost(QHostAddress::LocalHost, quint16(m_port));
    EXPECT_TRUE(m_filler.waitForConnected(5000));
}

SilentListener::~SilentListener()
{
    ::close(m_fd);
}
