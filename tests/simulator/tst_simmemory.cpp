// The simulated card's non-volatile memory: the user information survives a
// reload of the card and a restart of the process through the memory file, which
// is replaced atomically; a missing or damaged file means an empty memory and one
// line on standard error.
#include "simtest.h"

#include <QtTest>

using namespace simtest;

namespace {

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Writes `text` to card `device` through the card with `path` as memory file.
bool StoreThroughCard(const QString &path, const QByteArray &text, int device = 0, const QByteArray &cards = "1")
{
    Settings settings({{"ORX_SIM_MEMORY_FILE", path.toUtf8()}, {"ORX_SIM_CARDS", cards}});
    StderrCapture quiet; // the first use of a new file warns that it does not exist yet
    OpenCard card(device);
    return card.isOpen() && WriteUserInformation(text, card.handle()) == 1;
}

QByteArray UserInformationOf(int handle)
{
    const QByteArray text = Information(handle);
    const qsizetype at = text.indexOf("User information: ");
    return at < 0 ? QByteArray("?") : text.mid(at + 18);
}

QString ProbeOutput(const QStringList &arguments, const QString &memoryFile, int *exitCode)
{
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORX_SIM_MEMORY_FILE"), memoryFile);
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(ORX_SIM_PROBE), arguments);
    if (!probe.waitForFinished(10000)) {
        *exitCode = -1;
        return QString();
    }
    *exitCode = probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
    return QString::fromUtf8(probe.readAllStandardOutput());
}

} // namespace

class SimMemoryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void reloadFromMemoryFile();
    void survivesRestart();
    void writeIsAtomic();
    void eachCardKeepsItsText();
    void damagedFile_data();
    void damagedFile();
    void missingFile();
    void unwritableFile();

private:
    QTemporaryDir dir;
};

void SimMemoryTest::initTestCase()
{
    Settings::clearAll();
    QVERIFY2(Card().loaded, qPrintable(Card().error));
    QVERIFY(dir.isValid());
}

void SimMemoryTest::reloadFromMemoryFile()
{
    const QString written = dir.filePath(QStringLiteral("reload-written.mem"));
    const QString copy = dir.filePath(QStringLiteral("reload-copy.mem"));
    QVERIFY(StoreThroughCard(written, "kept in the memory file"));
    QVERIFY(QFile::copy(written, copy));

    // The copy was never written by the card: what we read back came from the file.
    Settings settings({{"ORX_SIM_MEMORY_FILE", copy.toUtf8()}});
    StderrCapture capture;
    OpenCard card;
    QCOMPARE(UserInformationOf(card.handle()), QByteArray("kept in the memory file"));
    QCOMPARE(capture.lines(), QStringList());
}

void SimMemoryTest::survivesRestart()
{
    const QString path = dir.filePath(QStringLiteral("restart.mem"));
    const QString text = QStringLiteral("This is a Qt test!2024-05-06 07:08:09");
    int exitCode = 0;
    ProbeOutput({QStringLiteral("write"), text}, path, &exitCode);
    QCOMPARE(exitCode, 0);
    const QString output = ProbeOutput({QStringLiteral("read")}, path, &exitCode);
    QCOMPARE(exitCode, 0);
    QVERIFY2(output.contains(QStringLiteral("User information: ") + text), qPrintable(output));
}

void SimMemoryTest::writeIsAtomic()
{
    QTemporaryDir own;
    QVERIFY(own.isValid());
    const QString path = own.filePath(QStringLiteral("card.mem"));
    QVERIFY(StoreThroughCard(path, "first text"));
    const QByteArray before = ReadFile(path);
    QVERIFY(before.contains("first text"));
    QVERIFY(StoreThroughCard(path, "second"));
    const QByteArray after = ReadFile(path);
    QVERIFY(after.contains("second") && !after.contains("first text"));
    // The temporary file was renamed over the old one: nothing else is left behind.
    QCOMPARE(QDir(own.path()).entryList(QDir::Files), QStringList({QStringLiteral("card.mem")}));
}

