// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The simulated card honours the driver contract: which calls it accepts in which
// state, what it says about itself, and how it keeps the user information.
#include "simtest.h"

#include <QtTest>

#include <dlfcn.h>

using namespace simtest;

namespace {

enum class State {
    NeverIssued,
    Closed,
    Stopped,
    Started
};

} // namespace

class TestSimContract : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void libraryExportsContract();
    void openDevice_data();
    void openDevice();
    void entryPointByState_data();
    void entryPointByState();
    void handlesAreNotReused();
    void lastCloseStopsAcquisition();
    void resetRestoresPowerOnRegisters();
    void configurationLimits_data();
    void configurationLimits();
    void descriptorDigit_data();
    void descriptorDigit();
    void textsFitTheGivenSize_data();
    void textsFitTheGivenSize();
    void informationShowsConfiguration();
    void userInformationText_data();
    void userInformationText();
    void userInformationSurvivesReopen();
    void cardsAreSeparate();
};

void TestSimContract::initTestCase()
{
    Settings::clearAll();
    QVERIFY2(Card().loaded, qPrintable(Card().error));
}

void TestSimContract::cleanup()
{
    Settings::clearAll();
}

void TestSimContract::libraryExportsContract()
{
    // The file the loader picked for the bare name is our build's simulated card.
    Dl_info where{};
    QVERIFY(dladdr(reinterpret_cast<void *>(Card().ORX_OpenDevice), &where) != 0);
    QCOMPARE(QFileInfo(QString::fromLocal8Bit(where.dli_fname)).canonicalFilePath(),
             QFileInfo(QStringLiteral(ORX_SIMULATOR_DIR "/libORX Driver_x64.so")).canonicalFilePath());
    QLibrary again(QStringLiteral("ORX Driver_x64"));
    QVERIFY2(again.load(), qPrintable(again.errorString()));
#define CHECK_EXPORT(name) QVERIFY2(again.resolve(#name) != nullptr, #name);
    ORX_FOR_EACH_ENTRY_POINT(CHECK_EXPORT)
#undef CHECK_EXPORT
}

void TestSimContract::openDevice_data()
{
    QTest::addColumn<QByteArray>("cards");
    QTest::addColumn<int>("deviceNumber");
    QTest::addColumn<bool>("opens");

    QTest::newRow("one card, device 0") << QByteArray() << 0 << true;
    QTest::newRow("one card, device 1") << QByteArray() << 1 << false;
    QTest::newRow("one card, device -1") << QByteArray() << -1 << false;
    QTest::newRow("three cards, device 2") << QByteArray("3") << 2 << true;
    QTest::newRow("three cards, device 3") << QByteArray("3") << 3 << false;
}

void TestSimContract::openDevice()
{
    QFETCH(QByteArray, cards);
    QFETCH(int, deviceNumber);
    QFETCH(bool, opens);
    Settings settings({{"ORX_SIM_CARDS", cards}});
    OpenCard card(deviceNumber);
    QCOMPARE(card.isOpen(), opens);
    if (opens)
        QVERIFY(card.handle() != 0); // a handle of 0 would look like the device number
}

void TestSimContract::entryPointByState_data()
{
    QTest::addColumn<QByteArray>("entryPoint");
    QTest::addColumn<State>("state");
    QTest::addColumn<bool>("accepted");

    struct Row {
        const char *entryPoint;
        bool stopped;
        bool started;
    };
    // Without an open handle everything is refused. Register writes are refused
    // while the card acquires; data only flows while it does.
    const Row rows[] = {
        {"ORX_CloseDevice", true, true},
        {"ORX_Configure", true, false},
        {"ORX_Configure_Gain", true, false},
        {"ORX_TimeOut", true, true},
        {"ORX_Start", true, false},
        {"ORX_Stop", true, true},
        {"ORX_DataIn", false, true},
        {"ORX_GetDeviceDescriptor", true, true},
        {"ORX_GetDeviceInformation", true, true},
        {"ORX_SetUserInformation", true, true},
        {"ORX_ResetDevice", true, true},
    };
    for (const Row &row : rows) {
        QTest::addRow("%s, never issued handle", row.entryPoint) << QByteArray(row.entryPoint) << State::NeverIssued << false;
        QTest::addRow("%s, closed handle", row.entryPoint) << QByteArray(row.entryPoint) << State::Closed << false;
        QTest::addRow("%s, open and stopped", row.entryPoint) << QByteArray(row.entryPoint) << State::Stopped << row.stopped;
        QTest::addRow("%s, open and started", row.entryPoint) << QByteArray(row.entryPoint) << State::Started << row.started;
    }
}

