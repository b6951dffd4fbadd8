#pragma once

#include <QByteArray>

// The two pieces of a line printer daemon print job (RFC 1179) that the
// sample label print sends, without waiting for the printer's
// acknowledgements and without a control file.

// "Receive a printer job": 0x02, the queue name, LF.
QByteArray LpdReceiveJob(const QByteArray &queue);

// "Receive data file": 0x03, the content's length in decimal, a space, the
// file name, LF; then the content unchanged and the zero byte that ends it.
QByteArray LpdDataFile(const QByteArray &fileName, const QByteArray &content);
