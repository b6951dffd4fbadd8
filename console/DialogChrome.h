#pragma once

#include <QDialogButtonBox>
#include <QEvent>

class QDialog;
class QPushButton;
class QWidget;

// What every window of the console shares: its help context (read by F1 and
// by its Help button), centring on the screen and the standard button box.
// Help requests travel as a HelpRequestEvent to the window; the help router
// watches the application for them and for F1, so a dialog needs no link to
// the router of its own.
namespace DialogChrome {

// Help context of a window; 0 means none.
void setHelpContext(QWidget *window, int context);
// The help context of the window that holds widget; 0 when it has none.
int helpContext(const QWidget *widget);
// Asks for the help topic of the window that holds widget.
void requestHelp(QWidget *widget);

// Places a window in the middle of the available area of its screen; one
// not resized yet first takes the size of its contents.
void centre(QWidget *window);

// A button box at the bottom of dialog's layout with the given buttons: an
// accepting button accepts, a rejecting one rejects, Help asks for the
// dialog's help topic. The caller may reconnect any of them.
// A box without a rejecting button leaves Escape without effect, as
// ignoreEscape does.
QDialogButtonBox *addButtonBox(QDialog *dialog, QDialogButtonBox::StandardButtons buttons);
// One of the box's buttons, under the dialog's own name, and its caption
// unless caption is empty: then it keeps the box's standard one.
QPushButton *boxButton(QDialogButtonBox *box, QDialogButtonBox::StandardButton which, const char *name,
                       const QString &caption = QString());

// Escape does nothing in a dialog that no Cancel button answers: an edit is
// not abandoned or stored by it, and the close box stays the way out. A
// control that handles Escape itself (an open editor, a drop-down) still
// gets it first.
void ignoreEscape(QDialog *dialog);

// The keyboard and look every window of the console shares, for the whole
// application once: Tab and Backtab leave a grid or list (arrows move inside
// it), a table's titles stay plain while a row is selected, and a window
// shown while the window it belongs to is disabled takes input.
void watchApplication();

} // namespace DialogChrome

// A request for the help topic of a context.
class HelpRequestEvent : public QEvent
{
public:
    explicit HelpRequestEvent(int context);
    static QEvent::Type eventType();
    int context() const { return m_context; }

private:
    int m_context;
};
