#pragma once

#include <exception>

class Prompter;

// Shows an exception in the application's standard error box: an error box
// with the exception's own text, through the prompter in force or the one given.
void showException(const std::exception &error);
void showException(Prompter &prompter, const std::exception &error);

// The application's standard handling of what a handler throws: the
// standard error box instead of the end of the program. Widget-free, so that
// the layers below the windows use it too; ConsoleApplication applies it to
// every event.
class Application
{
public:
    // Runs work and shows whatever it throws in the standard error box; false
    // when something was thrown.
    template <typename Work> static bool guarded(Work &&work)
    {
        try {
            work();
            return true;
        } catch (const std::exception &error) {
            showException(error);
        } catch (...) {
            showUnknownException();
        }
        return false;
    }
    // The same, with the box shown through prompter.
    template <typename Work> static bool guarded(Prompter &prompter, Work &&work)
    {
        try {
            work();
            return true;
        } catch (const std::exception &error) {
            showException(prompter, error);
        } catch (...) {
            showUnknownException(prompter);
        }
        return false;
    }

private:
    static void showUnknownException();
    static void showUnknownException(Prompter &prompter);
};
