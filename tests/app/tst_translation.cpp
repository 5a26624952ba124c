// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include "translation.h"

#include <QDir>
#include <QFile>
#include <QResource>
#include <QTranslator>
#include <QtTest>

class TestTranslation : public QObject
{
    Q_OBJECT

private slots:
    void catalogueResource();
    void lookup_data();
    void lookup();
    void emptyCatalogueChangesNothing();
};

void TestTranslation::catalogueResource()
{
    // Exactly one catalogue, at the path start-up looks for, stored as it is.
    QCOMPARE(QDir(QStringLiteral(":/i18n")).entryList(QDir::Files), QStringList{"ORX-TK_zh_CN.qm"});
    QResource resource(QStringLiteral(":/i18n/ORX-TK_zh_CN.qm"));
    QVERIFY(resource.isValid());
    QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
    QCOMPARE(resource.size(), 26);

    QFile file(QStringLiteral(":/i18n/ORX-TK_zh_CN.qm"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Qt's catalogue signature, then the language record and nothing else.
    QCOMPARE(bytes.left(16).toHex(), QByteArray("3cb86418caef9c95cd211cbf60a1bddd"));
    QCOMPARE(bytes.mid(16), QByteArray("\xa7\x00\x00\x00\x05zh_CN", 10));
}

void TestTranslation::lookup_data()
{
    QTest::addColumn<QStringList>("uiLanguages");
    QTest::addColumn<bool>("loaded");

    QTest::newRow("zh_CN first") << QStringList{"zh-CN", "en-US"} << true;
    QTest::newRow("Simplified Chinese script tag") << QStringList{"zh-Hans-CN"} << true;
    QTest::newRow("English only") << QStringList{"en-US", "en-GB", "en"} << false;
    QTest::newRow("zh_CN later in the list") << QStringList{"de-DE", "en-US", "fr-FR", "zh-CN"} << true;
    QTest::newRow("zh_TW") << QStringList{"zh-TW"} << false;
    QTest::newRow("zh_HK") << QStringList{"zh-HK"} << false;
    QTest::newRow("zh_SG") << QStringList{"zh-SG"} << false;
    QTest::newRow("other Chinese territories together") << QStringList{"zh-TW", "zh-HK", "zh-SG"} << false;
    QTest::newRow("no languages") << QStringList{} << false;
}

void TestTranslation::lookup()
{
    QFETCH(QStringList, uiLanguages);
    QFETCH(bool, loaded);

    QTranslator translator;
    QCOMPARE(LoadTranslation(translator, uiLanguages), loaded);
    if (loaded) {
        QCOMPARE(translator.language(), QStringLiteral("zh_CN"));
        QCOMPARE(translator.filePath(), QStringLiteral(":/i18n/ORX-TK_zh_CN.qm"));
    } else {
        QVERIFY(translator.isEmpty());
        QVERIFY(translator.filePath().isEmpty());
    }
}

void TestTranslation::emptyCatalogueChangesNothing()
{
    QTranslator translator;
    QVERIFY(LoadTranslation(translator, {"zh-CN"}));
    QVERIFY(translator.isEmpty());
    // Installing an empty catalogue reports failure although it is installed; start-up
    // ignores that report, and so does this test.
    QCoreApplication::installTranslator(&translator);
    QCOMPARE(QCoreApplication::translate("Widget", "OpenDevice"), QStringLiteral("OpenDevice"));
    QCOMPARE(QCoreApplication::translate("Widget", "Widget"), QStringLiteral("Widget"));
    QCoreApplication::removeTranslator(&translator);
}

QTEST_GUILESS_MAIN(TestTranslation)
#include "tst_translation.moc"
