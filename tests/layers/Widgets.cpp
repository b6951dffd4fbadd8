// Must not build below the windows: the layers there have no widgets, so
// the plain include is not found.
#include <QWidget>

int main()
{
    QWidget widget;
    return widget.isVisible() ? 1 : 0;
}