void TestSimContract::entryPointByState()
{
    QFETCH(QByteArray, entryPoint);
    QFETCH(State, state);
    QFETCH(bool, accepted);
    Settings settings;
    Driver &d = Card();

    OpenCard card;
    QVERIFY(card.isOpen());
    int handle = card.handle();
    switch (state) {
    case State::NeverIssued:
        handle = card.handle() + 1000;
        break;
    case State::Closed:
        QCOMPARE(card.close(), 1);
        break;
    case State::Stopped:
        QVERIFY(d.ORX_Stop(handle) != 0);
        break;
    case State::Started:
        QVERIFY(Prepare(handle, 64000, 4));
        break;
    }
    const int result = CallEntryPoint(entryPoint, handle);
    QCOMPARE(result != 0, accepted);
    if (accepted)
        QCOMPARE(result, 1);
}

void TestSimContract::handlesAreNotReused()
{
    Settings settings;
    int first;
    {
        OpenCard card;
        first = card.handle();
        QVERIFY(first != -1);
    }
    OpenCard second;
    OpenCard third;
    QVERIFY(second.isOpen() && third.isOpen());
    QVERIFY(second.handle() != first);
    QVERIFY(third.handle() != first && third.handle() != second.handle());
    // The old handle stays dead even though the card is open again.
    QCOMPARE(Card().ORX_Stop(first), 0);
}

void TestSimContract::lastCloseStopsAcquisition()
{
    Settings settings;
    std::int32_t values[256];
    {
        OpenCard card;
        QVERIFY(Prepare(card.handle(), 64000, 4));
        QCOMPARE(Card().ORX_DataIn(values, 256, card.handle()), 1);
    }
    OpenCard card;
    QCOMPARE(Card().ORX_DataIn(values, 256, card.handle()), 0);
    QVERIFY(Information(card.handle()).contains("stopped"));
}

void TestSimContract::resetRestoresPowerOnRegisters()
{
    // Any change of setting plugs the card in afresh, in its power-on state.
    Settings settings({{"ORX_SIM_CHANNELS", "4"}});
    OpenCard card;
    const QByteArray powerOn = Information(card.handle());
    QVERIFY(Prepare(card.handle(), 32000, 4, 3, 700));
    const QByteArray configured = Information(card.handle());
    QVERIFY(configured != powerOn);
    QVERIFY(configured.contains("acquiring"));

    QCOMPARE(Card().ORX_ResetDevice(card.handle()), 1);
    QCOMPARE(Information(card.handle()), powerOn);
    std::int32_t values[256];
    QCOMPARE(Card().ORX_DataIn(values, 256, card.handle()), 0);
}

void TestSimContract::configurationLimits_data()
{
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("rate 64000, mode 0") << QByteArray("configure") << 64000 << 0 << true;
    QTest::newRow("rate 1, mode 2") << QByteArray("configure") << 1 << 2 << true;
    QTest::newRow("rate 0") << QByteArray("configure") << 0 << 0 << false;
    QTest::newRow("rate -64000") << QByteArray("configure") << -64000 << 0 << false;
    QTest::newRow("rate 250001") << QByteArray("configure") << 250001 << 0 << false;
    QTest::newRow("mode 1") << QByteArray("configure") << 64000 << 1 << false;
    QTest::newRow("mode -1") << QByteArray("configure") << 64000 << -1 << false;
    QTest::newRow("gain channel 1, index 7") << QByteArray("gain") << 1 << 7 << true;
    QTest::newRow("gain channel 4, index 0") << QByteArray("gain") << 4 << 0 << true;
    QTest::newRow("gain channel 0") << QByteArray("gain") << 0 << 0 << false;
    QTest::newRow("gain channel 5 of 4") << QByteArray("gain") << 5 << 0 << false;
    QTest::newRow("gain index 8") << QByteArray("gain") << 1 << 8 << false;
    QTest::newRow("gain index -1") << QByteArray("gain") << 1 << -1 << false;
    QTest::newRow("time-out 500 ms") << QByteArray("timeout") << 500 << 0 << true;
    QTest::newRow("time-out 0 ms") << QByteArray("timeout") << 0 << 0 << false;
    QTest::newRow("time-out -5 ms") << QByteArray("timeout") << -5 << 0 << false;
}

