#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

// Saving a whole file so that a full disk or a write error is never taken for
// success: QSaveFile buffers what it is given, and a flush that fails on
// close still lets commit() return true and link a short or empty file.
// A write that stops part-way (a disk that fills during the save) sets no
// error of its own, so Qt would say "Unknown error": the rest is written
// again, and the write that fails gives the system's reason.
namespace SaveFile {

// Flushes and checks `file` (opened for writing), then commits it. On failure
// the old file stays as it was, the new one is discarded and `error` holds the
// reason ("No space left on device").
bool commit(QSaveFile &file, QString *error = nullptr);

// Writes `bytes` as the whole of `path`, through commit() above. `created`
// tells whether the new file could be created at all.
bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr, bool *created = nullptr);

// The same, raising std::runtime_error on failure: "Cannot create file
// "<path>". <reason>" when the file could not be created, "Cannot write file
// "<path>". <reason>" when writing it failed.
void writeOrThrow(const QString &path, const QByteArray &bytes);

} // namespace SaveFile
