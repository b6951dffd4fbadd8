#pragma once

#include "StackFixture.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

// A temporary printer database with its data module, a temporary settings
// file and a scripted prompter, for the mail and community dialogs.
class EMailConfigFixture : public StackFixture
{
protected:
    void SetUp() override { m_dmod = &m_stack.openDataModule(); }

    void setSetting(const QString &group, const QString &name, const QVariant &value)
    {
        m_settings.setValue(group, name, value);
    }

    // Shows a window and waits until it is the active one, as a person's
    // click would leave it.
    static bool activate(QWidget *window)
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }

    // A Tab as a keyboard gives it: pressed where the focus is, released
    // wherever the focus went.
    static void tab(QWidget *from)
    {
        QTest::keyPress(from, Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        QTest::keyRelease(now ? now : from, Qt::Key_Tab);
    }

    // Counts the UPDATE statements that reach `table` from now on.
    void auditUpdates(const QString &table)
    {
        m_db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS testAudit (tableName TEXT)"));
        m_db.execute(QStringLiteral("CREATE TRIGGER audit_%1 AFTER UPDATE ON %1 BEGIN "
                                    "INSERT INTO testAudit VALUES ('%1'); END")
                         .arg(table));
    }
    int auditedUpdates(const QString &table) const
    {
        return m_db.select(QStringLiteral("SELECT COUNT(*) FROM testAudit WHERE tableName = ?"), {table})
            .at(0)
            .value(0)
            .toInt();
    }
};
