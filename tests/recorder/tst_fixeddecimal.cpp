// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The CSV's numbers: FixedDecimal against std::to_chars, which it stands in for, on
// every code a card can deliver and on the values where rounding is hardest.
#include "fixeddecimal.h"
#include "sanitizers.h"

#include <QTest>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Under AddressSanitizer std::to_chars is some hundred times slower: every 61st code
// and instant there (a prime, so that every last digit still comes up).
#if defined(ORX_UNDER_ASAN)
constexpr int Thinning = 61;
#else
constexpr int Thinning = 1;
#endif

// Empty when both give the same text for Value, otherwise both texts.
QByteArray Differs(double Value, int Decimals)
{
    char Expected[512];
    char Got[512];
    const char *ExpectedEnd = std::to_chars(Expected, Expected + sizeof Expected, Value, std::chars_format::fixed, Decimals).ptr;
    const char *GotEnd = FixedDecimal(Got, Got + sizeof Got, Value, Decimals);
    const QByteArray A(Expected, ExpectedEnd - Expected);
    const QByteArray B(Got, GotEnd - Got);
    return A == B ? QByteArray() : "to_chars " + A + ", FixedDecimal " + B;
}

} // namespace

class TestFixedDecimal : public QObject
{
    Q_OBJECT

private slots:
    void everyCode_data();
    void everyCode();
    void timeStamps_data();
    void timeStamps();
    void hardCases_data();
    void hardCases();
};

void TestFixedDecimal::everyCode_data()
{
    QTest::addColumn<double>("range");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("stride");
    // The card's range, every code; other ranges at the decimals the writer gives them.
    QTest::newRow("5.16 V, every code") << 5.16 << 7 << 1;
    QTest::newRow("10 V") << 10.0 << 7 << 7;
    QTest::newRow("0.5 V") << 0.5 << 8 << 7;
    QTest::newRow("1000 V") << 1000.0 << 5 << 7;
}

void TestFixedDecimal::everyCode()
{
    QFETCH(double, range);
    QFETCH(int, decimals);
    QFETCH(int, stride);
    for (int Code = -8388608; Code <= 8388608; Code += stride * Thinning) {
        const QByteArray Why = Differs(Code / 8388608.0 * range, decimals);
        if (!Why.isEmpty())
            QFAIL(qPrintable(QStringLiteral("code %1: ").arg(Code) + QString::fromLatin1(Why)));
    }
}

void TestFixedDecimal::timeStamps_data()
{
    QTest::addColumn<int>("rate");
    QTest::newRow("64000/s") << 64000;
    QTest::newRow("44100/s") << 44100;
    QTest::newRow("3/s") << 3;
}

void TestFixedDecimal::timeStamps()
{
    QFETCH(int, rate);
    // The first million instants, and some a day and a year in.
    for (const qint64 First : {qint64(0), qint64(rate) * 86400, qint64(rate) * 31536000})
        for (qint64 i = First; i < First + 1000000; i += Thinning) {
            const QByteArray Why = Differs(double(i) / rate, 9);
            if (!Why.isEmpty())
                QFAIL(qPrintable(QStringLiteral("instant %1: ").arg(i) + QString::fromLatin1(Why)));
        }
}

void TestFixedDecimal::hardCases_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    // Exact ties go to the even neighbour, as to_chars rounds them.
    QTest::newRow("tie, down to even") << 1.0 / 256 << 7;
    QTest::newRow("tie, up to even") << 3.0 / 256 << 7;
    QTest::newRow("negative tie") << -5.0 / 256 << 7;
    QTest::newRow("0.5 at no decimals") << 0.5 << 0;
    QTest::newRow("2.5 at no decimals") << 2.5 << 0;
    QTest::newRow("just below a tie") << std::nextafter(1.0 / 256, 0.0) << 7;
    QTest::newRow("just above a tie") << std::nextafter(1.0 / 256, 1.0) << 7;
    QTest::newRow("zero") << 0.0 << 7;
    QTest::newRow("negative zero") << -0.0 << 7;
    QTest::newRow("negative, rounds to zero") << -1e-9 << 7;
    QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << 17;
    QTest::newRow("most decimals") << 0.1 << 17;
    QTest::newRow("carries into the integer part") << 9.99999995 << 7;
    QTest::newRow("2^53, no fraction") << 9007199254740992.0 << 9;
    QTest::newRow("largest double") << std::numeric_limits<double>::max() << 2;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 7;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 7;
    QTest::newRow("more decimals than taken") << 0.1 << 25;
}

void TestFixedDecimal::hardCases()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    const QByteArray Why = Differs(value, decimals);
    QVERIFY2(Why.isEmpty(), Why.constData());
}

QTEST_GUILESS_MAIN(TestFixedDecimal)
#include "tst_fixeddecimal.moc"
