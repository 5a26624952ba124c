// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// Run where the library search finds no driver at all.
#include "driversearch.h"
#include "messageboxrecorder.h"
#include "widget.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestNoDriver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandButtons_data();
    void commandButtons();
    void acquisitionEndsWithOneBox();
    void timerTickRunsCycle();
};

void TestNoDriver::initTestCase()
{
    QVERIFY_NO_DRIVER_FOUND();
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
    QVERIFY(recorder.boxes().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(recorder.boxes().size(), 1, 2000);
    // The first cycle runs one period after the click, not at once (a coarse timer may
    // fire up to 5 % early). Measured rather than sampled at a fixed wait, which a
    // starved machine could overrun.
    QVERIFY2(recorder.boxes().first().seenAfterMs >= DAQTimer_ms * 95 / 100,
             qPrintable(QString::number(recorder.boxes().first().seenAfterMs)));
    QCOMPARE(recorder.titlesAndTexts(), QStringList{QStringLiteral("Error / LoadDLLError")});
    QCOMPARE(button->text(), QStringLiteral("DataAcquisition"));
    QVERIFY(!TimerEnable);
    QTest::qWait(600);
    QCOMPARE(recorder.boxes().size(), 1);
}

void TestNoDriver::timerTickRunsCycle()
{
    // The timer reaches the cycle by itself, without the button: a tick fails at once
    // for want of a driver and reports it.
    Widget w;
    auto *timer = w.findChild<QTimer *>();
    QVERIFY(timer);
    MessageBoxRecorder recorder;
    timer->start(1);
    QTRY_COMPARE(recorder.boxes().size(), 1);
    QCOMPARE(recorder.titlesAndTexts(), QStringList{QStringLiteral("Error / LoadDLLError")});
    QVERIFY(!timer->isActive());
}

QTEST_MAIN(TestNoDriver)
#include "tst_nodriver.moc"
