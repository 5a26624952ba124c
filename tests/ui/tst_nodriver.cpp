// Run where the library search finds no driver at all.
#include "messageboxrecorder.h"
#include "widget.h"

#include <QLibrary>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "orx_driver.h"

class TestNoDriver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandButtons_data();
    void commandButtons();
    void acquisitionEndsWithOneBox();
};

void TestNoDriver::initTestCase()
{
    QLibrary library(QStringLiteral(ORX_DRIVER_LIBRARY_NAME));
    QVERIFY2(!library.load(), "a driver is on the library search path");
}

void TestNoDriver::commandButtons_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"OpenDevice", "GetDeviceInformation", "SetUserInformation", "ResetDevice"})
        QTest::newRow(name) << name;
}

void TestNoDriver::commandButtons()
{
    QFETCH(QString, name);
    Widget w;
    w.show();
    MessageBoxRecorder recorder;
    QTest::mouseClick(w.findChild<QPushButton *>(name), Qt::LeftButton);
    QCOMPARE(recorder.titlesAndTexts(), QStringList{QStringLiteral("Error / LoadDLLError")});
}

void TestNoDriver::acquisitionEndsWithOneBox()
{
    Widget w;
    w.show();
    MessageBoxRecorder recorder;
    auto *button = w.findChild<QPushButton *>(QStringLiteral("DataAcquisition"));
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::qWait(100);
    QVERIFY(recorder.boxes().isEmpty());  // the first cycle runs one period later
    QTRY_COMPARE_WITH_TIMEOUT(recorder.boxes().size(), 1, 2000);
    QCOMPARE(recorder.titlesAndTexts(), QStringList{QStringLiteral("Error / LoadDLLError")});
    QCOMPARE(button->text(), QStringLiteral("DataAcquisition"));
    QVERIFY(!TimerEnable);
    QTest::qWait(600);
    QCOMPARE(recorder.boxes().size(), 1);
}

QTEST_MAIN(TestNoDriver)
#include "tst_nodriver.moc"
