#pragma once

#include <QApplication>

#include <exception>

// Shows an exception in the application's standard error box: an error box
// with the exception's own text.
void showException(const std::exception &error);

// The console's application object. An exception that escapes an event
// handler ends in the standard error box instead of ending the program.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Runs work and shows whatever it throws in the standard error box; false
    // when something was thrown.
    template<typename Work>
    static bool guarded(Work &&work)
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
