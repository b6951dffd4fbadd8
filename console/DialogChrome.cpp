#include "DialogChrome.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QVariant>
#include <QWidget>

namespace {
const char *const HelpContextProperty = "helpContext";
}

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
        if (w->isWindow())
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
    if (dialog->layout())
        dialog->layout()->addWidget(box);
    return box;
}

} // namespace DialogChrome
