// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The periodic acquisition on the fake driver: the start/stop toggle, one cycle's calls,
// the channel count taken from the descriptor, and how a failing cycle ends.
#include "acquisitioncycles.h"
#include "fakedriver.h"
#include "messageboxrecorder.h"
#include "showntext.h"
#include "widget.h"

#include <QChart>
#include <QChartView>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestCycle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void toggle();
    void twoQuickClicksRunNoCycle();
    void oneCycle();
    void channelCountFromDescriptor_data();
    void channelCountFromDescriptor();
    void failingCycleEndsOnce_data();
    void failingCycleEndsOnce();
    void cycleKeepsRunningBehindCommandBox();
    void noCycleAfterStopOrCloseOnASlowCard_data();
    void noCycleAfterStopOrCloseOnASlowCard();

private:
    static QPushButton *acquisition(Widget &w)
    {
        return w.findChild<QPushButton *>(QStringLiteral("DataAcquisition"));
    }
    // The calls of the first cycle: a starved machine may run a second cycle before the test
    // gets to stop the timer, so whole-log counts would depend on the machine's load.
    static QStringList firstCycle(const QStringList &calls)
    {
        const int read = int(calls.indexOf(QStringLiteral("ORX_DataIn(buf,256,1)")));
        const int close = read < 0 ? -1 : int(calls.indexOf(QStringLiteral("ORX_CloseDevice(1)"), read));
        return close < 0 ? calls : calls.mid(0, close + 1);
    }
    FakeDriver fake;
};

void TestCycle::initTestCase()
{
    QVERIFY2(fake.isLoaded(), "the fake driver must be first on the library search path");
}

void TestCycle::init()
{
    fake.reset();
    QVERIFY(!TimerEnable);
}

// Qt Test calls this even after a failed check has left a test early, when the flag may still be
// set and would make the next init() fail.
void TestCycle::cleanup()
{
    // Each test leaves the process-wide state idle (the window that ran is gone).
    TimerEnable = false;
}

void TestCycle::toggle()
{
    Widget w;
    w.show();
    // Found by type alone, which works because the window has one timer.
    auto *timer = w.findChild<QTimer *>();
    QTest::mouseClick(acquisition(w), Qt::LeftButton);
    QVERIFY(TimerEnable);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 200);
    QCOMPARE(acquisition(w)->text(), QStringLiteral("Stop"));

    QTest::mouseClick(acquisition(w), Qt::LeftButton);
    QVERIFY(!TimerEnable);
    QVERIFY(!timer->isActive());
    QCOMPARE(acquisition(w)->text(), QStringLiteral("DataAcquisition"));
}

void TestCycle::twoQuickClicksRunNoCycle()
{
    Widget w;
    w.show();
    // Back to back, well within one period: the first cycle is never due.
    QTest::mouseClick(acquisition(w), Qt::LeftButton);
    QTest::mouseClick(acquisition(w), Qt::LeftButton);
    // Two full periods, long enough for a timer that was not really stopped to leave calls in the
    // log.
    QTest::qWait(400);
    QVERIFY2(fake.calls().isEmpty(), qPrintable(fake.calls().join(' ')));
    QVERIFY(!TimerEnable);
}

