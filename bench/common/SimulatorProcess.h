/*
 * Launches the simulator for a given fleet size and reads its standard output line by line until
 * the ready line names the control port, keeping the SNMP port seen earlier. port() and
 * controlPort() hold meaningful values only after start() returns true. stop(), which the
 * destructor also runs, kills a running child and waits up to ten seconds for it to finish.
 */
#pragma once

// Starts the simulated fleet (vantrel-sim) as a child process on loopback,
// so that the console's figures are the console's own, and ends it by its
// process id.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdio>

class SimulatorProcess
{
public:
    ~SimulatorProcess() { stop(); }

    bool start(int printers)
    {
        m_process.setProgram(QStringLiteral(VANTREL_BIN_DIR "/vantrel-sim"));
        m_process.setArguments({QStringLiteral("--count"), QString::number(printers),
                                QStringLiteral("--locate-address"), QStringLiteral("127.0.0.1"),
                                QStringLiteral("--record-limit"), QStringLiteral("4")});
        // Only standard output is read here; the child's standard error goes straight to this
        // process's.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return false;
        // "snmp=<port>" and "locate=<address>:<port>" come before the control line.
        const QRegularExpression snmp(QStringLiteral("^snmp=(\\d+)"));
        const QRegularExpression control(QStringLiteral("^ready control=(\\d+)"));
        while (m_process.state() == QProcess::Running) {
            // Gives up with false when no complete line arrives within a minute.
            if (!m_process.canReadLine() && !m_process.waitForReadyRead(60000))
                return false;
            while (m_process.canReadLine()) {
                const QString line = QString::fromLocal8Bit(m_process.readLine()).trimmed();
                const QRegularExpressionMatch match = snmp.match(line);
                if (match.hasMatch())
                    m_port = quint16(match.captured(1).toUInt());
                const QRegularExpressionMatch controlMatch = control.match(line);
                if (controlMatch.hasMatch()) {
                    m_controlPort = quint16(controlMatch.captured(1).toUInt());
                    // The ready line ends the wait, and it succeeds only if an snmp line with a
                    // nonzero port came before it.
                    return m_port != 0;
                }
            }
        }
        // Reached when the child exits before printing the ready line.
        return false;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    quint16 port() const { return m_port; }
    // The line-based control port on 127.0.0.1.
    quint16 controlPort() const { return m_controlPort; }

private:
    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_controlPort = 0;
};
