#pragma once

#include <QApplication>

class Prompter;

// The console's application object. An exception that escapes an event
// handler ends in the standard error box instead of ending the program, and
// boxes are real message boxes unless a test installs its own prompter.
class ConsoleApplication : public QApplication
{
    Q_OBJECT
public:
    ConsoleApplication(int &argc, char **argv);
    ~ConsoleApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // The real message boxes, for what the program entry builds.
    Prompter &boxes() const;
};
