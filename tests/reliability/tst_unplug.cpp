// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The card going away under the running program, on the fake driver: at a cycle
// picked from a seed, between cycles (the next open fails) or in the middle of an
// acquisition (a block read fails, then every open). Whatever the moment, the user
// sees one "Error" box, the acquisition is idle again, the card hears nothing after
// the failure but the closing calls, and it works again once it is back. A command
// button's box held open while cycles keep running behind it must not let a
// cycle run inside another one or stack error boxes.
#include "acquisitioncycles.h"
#include "fakedriver.h"
#include "messageboxrecorder.h"
#include "widget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QtTest>

namespace {

// Block reads per cycle on the fake's four-channel card: the first read of 256
// values plus seven of 4096 for 6400 samples.
constexpr int ReadsPerCycle = 8;

QPushButton *Button(Widget &w, const char *name)
{
    return w.findChild<QPushButton *>(QString::fromLatin1(name));
}

int Count(const QStringList &calls, const QString &prefix)
{
    int n = 0;
    for (const QString &call : calls)
        n += call.startsWith(prefix) ? 1 : 0;
    return n;
}

// Empty when every open session is closed before the next one opens; otherwise
// says where it is not. The failing last open (it returned -1) opens nothing.
QString OverlappingSessions(const QStringList &calls, bool lastOpenFailed)
{
    bool open = false;
    for (int i = 0; i < calls.size(); ++i) {
        const QString &call = calls.at(i);
        if (call.startsWith(QLatin1String("ORX_OpenDevice("))) {
            if (open)
                return QStringLiteral("call %1 opens an open card").arg(i);
            open = !(lastOpenFailed && i == calls.size() - 1);
        } else if (!open) {
            return QStringLiteral("call %1 (%2) outside a session").arg(i).arg(call);
        } else if (call.startsWith(QLatin1String("ORX_CloseDevice("))) {
            open = false;
        }
    }
    return open ? QStringLiteral("the card is left open") : QString();
}

// Counts visible "Error" boxes and remembers the most at any one time.
class ErrorBoxWatch : public QObject
{
public:
    ErrorBoxWatch()
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            int open = 0;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                open += box && box->isVisible() && box->windowTitle() == QLatin1String("Error") ? 1 : 0;
            }
            most = qMax(most, open);
        });
        timer.start(2);
    }
    int most = 0;

private:
    QTimer timer;
};

} // namespace

class TestUnplug : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void unplugAtRandomCycle_data();
    void unplugAtRandomCycle();
    void commandBoxHeldWhileCardGoes_data();
    void commandBoxHeldWhileCardGoes();

private:
    FakeDriver fake;
};

void TestUnplug::initTestCase()
{
    QVERIFY2(fake.isLoaded(), "the fake driver must be first on the library search path");
}

void TestUnplug::init()
{
    fake.reset();
    QVERIFY(!TimerEnable);
}

void TestUnplug::cleanup()
{
    TimerEnable = false;
    DAQTimer_ms = 200;
}

void TestUnplug::unplugAtRandomCycle_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("period");
    QTest::addColumn<bool>("duringAcquisition");
    // The program's own period, and a short one at which ticks fall due while a
    // cycle is still inside the driver.
    const quint32 seeds[] = {1, 7, 42, 1009, 65537, 4000000007u};
    for (quint32 seed : seeds) {
        for (bool during : {false, true}) {
            const int period = seed % 2 ? 10 : 200;
            QTest::addRow("seed %u, %s, %d ms", seed, during ? "during a read" : "between opens", period)
                << seed << period << during;
        }
    }
}

