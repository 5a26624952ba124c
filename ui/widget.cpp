// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include "widget.h"
#include "ui_widget.h"

#include "acquisition.h"
#include "cardtext.h"
#include "channelcount.h"
#include "chart.h"
#include "chartstyle.h"
#include "deviceinfo.h"
#include "errorcode.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QMessageBox>
#include <QTimer>

#include <cstring>

bool TimerEnable = false;
// In milliseconds, so 200 gives at most five cycles a second. It is read when the timer starts, so
// a change during a run waits for the next start.
int DAQTimer_ms = 200;

namespace {

// Every report is an information box of its own, not parented to the window, so it
// is reachable even while the window is busy inside a cycle.
void Report(const QString &title, const QString &text)
{
    // Blocks until the box is closed, but its nested event loop still delivers timeouts, so
    // updateTime() can run while a button's report is open.
    QMessageBox::information(nullptr, title, text, QMessageBox::Ok);
}

} // namespace

Widget::Widget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Widget)
{
    ui->setupUi(this);

    chartView = new QChartView(this);
    chartView->setFixedSize(800, 450);
    // The view comes with a default chart of its own; setChart() hands it back to us.
    QChart *defaultChart = chartView->chart();
    chartView->setChart(InitialChart());
    delete defaultChart;
    chartView->setRenderHint(QPainter::Antialiasing);
    // The chart is read, not operated: neither it nor its viewport takes focus
    // (docs/walkthrough.md, "The chart's colours, legend and focus").
    chartView->setFocusPolicy(Qt::NoFocus);
    chartView->viewport()->setFocusPolicy(Qt::NoFocus);
    DescribeChart(chartView);

    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &Widget::updateTime);
}

Widget::~Widget()
{
    // The chart view and timer are children of this widget and Qt deletes them; the Ui object has
    // no parent.
    delete ui;
}

void Widget::on_DataAcquisition_clicked()
{
    if (TimerEnable) {
        stopAcquisition();
    } else {
        timer->start(DAQTimer_ms);
        TimerEnable = true;
        ui->DataAcquisition->setText(QStringLiteral("Stop"));
    }
}

void Widget::on_ResetDevice_clicked()
{
    const int Flag = M_Reset(DeviceNumber);
    if (Flag == NoError)
        Report(QStringLiteral("Success"), QStringLiteral("The device has been successfully reset!"));
    else
        Report(QStringLiteral("Error"), ErrorString(Flag));
}

void Widget::on_SetUserInformation_clicked()
{
    char UserInformation[UserInformationSize] = {};
    const QString qtString = QStringLiteral("This is a Qt test!")
                             + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QByteArray utf8 = qtString.toUtf8();
    // The buffer is zero-filled, so copying at most 499 bytes always leaves the NUL.
    std::memcpy(UserInformation, utf8.constData(),
                size_t(qMin(utf8.size(), qsizetype(UserInformationSize - 1))));

    int Flag = SetUserInformation(UserInformation, UserInformationSize, DeviceNumber);
    if (Flag != NoError) {
        Report(QStringLiteral("Error"), ErrorString(Flag));
        return;
    }

    char DeviceInformation[DeviceInformationSize] = {};
    Flag = GetDeviceInformation(DeviceInformation, DeviceInformationSize, DeviceNumber);
    if (Flag != NoError) {
        Report(QStringLiteral("Error"), ErrorString(Flag));
        return;
    }
    Report(QStringLiteral("Success"), QStringLiteral("Writing user information has been successful!!"));
    showInformation(CardText(DeviceInformation, DeviceInformationSize));
}

void Widget::on_GetDeviceInformation_clicked()
{
    char DeviceInformation[DeviceInformationSize] = {};
    const int Flag = GetDeviceInformation(DeviceInformation, DeviceInformationSize, DeviceNumber);
    if (Flag != NoError) {
        Report(QStringLiteral("Error"), ErrorString(Flag));
        return;
    }
    Report(QStringLiteral("Success"), QStringLiteral("Device information has been successfully obtained!"));
    showInformation(CardText(DeviceInformation, DeviceInformationSize));
}

void Widget::on_OpenDevice_clicked()
{
    char DeviceDescriptor[DeviceDescriptorSize] = {};
    const int Flag = GetDeviceDescriptor(DeviceDescriptor, DeviceDescriptorSize, DeviceNumber);
    if (Flag != NoError) {
        Report(QStringLiteral("Error"), ErrorString(Flag));
        return;
    }
    Report(QStringLiteral("Success"), QStringLiteral("The device has been successfully opened!"));
    showInformation(CardText(DeviceDescriptor, DeviceDescriptorSize));
}

void Widget::updateTime()
{
    int ChannalNumber = 4;
    const int SampleRate = 64000;
    const int DIOMode = 0;
    const double TimeLength = 0.1;
    const double VoltageRange = 5.16;
    const int GainIndexAllCH = 0;
    int GainIndexArray[VoltageChannels] = {};
    char DeviceDescriptor[DeviceDescriptorSize] = {};

    int Flag = GetDeviceDescriptor(DeviceDescriptor, DeviceDescriptorSize, DeviceNumber);
    if (Flag != NoError) {
        endAcquisition(Flag);
        return;
    }

    // The tenth character of the model descriptor is the channel-count digit.
    ChannalNumber = DescriptorChannels(DeviceDescriptor);
    for (int i = 0; i < ChannalNumber; ++i)
        GainIndexArray[i] = GainIndexAllCH;

    Flag = DataIn(SampleRate, TimeLength, ChannalNumber, DIOMode, VoltageRange, GainIndexArray,
                  DeviceNumber);
    if (Flag != NoError) {
        endAcquisition(Flag);
        return;
    }

    DataChart(chartView, SampleRate, TimeLength, ChannalNumber, DeviceDescriptor);

    showInformation(QStringLiteral("采样率 = ") + QString::number(SampleRate) + QLatin1Char('\n')
                    + QStringLiteral("采集时长 = ") + QString::number(TimeLength, 'g', 6) + QStringLiteral("秒")
                    + QLatin1Char('\n') + QStringLiteral("放大倍数 = ") + QString::number(1 << GainIndexAllCH));

    // A cycle that outlasted the period counts it afresh, so that a click on Stop or a
    // close that waited comes before the next cycle.
    // Why: docs/walkthrough.md, "The acquisition cycle's timing".
    if (timer->isActive() && timer->remainingTime() == 0)
        timer->start(DAQTimer_ms);
}

void Widget::showInformation(const QString &Text)
{
    // Plain text, always: a card's text that starts with a tag is not markup to lay out
    // (docs/walkthrough.md, "Text from the card is shown, never obeyed").
    ui->InfLabel->setTextFormat(Qt::PlainText);
    ui->InfLabel->setText(Text);
}

void Widget::endAcquisition(int Flag)
{
    // Stop first: no further cycle may start while the box runs its own event loop.
    stopAcquisition();
    Report(QStringLiteral("Error"), ErrorString(Flag));
}

void Widget::stopAcquisition()
{
    timer->stop();
    TimerEnable = false;
    ui->DataAcquisition->setText(QStringLiteral("DataAcquisition"));
}

void Widget::closeEvent(QCloseEvent *event)
{
    // A closed window drives no card: the process can outlive it (until the event loop
    // ends, or for good in a program that embeds this window), and every cycle would
    // still claim the card.
    if (TimerEnable)
        stopAcquisition();
    QWidget::closeEvent(event);
}
