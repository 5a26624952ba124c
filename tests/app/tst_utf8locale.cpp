// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The start-up's character type, seen from a process started as the programs start
// (tests/app/localeprobe.cpp) in each environment.
#include "localefree.h"

#include <QMap>
#include <QProcess>
#include <QtTest>

using Settings = QMap<QString, QString>;
Q_DECLARE_METATYPE(Settings)

class TestUtf8Locale : public QObject
{
    Q_OBJECT

private slots:
    void startsWithUtf8CharacterType_data();
    void startsWithUtf8CharacterType();
};

void TestUtf8Locale::startsWithUtf8CharacterType_data()
{
    QTest::addColumn<Settings>("environment");
    QTest::addColumn<QString>("characterType");
    // What the environment selects for numbers, time, collation and messages, which
    // must stay as it is.
    QTest::addColumn<QString>("otherCategories");

    QTest::newRow("no locale") << Settings{} << "C.UTF-8"
                               << "C";
    QTest::newRow("LC_ALL=C") << Settings{{"LC_ALL", "C"}} << "C.UTF-8"
                              << "C";
    QTest::newRow("LANG=POSIX") << Settings{{"LANG", "POSIX"}} << "C.UTF-8"
                                << "C";
    // LC_ALL overrides LANG: it still does for every category but the character type.
    QTest::newRow("LC_ALL=C over LANG=C.UTF-8") << Settings{{"LC_ALL", "C"}, {"LANG", "C.UTF-8"}} << "C.UTF-8"
                                                << "C";
    QTest::newRow("LC_CTYPE=C with LANG=C.UTF-8") << Settings{{"LC_CTYPE", "C"}, {"LANG", "C.UTF-8"}} << "C.UTF-8"
                                                  << "C.UTF-8";
    // A UTF-8 character type already: nothing changes.
    QTest::newRow("LANG=C.UTF-8") << Settings{{"LANG", "C.UTF-8"}} << "C.UTF-8"
                                  << "C.UTF-8";
    QTest::newRow("LC_ALL=C.utf8") << Settings{{"LC_ALL", "C.utf8"}} << "C.utf8"
                                   << "C.utf8";
}

void TestUtf8Locale::startsWithUtf8CharacterType()
{
    QFETCH(Settings, environment);
    QFETCH(QString, characterType);
    QFETCH(QString, otherCategories);

    QProcessEnvironment probeEnvironment = LocaleFreeEnvironment();
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        probeEnvironment.insert(it.key(), it.value());
    QProcess probe;
    probe.setProcessEnvironment(probeEnvironment);
    probe.start(QStringLiteral(ORX_LOCALE_PROBE), QStringList());
    QVERIFY(probe.waitForFinished(30000));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    // Qt says nothing about the locale, nor anything else.
    QCOMPARE(QString::fromUtf8(probe.readAllStandardError()), QString());

    Settings seen;
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (const QString &line : lines)
        seen.insert(line.section('=', 0, 0), line.section('=', 1));
    QCOMPARE(seen.value("codeset"), QString("UTF-8"));
    QCOMPARE(seen.value("LC_CTYPE"), characterType);
    for (const char *category : {"LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MESSAGES"})
        QCOMPARE(seen.value(category), otherCategories);
    QCOMPARE(seen.value("QLocale::system"), QString("C"));
}

QTEST_GUILESS_MAIN(TestUtf8Locale)
#include "tst_utf8locale.moc"