void TestCycle::oneCycle()
{
    // Full scale on every channel of every instant: the chart's vertical axis fits it.
    fake.setRawPattern({8388608, -8388608, 4194304, 0});
    Widget w;
    w.show();
    MessageBoxRecorder recorder;
    QVERIFY(RunCycles(w, fake, 1, 2000));

    QVERIFY(recorder.boxes().isEmpty());
    const QStringList calls = fake.calls();
    const QStringList expected{
        "ORX_OpenDevice(0)", "ORX_GetDeviceDescriptor(buf,64,1)", "ORX_CloseDevice(1)",
        "ORX_OpenDevice(0)", "ORX_Stop(1)", "ORX_Configure(64000,0,1)",
        "ORX_Configure_Gain(1,0,1)", "ORX_Configure_Gain(2,0,1)", "ORX_Configure_Gain(3,0,1)",
        "ORX_Configure_Gain(4,0,1)", "ORX_TimeOut(500,1)", "ORX_Start(1)", "ORX_DataIn(buf,256,1)",
        "ORX_DataIn(buf,4096,1)", "ORX_DataIn(buf,4096,1)", "ORX_DataIn(buf,4096,1)",
        "ORX_DataIn(buf,4096,1)", "ORX_DataIn(buf,4096,1)", "ORX_DataIn(buf,4096,1)",
        "ORX_DataIn(buf,4096,1)", "ORX_Stop(1)", "ORX_CloseDevice(1)"};
    QCOMPARE(calls.mid(0, expected.size()), expected);

    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("InfLabel"))->text(),
             QStringLiteral("采样率 = 64000\n采集时长 = 0.1秒\n放大倍数 = 1"));
    QChart *chart = w.findChild<QChartView *>()->chart();
    QCOMPARE(ShownTitle(chart), QStringLiteral("FAKECARD-4采集卡波形图"));
    QCOMPARE(chart->series().size(), 4);
    auto *ch1 = qobject_cast<QLineSeries *>(chart->series().first());
    QCOMPARE(ch1->name(), QStringLiteral("CH1"));
    QCOMPARE(ch1->count(), 800);
    QCOMPARE(ch1->at(0).y(), 5.16);
    auto *ch2 = qobject_cast<QLineSeries *>(chart->series().at(1));
    QCOMPARE(ch2->at(799).y(), -5.16);
    auto *ch3 = qobject_cast<QLineSeries *>(chart->series().at(2));
    QCOMPARE(ch3->at(5).y(), 2.58);
}

// The tenth character, index 9, decides the channel count. Digits 2, 4 and 8 stand for themselves,
// 6 stands for 16, and anything else, or a descriptor too short to have that character, leaves 4.
void TestCycle::channelCountFromDescriptor_data()
{
    QTest::addColumn<QByteArray>("descriptor");
    QTest::addColumn<int>("channels");
    QTest::newRow("'2'") << QByteArray("ORX-DAQ-C2") << 2;
    QTest::newRow("'4'") << QByteArray("ORX-DAQ-C4") << 4;
    QTest::newRow("'8'") << QByteArray("ORX-DAQ-C8") << 8;
    QTest::newRow("'6' means 16") << QByteArray("ORX-DAQ-16") << 16;
    QTest::newRow("'3' keeps 4") << QByteArray("ORX-DAQ-C3") << 4;
    QTest::newRow("short descriptor keeps 4") << QByteArray("ORX-8") << 4;
    // Index 9 holds the 4 and index 10 the 8, so code that took the last character would configure
    // eight channels.
    QTest::newRow("digit beyond index 9 ignored") << QByteArray("ORX-DAQ-C48") << 4;
}

void TestCycle::channelCountFromDescriptor()
{
    QFETCH(QByteArray, descriptor);
    QFETCH(int, channels);
    fake.setDescriptor(descriptor);
    Widget w;
    w.show();
    MessageBoxRecorder recorder;
    QVERIFY(RunCycles(w, fake, 1, 2000));

    const QStringList calls = firstCycle(fake.calls());
    QCOMPARE(calls.filter(QStringLiteral("ORX_Configure_Gain(")).size(), channels);
    QVERIFY(calls.contains(QStringLiteral("ORX_DataIn(buf,%1,1)").arg(channels * 1024)));
    QChart *chart = w.findChild<QChartView *>()->chart();
    QCOMPARE(chart->series().size(), channels);
    QCOMPARE(chart->series().last()->name(), QStringLiteral("CH%1").arg(channels));
    QCOMPARE(ShownTitle(chart), QString::fromLatin1(descriptor.left(10)) + QStringLiteral("采集卡波形图"));
    QVERIFY(recorder.boxes().isEmpty());
}

void TestCycle::failingCycleEndsOnce_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<int>("nth");
    QTest::addColumn<QString>("error");
    QTest::newRow("descriptor refused") << "ORX_GetDeviceDescriptor" << 1 << "GetDeviceDescriptorError";
    // The first read is the 256 one, so the third is the second block and the failure comes in the
    // middle of the data.
    QTest::newRow("block read refused") << "ORX_DataIn" << 3 << "DataInError";
    QTest::newRow("gain refused") << "ORX_Configure_Gain" << 2 << "GainError";
    // The first cycle uses two opens, so the third is the one with which the second cycle asks for
    // the descriptor.
    QTest::newRow("card gone in the second cycle") << "unplug" << 3 << "OpenDeviceError";
}

