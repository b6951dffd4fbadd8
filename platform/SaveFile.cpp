#include "SaveFile.h"

#include <QDir>
#include <QSaveFile>

#include <stdexcept>

namespace SaveFile {

namespace {

void discard(QSaveFile &file, QString *error)
{
    if (error)
        *error = file.errorString();
    file.cancelWriting();
    file.commit(); // discards the temporary file
}

// Each write that got part of the way is followed by one for the rest, until
// all is written or one fails with the system's reason.
bool writeAll(QSaveFile &file, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += qsizetype(written);
    }
    return true;
}

// The same for what the file still holds in its buffer.
bool flushAll(QSaveFile &file)
{
    for (;;) {
        const qint64 pending = file.bytesToWrite();
        if (file.flush() && file.error() == QFileDevice::NoError)
            return true;
        // Part of it went out: the rest either goes too or fails with the reason.
        if (file.bytesToWrite() == 0 || file.bytesToWrite() >= pending)
            return false;
        file.unsetError();
    }
}

} // namespace

bool commit(QSaveFile &file, QString *error)
{
    // The buffered bytes must reach the file before commit() decides: it
    // only sees errors of its own writes, not of the flush inside close().
    if (!flushAll(file)) {
        discard(file, error);
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool write(const QString &path, const QByteArray &bytes, QString *error, bool *created)
{
    QSaveFile file(path);
    const bool opened = file.open(QIODevice::WriteOnly);
    if (created)
        *created = opened;
    if (!opened) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (!writeAll(file, bytes)) {
        discard(file, error);
        return false;
    }
    return commit(file, error);
}

void writeOrThrow(const QString &path, const QByteArray &bytes)
{
    QString error;
    bool created = false;
    if (write(path, bytes, &error, &created))
        return;
    const QString text = created ? QStringLiteral("Cannot write file \"%1\". %2")
                                 : QStringLiteral("Cannot create file \"%1\". %2");
    throw std::runtime_error(text.arg(QDir::toNativeSeparators(path), error).toStdString());
}

} // namespace SaveFile
