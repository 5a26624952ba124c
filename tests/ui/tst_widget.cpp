// The window as the form builds it: structure, texts, the initial chart, the timer.
#include "widget.h"

#include <QAbstractSeries>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTimer>
#include <QValueAxis>
#include <QtTest>

class TestWidget : public QObject
{
    Q_OBJECT

private slots:
    void children();
    void geometry_data();
    void geometry();
    void texts_data();
    void texts();
    void windowTitleAndSize();
    void resizingKeepsChildrenFixed();
    void slotsInDeclarationOrder();
    void chartView();
    void initialChart();
    void timerConnectedNotStarted();
};

void TestWidget::children()
{
    Widget w;
    QCOMPARE(w.objectName(), QStringLiteral("Widget"));

    // Form widgets first, in the form's order, then the chart view and the timer.
    QStringList names;
    QStringList classes;
    for (QObject *child : w.children()) {
        if (!child->isWidgetType() && !qobject_cast<QTimer *>(child))
            continue;
        names.append(child->objectName());
        classes.append(QString::fromLatin1(child->metaObject()->className()));
    }
    QCOMPARE(names.mid(0, 6), (QStringList{"OpenDevice", "DataAcquisition", "SetUserInformation",
                                           "ResetDevice", "InfLabel", "GetDeviceInformation"}));
    QCOMPARE(classes, (QStringList{"QPushButton", "QPushButton", "QPushButton", "QPushButton", "QLabel",
                                   "QPushButton", "QChartView", "QTimer"}));
}

void TestWidget::geometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("OpenDevice") << "OpenDevice" << QRect(10, 530, 141, 61);
    QTest::newRow("DataAcquisition") << "DataAcquisition" << QRect(170, 530, 141, 61);
    QTest::newRow("GetDeviceInformation") << "GetDeviceInformation" << QRect(330, 530, 141, 61);
    QTest::newRow("SetUserInformation") << "SetUserInformation" << QRect(490, 530, 141, 61);
    QTest::newRow("ResetDevice") << "ResetDevice" << QRect(650, 530, 141, 61);
    QTest::newRow("InfLabel") << "InfLabel" << QRect(20, 460, 771, 61);
}

void TestWidget::geometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QWidget *child = w.findChild<QWidget *>(name);
    QVERIFY(child);
    QCOMPARE(child->parentWidget(), &w);
    QCOMPARE(child->geometry(), rect);
}

void TestWidget::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    for (const char *button :
         {"OpenDevice", "DataAcquisition", "GetDeviceInformation", "SetUserInformation", "ResetDevice"})
        QTest::newRow(button) << button << button;
    QTest::newRow("InfLabel") << "InfLabel"
                              << "<html><head/><body><p><br/></p></body></html>";
}

void TestWidget::texts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    Widget w;
    QObject *child = w.findChild<QObject *>(name);
    QVERIFY(child);
    QCOMPARE(child->property("text").toString(), text);
}

void TestWidget::windowTitleAndSize()
{
    Widget w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Widget"));
    QCOMPARE(w.size(), QSize(800, 600));
    QVERIFY(!w.parent());
    // A plain resize: the window keeps no fixed size.
    QCOMPARE(w.minimumSize(), QSize(0, 0));
    QCOMPARE(w.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

void TestWidget::resizingKeepsChildrenFixed()
{
    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QList<QRect> before;
    const QList<QWidget *> widgets = w.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : widgets)
        before.append(child->geometry());

    w.resize(1280, 960);
    QTRY_COMPARE(w.size(), QSize(1280, 960));
    QCoreApplication::processEvents();
    for (int i = 0; i < widgets.size(); ++i)
        QCOMPARE(widgets[i]->geometry(), before[i]);

    w.resize(400, 300);
    QTRY_COMPARE(w.size(), QSize(400, 300));
    for (int i = 0; i < widgets.size(); ++i)
        QCOMPARE(widgets[i]->geometry(), before[i]);
}

void TestWidget::slotsInDeclarationOrder()
{
    const QMetaObject &meta = Widget::staticMetaObject;
    QStringList slotNames;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() != QMetaMethod::Slot)
            continue;
        QCOMPARE(method.access(), QMetaMethod::Private);
        QCOMPARE(method.parameterCount(), 0);
        slotNames.append(QString::fromLatin1(method.name()));
    }
    QCOMPARE(slotNames, (QStringList{"on_DataAcquisition_clicked", "on_ResetDevice_clicked",
                                     "on_SetUserInformation_clicked", "on_GetDeviceInformation_clicked",
                                     "on_OpenDevice_clicked", "updateTime"}));
}

void TestWidget::chartView()
{
    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *view = w.findChild<QChartView *>();
    QVERIFY(view);
    QCOMPARE(view->parentWidget(), &w);
    QCOMPARE(view->geometry(), QRect(0, 0, 800, 450));
    QCOMPARE(view->minimumSize(), QSize(800, 450));
    QCOMPARE(view->maximumSize(), QSize(800, 450));
    QVERIFY(view->renderHints().testFlag(QPainter::Antialiasing));
    QVERIFY(view->chart());
}

void TestWidget::initialChart()
{
    Widget w;
    QChart *chart = w.findChild<QChartView *>()->chart();
    QCOMPARE(chart->title(), QStringLiteral("ORX采集卡Qt例程"));
    const QFont font = chart->titleFont();
    QCOMPARE(font.family(), QStringLiteral("Arial"));
    QCOMPARE(font.pointSize(), 32);
    QVERIFY(font.bold());
    QVERIFY(font.italic());

    QCOMPARE(chart->series().size(), 1);
    auto *series = qobject_cast<QLineSeries *>(chart->series().first());
    QVERIFY(series);
    QVERIFY(series->name().isEmpty());
    QCOMPARE(series->points(), QList<QPointF>{QPointF(0, 0)});

    const QList<QAbstractAxis *> horizontal = chart->axes(Qt::Horizontal);
    const QList<QAbstractAxis *> vertical = chart->axes(Qt::Vertical);
    QCOMPARE(horizontal.size(), 1);
    QCOMPARE(vertical.size(), 1);
    auto *axisX = qobject_cast<QValueAxis *>(horizontal.first());
    auto *axisY = qobject_cast<QValueAxis *>(vertical.first());
    QVERIFY(axisX && axisY);
    QCOMPARE(axisX->titleText(), QStringLiteral("Time"));
    QCOMPARE(axisX->min(), 0.0);
    QCOMPARE(axisX->max(), 1.0);
    QCOMPARE(axisY->titleText(), QStringLiteral("Voltage"));
    QCOMPARE(axisY->min(), -5.0);
    QCOMPARE(axisY->max(), 5.0);
    QCOMPARE(series->attachedAxes().size(), 2);
}

void TestWidget::timerConnectedNotStarted()
{
    Widget w;
    auto *timer = w.findChild<QTimer *>();
    QVERIFY(timer);
    QCOMPARE(timer->parent(), &w);
    QVERIFY(!timer->isActive());
    QVERIFY(!TimerEnable);
    QCOMPARE(DAQTimer_ms, 200);
    QTest::qWait(300);
    QVERIFY(!timer->isActive());
}

QTEST_MAIN(TestWidget)
#include "tst_widget.moc"
