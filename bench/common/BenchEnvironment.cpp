/*
 * Sets up the environment a headless console run needs and reads integer options. BenchApplication
 * lists BenchEnvironment before QApplication as a base, so these variables are set before the
 * QApplication constructor runs.
 */
#include "BenchEnvironment.h"

#include <QFile>

BenchEnvironment::BenchEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && m_runtime.isValid()) {
        // The folder is made owner-only, as a runtime folder must be private to its user.
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }
}

BenchApplication::BenchApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("vantrel"));
}

int BenchApplication::argument(const QString &name, int fallback) const
{
    const QStringList args = arguments();
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}
