#include "Application.h"

#include "Prompter.h"

#include <QString>

#include <stdexcept>

void showException(const std::exception &error)
{
    Prompter::current().message(Prompter::Kind::Error, QString::fromUtf8(error.what()), Prompter::Ok);
}

void Application::showUnknownException()
{
    showException(std::runtime_error("Unknown error"));
}
