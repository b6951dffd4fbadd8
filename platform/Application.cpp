/*
 * Shows an exception's text in an error box with a single Ok button, through the current prompter
 * or a given one. Anything not derived from std::exception is shown as "Unknown error".
 */
#include "Application.h"

#include "Prompter.h"

#include <QString>

#include <stdexcept>

void showException(const std::exception &error)
{
    showException(Prompter::current(), error);
}

void showException(Prompter &prompter, const std::exception &error)
{
    prompter.message(Prompter::Kind::Error, QString::fromUtf8(error.what()), Prompter::Ok);
}

void Application::showUnknownException()
{
    showUnknownException(Prompter::current());
}

void Application::showUnknownException(Prompter &prompter)
{
    showException(prompter, std::runtime_error("Unknown error"));
}
