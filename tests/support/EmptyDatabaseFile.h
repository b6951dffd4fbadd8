#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// An empty file in a directory of its own, both gone with it: Database
// never creates a missing file, so a database built from nothing starts here.
class EmptyDatabaseFile
{
public:
    explicit EmptyDatabaseFile(const QString &name = QStringLiteral("test.mdb"))
        : m_path(QDir(m_dir.path()).filePath(name))
    {
        QFile file(m_path);
        m_created = m_dir.isValid() && file.open(QIODevice::WriteOnly);
    }

    bool isValid() const { return m_created; }
    QString path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_created = false;
};
