// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef WIDGET_H
#define WIDGET_H

#include <QWidget>

QT_BEGIN_NAMESPACE
namespace Ui {
class Widget;
}
class QChartView;
class QCloseEvent;
class QTimer;
QT_END_NAMESPACE

// The periodic acquisition is running (mirrored by the DataAcquisition button's text).
extern bool TimerEnable;
// Period of the acquisition cycle.
extern int DAQTimer_ms;

class Widget : public QWidget
{
    Q_OBJECT

public:
    Widget(QWidget *parent = nullptr);
    ~Widget() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_DataAcquisition_clicked();
    void on_ResetDevice_clicked();
    void on_SetUserInformation_clicked();
    void on_GetDeviceInformation_clicked();
    void on_OpenDevice_clicked();
    void updateTime();

private:
    void endAcquisition(int Flag);
    void stopAcquisition();
    // Shows Text in the information label exactly as it is, never as markup.
    void showInformation(const QString &Text);

    QChartView *chartView;
    Ui::Widget *ui;
    QTimer *timer;
};

#endif
