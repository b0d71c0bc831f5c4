#include "ui/MainWindow.h"

namespace vesk {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TMain_F"));
}

} // namespace vesk