void TestCycle::failingCycleEndsOnce()
{
    QFETCH(QString, refused);
    QFETCH(int, nth);
    QFETCH(QString, error);
    if (refused == QLatin1String("unplug"))
        fake.setUnplugAfterOpens(nth - 1);
    else
        fake.refuse(qPrintable(refused), nth);

    Widget w;
    w.show();
    auto *timer = w.findChild<QTimer *>();
    MessageBoxRecorder recorder;
    QTest::mouseClick(acquisition(w), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.boxes().isEmpty(), 3000);
    QVERIFY(!TimerEnable);
    QVERIFY(!timer->isActive());
    QCOMPARE(acquisition(w)->text(), QStringLiteral("DataAcquisition"));

    const int callsAfterFailure = fake.calls().size();
    QTest::qWait(700);
    QCOMPARE(recorder.titlesAndTexts(), QStringList{QStringLiteral("Error / ") + error});
    QCOMPARE(fake.calls().size(), callsAfterFailure);
    QCOMPARE(fake.openCount(), fake.closeCount());

    // The card is back: starting again works.
    fake.reset();
    QVERIFY(RunCycles(w, fake, 1, 2000));
    QCOMPARE(recorder.boxes().size(), 1);
}

void TestCycle::cycleKeepsRunningBehindCommandBox()
{
    Widget w;
    w.show();
    MessageBoxRecorder recorder;
    recorder.holdBoxesTitled(QStringLiteral("Success"));
    QTest::mouseClick(acquisition(w), Qt::LeftButton);

    // Three cycles while the box is open, however slowly the machine runs them; the box
    // closes after ten seconds regardless, and the count below then tells what happened.
    int cyclesWhileOpen = -1;
    QElapsedTimer open;
    open.start();
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (recorder.heldOpen() == 0 || (CyclesBegun(fake) < 3 && open.elapsed() < 10000))
            return;
        cyclesWhileOpen = CyclesBegun(fake);
        watch.stop();
        recorder.release();
    });
    watch.start(20);
    // Returns only once the Success box has been closed.
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("ResetDevice")), Qt::LeftButton);

    QVERIFY2(cyclesWhileOpen >= 3, qPrintable(QString::number(cyclesWhileOpen)));
    QVERIFY(TimerEnable);
    QTest::mouseClick(acquisition(w), Qt::LeftButton);
    QCOMPARE(recorder.titlesAndTexts(),
             QStringList{QStringLiteral("Success / The device has been successfully reset!")});
    QCOMPARE(fake.openCount(), fake.closeCount());
}

void TestCycle::noCycleAfterStopOrCloseOnASlowCard_data()
{
    QTest::addColumn<bool>("close"); // close the window instead of clicking Stop
    QTest::newRow("Stop") << false;
    QTest::newRow("close") << true;
}

void TestCycle::noCycleAfterStopOrCloseOnASlowCard()
{
    QFETCH(bool, close);
    // Eight reads of 60 ms: each cycle outlasts the 200 ms period by far.
    fake.setReadDelay(60);
    Widget w;
    w.show();
    MessageBoxRecorder recorder;

    // The user acts 550 ms after the start, while the first cycle (due at 200 ms) is
    // inside the driver. The action waits for the cycle to return, and so does the
    // acquisition's next tick, due since 400 ms. Once the user has acted, no cycle may
    // start: whatever ran by the time the action is handled ran before it.
    int opensWhenHandled = -1;
    QTimer action;
    action.setSingleShot(true);
    connect(&action, &QTimer::timeout, &w, [&] {
        opensWhenHandled = fake.openCount();
        if (close)
            w.close();
        else
            acquisition(w)->click();
    });
    QTest::mouseClick(acquisition(w), Qt::LeftButton);
    action.start(550);
    QTRY_VERIFY_WITH_TIMEOUT(opensWhenHandled >= 0, 10000);
    // Two opens per cycle: the cycle the user acted during, and nothing after it.
    QCOMPARE(opensWhenHandled, 2);
    QTest::qWait(3 * DAQTimer_ms + 500);
    QCOMPARE(fake.openCount(), 2);
    QVERIFY(!TimerEnable);
    QCOMPARE(acquisition(w)->text(), QStringLiteral("DataAcquisition"));
    QVERIFY(recorder.boxes().isEmpty());
}

QTEST_MAIN(TestCycle)
#include "tst_cycle.moc"
