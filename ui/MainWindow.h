#pragma once

#include <QMainWindow>

namespace vesk {

// The main window: five pages of options, the two folder lists, Start and Exit.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace vesk
