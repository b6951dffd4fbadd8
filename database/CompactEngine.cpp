#include "CompactEngine.h"

#include "Database.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QAtomicInt g_compactSerial;

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The copy is made empty first, with the source's mode, owner and group:
// the database holds the printers' write community and the address book,
// and a copy that took the default mode would be readable by everyone from
// its first byte on and after it replaces the source. The owner is kept
// where the process may give it away; the mode in any case.
void createPrivateCopy(const QString &source, const QString &destination)
{
    struct stat original { };
    if (::stat(QFile::encodeName(source).constData(), &original) != 0)
        throw DbError(QStringLiteral("Could not find file '%1'.").arg(QFileInfo(source).absoluteFilePath()));
    const QByteArray path = QFile::encodeName(destination);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw DbError(QStringLiteral("Could not create file '%1': %2").arg(destination, systemText(errno)));
    if (::fchown(fd, original.st_uid, original.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), original.st_gid);
    // After the change of owner, which may clear the set-id bits; unaffected by the umask.
    if (::fchmod(fd, original.st_mode & 07777) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(path.constData());
        throw DbError(QStringLiteral("Could not set the mode of '%1': %2").arg(destination, systemText(error)));
    }
    ::close(fd);
}

} // namespace

void CompactEngine::CompactDatabase(const QString &source, const QString &destination)
{
    const QFileInfo dest(destination);
    // The engine never overwrites: a leftover copy must be removed first.
    if (dest.exists())
        throw DbError(QStringLiteral("Database '%1' already exists.").arg(dest.absoluteFilePath()));
    Database db(QStringLiteral("JROJetEngine%1").arg(g_compactSerial.fetchAndAddRelaxed(1)));
    db.open(source);
    try {
        createPrivateCopy(source, dest.absoluteFilePath());
        // VACUUM INTO takes an empty file as a new one.
        db.execute(QStringLiteral("VACUUM INTO ?"), {dest.absoluteFilePath()});
    } catch (...) {
        db.close();
        QFile::remove(dest.absoluteFilePath());
        throw;
    }
    db.close();
}
