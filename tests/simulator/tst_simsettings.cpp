// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The simulated card's settings: each fault it can play, what it does with an
// invalid value, and when it takes a changed setting into account.
#include "simtest.h"

#include <QtTest>

#include <optional>

using namespace simtest;

namespace {

enum class DefaultCheck {
    FourChannels,
    OneCard,
    Paced,
    NoRefusal,
    NeverUnplugged
};

// Makes one valid call of `entryPoint`, setting up whatever the call needs, and
// returns the entry point's result. `handle` is an open handle on card 0.
int CallInContext(const QByteArray &entryPoint, int handle, int &spareHandle)
{
    Driver &d = Card();
    if (entryPoint == "ORX_OpenDevice") {
        const int h = d.ORX_OpenDevice(0);
        if (h != -1)
            d.ORX_CloseDevice(h);
        return h == -1 ? 0 : 1;
    }
    if (entryPoint == "ORX_CloseDevice") {
        if (spareHandle == -1)
            spareHandle = d.ORX_OpenDevice(0);
        const int result = d.ORX_CloseDevice(spareHandle);
        if (result != 0)
            spareHandle = -1; // a refused close leaves the handle open for the next try
        return result;
    }
    if (entryPoint == "ORX_Start") {
        // Stopped again at once, so that the next start is valid too.
        const int result = d.ORX_Start(handle);
        d.ORX_Stop(handle);
        return result;
    }
    return CallEntryPoint(entryPoint, handle);
}

} // namespace

class TestSimSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void refuseNthCall_data();
    void refuseNthCall();
    void refuseSeveralCalls();
    void unplugAfterOpens_data();
    void unplugAfterOpens();
    void invalidSetting_data();
    void invalidSetting();
    void invalidSettingReportedOnce();
    void warningStaysOnOneLine_data();
    void warningStaysOnOneLine();
    void changesWaitUntilNoHandleIsOpen();
};

void TestSimSettings::initTestCase()
{
    Settings::clearAll();
    QVERIFY2(Card().loaded, qPrintable(Card().error));
}

void TestSimSettings::refuseNthCall_data()
{
    QTest::addColumn<QByteArray>("entryPoint");
#define ADD_ROW(name) QTest::newRow(#name) << QByteArray(#name);
    ORX_FOR_EACH_ENTRY_POINT(ADD_ROW)
#undef ADD_ROW
}

void TestSimSettings::refuseNthCall()
{
    QFETCH(QByteArray, entryPoint);
    Settings settings({{"ORX_SIM_REFUSE", entryPoint + ":3"}, {"ORX_SIM_FAST", "1"}});
    StderrCapture capture;
    // Set up with other entry points only, so that every call of the one under
    // test is made below. The changed setting means freshly plugged, stopped cards.
    std::optional<OpenCard> card;
    if (entryPoint != "ORX_OpenDevice") {
        card.emplace();
        QVERIFY(card->isOpen());
        if (entryPoint == "ORX_DataIn")
            QVERIFY(Prepare(card->handle(), 64000, 4));
    }
    const int handle = card ? card->handle() : -1;

    int spare = -1;
    QList<int> results;
    for (int call = 1; call <= 5; ++call)
        results << CallInContext(entryPoint, handle, spare);
    if (spare != -1)
        Card().ORX_CloseDevice(spare);

    QCOMPARE(results, QList<int>({1, 1, 0, 1, 1}));
    const QStringList lines = capture.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains("call 3 of " + QString::fromLatin1(entryPoint)), qPrintable(lines.first()));
}

void TestSimSettings::refuseSeveralCalls()
{
    Settings settings({{"ORX_SIM_REFUSE", "ORX_GetDeviceInformation:1, ORX_GetDeviceInformation:3,ORX_ResetDevice:2"}});
    StderrCapture capture;
    OpenCard card;
    QList<bool> information, reset;
    for (int i = 0; i < 4; ++i) {
        information << !Information(card.handle()).isEmpty();
        reset << (Card().ORX_ResetDevice(card.handle()) != 0);
    }
    QCOMPARE(information, QList<bool>({false, true, false, true}));
    QCOMPARE(reset, QList<bool>({true, false, true, true}));
    QCOMPARE(capture.lines().size(), 3);
}

