#pragma once

#include "WaitUntil.h"

#include <QApplication>
#include <QTemporaryDir>

// A headless run of the console: the offscreen platform unless one is set,
// and a private runtime folder when the session has none. Made before the
// application object and kept for as long as it lives.
class BenchEnvironment
{
public:
    BenchEnvironment();

private:
    QTemporaryDir m_runtime;
};

// The application object of a benchmark that runs the console: made after
// the headless environment, named as the console names itself.
class BenchApplication : private BenchEnvironment, public QApplication
{
public:
    BenchApplication(int &argc, char **argv);

    // The number after `name` on the command line, else `fallback`.
    int argument(const QString &name, int fallback) const;
};
