// The yardstick for how fast a window can be on the screen: the least a Qt Widgets
// program does to show one window, and nothing else. Ends when its window is closed.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("One window"));
    window.resize(400, 200);
    window.show();
    return app.exec();
}
