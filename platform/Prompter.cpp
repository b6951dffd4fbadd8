/*
 * Converts file filters and keeps the process-wide prompter. An installed prompter wins over the
 * default, and the default must be set before any box is shown.
 */
#include "Prompter.h"

#include <QtGlobal>

namespace {
Prompter *g_current = nullptr;
Prompter *g_default = nullptr;
} // namespace

QString Prompter::qtFileFilter(const QString &filter)
{
    // Accept the "Name|*.ext" form as well as Qt's "Name (*.ext)".
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Items pair up as name and patterns, and an odd last item is dropped:
    // "Text|*.txt;*.log|All|*.*" becomes "Text (*.txt *.log);;All (*.*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString shown = QStringLiteral(" (%1)").arg(patterns);
        // A name that already shows its patterns keeps them once.
        out << (parts[i].endsWith(shown) ? parts[i] : parts[i] + shown);
    }
    return out.join(QStringLiteral(";;"));
}

Prompter &Prompter::current()
{
    if (g_current)
        return *g_current;
    // With neither an installed prompter nor a default, the process aborts.
    if (!g_default)
        qFatal("No prompter installed: a box was asked for before the application object existed");
    return *g_default;
}

Prompter *Prompter::install(Prompter *prompter)
{
    Prompter *previous = g_current;
    g_current = prompter;
    return previous;
}

void Prompter::setDefault(Prompter *prompter)
{
    g_default = prompter;
}
