/*
 * Builds the two LPD commands as byte strings and sends them in one TcpLineClient session: print()
 * checks the file and connects, the connected handler runs sendJob() on status 0, and sendJob()
 * writes the commands and disconnects. m_filePath carries the path from print() to sendJob().
 */
#include "LpdPrint.h"

#include "TcpLineClient.h"

#include <QFile>

namespace {
constexpr char ReceiveJobCode = 0x02;
constexpr char ReceiveDataFileCode = 0x03;
constexpr char LineEnd = 0x0A;
} // namespace

const QByteArray LpdPrint::Queue = QByteArrayLiteral("raw");
const QByteArray LpdPrint::DataFileName = QByteArrayLiteral("dfa001Bogus.txt");

QByteArray LpdReceiveJob(const QByteArray &queue)
{
    // The char code plus the QByteArray queue yields a QByteArray, so the result is code, queue
    // name and LF with nothing in between.
    return ReceiveJobCode + queue + LineEnd;
}

QByteArray LpdDataFile(const QByteArray &fileName, const QByteArray &content)
{
    QByteArray bytes;
    // The 24 extra bytes cover the command byte, the decimal length, the space, the LF and the
    // trailing zero byte.
    bytes.reserve(content.size() + fileName.size() + 24);
    bytes += ReceiveDataFileCode;
    bytes += QByteArray::number(content.size());
    bytes += ' ';
    bytes += fileName;
    bytes += LineEnd;
    bytes += content;
    bytes += '\0';
    return bytes;
}

LpdPrint::LpdPrint(QObject *parent)
    : QObject(parent)
    , m_client(new TcpLineClient(this))
{
    connect(m_client, &TcpLineClient::connected, this, [this](int statusCode, const QString &description) {
        // The job is written before connected is emitted, so a listener that sees status 0 knows
        // the bytes have already been handed to the client.
        if (statusCode == 0)
            sendJob();
        emit connected(statusCode, description);
    });
    connect(m_client, &TcpLineClient::disconnected, this, [this](int code, const QString &description) {
        // A connection the printer ended cleanly is no error.
        if (code != 0)
            emit error(code, description);
    });
}

void LpdPrint::print(const QString &host, int port, const QString &filePath)
{
    if (!QFile::exists(filePath)) {
        emit fileMissing(filePath);
        return;
    }
    m_filePath = filePath;
    try {
        m_client->connectTo(host, port);
    } catch (const TcpLineClient::StartError &startError) {
        emit error(startError.code(), startError.text());
    }
}

void LpdPrint::sendJob()
{
    // The receive-job command goes out before the file is opened, so a missing file still leaves
    // that command sent, followed by the disconnect.
    m_client->send(LpdReceiveJob(Queue));
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        // Gone since the press: leave the printer no open job.
        m_client->disconnectFromHost();
        emit fileMissing(m_filePath);
        return;
    }
    const QByteArray content = file.readAll();
    if (!content.isEmpty())
        m_client->send(LpdDataFile(DataFileName, content));
    m_client->disconnectFromHost();
}
