// Must not build below the windows: Qt's include root finds the header, but
// nothing there links Qt Gui, so the call is left undefined.
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>

int main()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    return 0;
}
