#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class TcpLineClient;

// The two pieces of a line printer daemon print job (RFC 1179) that the
// sample label print sends, without waiting for the printer's
// acknowledgements and without a control file.

// "Receive a printer job": 0x02, the queue name, LF.
QByteArray LpdReceiveJob(const QByteArray &queue);

// "Receive data file": 0x03, the content's length in decimal, a space, the
// file name, LF; then the content unchanged and the zero byte that ends it.
QByteArray LpdDataFile(const QByteArray &fileName, const QByteArray &content);

// One file printed over LPD: connect, receive a job for the queue, the file
// as its data file, disconnect. Nothing the printer answers is read. The file
// is read once the connection stands, so it goes as it is at that moment; an
// empty file sends no data file, and the connection is closed all the same.
class LpdPrint : public QObject
{
    Q_OBJECT
public:
    static const QByteArray Queue;
    static const QByteArray DataFileName;

    explicit LpdPrint(QObject *parent = nullptr);

    // Starts one job to host:port. A file that does not exist is reported
    // at once, and no connection is made.
    void print(const QString &host, int port, const QString &filePath);

signals:
    // The connection attempt has ended: 0 and the job sent, or the Winsock
    // code of the failure and nothing sent.
    void connected(int statusCode, const QString &description);
    // A connection that could not start, or that failed once open.
    void error(int code, const QString &description);
    // The file is not there: at the start, or when the connection stood
    // (then the job is left without a data file and the connection closed).
    void fileMissing(const QString &path);

private:
    void sendJob();

    TcpLineClient *m_client;
    QString m_filePath;
};