void TestUnplug::unplugAtRandomCycle()
{
    QFETCH(quint32, seed);
    QFETCH(int, period);
    QFETCH(bool, duringAcquisition);
    QRandomGenerator random(seed);
    // Cycles that complete before the card goes.
    const int goodCycles = period == 200 ? random.bounded(0, 4) : random.bounded(0, 25);
    QString error;
    int failingRead = 0;
    if (duringAcquisition) {
        // Both opens of the next cycle still succeed; one of its reads fails, and
        // from then on the card is gone.
        failingRead = goodCycles * ReadsPerCycle + random.bounded(1, ReadsPerCycle + 1);
        fake.refuse("ORX_DataIn", failingRead);
        fake.setUnplugAfterOpens(2 * goodCycles + 2);
        error = QStringLiteral("DataInError");
    } else {
        // Gone before the next cycle's descriptor read or before its acquisition.
        fake.setUnplugAfterOpens(2 * goodCycles + random.bounded(0, 2));
        error = QStringLiteral("OpenDeviceError");
    }
    DAQTimer_ms = period;

    Widget w;
    w.show();
    auto *timer = w.findChild<QTimer *>();
    MessageBoxRecorder recorder;
    QTest::mouseClick(Button(w, "DataAcquisition"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.boxes().isEmpty(), 20000);

    QVERIFY(!TimerEnable);
    QVERIFY(!timer->isActive());
    QCOMPARE(Button(w, "DataAcquisition")->text(), QStringLiteral("DataAcquisition"));
    const QStringList atFailure = fake.calls();
    // Well past several periods: nothing more may happen on its own.
    QTest::qWait(qMax(6 * period, 300));
    QCOMPARE(recorder.titlesAndTexts(), QStringList{QStringLiteral("Error / ") + error});
    const QStringList calls = fake.calls();
    QCOMPARE(calls, atFailure);

    const QString overlap = OverlappingSessions(calls, !duringAcquisition);
    QVERIFY2(overlap.isEmpty(), qPrintable(overlap));
    QCOMPARE(fake.openCount(), fake.closeCount());
    if (duringAcquisition) {
        QCOMPARE(Count(calls, QStringLiteral("ORX_DataIn(buf,256,")), goodCycles + 1);
        // The failing read is followed by nothing but the closing calls.
        int reads = 0;
        int failedAt = -1;
        for (int i = 0; i < calls.size() && failedAt < 0; ++i) {
            if (calls.at(i).startsWith(QLatin1String("ORX_DataIn(")) && ++reads == failingRead)
                failedAt = i;
        }
        QVERIFY(failedAt >= 0);
        const QStringList after = calls.mid(failedAt + 1);
        QVERIFY2(!after.isEmpty() && after.last() == QLatin1String("ORX_CloseDevice(1)"), qPrintable(after.join(' ')));
        for (const QString &call : after)
            QVERIFY2(call == QLatin1String("ORX_Stop(1)") || call == QLatin1String("ORX_CloseDevice(1)"),
                     qPrintable(after.join(' ')));
    } else {
        QCOMPARE(Count(calls, QStringLiteral("ORX_DataIn(buf,256,")), goodCycles);
        QCOMPARE(calls.last(), QStringLiteral("ORX_OpenDevice(0)"));
    }

    // The card is back: the acquisition starts again and keeps running.
    fake.replug();
    fake.clearCalls();
    QVERIFY(RunCycles(w, fake, 2, 5000));
    QCOMPARE(recorder.boxes().size(), 1);
    QCOMPARE(fake.openCount(), fake.closeCount());
}

void TestUnplug::commandBoxHeldWhileCardGoes_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("goodCycles");
    QTest::newRow("200 ms, card goes after 3 cycles") << 200 << 3;
    QTest::newRow("10 ms, card goes after 40 cycles") << 10 << 40;
}

void TestUnplug::commandBoxHeldWhileCardGoes()
{
    QFETCH(int, period);
    QFETCH(int, goodCycles);
    DAQTimer_ms = period;
    // The reset's own open comes first, then two per cycle.
    fake.setUnplugAfterOpens(1 + 2 * goodCycles);

    Widget w;
    w.show();
    MessageBoxRecorder recorder;
    recorder.holdBoxesTitled(QStringLiteral("Success"));
    recorder.holdBoxesTitled(QStringLiteral("Error"));
    ErrorBoxWatch errors;
    QTest::mouseClick(Button(w, "DataAcquisition"), Qt::LeftButton);

    // Runs inside the boxes' event loops: once the error box has been open for
    // many periods, note what happened meanwhile and let both boxes go.
    int bothOpen = -1;
    bool runningWhileErrorOpen = true;
    int callsWhenErrorShown = -1;
    int callsBeforeRelease = -2;
    QElapsedTimer sinceError;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        if (recorder.heldOpen() < 2)
            return;
        if (!sinceError.isValid()) {
            sinceError.start();
            callsWhenErrorShown = fake.calls().size();
            return;
        }
        if (sinceError.elapsed() < qMax(10 * period, 500))
            return;
        bothOpen = recorder.heldOpen();
        runningWhileErrorOpen = TimerEnable;
        callsBeforeRelease = fake.calls().size();
        watcher.stop();
        recorder.release();
    });
    watcher.start(5);
    // Returns once the held Success box is closed.
    QTest::mouseClick(Button(w, "ResetDevice"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.heldOpen() == 0, 5000);

    QCOMPARE(bothOpen, 2);
    QVERIFY(!runningWhileErrorOpen);
    QCOMPARE(callsBeforeRelease, callsWhenErrorShown);
    QCOMPARE(errors.most, 1);
    QCOMPARE(recorder.titlesAndTexts(),
             (QStringList{QStringLiteral("Success / The device has been successfully reset!"),
                          QStringLiteral("Error / OpenDeviceError")}));
    const QStringList calls = fake.calls();
    const QString overlap = OverlappingSessions(calls, true);
    QVERIFY2(overlap.isEmpty(), qPrintable(overlap));
    QCOMPARE(Count(calls, QStringLiteral("ORX_DataIn(buf,256,")), goodCycles);
    QCOMPARE(fake.openCount(), fake.closeCount());
    QVERIFY(!TimerEnable);
}

QTEST_MAIN(TestUnplug)
#include "tst_unplug.moc"
