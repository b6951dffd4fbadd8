#include "Application.h"

#include "Prompter.h"

#include <stdexcept>

void showException(const std::exception &error)
{
    Prompter::current().message(Prompter::Kind::Error, QString::fromUtf8(error.what()), Prompter::Ok);
}

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    guarded([&]() { handled = QApplication::notify(receiver, event); });
    return handled;
}

void Application::showUnknownException()
{
    showException(std::runtime_error("Unknown error"));
}
