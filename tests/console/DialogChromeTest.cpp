/*
 * Checks DialogChrome, the helpers that give a dialog its help context, its standard button box,
 * its Escape handling and the application-wide key and enabling behaviour, by building small
 * dialogs and sending real key events. HelpRecorder records each help page asked for. With the
 * fixture's context 42 it serves topic42.html, while the context 7 it was not given leads to
 * index.html. Only the tests that rely on application-wide behaviour call watchApplication first:
 * Tab leaving a grid, and a window taking input while its owner is disabled.
 */
#include "DialogChrome.h"
#include "HelpRecorder.h"
#include "HelpRouter.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

class DialogChromeTest : public ::testing::Test
{
protected:
    // Knows only context 42, so any other context shows up as index.html.
    HelpRecorder m_help{42};
};

// A minimal dialog with one edit to receive keys and an OK/Cancel/Help box. A context of 0 leaves
// the help context unset.
struct Dialog : QDialog {
    explicit Dialog(int context)
    {
        auto *layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        layout->addWidget(edit);
        if (context)
            DialogChrome::setHelpContext(this, context);
        box = DialogChrome::addButtonBox(this,
                                         QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    }
    QLineEdit *edit = nullptr;
    QDialogButtonBox *box = nullptr;
};

} // namespace

TEST_F(DialogChromeTest, HelpButtonAndF1ShowTheWindowsContext)
{
    Dialog dialog(42);
    dialog.show();
    // The Help button and F1 in the edit each ask for the window's topic, hence the two entries.
    dialog.box->button(QDialogButtonBox::Help)->click();
    QTest::keyClick(dialog.edit, Qt::Key_F1);
    EXPECT_EQ(m_help.shown, QStringList({"topic42.html", "topic42.html"}));
    // Help leaves the dialog open, and F1 types nothing into the edit.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.edit->text(), QString());
}

TEST_F(DialogChromeTest, AWindowWithoutContextShowsNothing)
{
    Dialog dialog(0);
    dialog.show();
    dialog.box->button(QDialogButtonBox::Help)->click();
    QTest::keyClick(dialog.edit, Qt::Key_F1);
    EXPECT_TRUE(m_help.shown.isEmpty());
}

TEST_F(DialogChromeTest, ANestedContextWinsOverTheWindows)
{
    Dialog dialog(42);
    // A context set on the edit itself. The box has none of its own and still resolves to the
    // dialog's 42.
    DialogChrome::setHelpContext(dialog.edit, 7);
    EXPECT_EQ(DialogChrome::helpContext(dialog.edit), 7);
    EXPECT_EQ(DialogChrome::helpContext(dialog.box), 42);
    QTest::keyClick(dialog.edit, Qt::Key_F1);
    // F1 in the edit uses 7, the nearest context, rather than the window's 42. The recorder does
    // not know 7, so it shows index.html.
    EXPECT_EQ(m_help.shown, QStringList({"index.html"}));
}

TEST_F(DialogChromeTest, OkAcceptsAndCancelRejects)
{
    for (auto [button, result] :
         {std::pair{QDialogButtonBox::Ok, QDialog::Accepted}, std::pair{QDialogButtonBox::Cancel, QDialog::Rejected}}) {
        Dialog dialog(42);
        dialog.show();
        // An out-of-range result, so that the check below proves the click set it.
        dialog.setResult(-1);
        dialog.box->button(button)->click();
        EXPECT_EQ(dialog.result(), int(result));
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(DialogChromeTest, ABoxButtonTakesTheDialogsNameAndKeepsItsStandardCaptionUnlessGivenOne)
{
    Dialog dialog(0);
    // The platform's own captions; the cases compare against them rather than fixed English text.
    const QString standardOk = dialog.box->button(QDialogButtonBox::Ok)->text();
    const QString standardCancel = dialog.box->button(QDialogButtonBox::Cancel)->text();
    ASSERT_FALSE(standardOk.isEmpty());
    const struct {
        QDialogButtonBox::StandardButton which;
        const char *name;
        QString caption;
        QString shown;
    } cases[] = {
        {QDialogButtonBox::Ok, "btnOK", QString(), standardOk},
        {QDialogButtonBox::Cancel, "btnCancel", QString(), standardCancel},
        {QDialogButtonBox::Help, "btnHelp", QStringLiteral("&Help"), QStringLiteral("&Help")},
    };
    for (const auto &test : cases) {
        // An empty caption keeps the standard text and a given one replaces it. Either way the
        // box's own button is returned, renamed so that findChild by name finds it.
        QPushButton *button = DialogChrome::boxButton(dialog.box, test.which, test.name, test.caption);
        EXPECT_EQ(button, dialog.box->button(test.which)) << test.name;
        EXPECT_EQ(button->objectName(), QLatin1String(test.name));
        EXPECT_EQ(button->text(), test.shown) << test.name;
        EXPECT_EQ(dialog.findChild<QPushButton *>(QLatin1String(test.name)), button);
    }
}

TEST_F(DialogChromeTest, EscapeClosesOnlyADialogWithACancelButton)
{
    const struct {
        QDialogButtonBox::StandardButtons buttons;
        bool closes;
    } cases[] = {
        {QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, true},
        {QDialogButtonBox::Close, true},
        {QDialogButtonBox::Ok | QDialogButtonBox::Help, false},
        {QDialogButtonBox::Ok, false},
    };
    for (const auto &c : cases) {
        // The flags as a number tell the failing case apart.
        SCOPED_TRACE(int(c.buttons));
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        auto *edit = new QLineEdit(&dialog);
        layout->addWidget(edit);
        DialogChrome::addButtonBox(&dialog, c.buttons);
        dialog.show();
        dialog.setResult(-1);
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_EQ(!dialog.isVisible(), c.closes);
        EXPECT_EQ(dialog.result(), c.closes ? int(QDialog::Rejected) : -1);
    }
}

TEST_F(DialogChromeTest, AnEscapeAnInnerControlTakesStillReachesIt)
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *edit = new QLineEdit(&dialog);
    layout->addWidget(edit);
    int seen = 0;
    // Swallows Escape presses on the edit and counts them, as an inner control that uses Escape
    // itself would.
    struct Taker : QObject {
        int *seen;
        explicit Taker(int *s)
            : seen(s)
        {
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
                return false;
            ++*seen;
            return true;
        }
    } taker(&seen);
    edit->installEventFilter(&taker);
    DialogChrome::ignoreEscape(&dialog);
    // A second call must not add a second effect; the count below must still be one.
    DialogChrome::ignoreEscape(&dialog); // twice is once
    dialog.show();
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(seen, 1);
    // The edit's filter got the key, and the dialog did not close.
    EXPECT_TRUE(dialog.isVisible());
    // The close box still closes.
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DialogChromeTest, TabLeavesAGridWhileArrowsMoveInsideIt)
{
    DialogChrome::watchApplication();
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *before = new QLineEdit(&dialog);
    auto *grid = new QTableView(&dialog);
    auto *after = new QLineEdit(&dialog);
    QStandardItemModel model(3, 3);
    grid->setModel(&model);
    // With tab-key navigation a grid uses Tab to move between cells; the test expects Tab to leave
    // it anyway.
    grid->setTabKeyNavigation(true); // as a grid comes
    for (QWidget *w : {static_cast<QWidget *>(before), static_cast<QWidget *>(grid), static_cast<QWidget *>(after)})
        layout->addWidget(w);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    grid->setFocus();
    grid->setCurrentIndex(model.index(0, 0));
    // Right then Down from cell (0,0) lands on (1,1).
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->currentIndex(), model.index(1, 1));
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    grid->setFocus();
    // Backtab leaves toward the earlier edit, and neither Tab press moved the current cell.
    QTest::keyClick(grid, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), before);
    EXPECT_EQ(grid->currentIndex(), model.index(1, 1));
    // The test also expects the horizontal header not to highlight sections.
    EXPECT_FALSE(grid->horizontalHeader()->highlightSections());
}

