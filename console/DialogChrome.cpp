#include "DialogChrome.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {
const char *const HelpContextProperty = "helpContext";
const char *const EscapeFilterName = "ignoreEscape";

// Eats an Escape that reached the dialog itself, that is one no inner
// control took.
class EscapeFilter : public QObject
{
public:
    explicit EscapeFilter(QDialog *dialog)
        : QObject(dialog)
    {
        setObjectName(QLatin1String(EscapeFilterName));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != parent() || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        event->accept();
        return true;
    }
};

// Settles each grid and list as it is first polished, so that windows built
// later get the same keys and look without doing anything.
class Conventions : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto *view = qobject_cast<QAbstractItemView *>(watched))
                settle(view);
        } else if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *window = static_cast<QWidget *>(watched);
            // Qt disables a window with the window it belongs to; a box or
            // the log shown while a long operation has the main window
            // disabled must take input all the same.
            if (window->isWindow() && !window->isEnabled() && !window->testAttribute(Qt::WA_ForceDisabled))
                window->setEnabled(true);
        }
        return false;
    }

private:
    static void settle(QAbstractItemView *view)
    {
        // Otherwise Tab walks the cells and never leaves the grid.
        view->setTabKeyNavigation(false);
        if (auto *table = qobject_cast<QTableView *>(view)) {
            // With whole rows selected every title would turn bold.
            table->horizontalHeader()->setHighlightSections(false);
            table->verticalHeader()->setHighlightSections(false);
        }
    }
};
} // namespace

HelpRequestEvent::HelpRequestEvent(int context)
    : QEvent(eventType())
    , m_context(context)
{
}

QEvent::Type HelpRequestEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

namespace DialogChrome {

void setHelpContext(QWidget *window, int context)
{
    window->setProperty(HelpContextProperty, context);
}

int helpContext(const QWidget *widget)
{
    // A page or panel may carry a context of its own; the nearest one counts.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(HelpContextProperty);
        if (value.isValid())
            return value.toInt();
        // A drop-down or pop-up menu belongs to the window it opened from.
        if (w->isWindow() && w->windowType() != Qt::Popup)
            break;
    }
    return 0;
}

void requestHelp(QWidget *widget)
{
    const int context = helpContext(widget);
    if (context <= 0)
        return;
    HelpRequestEvent event(context);
    QCoreApplication::sendEvent(widget, &event);
}

void centre(QWidget *window)
{
    // A window given its size keeps it; the others take the size of their contents.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen)
        window->move(screen->availableGeometry().center() - window->rect().center());
}

QDialogButtonBox *addButtonBox(QDialog *dialog, QDialogButtonBox::StandardButtons buttons)
{
    auto *box = new QDialogButtonBox(buttons, dialog);
    box->setObjectName(QStringLiteral("buttonBox"));
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(box, &QDialogButtonBox::helpRequested, dialog, [dialog] { requestHelp(dialog); });
    if (QPushButton *help = box->button(QDialogButtonBox::Help))
        help->setAutoDefault(false);
    const QList<QAbstractButton *> all = box->buttons();
    const bool cancels = std::any_of(all.begin(), all.end(), [box](QAbstractButton *button) {
        return box->buttonRole(button) == QDialogButtonBox::RejectRole;
    });
    if (!cancels)
        ignoreEscape(dialog);
    if (dialog->layout())
        dialog->layout()->addWidget(box);
    return box;
}

QPushButton *boxButton(QDialogButtonBox *box, QDialogButtonBox::StandardButton which, const char *name,
                       const QString &caption)
{
    QPushButton *button = box->button(which);
    button->setObjectName(QLatin1String(name));
    if (!caption.isEmpty())
        button->setText(caption);
    return button;
}

void ignoreEscape(QDialog *dialog)
{
    if (dialog->findChild<QObject *>(QLatin1String(EscapeFilterName), Qt::FindDirectChildrenOnly))
        return;
    dialog->installEventFilter(new EscapeFilter(dialog));
}

void watchApplication()
{
    static QPointer<Conventions> conventions;
    if (conventions || !qApp)
        return;
    conventions = new Conventions(qApp);
    qApp->installEventFilter(conventions);
}

} // namespace DialogChrome
