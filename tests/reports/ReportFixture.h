#pragma once

#include "ReportForm.h"
#include "TempDatabase.h"
#include "frmCore.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <memory>

// A temporary printer database and the means to lay a report out over it and
// read back what it printed.
class ReportFixture : public ::testing::Test
{
protected:
    void addProfile(int id, const QString &name, const QString &desc, const QList<QPair<int, QString>> &details = {})
    {
        m_db.execute(QStringLiteral("INSERT INTO tblProfiles (ProfileID, ProfileName, \"Desc\") VALUES (?, ?, ?)"),
                     {id, name, desc});
        for (const auto &[oid, value] : details)
            m_db.execute(
                QStringLiteral("INSERT INTO tblProfileDetails (ProfileID, OidID, ProfileValue) VALUES (?, ?, ?)"),
                {id, oid, value});
    }

    void addUploadError(const QString &address, const QString &file, const QString &error, const QString &time)
    {
        m_db.execute(
            QStringLiteral("INSERT INTO tblUploadErrors (IPAddr, FileName, ErrorMsg, ErrorTime) VALUES (?, ?, ?, ?)"),
            {address, file, error, time});
    }

    // The description of a catalogue object, as report 2 prints it.
    QString oidDesc(int oidId) const
    {
        return m_db.select(QStringLiteral("SELECT OIDDesc FROM tblOID WHERE OIDID = ?"), {oidId})
            .value(0)
            .value(0)
            .toString();
    }

    std::unique_ptr<Report::Document> layOut(int report, const QStringList &params = {})
    {
        TCoreForm core(m_db.printersFile());
        std::unique_ptr<TReportForm> form = createReportForm(report, core, params);
        if (!form)
            return nullptr;
        return form->document();
    }

    // The text pdftotext reads from the document printed to PDF, pages apart
    // by form feeds.
    QString pdfText(const Report::Document &document, bool layout = false)
    {
        const QString pdf = m_out.filePath(QStringLiteral("report%1.pdf").arg(++m_files));
        document.savePdf(pdf);
        return pdftotext(pdf, layout);
    }

    static QString pdftotext(const QString &pdf, bool layout = false)
    {
        QProcess process;
        QStringList args;
        if (layout)
            args << QStringLiteral("-layout");
        args << pdf << QStringLiteral("-");
        process.start(QStringLiteral("pdftotext"), args);
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            ADD_FAILURE() << "pdftotext failed: " << process.errorString().toStdString()
                          << process.readAllStandardError().toStdString();
            return QString();
        }
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    static QString pdfInfo(const QString &pdf)
    {
        QProcess process;
        process.start(QStringLiteral("pdfinfo"), {pdf});
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // The lines of a text in order, blank ones dropped and spaces trimmed.
    static QStringList lines(const QString &text)
    {
        QStringList result;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            const QString t = line.simplified();
            if (!t.isEmpty() && t != QStringLiteral("\f"))
                result.append(t);
        }
        return result;
    }

    TempDatabase m_db;
    QTemporaryDir m_out;
    int m_files = 0;
};
