/*
 * Returns a loopback TCP port the system just assigned and then released. If listen fails, the
 * test is marked failed and the port is 0.
 */
#include "ClosedPort.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>

quint16 closedPort()
{
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0)) << probe.errorString().toStdString();
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
