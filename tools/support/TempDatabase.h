#pragma once

#include "frmDMod.h"

#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

class Prompter;

// A temporary folder with a fresh Vantrel.mdb and Reports.mdb built from the
// shipped SQL (resources/sql: schema, then seed) and an empty DBUpdates.ini.
// Everything goes with the object.
//
//   ScriptedPrompter prompter;               // boxes shown while building DMod
//   TempDatabase db;
//   db.addPrinter("SN1", "127.0.1.1", "Lab 1");
//   std::unique_ptr<TDMod> dmod = db.createDMod();   // DMod points at it until reset
//   dmod->PrinterInfo->...
//
// The fixture calls (execute, select, addPrinter) use a connection of their
// own, opened per call, so they may run while a TDMod is open on the files;
// a dataset shows such changes after its next requery.
class TempDatabase
{
public:
    // withReports false leaves Reports.mdb out (a start without it).
    explicit TempDatabase(bool withReports = true);
    ~TempDatabase();

    QString dir() const;
    QString printersFile() const; // dir()/Vantrel.mdb
    QString reportsFile() const; // dir()/Reports.mdb
    QString updatesFile() const; // dir()/DBUpdates.ini

    // Replaces DBUpdates.ini with this text.
    void writeUpdates(const QString &iniText) const;

    // What a data module on these files is made with: the two files, appDir
    // = dir() and quitOnTerminate off; no user or password.
    TDMod::Options dmodOptions() const;

    // A data module on these files with appDir = dir() and quitOnTerminate
    // off. Fields of `options` left at their defaults are filled in. Throws
    // DbError like the constructor. Its boxes go to `prompter`, else to the
    // prompter installed when it is built (the test's ScriptedPrompter).
    std::unique_ptr<TDMod> createDMod(TDMod::Options options = TDMod::Options(), Prompter *prompter = nullptr) const;

    // SQL on Vantrel.mdb (reports = true: Reports.mdb) through a private
    // connection. Throws DbError.
    int execute(const QString &sql, const QVariantList &params = {}, bool reports = false) const;
    QList<QSqlRecord> select(const QString &sql, const QVariantList &params = {}, bool reports = false) const;
    // The rows of each query in turn, a row's values as text joined with "|":
    // for comparing table contents before and after.
    QStringList rowTexts(const QStringList &queries) const;

    // One printer row; address is dotted IPv4 text.
    void addPrinter(const QString &printerId, const QString &address, const QString &name = QString(),
                    const QString &location = QString(), const QString &status = QStringLiteral("Ready"),
                    const QString &type = QStringLiteral("TH2"),
                    const QString &firmware = QStringLiteral("1.00")) const;
    // count printers "P00001".. at 10.<n/65536>.<n/256%256>.<n%256>, named
    // "Printer n", in one transaction.
    void addPrinters(int count) const;

private:
    QTemporaryDir m_dir;
};
