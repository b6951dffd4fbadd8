// Builds in every layer: the same program as the other probes, with Qt Core
// alone, so that they fail for their own include and call only.
#include <QtCore/QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return 0;
}
