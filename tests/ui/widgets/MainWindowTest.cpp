#include "ui/MainWindow.h"

#include <QtTest>

namespace vesk {

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void hasItsName()
    {
        MainWindow window;
        QCOMPARE(window.objectName(), QStringLiteral("TMain_F"));
    }
};

} // namespace vesk

QTEST_MAIN(vesk::MainWindowTest)
#include "MainWindowTest.moc"
