#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

// Saving a whole file so that a full disk or a write error is never taken for
// success: QSaveFile buffers what it is given, and a flush that fails on
// close still lets commit() return true and link a short or empty file.
namespace SaveFile {

// Flushes and checks `file` (opened for writing), then commits it. On failure
// the old file stays as it was, the new one is discarded and `error` holds the
// reason ("No space left on device").
bool commit(QSaveFile &file, QString *error = nullptr);

// Writes `bytes` as the whole of `path`, through commit() above.
bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace SaveFile
