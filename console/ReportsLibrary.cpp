#include "ReportsLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {
QLibrary *g_library = nullptr;
ReportsLibrary::RunReportFunction g_runReport = nullptr;
}

QString ReportsLibrary::fileName()
{
    return QStringLiteral("libReports.so");
}

bool ReportsLibrary::bind(const QString &directory, QString *errorText)
{
    unbind();
    const QString path = QDir(directory).absoluteFilePath(fileName());
    if (!QFileInfo::exists(path)) {
        // The loader would go on to names and folders of its own and report
        // the last of them; the user knows the file and the program's folder.
        if (errorText)
            *errorText = QStringLiteral("The program can't start because %1 is missing from %2.")
                             .arg(fileName(), QDir::toNativeSeparators(QDir(directory).absolutePath()));
        return false;
    }
    auto *library = new QLibrary(path);
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    QString problem;
    if (!library->load()) {
        problem = QStringLiteral("The program can't start because %1 could not be loaded.\n\n%2")
                      .arg(QDir::toNativeSeparators(path), library->errorString());
    } else if (auto entry = reinterpret_cast<RunReportFunction>(library->resolve("RunReport"))) {
        g_library = library;
        g_runReport = entry;
        return true;
    } else {
        problem = QStringLiteral("The procedure entry point RunReport could not be located in %1.")
                      .arg(QDir::toNativeSeparators(path));
        library->unload();
    }
    delete library;
    if (errorText)
        *errorText = problem;
    return false;
}

bool ReportsLibrary::isBound()
{
    return g_runReport != nullptr;
}

ReportsLibrary::RunReportFunction ReportsLibrary::runReport()
{
    return g_runReport;
}

QString ReportsLibrary::boundPath()
{
    return g_library ? g_library->fileName() : QString();
}

void ReportsLibrary::unbind()
{
    // The entry point stays valid as long as the library is loaded, so the
    // library is never unloaded while bound.
    g_runReport = nullptr;
    delete g_library;
    g_library = nullptr;
}