void TestSimSettings::unplugAfterOpens_data()
{
    QTest::addColumn<int>("opens");
    QTest::newRow("at once") << 0;
    QTest::newRow("after one open") << 1;
    QTest::newRow("after five opens") << 5;
}

void TestSimSettings::unplugAfterOpens()
{
    QFETCH(int, opens);
    Settings settings({{"ORX_SIM_UNPLUG_AFTER", QByteArray::number(opens)}});
    StderrCapture capture;
    for (int i = 0; i < opens; ++i) {
        OpenCard card;
        QVERIFY(card.isOpen());
        QVERIFY(!Descriptor(card.handle()).isEmpty());
    }
    for (int i = 0; i < 3; ++i) {
        OpenCard card;
        QVERIFY(!card.isOpen());
    }
    const QStringList lines = capture.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains("unplugged"), qPrintable(lines.first()));
}

void TestSimSettings::invalidSetting_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<DefaultCheck>("check");

    QTest::newRow("channels 5") << QByteArray("ORX_SIM_CHANNELS") << QByteArray("5") << DefaultCheck::FourChannels;
    QTest::newRow("channels 0") << QByteArray("ORX_SIM_CHANNELS") << QByteArray("0") << DefaultCheck::FourChannels;
    QTest::newRow("channels -8") << QByteArray("ORX_SIM_CHANNELS") << QByteArray("-8") << DefaultCheck::FourChannels;
    QTest::newRow("channels 16x") << QByteArray("ORX_SIM_CHANNELS") << QByteArray("16x") << DefaultCheck::FourChannels;
    QTest::newRow("channels huge") << QByteArray("ORX_SIM_CHANNELS") << QByteArray("99999999999999999999")
                                   << DefaultCheck::FourChannels;
    QTest::newRow("cards 0") << QByteArray("ORX_SIM_CARDS") << QByteArray("0") << DefaultCheck::OneCard;
    QTest::newRow("cards 9") << QByteArray("ORX_SIM_CARDS") << QByteArray("9") << DefaultCheck::OneCard;
    QTest::newRow("cards two") << QByteArray("ORX_SIM_CARDS") << QByteArray("two") << DefaultCheck::OneCard;
    QTest::newRow("fast maybe") << QByteArray("ORX_SIM_FAST") << QByteArray("maybe") << DefaultCheck::Paced;
    QTest::newRow("fast 2") << QByteArray("ORX_SIM_FAST") << QByteArray("2") << DefaultCheck::Paced;
    QTest::newRow("refuse without a number") << QByteArray("ORX_SIM_REFUSE") << QByteArray("ORX_Stop")
                                             << DefaultCheck::NoRefusal;
    QTest::newRow("refuse call 0") << QByteArray("ORX_SIM_REFUSE") << QByteArray("ORX_Stop:0") << DefaultCheck::NoRefusal;
    QTest::newRow("refuse unknown entry point") << QByteArray("ORX_SIM_REFUSE") << QByteArray("ORX_Nothing:1")
                                                << DefaultCheck::NoRefusal;
    QTest::newRow("refuse list with junk") << QByteArray("ORX_SIM_REFUSE") << QByteArray("ORX_Stop:1,junk")
                                           << DefaultCheck::NoRefusal;
    QTest::newRow("unplug -1") << QByteArray("ORX_SIM_UNPLUG_AFTER") << QByteArray("-1")
                               << DefaultCheck::NeverUnplugged;
    QTest::newRow("unplug soon") << QByteArray("ORX_SIM_UNPLUG_AFTER") << QByteArray("soon")
                                 << DefaultCheck::NeverUnplugged;
}

