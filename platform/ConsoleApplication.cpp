/*
 * Makes a file-wide message-box prompter the default for as long as the application object lives.
 * Every event dispatch runs inside Application::guarded, so a throwing handler shows an error box
 * and the event counts as unhandled.
 */
#include "ConsoleApplication.h"

#include "Application.h"
#include "QtPrompter.h"

namespace {
QtPrompter g_boxes;
} // namespace

ConsoleApplication::ConsoleApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    Prompter::setDefault(&g_boxes);
}

ConsoleApplication::~ConsoleApplication()
{
    Prompter::setDefault(nullptr);
}

Prompter &ConsoleApplication::boxes() const
{
    return g_boxes;
}

bool ConsoleApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    Application::guarded([&]() { handled = QApplication::notify(receiver, event); });
    return handled;
}
