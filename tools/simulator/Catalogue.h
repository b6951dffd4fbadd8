#pragma once

#include <QList>
#include <QString>

// One row of the console's object catalogue (tblOID).
struct CatalogueEntry {
    int oidId = 0;
    QString name;
    QString oid;
    int objectType = 0; // BER tag of the value: 2 INTEGER, 4 OCTET STRING, ...
    QString description;
    bool profileSetable = false;
};

// The object catalogue read from the console's own seed SQL, so the simulated
// printers answer exactly the objects the shipped database names.
class Catalogue
{
public:
    // Reads every "INSERT INTO tblOID (...) VALUES (...);" statement of the
    // file; other statements are skipped. Returns false (with `error`) when
    // the file cannot be read or a tblOID statement is malformed.
    bool load(const QString &path, QString *error = nullptr);
    // The same from SQL text already in memory.
    bool parse(const QString &sql, QString *error = nullptr);

    const QList<CatalogueEntry> &entries() const { return m_entries; }
    const CatalogueEntry *findById(int oidId) const;
    const CatalogueEntry *findByOid(const QString &oid) const;

    // The seed file in the source tree the program was built from.
    static QString defaultPath();

private:
    QList<CatalogueEntry> m_entries;
};
