// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include <QTest>

#include <climits>

#include "errorcode.h"

class TestErrorCode : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
};

void TestErrorCode::text_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("1") << 1 << "NoError";
    QTest::newRow("-1") << -1 << "OpenDeviceError";
    QTest::newRow("-2 (never returned)") << -2 << "CloseDeviceError";
    QTest::newRow("-3") << -3 << "ConfigureError";
    QTest::newRow("-4") << -4 << "StartError";
    QTest::newRow("-5") << -5 << "StopError";
    QTest::newRow("-6") << -6 << "DataInError";
    QTest::newRow("-7") << -7 << "TimeOutError";
    QTest::newRow("-8") << -8 << "GetDeviceDescriptorError";
    QTest::newRow("-9") << -9 << "GetDeviceInformationError";
    QTest::newRow("-10") << -10 << "SetUserInformationError";
    QTest::newRow("-11") << -11 << "ResetDeviceError";
    QTest::newRow("-12") << -12 << "GainError";
    QTest::newRow("-13") << -13 << "ChartViewError";
    QTest::newRow("-99") << -99 << "LoadDLLError";
    QTest::newRow("0") << 0 << "NoThisErrorCode";
    QTest::newRow("2") << 2 << "NoThisErrorCode";
    QTest::newRow("-14") << -14 << "NoThisErrorCode";
    QTest::newRow("-98") << -98 << "NoThisErrorCode";
    QTest::newRow("-100") << -100 << "NoThisErrorCode";
    QTest::newRow("INT_MIN") << INT_MIN << "NoThisErrorCode";
    QTest::newRow("INT_MAX") << INT_MAX << "NoThisErrorCode";
}

void TestErrorCode::text()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(ErrorString(code), text);
}

QTEST_GUILESS_MAIN(TestErrorCode)
#include "tst_errorcode.moc"
