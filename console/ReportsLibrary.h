#pragma once

#include <QString>
#include <QStringList>

// The report library, bound when the console starts: without its RunReport
// the console does not start.
class ReportsLibrary
{
public:
    using RunReportFunction = void (*)(int reportNumber, const QStringList &params);

    // The library's file name beside the program.
    static QString fileName();

    // Loads fileName() from directory and resolves RunReport. On failure
    // returns false and sets errorText to the message naming the file.
    static bool bind(const QString &directory, QString *errorText = nullptr);
    static bool isBound();
    // The bound entry point; nullptr before a successful bind().
    static RunReportFunction runReport();
    // The full path of the bound library, for its version.
    static QString boundPath();
    static void unbind();
};
