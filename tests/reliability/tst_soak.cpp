// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// A long run of the whole program on the simulated 16-channel card in fast mode, its
// timer driving cycle after cycle: after a warm-up of 100 cycles nothing may keep
// growing (what is sampled and the limits: docs/reliability.md, "What is tested").
// Size: ORX_SOAK_CYCLES (default 10000).
#include "messageboxrecorder.h"
#include "sanitizers.h"
#include "widget.h"

#include <QAbstractAxis>
#include <QAbstractSeries>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QGraphicsScene>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

#include <mutex>
#include <unordered_set>

// Qt's table of hooks for debugging tools (the layout of QtCore's qhooks_p.h):
// entry 0 is the table's version, 1 its size, 3 and 4 are called on the
// construction and destruction of every QObject.
extern "C" Q_CORE_EXPORT quintptr qtHookData[];

namespace {

enum HookIndex {
    HookDataVersion = 0,
    HookDataSize = 1,
    AddQObject = 3,
    RemoveQObject = 4
};

// Every QObject made on the GUI thread and not yet destroyed. Objects of other
// threads are left out: Qt's global thread pool starts and retires its workers
// on a schedule of its own (idle ones expire after 30 s), so their count says
// nothing about the program.
std::mutex LiveMutex;
std::unordered_set<QObject *> Live;
Qt::HANDLE GuiThread = nullptr;

void ObjectAdded(QObject *object)
{
    if (QThread::currentThreadId() != GuiThread)
        return;
    const std::lock_guard<std::mutex> lock(LiveMutex);
    Live.insert(object);
}

void ObjectRemoved(QObject *object)
{
    const std::lock_guard<std::mutex> lock(LiveMutex);
    Live.erase(object);
}

struct Census {
    long objects = 0;
    int series = 0;
    int axes = 0;
};

// Runs on the GUI thread, where every object in Live also dies, so each one is
// whole while it is looked at. The thread pool's own thread objects are made on
// the GUI thread too; they are not counted, for the reason above.
Census TakeCensus()
{
    const std::lock_guard<std::mutex> lock(LiveMutex);
    Census census;
    for (QObject *object : Live) {
        if (qobject_cast<QThread *>(object))
            continue;
        ++census.objects;
        census.series += qobject_cast<QAbstractSeries *>(object) ? 1 : 0;
        census.axes += qobject_cast<QAbstractAxis *>(object) ? 1 : 0;
    }
    return census;
}

long ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * sysconf(_SC_PAGESIZE) : -1;
}

struct Sample {
    int cycle;
    long resident;
    Census live;
    int chartSeries;
    int chartAxes;
    int sceneItems;
};

int SoakCycles()
{
    bool ok = false;
    const int cycles = qEnvironmentVariableIntValue("ORX_SOAK_CYCLES", &ok);
    return ok ? cycles : 10000;
}

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT

public:
    TestSoak()
    {
        // QtTest gives up on a test function after five minutes unless told
        // otherwise before the first one starts; a full run takes longer. Allow
        // half a second a cycle, far more than even a sanitized cycle needs.
        if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
            qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(60000 + qint64(SoakCycles()) * 500));
    }

private slots:
    void initTestCase();
    void cleanup();
    void longRun();
};

void TestSoak::initTestCase()
{
    // The simulated card's settings are read when it is first opened.
    qputenv("ORX_SIM_CHANNELS", "16");
    qputenv("ORX_SIM_FAST", "1");
    QVERIFY2(qtHookData[HookDataVersion] >= 1 && qtHookData[HookDataSize] > RemoveQObject,
             "this Qt has no object hooks");
    GuiThread = QThread::currentThreadId();
    qtHookData[AddQObject] = reinterpret_cast<quintptr>(&ObjectAdded);
    qtHookData[RemoveQObject] = reinterpret_cast<quintptr>(&ObjectRemoved);
}

void TestSoak::cleanup()
{
    TimerEnable = false;
    DAQTimer_ms = 200;
}

void TestSoak::longRun()
{
    const int cycles = SoakCycles();
    QVERIFY2(cycles >= 200, "a soak needs at least 100 cycles after the warm-up");

    // Cycle after cycle with no pause between them: the event loop still runs
    // between two cycles, so repaints and deferred deletions happen as usual.
    DAQTimer_ms = 0;
    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    MessageBoxRecorder recorder;
    auto *timer = w.findChild<QTimer *>();
    QChart *chart = w.findChild<QChartView *>()->chart();
    QGraphicsScene *scene = chart->scene();
    QVERIFY(timer && scene);
    // Connected after the window's own connection, so it counts finished cycles.
    // A plain counter: a signal spy would grow by an entry every cycle.
    int finished = 0;
    connect(timer, &QTimer::timeout, this, [&finished] { ++finished; });

    QList<Sample> samples;
    samples.reserve(cycles / 100 + 1);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("DataAcquisition")), Qt::LeftButton);
    int next = 100;
    while (finished < cycles && recorder.boxes().isEmpty()) {
        QCoreApplication::processEvents();
        if (finished >= next) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            samples.append(Sample{finished, ResidentBytes(), TakeCensus(), int(chart->series().size()),
                                  int(chart->axes().size()), int(scene->items().size())});
            next += 100;
        }
    }
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("DataAcquisition")), Qt::LeftButton);
    QVERIFY2(recorder.boxes().isEmpty(), qPrintable(recorder.titlesAndTexts().join(QLatin1String("; "))));
    QVERIFY(samples.size() >= 2);

    QStringList trail;
    for (const Sample &s : samples)
        trail << QStringLiteral("%1:%2/%3").arg(s.cycle).arg(s.live.objects).arg(s.resident / 1024);
    qInfo("cycle:objects/resident kB  %s", qPrintable(trail.join(QLatin1Char(' '))));
    const Sample &first = samples.first();
    long most = first.resident;
    for (const Sample &s : samples) {
        most = qMax(most, s.resident);
        // The chart holds one series per channel and two axes, and no other
        // series or axis lives anywhere in the process.
        QCOMPARE(s.chartSeries, 16);
        QCOMPARE(s.chartAxes, 2);
        QCOMPARE(s.live.series, 16);
        QCOMPARE(s.live.axes, 2);
        QCOMPARE(s.sceneItems, first.sceneItems);
        QCOMPARE(s.live.objects, first.live.objects);
    }
    const Sample &last = samples.last();
    qInfo("%d cycles at 16 channels; after cycle %d: %.2f MB resident, %ld QObjects (%d series, %d axes), "
          "%d scene items; after cycle %d: %.2f MB resident (growth %+.1f kB, peak %+.1f kB), %ld QObjects "
          "(%d series, %d axes), %d scene items",
          last.cycle, first.cycle, first.resident / 1048576.0, first.live.objects, first.live.series,
          first.live.axes, first.sceneItems, last.cycle, last.resident / 1048576.0,
          (last.resident - first.resident) / 1024.0, (most - first.resident) / 1024.0, last.live.objects,
          last.live.series, last.live.axes, last.sceneItems);
#ifndef ORX_UNDER_ASAN
    QVERIFY2(most - first.resident < 1024 * 1024,
             qPrintable(QStringLiteral("resident memory grew by %1 kB").arg((most - first.resident) / 1024.0)));
#endif
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
