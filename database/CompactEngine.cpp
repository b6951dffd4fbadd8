#include "CompactEngine.h"

#include "Database.h"

#include <QAtomicInt>
#include <QFileInfo>

namespace {
QAtomicInt g_compactSerial;
}

void CompactEngine::CompactDatabase(const QString &source, const QString &destination)
{
    const QFileInfo dest(destination);
    // The engine never overwrites: a leftover copy must be removed first.
    if (dest.exists())
        throw DbError(QStringLiteral("Database '%1' already exists.").arg(dest.absoluteFilePath()));
    Database db(QStringLiteral("JROJetEngine%1").arg(g_compactSerial.fetchAndAddRelaxed(1)));
    db.open(source);
    try {
        db.execute(QStringLiteral("VACUUM INTO ?"), {dest.absoluteFilePath()});
    } catch (...) {
        db.close();
        throw;
    }
    db.close();
}