void SimMemoryTest::eachCardKeepsItsText()
{
    const QString path = dir.filePath(QStringLiteral("two-cards.mem"));
    QVERIFY(StoreThroughCard(path, "left card", 0, "2"));
    QVERIFY(StoreThroughCard(path, "right card", 1, "2"));
    const QString copy = dir.filePath(QStringLiteral("two-cards-copy.mem"));
    QVERIFY(QFile::copy(path, copy));

    Settings settings({{"ORX_SIM_MEMORY_FILE", copy.toUtf8()}, {"ORX_SIM_CARDS", "2"}});
    OpenCard left(0), right(1);
    QCOMPARE(UserInformationOf(left.handle()), QByteArray("left card"));
    QCOMPARE(UserInformationOf(right.handle()), QByteArray("right card"));
}

void SimMemoryTest::damagedFile_data()
{
    QTest::addColumn<QByteArray>("damage");

    QTest::newRow("garbage") << QByteArray("garbage");
    QTest::newRow("empty file") << QByteArray("empty");
    QTest::newRow("header cut short") << QByteArray("header");
    QTest::newRow("text cut short") << QByteArray("cut");
    QTest::newRow("byte of the text changed") << QByteArray("flip");
    QTest::newRow("length beyond the memory") << QByteArray("long");
    QTest::newRow("card number out of range") << QByteArray("index");
}

void SimMemoryTest::damagedFile()
{
    QFETCH(QByteArray, damage);
    const QString path = dir.filePath(QStringLiteral("damaged-%1.mem").arg(QString::fromLatin1(damage)));
    QVERIFY(StoreThroughCard(path, "text before the damage"));
    QByteArray content = ReadFile(path);
    QVERIFY(content.endsWith("text before the damage\n"));
    const qsizetype headerEnd = content.indexOf('\n') + 1;

    if (damage == "garbage")
        content = "\x01\x02 not a memory file at all\n";
    else if (damage == "empty")
        content.clear();
    else if (damage == "header")
        content = content.left(headerEnd - 5);
    else if (damage == "cut")
        content.chop(6);
    else if (damage == "flip")
        content[content.size() - 4] = 'X';
    else if (damage == "long")
        content = content.left(headerEnd) + "card 0 600 00000000\n" + QByteArray(600, 'z') + "\n";
    else if (damage == "index")
        content.replace("card 0 ", "card 99 ");
    QVERIFY(WriteFile(path, content));

    Settings settings({{"ORX_SIM_MEMORY_FILE", path.toUtf8()}});
    StderrCapture capture;
    OpenCard card;
    QVERIFY(card.isOpen());
    QCOMPARE(UserInformationOf(card.handle()), QByteArray("(none written)"));
    const QStringList lines = capture.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(path) && lines.first().contains("empty"), qPrintable(lines.first()));

    // Writing again repairs the file.
    QCOMPARE(WriteUserInformation("after the damage", card.handle()), 1);
    QVERIFY(ReadFile(path).endsWith("after the damage\n"));
}

void SimMemoryTest::missingFile()
{
    const QString path = dir.filePath(QStringLiteral("never-written.mem"));
    Settings settings({{"ORX_SIM_MEMORY_FILE", path.toUtf8()}});
    StderrCapture capture;
    OpenCard card;
    QCOMPARE(UserInformationOf(card.handle()), QByteArray("(none written)"));
    const QStringList lines = capture.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(path) && lines.first().contains("does not exist"), qPrintable(lines.first()));
}

void SimMemoryTest::unwritableFile()
{
    const QString path = dir.filePath(QStringLiteral("no-such-folder/card.mem"));
    Settings settings({{"ORX_SIM_MEMORY_FILE", path.toUtf8()}});
    StderrCapture capture;
    OpenCard card;
    QCOMPARE(WriteUserInformation("cannot be kept", card.handle()), 0);
    QCOMPARE(UserInformationOf(card.handle()), QByteArray("(none written)"));
    const QStringList lines = capture.lines();
    QCOMPARE(lines.size(), 2); // missing file at the open, failed write
    QVERIFY2(lines.last().contains("not stored"), qPrintable(lines.last()));
}

QTEST_GUILESS_MAIN(SimMemoryTest)
#include "tst_simmemory.moc"
