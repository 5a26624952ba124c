// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The whole program on the simulated card, paced like a real one: the cycle, the chart
// it draws and the command buttons, with nothing but the simulator on the search path.
#include "messageboxrecorder.h"
#include "showntext.h"
#include "widget.h"

#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QtTest>

class TestSimulated : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void acquisitionCycle_data();
    void acquisitionCycle();
    void userInformationRoundTrip();
    void unpluggedCardEndsTheAcquisition();

private:
    static QPushButton *button(Widget &w, const char *name)
    {
        return w.findChild<QPushButton *>(QString::fromLatin1(name));
    }
};

void TestSimulated::cleanup()
{
    qunsetenv("ORX_SIM_CHANNELS");
    qunsetenv("ORX_SIM_UNPLUG_AFTER");
    TimerEnable = false;
}

void TestSimulated::acquisitionCycle_data()
{
    QTest::addColumn<QByteArray>("channels");
    QTest::newRow("4 channels") << QByteArray("4");
    QTest::newRow("16 channels") << QByteArray("16");
}

void TestSimulated::acquisitionCycle()
{
    QFETCH(QByteArray, channels);
    qputenv("ORX_SIM_CHANNELS", channels);
    const int channelCount = channels.toInt();

    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    MessageBoxRecorder recorder;
    QChart *chart = w.findChild<QChartView *>()->chart();
    auto *label = w.findChild<QLabel *>(QStringLiteral("InfLabel"));

    QTest::mouseClick(button(w, "DataAcquisition"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(chart->series().size() == channelCount, 5000);
    QTest::mouseClick(button(w, "DataAcquisition"), Qt::LeftButton);

    QVERIFY2(recorder.boxes().isEmpty(), qPrintable(recorder.titlesAndTexts().join('\n')));
    QVERIFY(ShownTitle(chart).endsWith(QStringLiteral("采集卡波形图")));
    QCOMPARE(label->text(), QStringLiteral("采样率 = 64000\n采集时长 = 0.1秒\n放大倍数 = 1"));

    // Every channel carries a live signal inside the card's range, and no two are alike.
    QList<QList<QPointF>> curves;
    for (int i = 0; i < channelCount; ++i) {
        auto *series = qobject_cast<QLineSeries *>(chart->series().at(i));
        QCOMPARE(series->name(), QStringLiteral("CH%1").arg(i + 1));
        QCOMPARE(series->count(), 800);
        double low = 1e9;
        double high = -1e9;
        for (const QPointF &point : series->points()) {
            low = qMin(low, point.y());
            high = qMax(high, point.y());
        }
        QVERIFY2(low >= -5.16 && high <= 5.16, qPrintable(QStringLiteral("CH%1").arg(i + 1)));
        curves.append(series->points());
    }
    for (int i = 0; i < curves.size(); ++i)
        for (int j = i + 1; j < curves.size(); ++j)
            QVERIFY2(curves[i] != curves[j], qPrintable(QStringLiteral("CH%1 = CH%2").arg(i + 1).arg(j + 1)));
}

void TestSimulated::userInformationRoundTrip()
{
    Widget w;
    w.show();
    MessageBoxRecorder recorder;
    QTest::mouseClick(button(w, "SetUserInformation"), Qt::LeftButton);
    QCOMPARE(recorder.titlesAndTexts(),
             QStringList{QStringLiteral("Success / Writing user information has been successful!!")});
    // The card reports back what it stored.
    const QString shown = w.findChild<QLabel *>(QStringLiteral("InfLabel"))->text();
    QVERIFY2(shown.contains(QStringLiteral("This is a Qt test!")), qPrintable(shown));

    recorder.clear();
    QTest::mouseClick(button(w, "OpenDevice"), Qt::LeftButton);
    QCOMPARE(recorder.titlesAndTexts(),
             QStringList{QStringLiteral("Success / The device has been successfully opened!")});
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("InfLabel"))->text().size(), 10);
}

void TestSimulated::unpluggedCardEndsTheAcquisition()
{
    // Two opens per cycle: the second cycle's descriptor read finds no card.
    qputenv("ORX_SIM_UNPLUG_AFTER", "2");
    Widget w;
    w.show();
    MessageBoxRecorder recorder;
    QTest::mouseClick(button(w, "DataAcquisition"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.boxes().isEmpty(), 5000);
    QTest::qWait(500);
    QCOMPARE(recorder.titlesAndTexts(), QStringList{QStringLiteral("Error / OpenDeviceError")});
    QCOMPARE(button(w, "DataAcquisition")->text(), QStringLiteral("DataAcquisition"));
    QVERIFY(!TimerEnable);
}

QTEST_MAIN(TestSimulated)
#include "tst_simulated.moc"
