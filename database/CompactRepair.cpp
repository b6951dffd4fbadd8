#include "CompactRepair.h"

#include "CompactEngine.h"
#include "Database.h"
#include "DbError.h"
#include "Prompter.h"
#include "frmDMod.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString FailedText = QStringLiteral("Compact/Repair process failed!");
const QString RemoveFailedText = QStringLiteral("Unable to remove necessary files.\n\n\r") + FailedText;
const QString RenameFailedText = QStringLiteral("Unable to rename files.\n\n\r") + FailedText;

// VACUUM INTO does not sync what it writes; the copy must be on disk before
// it takes the database's name.
bool syncFile(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

CompactRepair::CompactRepair(TDMod &dmod, Prompter &prompter, QObject *parent)
    : QObject(parent)
    , m_dmod(dmod)
    , m_prompter(prompter)
{
}

QString CompactRepair::databasePath() const
{
    return QFileInfo(m_dmod.options().printersFile).absoluteFilePath();
}

QString CompactRepair::copyPath() const
{
    return QFileInfo(databasePath()).absoluteDir().filePath(QLatin1String(CopyName));
}

CompactRepair::Outcome CompactRepair::run()
{
    Outcome outcome;
    emit stateText(QStringLiteral("Compact & Repair"));

    // The database stays open until its copy is written: a compact that
    // cannot be made (the file locked by another program, no room for the
    // copy) leaves the console as it was, its lists still shown.
    Database &printers = *m_dmod.PrintersDB;
    const QString copy = copyPath();
    try {
        // Writes still held in a transaction belong in the copy.
        if (printers.isOpen() && printers.inTransaction())
            printers.commit();
        // A copy left by an interrupted run would make every later compact fail.
        if (QFileInfo::exists(copy) && !QFile::remove(copy)) {
            m_prompter.message(Prompter::Kind::Error, RemoveFailedText, Prompter::Ok);
            return outcome;
        }
        CompactEngine &engine = *m_dmod.JROJetEngine;
        engine.SourceConnection = databasePath();
        engine.DestConnection = copy;
        engine.CompactDatabase();
    } catch (const DbError &error) {
        outcome.error = error.text();
        QFile::remove(copy);
        return outcome;
    }

    printers.close();
    emit progress(50);
    replaceDatabase();
    emit progress(50);

    try {
        m_dmod.DataModuleCreate();
        outcome.reopened = printers.isOpen() && !m_dmod.terminateRequested();
    } catch (const DbError &error) {
        outcome.error = error.text();
    }
    return outcome;
}

bool CompactRepair::replaceDatabase()
{
    const QString copy = copyPath();
    if (!QFileInfo::exists(copy)) {
        m_prompter.message(Prompter::Kind::Error, FailedText, Prompter::Ok);
        return false;
    }
    // rename() puts the copy in place in one step: at every moment the
    // database's name holds either the old file or the complete copy.
    if (!syncFile(copy, O_RDONLY)
        || std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(databasePath()).constData()) != 0) {
        QFile::remove(copy);
        m_prompter.message(Prompter::Kind::Error, RenameFailedText, Prompter::Ok);
        return false;
    }
    syncFile(QFileInfo(copy).absolutePath(), O_RDONLY | O_DIRECTORY);
    return true;
}