void TestSimSettings::invalidSetting()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(DefaultCheck, check);
    Settings settings({{variable.constData(), value}});
    StderrCapture capture;
    Driver &d = Card();
    {
        OpenCard card;
        QVERIFY(card.isOpen());
        switch (check) {
        case DefaultCheck::FourChannels:
            QCOMPARE(Descriptor(card.handle()).at(9), '4');
            break;
        case DefaultCheck::OneCard: {
            OpenCard second(1);
            QVERIFY(!second.isOpen());
            break;
        }
        case DefaultCheck::Paced: {
            // Paced: 1024 instants at 10000 S/s cannot arrive within 20 ms.
            QVERIFY(Prepare(card.handle(), 10000, 4, 0, 20));
            std::int32_t block[4 * 1024];
            QCOMPARE(d.ORX_DataIn(block, 4 * 1024, card.handle()), 0);
            break;
        }
        case DefaultCheck::NoRefusal:
            for (int i = 0; i < 3; ++i)
                QCOMPARE(d.ORX_Stop(card.handle()), 1);
            break;
        case DefaultCheck::NeverUnplugged:
            break;
        }
    }
    if (check == DefaultCheck::NeverUnplugged)
        for (int i = 0; i < 5; ++i)
            QVERIFY(OpenCard().isOpen());

    const QStringList lines = capture.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QString::fromLatin1(variable)), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(QString::fromLatin1("\"" + value + "\"")), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains("default"), qPrintable(lines.first()));
}

void TestSimSettings::invalidSettingReportedOnce()
{
    Settings settings({{"ORX_SIM_CHANNELS", "7"}});
    StderrCapture capture;
    QVERIFY(OpenCard().isOpen());
    // Another setting changes, the invalid one stays: only news are reported.
    qputenv("ORX_SIM_CARDS", "2");
    QVERIFY(OpenCard(1).isOpen());
    QVERIFY(OpenCard().isOpen());
    const QStringList lines = capture.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().contains("ORX_SIM_CHANNELS"));
}

void TestSimSettings::warningStaysOnOneLine_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("shown"); // how the value appears in the line

    QTest::newRow("newline") << QByteArray("ORX_SIM_CHANNELS")
                             << QByteArray("5\nORX simulator: ORX_SIM_CHANNELS=\"4\" is fine")
                             << QStringLiteral("5\\nORX simulator: ORX_SIM_CHANNELS=\"4\" is fine");
    QTest::newRow("carriage return") << QByteArray("ORX_SIM_REFUSE") << QByteArray("ORX_Stop\r")
                                     << QStringLiteral("ORX_Stop\\r");
    QTest::newRow("terminal control") << QByteArray("ORX_SIM_FAST") << QByteArray("\x1b[2J\x1b[31m\x9b")
                                      << QStringLiteral("\\x1b[2J\\x1b[31m\\x9b");
    QTest::newRow("C1 control in UTF-8") << QByteArray("ORX_SIM_CARDS") << QByteArray("1\xc2\x9b"
                                                                                      "2J")
                                         << QStringLiteral("1\\u009b2J");
    QTest::newRow("backslash") << QByteArray("ORX_SIM_UNPLUG_AFTER") << QByteArray("a\\nb")
                               << QStringLiteral("a\\\\nb");
    QTest::newRow("file name") << QByteArray("ORX_SIM_MEMORY_FILE") << QByteArray("/nonexistent/a\nb\tc")
                               << QStringLiteral("/nonexistent/a\\nb\\tc");
    QTest::newRow("recording's file name") << QByteArray("ORX_SIM_REPLAY") << QByteArray("/nonexistent/rec\n.csv")
                                           << QStringLiteral("/nonexistent/rec\\n.csv");
}

void TestSimSettings::warningStaysOnOneLine()
{
    // A value can hold anything: the line that reports it must stay one line and must
    // not carry control sequences a terminal would act on.
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(QString, shown);
    Settings settings({{variable.constData(), value}});
    StderrCapture capture;
    QVERIFY(OpenCard().isOpen());
    const QStringList lines = capture.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QLatin1String("ORX simulator: ")), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(shown), qPrintable(lines.first()));
    for (const QChar c : lines.first())
        QVERIFY2(c.category() != QChar::Other_Control, qPrintable(lines.first()));
}

void TestSimSettings::changesWaitUntilNoHandleIsOpen()
{
    Settings settings({{"ORX_SIM_CHANNELS", "4"}});
    OpenCard first;
    QCOMPARE(Descriptor(first.handle()).at(9), '4');
    qputenv("ORX_SIM_CHANNELS", "8");
    {
        // A card cannot change its channel count while somebody holds it open.
        OpenCard second;
        QCOMPARE(Descriptor(second.handle()).at(9), '4');
    }
    first.close();
    OpenCard third;
    QCOMPARE(Descriptor(third.handle()).at(9), '8');
}

QTEST_GUILESS_MAIN(TestSimSettings)
#include "tst_simsettings.moc"
