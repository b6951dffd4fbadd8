#include "SaveFile.h"

#include <QSaveFile>

namespace SaveFile {

bool commit(QSaveFile &file, QString *error)
{
    // The buffered bytes must reach the file before commit() decides: it
    // only sees errors of its own writes, not of the flush inside close().
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        file.commit(); // discards the temporary file
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool write(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        file.commit();
        return false;
    }
    return commit(file, error);
}

} // namespace SaveFile
