// Must not build below the windows: the cursor and everything else that
// draws is the windows' business, so the plain include is not found.
#include <QGuiApplication>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    return 0;
}
