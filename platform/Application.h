#pragma once

#include <exception>

// Shows an exception in the application's standard error box: an error box
// with the exception's own text.
void showException(const std::exception &error);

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

private:
    static void showUnknownException();
};