TEST_F(DialogChromeTest, AWindowShownWhileItsOwnerIsDisabledTakesInput)
{
    DialogChrome::watchApplication();
    QWidget owner;
    owner.show();
    // Made before the owner is switched off, as the log window is.
    QDialog offered(&owner);
    auto *edit = new QLineEdit(&offered);
    QDialog switchedOff(&owner);
    switchedOff.setEnabled(false);
    owner.setEnabled(false);

    // Showing offered while its owner is disabled must leave it and its edit enabled, so typing
    // reaches the edit.
    offered.show();
    switchedOff.show();
    EXPECT_TRUE(offered.isEnabled());
    EXPECT_TRUE(edit->isEnabled());
    QTest::keyClicks(edit, QStringLiteral("typed"));
    EXPECT_EQ(edit->text(), QStringLiteral("typed"));
    // The owner stays as it was set, and so does a window switched off itself.
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_FALSE(switchedOff.isEnabled());
    // Back on, the owner takes its windows along as before.
    offered.hide();
    // With offered hidden, re-enabling the owner leaves offered enabled as well.
    owner.setEnabled(true);
    EXPECT_TRUE(offered.isEnabled());
}

TEST_F(DialogChromeTest, HelpAskedForFromAModalDialogCanBeUsedAtOnceAndOutlivesIt)
{
    // The pages go to the router's own window this time.
    m_help.router->setShowsWindow(true);
    QFile long42(m_help.dir.filePath(QStringLiteral("topic42.html")));
    ASSERT_TRUE(long42.open(QIODevice::WriteOnly));
    // 200 paragraphs make the page taller than the window, so End has somewhere to scroll.
    long42.write("<html><body>" + QByteArray("<p>line</p>").repeated(200) + "</body></html>");
    long42.close();

    auto dialog = std::make_unique<Dialog>(42);
    // An application-modal dialog blocks input to other windows; the help window opened from it
    // must still take keys.
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QTest::keyClick(dialog->edit, Qt::Key_F1);
    // QPointer turns null if the help window is destroyed, which the check after the dialog's
    // deletion relies on.
    QPointer<QTextBrowser> help = m_help.router->helpWindow();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));

    // Keys reach it through the window system, where a blocked window gets none.
    auto selectAllThroughTheWindow = [&] {
        help->setFocus();
        QTextCursor cursor = help->textCursor();
        cursor.clearSelection();
        help->setTextCursor(cursor);
        QTest::keyClick(help->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        return help->textCursor().hasSelection();
    };
    EXPECT_TRUE(selectAllThroughTheWindow());
    QTest::keyClick(help->windowHandle(), Qt::Key_End);
    EXPECT_TRUE(waitUntil([&] { return help->verticalScrollBar()->value() > 0; }));

    // The dialog closes and goes; the help stays open and usable.
    dialog->close();
    // Deletes the dialog; the help window must survive it and stay visible.
    dialog.reset();
    ASSERT_FALSE(help.isNull());
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(selectAllThroughTheWindow());
    help->close();
}