void TestSimContract::configurationLimits()
{
    QFETCH(QByteArray, call);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, accepted);
    Settings settings;
    OpenCard card;
    QVERIFY(Card().ORX_Stop(card.handle()) != 0);
    int result = 0;
    if (call == "configure")
        result = Card().ORX_Configure(first, second, card.handle());
    else if (call == "gain")
        result = Card().ORX_Configure_Gain(first, second, card.handle());
    else
        result = Card().ORX_TimeOut(first, card.handle());
    QCOMPARE(result != 0, accepted);
}

void TestSimContract::descriptorDigit_data()
{
    QTest::addColumn<QByteArray>("channels");
    QTest::addColumn<char>("digit");

    QTest::newRow("2 channels") << QByteArray("2") << '2';
    QTest::newRow("4 channels") << QByteArray("4") << '4';
    QTest::newRow("8 channels") << QByteArray("8") << '8';
    QTest::newRow("16 channels") << QByteArray("16") << '6';
    QTest::newRow("default") << QByteArray() << '4';
}

void TestSimContract::descriptorDigit()
{
    QFETCH(QByteArray, channels);
    QFETCH(char, digit);
    Settings settings({{"ORX_SIM_CHANNELS", channels}});
    OpenCard card;
    const QByteArray descriptor = Descriptor(card.handle());
    QVERIFY2(descriptor.size() >= 10, descriptor.constData());
    for (char c : descriptor)
        QVERIFY2(c > 0x1f && c < 0x7f, descriptor.constData());
    QCOMPARE(descriptor.at(9), digit);
    const int count = channels.isEmpty() ? 4 : channels.toInt();
    QVERIFY(Information(card.handle()).contains(QByteArray::number(count) + " channels"));
}

void TestSimContract::textsFitTheGivenSize_data()
{
    QTest::addColumn<bool>("information");
    QTest::addColumn<int>("size");

    QTest::newRow("descriptor in 64") << false << 64;
    QTest::newRow("descriptor in 11") << false << 11;
    QTest::newRow("descriptor in 5") << false << 5;
    QTest::newRow("descriptor in 1") << false << 1;
    QTest::newRow("information in 2048") << true << 2048;
    QTest::newRow("information in 40") << true << 40;
    QTest::newRow("information in 1") << true << 1;
}

void TestSimContract::textsFitTheGivenSize()
{
    QFETCH(bool, information);
    QFETCH(int, size);
    Settings settings;
    OpenCard card;
    const QByteArray whole = information ? Information(card.handle()) : Descriptor(card.handle());
    QVERIFY(!whole.isEmpty());

    // Guard bytes after the given size must stay untouched.
    QByteArray buffer(size + 16, '\x7f');
    const int result = information ? Card().ORX_GetDeviceInformation(buffer.data(), size, card.handle())
                                   : Card().ORX_GetDeviceDescriptor(buffer.data(), size, card.handle());
    QCOMPARE(result, 1);
    const qsizetype length = qstrnlen(buffer.constData(), uint(size));
    QVERIFY2(length < size, "no NUL within the given size");
    QCOMPARE(buffer.left(length), whole.left(qMin<qsizetype>(whole.size(), size - 1)));
    QCOMPARE(buffer.mid(size), QByteArray(16, '\x7f'));
}

