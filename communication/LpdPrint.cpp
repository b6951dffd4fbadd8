#include "LpdPrint.h"

namespace {
constexpr char ReceiveJobCode = 0x02;
constexpr char ReceiveDataFileCode = 0x03;
constexpr char LineEnd = 0x0A;
}

QByteArray LpdReceiveJob(const QByteArray &queue)
{
    return ReceiveJobCode + queue + LineEnd;
}

QByteArray LpdDataFile(const QByteArray &fileName, const QByteArray &content)
{
    QByteArray bytes;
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
