#include "GridFixture.h"

#include "WaitUntil.h"
#include "frmAbout.h"
#include "frmTelnet.h"
#include "frmTqxEditor.h"

#include <QAction>
#include <QApplication>
#include <QTcpServer>
#include <QTimer>

namespace {

// Triggers a command whose window runs modally and returns the class name of
// the modal window that came up (closed again right away).
QString modalWindowOf(QAction *command)
{
    QString shown;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            shown = QString::fromLatin1(modal->metaObject()->className());
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->done(QDialog::Accepted);
        }
    });
    probe.start();
    command->trigger();
    return shown;
}

TEST(ToolsMenu, EachCommandOpensItsWindowForTheCurrentPrinter)
{
    grid::MainWindowRig rig;
    rig.db.addPrinter(QStringLiteral("M1"), QStringLiteral("127.0.0.1"), QStringLiteral("Bench"));
    // A loopback port on which nothing listens: the telnet window opens unconnected.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    rig.settings.setValue(QStringLiteral("Network"), QStringLiteral("TelnetPort"), closed.serverPort());
    closed.close();
    rig.start(false);
    struct Case {
        QAction *command;
        const char *window;
    };
    for (const Case test : {Case{rig.form->mmTelnet, "TTelnetForm"}, Case{rig.form->mmTQXEditor, "TTqxEditorForm"},
                            Case{rig.form->About1, "TAboutForm"}}) {
        SCOPED_TRACE(test.window);
        ASSERT_TRUE(test.command->isEnabled());
        EXPECT_EQ(modalWindowOf(test.command), QString::fromLatin1(test.window));
    }
    EXPECT_TRUE(rig.form->Compact1->isEnabled());
}

} // namespace
