/*
 * Provides a gtest fixture that fills a temporary printer database with profiles and upload
 * errors, lays a report out over it by number through a TCoreForm and createReportForm, and reads
 * back what was printed. Printed pages go to numbered files in a temporary directory, and the
 * pdftotext and pdfinfo tools turn them into plain text, per-word boxes or document information.
 * printWithOrientation drives the preview's own Printer Setup and Print actions, answering each
 * modal dialog through whenModal, which is armed before the action that opens it. lines() then
 * flattens the text for comparison.
 */
#pragma once

#include "ReportForm.h"
#include "ReportPreview.h"
#include "TempDatabase.h"
#include "WhenModal.h"
#include "frmCore.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

// A word of a PDF and its box in points, as pdftotext gives it.
struct PdfWord {
    // Counted from 1: pdfWords raises it on each page element before the words of that page.
    int page;
    // Box edges in points; the tests treat a larger y as lower on the page.
    double xMin, yMin, xMax, yMax;
    QString text;
};

// A temporary printer database and the means to lay a report out over it and
// read back what it printed.
class ReportFixture : public ::testing::Test
{
protected:
    // One profile row, then one tblProfileDetails row per (OidID, value) pair; with no details the
    // profile has no settings.
    void addProfile(int id, const QString &name, const QString &desc, const QList<QPair<int, QString>> &details = {})
    {
        // "Desc" is quoted because DESC is an SQL keyword.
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

    // Returns nullptr when createReportForm gives no form for the number, so callers ASSERT on the
    // result before use; the document is owned by the caller.
    std::unique_ptr<Report::Document> layOut(int report, const QStringList &params = {})
    {
        TCoreForm core(m_db.printersFile());
        std::unique_ptr<TReportForm> form = createReportForm(report, core, params);
        if (!form)
            return nullptr;
        return form->document();
    }

    // The text pdftotext reads from the pages printed to PDF, pages apart
    // by form feeds.
    QString pdfText(const Report::Pages &pages, bool layout = false)
    {
        // The counter is raised before use, so each call writes a new file (report1.pdf,
        // report2.pdf, ...) and earlier output stays readable.
        const QString pdf = m_out.filePath(QStringLiteral("report%1.pdf").arg(++m_files));
        pages.savePdf(pdf);
        return pdftotext(pdf, layout);
    }

    // Chooses `orientation` ("portrait", "landscape") in the preview's
    // Printer Setup, then prints every page to a PDF file through its Print,
    // as a user does; returns the file.
    QString printWithOrientation(ReportPreview &preview, const QString &orientation)
    {
        const QString pdf = m_out.filePath(QStringLiteral("printed%1.pdf").arg(++m_files));
        // Sending the printer to a PDF file lets the test read back what Print produced.
        preview.printer().setOutputFormat(QPrinter::PdfFormat);
        preview.printer().setOutputFileName(pdf);
        bool turned = false;
        // The dialog is accepted whether or not the named button was found; turned records whether
        // the orientation could be chosen.
        whenModal([&](QWidget *dialog) {
            if (auto *button = dialog->findChild<QAbstractButton *>(orientation)) {
                button->click();
                turned = true;
            }
            QMetaObject::invokeMethod(dialog, "accept");
        });
        preview.PrintSetup->trigger();
        EXPECT_TRUE(turned) << qPrintable(orientation);
        // Any orientation other than "landscape" is expected to leave the page portrait.
        const auto chosen = orientation == QLatin1String("landscape") ? QPageLayout::Landscape : QPageLayout::Portrait;
        EXPECT_EQ(preview.printer().pageLayout().orientation(), chosen);

        bool printed = false;
        whenModal([&](QWidget *dialog) {
            // Only a QPrintDialog counts as the print step; any other modal is still accepted, so
            // the trigger returns.
            printed = qobject_cast<QPrintDialog *>(dialog) != nullptr;
            QMetaObject::invokeMethod(dialog, "accept");
        });
        preview.PrintReport->trigger();
        EXPECT_TRUE(printed);
        return pdf;
    }

    // Writes the extracted text to standard output ("-"); -layout keeps words at their places on
    // the line.
    static QString pdftotext(const QString &pdf, bool layout = false)
    {
        QProcess process;
        QStringList args;
        if (layout)
            args << QStringLiteral("-layout");
        args << pdf << QStringLiteral("-");
        process.start(QStringLiteral("pdftotext"), args);
        // A timeout, a failed start or a nonzero exit records a non-fatal failure and yields an
        // empty string, so the calling test goes on and fails on its own checks.
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            ADD_FAILURE() << "pdftotext failed: " << process.errorString().toStdString()
                          << process.readAllStandardError().toStdString();
            return QString();
        }
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // Every word of a PDF with its box, through pdftotext -bbox.
    static QList<PdfWord> pdfWords(const QString &pdf)
    {
        QProcess process;
        // -bbox gives HTML with one word element holding xMin, yMin, xMax and yMax per word.
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            ADD_FAILURE() << "pdftotext -bbox failed";
            return {};
        }
        const QString html = QString::fromUtf8(process.readAllStandardOutput());
        // The alternation matches either a page opening tag or a whole word element, in document
        // order, so counting page matches numbers the words after them; groups 1 to 4 hold the box
        // and 5 the text.
        static const QRegularExpression word(QString::fromLatin1(
            R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
        QList<PdfWord> words;
        int page = 0;
        for (auto it = word.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(0).startsWith(QLatin1String("<page"))) {
                ++page;
                continue;
            }
            QString text = m.captured(5);
            // Undoes the HTML escaping; &amp; goes last so an escaped "&amp;lt;" becomes "&lt;"
            // and not "<".
            text.replace(QLatin1String("&lt;"), QLatin1String("<"))
                .replace(QLatin1String("&gt;"), QLatin1String(">"))
                .replace(QLatin1String("&quot;"), QLatin1String("\""))
                .replace(QLatin1String("&amp;"), QLatin1String("&"));
            words.append({page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                          m.captured(4).toDouble(), text});
        }
        return words;
    }

    static QString pdfInfo(const QString &pdf)
    {
        QProcess process;
        // The exit code is not checked; whatever reached standard output is returned.
        process.start(QStringLiteral("pdfinfo"), {pdf});
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // The lines of a text in order, blank ones dropped and spaces trimmed.
    static QStringList lines(const QString &text)
    {
        QStringList result;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            // simplified() also collapses inner runs of blanks to one space, so words compare
            // apart from layout spacing.
            const QString t = line.simplified();
            if (!t.isEmpty() && t != QStringLiteral("\f"))
                result.append(t);
        }
        return result;
    }

    // The database every helper writes to and every laid-out report reads.
    TempDatabase m_db;
    // Holds every PDF the fixture writes; m_files numbers them.
    QTemporaryDir m_out;
    int m_files = 0;
};
