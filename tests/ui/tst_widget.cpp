// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The window as the form builds it: structure, texts, the initial chart, the timer.
#include "widget.h"

#include <QAbstractSeries>
#include <QAccessible>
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
    void initialLabelShowsNothing();
    void timerConnectedNotStarted();
    void tabOrder();
    void accessibleTexts_data();
    void accessibleTexts();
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

void TestWidget::initialLabelShowsNothing()
{
    // The form's text is markup for an empty paragraph: it must be read as such, not
    // shown as the markup it is.
    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *label = w.findChild<QLabel *>(QStringLiteral("InfLabel"));
    QLabel empty(&w);
    empty.setGeometry(label->geometry());
    QCOMPARE(label->grab().toImage(), empty.grab().toImage());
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

void TestWidget::tabOrder()
{
    Widget w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *view = w.findChild<QChartView *>();
    QVERIFY(view);

    // The row's buttons from left to right, and round again. The chart, read rather than
    // operated, is no stop of its own.
    QStringList reached;
    QWidget *start = w.findChild<QPushButton *>(QStringLiteral("OpenDevice"));
    QVERIFY(start);
    start->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), start);
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        reached.append(focus == view ? QStringLiteral("chart") : focus->objectName());
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(focus);
        QVERIFY(iface && iface->state().focused);
    }
    QCOMPARE(reached, (QStringList{"DataAcquisition", "GetDeviceInformation", "SetUserInformation",
                                   "ResetDevice", "OpenDevice"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ResetDevice"));
    // Nor does a click on the chart take the focus away from the row.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(400, 250));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ResetDevice"));
    QVERIFY(!QAccessible::queryAccessibleInterface(view)->state().focusable);
    QVERIFY(!QAccessible::queryAccessibleInterface(view->viewport())->state().focusable);
}

void TestWidget::accessibleTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("description");
    QTest::newRow("OpenDevice") << "OpenDevice" << QAccessible::Button << "OpenDevice"
                                << "Opens the card, reads its model name and shows it above the buttons";
    QTest::newRow("DataAcquisition")
        << "DataAcquisition" << QAccessible::Button << "DataAcquisition"
        << "Starts or stops acquiring from every channel and drawing the waveforms, five times a second";
    QTest::newRow("GetDeviceInformation") << "GetDeviceInformation" << QAccessible::Button << "GetDeviceInformation"
                                          << "Reads the card's information text and shows it above the buttons";
    QTest::newRow("SetUserInformation") << "SetUserInformation" << QAccessible::Button << "SetUserInformation"
                                        << "Writes a test text with the time into the card's user information, "
                                           "then shows the card's information text";
    QTest::newRow("ResetDevice") << "ResetDevice" << QAccessible::Button << "ResetDevice"
                                 << "Resets the card";
    QTest::newRow("InfLabel") << "InfLabel" << QAccessible::StaticText << ""
                              << "The card's model name or information text, or the acquisition settings";
    QTest::newRow("chart") << "" << QAccessible::Client << "ORX采集卡Qt例程"
                           << "No channels yet. Time 0 to 1 s. Voltage -5 to 5 V.";
}

void TestWidget::accessibleTexts()
{
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, text);
    QFETCH(QString, description);
    Widget w;
    QWidget *widget = name.isEmpty() ? w.findChild<QChartView *>() : w.findChild<QWidget *>(name);
    QVERIFY(widget);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(iface);
    QCOMPARE(iface->role(), role);
    // The label's name is what it shows; the form starts it with an empty paragraph.
    QCOMPARE(iface->text(QAccessible::Name).trimmed(), text);
    QCOMPARE(iface->text(QAccessible::Description), description);
    // Reached from the window, as a screen reader walks the tree.
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&w);
    QVERIFY(window->indexOfChild(iface) >= 0);
}

QTEST_MAIN(TestWidget)
#include "tst_widget.moc"
