#include "ConsoleApplication.h"
#include "ProgramObjects.h"
#include "Prompter.h"
#include "ReportsLibrary.h"
#include "SingleInstance.h"
#include "frmMain.h"

int main(int argc, char **argv)
{
    ConsoleApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantrel"));

    SingleInstance instance;
    switch (instance.claim()) {
    case SingleInstance::Result::HandedOver:
        return 0;
    case SingleInstance::Result::Failed:
        Prompter::error(instance.errorString());
        return 1;
    case SingleInstance::Result::First:
        break;
    }

    QString error;
    if (!ReportsLibrary::bind(QCoreApplication::applicationDirPath(), &error)) {
        Prompter::error(error);
        return 1;
    }

    // Only closing the main window ends the run, not the last dialog closing
    // while the window sits in the tray.
    QApplication::setQuitOnLastWindowClosed(false);

    ProgramObjects objects;
    TDMod::Options dataOptions;
    dataOptions.quitOnTerminate = false;
    if (!objects.create(dataOptions, app.boxes(), &error)) {
        Prompter::error(error);
        return 1;
    }

    TMainForm *mainForm = objects.mainForm();
    QObject::connect(&instance, &SingleInstance::raiseRequested, mainForm, &TMainForm::restoreAndRaise);
    QObject::connect(mainForm, &TMainForm::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    mainForm->show();
    // A failed schema update ends the run, but only after the window's first show.
    if (objects.dataModule()->terminateRequested())
        QObject::connect(mainForm, &TMainForm::formShown, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    return objects.exitCode(QApplication::exec());
}
