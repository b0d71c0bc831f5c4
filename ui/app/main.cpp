// veskwin: the desktop program. The main window holds the options and the folder lists.

#include "ui/MainWindow.h"
#include "ui/ZoomStyle.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(new vesk::ZoomStyle);
    vesk::MainWindow window;
    window.show();
    return app.exec();
}
