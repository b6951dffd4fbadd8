/*
 * Holds one process-wide context pointer, null until setInstance stores one.
 */
#include "MainWindowContext.h"

namespace {
MainWindowContext *g_context = nullptr;
}

MainWindowContext *MainWindowContext::instance()
{
    return g_context;
}

void MainWindowContext::setInstance(MainWindowContext *context)
{
    g_context = context;
}
