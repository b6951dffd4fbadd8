// Must not build below the windows: Qt's include root finds the header, but
// nothing there links the widgets, so the call is left undefined.
#include <QtWidgets/QMessageBox>

int main()
{
    return QMessageBox::information(nullptr, QString(), QString()) == QMessageBox::Ok ? 0 : 1;
}