void TestSimContract::informationShowsConfiguration()
{
    Settings settings({{"ORX_SIM_CHANNELS", "8"}});
    OpenCard card;
    Driver &d = Card();
    QVERIFY(d.ORX_Stop(card.handle()) != 0);
    QVERIFY(d.ORX_Configure(32000, 2, card.handle()) != 0);
    QVERIFY(d.ORX_Configure_Gain(3, 2, card.handle()) != 0);
    QVERIFY(d.ORX_TimeOut(750, card.handle()) != 0);
    QCOMPARE(WriteUserInformation("written by the contract test", card.handle()), 1);

    const QByteArray text = Information(card.handle());
    for (const char *part : {"ORX-SIM-08", "serial number SIM08-0001", "firmware", "8 channels", "32000 samples/s",
                             "DIOMode 2", "time-out 750 ms", "gain indices 0,0,2,0,0,0,0,0", "stopped",
                             "User information: written by the contract test"})
        QVERIFY2(text.contains(part), qPrintable(QStringLiteral("'%1' not in: %2").arg(part, text)));
}

void TestSimContract::userInformationText_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("text and NUL in 500 bytes")
        << QByteArray("This is a Qt test!2024-05-06 07:08:09").leftJustified(500, '\0') << 500 << true
        << QByteArray("This is a Qt test!2024-05-06 07:08:09");
    QTest::newRow("stops at the first NUL") << QByteArray("abc\0def\0", 8) << 8 << true << QByteArray("abc");
    QTest::newRow("no NUL within the size") << QByteArray("abcdef") << 3 << true << QByteArray("abc");
    QTest::newRow("UTF-8 kept byte for byte") << QByteArray("采集卡 ✓").leftJustified(20, '\0') << 20 << true
                                              << QByteArray("采集卡 ✓");
    QTest::newRow("empty text") << QByteArray(1, '\0') << 1 << true << QByteArray();
    QTest::newRow("499 bytes fill the memory") << QByteArray(499, 'x') + QByteArray(1, '\0') << 500 << true
                                               << QByteArray(499, 'x');
    QTest::newRow("500 bytes do not fit") << QByteArray(500, 'y') << 500 << false << QByteArray();
    QTest::newRow("size 0") << QByteArray("abc") << 0 << false << QByteArray();
}

void TestSimContract::userInformationText()
{
    QFETCH(QByteArray, buffer);
    QFETCH(int, size);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, stored);
    Settings settings;
    OpenCard card;
    QCOMPARE(WriteUserInformation("before", card.handle()), 1);

    QCOMPARE(Card().ORX_SetUserInformation(buffer.data(), size, card.handle()) != 0, accepted);
    const QByteArray expected = accepted ? (stored.isEmpty() ? QByteArray("(none written)") : stored)
                                         : QByteArray("before");
    QVERIFY(Information(card.handle()).endsWith("User information: " + expected));
}

void TestSimContract::userInformationSurvivesReopen()
{
    Settings settings;
    const QByteArray text = "kept across close " + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    {
        OpenCard card;
        QCOMPARE(WriteUserInformation(text, card.handle()), 1);
    }
    OpenCard card;
    QVERIFY(Information(card.handle()).endsWith("User information: " + text));
}

void TestSimContract::cardsAreSeparate()
{
    Settings settings({{"ORX_SIM_CARDS", "2"}});
    OpenCard first(0);
    OpenCard second(1);
    QVERIFY(first.isOpen() && second.isOpen());
    QCOMPARE(WriteUserInformation("first card", first.handle()), 1);
    QCOMPARE(WriteUserInformation("second card", second.handle()), 1);
    QVERIFY(Information(first.handle()).contains("SIM04-0001"));
    QVERIFY(Information(second.handle()).contains("SIM04-0002"));
    QVERIFY(Information(first.handle()).endsWith("first card"));
    QVERIFY(Information(second.handle()).endsWith("second card"));

    // Starting one card leaves the other stopped.
    QVERIFY(Prepare(first.handle(), 64000, 4));
    std::int32_t values[256];
    QCOMPARE(Card().ORX_DataIn(values, 256, first.handle()), 1);
    QCOMPARE(Card().ORX_DataIn(values, 256, second.handle()), 0);
}

QTEST_GUILESS_MAIN(TestSimContract)
#include "tst_simcontract.moc"
