// The reference for a program's start: a Qt widgets program and nothing
// else, linking only QtWidgets. It shows a window and quits once the event
// loop has run.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1200, 900);
    window.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
