#pragma once

#include <QString>

// Writes a compacted copy of a database file into a new file. An existing
// destination is refused, never overwritten.
class CompactEngine
{
public:
    // The files of the next compact, relative to the working directory.
    QString SourceConnection = QStringLiteral("Vantrel.mdb");
    QString DestConnection = QStringLiteral("new.mdb");

    // Throws DbError.
    void CompactDatabase(const QString &source, const QString &destination);
    void CompactDatabase() { CompactDatabase(SourceConnection, DestConnection); }
};
