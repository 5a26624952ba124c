// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The simulated card's non-volatile memory: the user information survives a
// reload of the card and a restart of the process through the memory file, which
// is replaced atomically, keeping its mode and owner; a missing or damaged file means
// an empty memory and one line on standard error, and whatever the path names that is
// not a card memory file is left alone.
#include "simtest.h"
#include "testfiles.h"

#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace simtest;

namespace {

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

// Card 0 opened with the memory file at path, standard error captured from before
// the open.
struct CardWithMemoryFile {
    explicit CardWithMemoryFile(const QString &path)
        : settings({{"ORX_SIM_MEMORY_FILE", path.toUtf8()}})
    {
    }
    Settings settings;
    StderrCapture capture;
    OpenCard card;
};

} // namespace

class TestSimMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void reloadFromMemoryFile();
    void survivesRestart();
    void writeIsAtomic();
    void eachCardKeepsItsText();
    void everyFlipAndCutIsDetected();
    void damagedFileIsKeptAndMemoryStartsAfresh();
    void onlyRegularFilesAreTouched_data();
    void onlyRegularFilesAreTouched();
    void linkIsWrittenThrough();
    void modeAndOwnerAreKept();
    void leftoversOfKilledWritersAreRemoved();
    void missingFile();
    void unwritableFile();
    void concurrentWritersEachLand();
    void linkPlantedInSharedFolderIsNotFollowed();

private:
    QTemporaryDir dir;
};

void TestSimMemory::initTestCase()
{
    Settings::clearAll();
    QVERIFY2(Card().loaded, qPrintable(Card().error));
    QVERIFY(dir.isValid());
}

void TestSimMemory::reloadFromMemoryFile()
{
    const QString written = dir.filePath(QStringLiteral("reload-written.mem"));
    const QString copy = dir.filePath(QStringLiteral("reload-copy.mem"));
    QVERIFY(StoreThroughCard(written, "kept in the memory file"));
    QVERIFY(QFile::copy(written, copy));

    // The copy was never written by the card: what we read back came from the file.
    CardWithMemoryFile opened(copy);
    QCOMPARE(UserInformationOf(opened.card.handle()), QByteArray("kept in the memory file"));
    QCOMPARE(opened.capture.lines(), QStringList());
}

void TestSimMemory::survivesRestart()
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

void TestSimMemory::writeIsAtomic()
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

void TestSimMemory::eachCardKeepsItsText()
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

void TestSimMemory::everyFlipAndCutIsDetected()
{
    // Two cards, so that damage can move a text from one card to another or drop one.
    const QString path = dir.filePath(QStringLiteral("intact.mem"));
    QVERIFY(StoreThroughCard(path, "left card", 0, "2"));
    QVERIFY(StoreThroughCard(path, "right card", 1, "2"));
    const QByteArray intact = ReadFile(path);
    QVERIFY(!intact.isEmpty());

    QList<QByteArray> damaged;
    for (qsizetype bit = 0; bit < intact.size() * 8; ++bit) {
        QByteArray flipped = intact;
        flipped[bit / 8] = char(flipped[bit / 8] ^ (1 << (bit % 8)));
        damaged << flipped;
    }
    for (qsizetype length = 1; length < intact.size(); ++length)
        damaged << intact.left(length);

    int undetected = 0;
    QString first;
    for (qsizetype i = 0; i < damaged.size(); ++i) {
        // A file of its own for each case: the card rereads its memory when the setting changes.
        const QString file = dir.filePath(QStringLiteral("damage-%1.mem").arg(i));
        QVERIFY(WriteFile(file, damaged[i]));
        Settings settings({{"ORX_SIM_MEMORY_FILE", file.toUtf8()}, {"ORX_SIM_CARDS", "2"}});
        StderrCapture capture;
        QByteArray texts;
        {
            OpenCard left(0), right(1);
            texts = UserInformationOf(left.handle()) + " / " + UserInformationOf(right.handle());
        }
        const QStringList lines = capture.lines();
        // Detected: nothing of it believed, one line about it, and the bytes kept, where
        // they were or under a new name, never overwritten.
        const QByteArray kept = QFileInfo::exists(file) ? ReadFile(file) : ReadFile(file + ".damaged");
        const bool detected = texts == "(none written) / (none written)" && lines.size() == 1
                              && lines.first().contains(file) && kept == damaged[i];
        if (!detected && undetected++ == 0)
            first = QStringLiteral("case %1 (%2): %3; %4").arg(i).arg(i < intact.size() * 8 ? "flip" : "cut").arg(QString::fromUtf8(texts), lines.join(QLatin1String(" | ")));
    }
    QVERIFY2(undetected == 0,
             qPrintable(QStringLiteral("%1 of %2 undetected; first %3").arg(undetected).arg(damaged.size()).arg(first)));
}

void TestSimMemory::damagedFileIsKeptAndMemoryStartsAfresh()
{
    const QString path = dir.filePath(QStringLiteral("damaged.mem"));
    QVERIFY(StoreThroughCard(path, "text before the damage"));
    QByteArray content = ReadFile(path);
    content[content.indexOf("damage")] = 'X';
    QVERIFY(WriteFile(path, content));
    // An earlier damaged file is not replaced either.
    QVERIFY(WriteFile(path + ".damaged", "older damage"));

    CardWithMemoryFile opened(path);
    QCOMPARE(UserInformationOf(opened.card.handle()), QByteArray("(none written)"));
    const QStringList lines = opened.capture.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains("damaged") && lines.first().contains(path + ".damaged.2"), qPrintable(lines.first()));
    QCOMPARE(ReadFile(path + ".damaged.2"), content);
    QCOMPARE(ReadFile(path + ".damaged"), QByteArray("older damage"));

    QCOMPARE(WriteUserInformation("after the damage", opened.card.handle()), 1);
    QVERIFY(ReadFile(path).contains("after the damage"));
    QCOMPARE(ReadFile(path + ".damaged.2"), content);
}

void TestSimMemory::onlyRegularFilesAreTouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("character device") << "device";
    QTest::newRow("named pipe") << "pipe";
    QTest::newRow("folder") << "folder";
    QTest::newRow("someone else's file") << "other";
    QTest::newRow("too large") << "large";
    QTest::newRow("link to a named pipe") << "link to pipe";
}

void TestSimMemory::onlyRegularFilesAreTouched()
{
    QFETCH(QString, kind);
    QTemporaryDir own;
    QVERIFY(own.isValid());
    const QString path = own.filePath(QStringLiteral("card.mem"));
    const QByteArray name = QFile::encodeName(path);
    const QByteArray notes = "# my notes, not a card memory\n";
    if (kind == QLatin1String("device")) {
        // A device node of our own, never the system's: /dev/null itself would be at stake.
        if (mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("making a device node needs root");
    } else if (kind == QLatin1String("pipe")) {
        QCOMPARE(mkfifo(name.constData(), 0600), 0);
    } else if (kind == QLatin1String("link to pipe")) {
        QCOMPARE(mkfifo(QFile::encodeName(own.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
        QVERIFY(QFile::link(QStringLiteral("pipe"), path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(own.path()).mkdir(QStringLiteral("card.mem")));
    } else if (kind == QLatin1String("other")) {
        QVERIFY(WriteFile(path, notes));
    } else {
        QFile large(path);
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(qint64(1) << 30));
    }
    struct stat before;
    QCOMPARE(stat(name.constData(), &before), 0);

    Settings settings({{"ORX_SIM_MEMORY_FILE", path.toUtf8()}});
    StderrCapture capture;
    {
        // The open must not block on a pipe, nor act on a device.
        OpenCard card;
        QVERIFY(card.isOpen());
        // The card works, with a memory that lasts as long as the process.
        QCOMPARE(WriteUserInformation("kept in the process only", card.handle()), 1);
        QCOMPARE(UserInformationOf(card.handle()), QByteArray("kept in the process only"));
    }
    const QStringList lines = capture.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(path) && lines.first().contains("left alone"), qPrintable(lines.first()));

    struct stat after;
    QCOMPARE(stat(name.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_size, before.st_size);
    if (kind == QLatin1String("other"))
        QCOMPARE(ReadFile(path), notes);
    if (kind == QLatin1String("link to pipe"))
        QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(QDir(own.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(),
             kind == QLatin1String("link to pipe") ? 2 : 1);
}

void TestSimMemory::linkIsWrittenThrough()
{
    QTemporaryDir own;
    QVERIFY(own.isValid());
    QVERIFY(QDir(own.path()).mkdir(QStringLiteral("real")));
    const QString link = own.filePath(QStringLiteral("card.mem"));
    const QString target = own.filePath(QStringLiteral("real/target.mem"));
    QVERIFY(QFile::link(QStringLiteral("real/target.mem"), link)); // relative, as links often are

    // A link to nothing yet: the first write creates its target.
    QVERIFY(StoreThroughCard(link, "first text"));
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(ReadFile(target).contains("first text"));
    QVERIFY(StoreThroughCard(link, "second text"));
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(ReadFile(target).contains("second text"));
    QVERIFY(!ReadFile(target).contains("first text"));
    QCOMPARE(QDir(own.filePath(QStringLiteral("real"))).entryList(QDir::Files), QStringList{"target.mem"});
}

void TestSimMemory::modeAndOwnerAreKept()
{
    QTemporaryDir own;
    QVERIFY(own.isValid());
    const QString path = own.filePath(QStringLiteral("card.mem"));
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(StoreThroughCard(path, "private text"));
    QCOMPARE(chmod(name.constData(), 0600), 0);
    struct stat before;
    QCOMPARE(stat(name.constData(), &before), 0);
    // Someone else's file, where we may hand it over (as root): the owner must stay theirs.
    const bool root = geteuid() == 0;
    if (root)
        QCOMPARE(chown(name.constData(), 4321, 4321), 0);

    QVERIFY(StoreThroughCard(path, "still private"));
    struct stat after;
    QCOMPARE(stat(name.constData(), &after), 0);
    QVERIFY(ReadFile(path).contains("still private"));
    QCOMPARE(after.st_mode & 07777, mode_t(0600));
    QCOMPARE(after.st_uid, root ? uid_t(4321) : before.st_uid);
    QCOMPARE(after.st_gid, root ? gid_t(4321) : before.st_gid);
}

void TestSimMemory::leftoversOfKilledWritersAreRemoved()
{
    QTemporaryDir own;
    QVERIFY(own.isValid());
    const QString path = own.filePath(QStringLiteral("card.mem"));
    // A writer that is gone and one that is still running, each with its temporary file.
    QProcess gone;
    gone.start(QStringLiteral("true"), QStringList());
    QVERIFY(gone.waitForStarted());
    const qint64 gonePid = gone.processId(); // known only while it runs
    QVERIFY(gone.waitForFinished());
    QProcess running;
    running.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(running.waitForStarted());
    const QString stale = path + ".tmp." + QString::number(gonePid);
    const QString busy = path + ".tmp." + QString::number(running.processId());
    QVERIFY(WriteFile(stale, "half written"));
    QVERIFY(WriteFile(busy, "being written"));

    QVERIFY(StoreThroughCard(path, "new text"));
    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(QFileInfo::exists(busy));
    running.kill();
    running.waitForFinished();
}

void TestSimMemory::missingFile()
{
    const QString path = dir.filePath(QStringLiteral("never-written.mem"));
    CardWithMemoryFile opened(path);
    QCOMPARE(UserInformationOf(opened.card.handle()), QByteArray("(none written)"));
    const QStringList lines = opened.capture.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(path) && lines.first().contains("does not exist"), qPrintable(lines.first()));
}

void TestSimMemory::unwritableFile()
{
    const QString path = dir.filePath(QStringLiteral("no-such-folder/card.mem"));
    CardWithMemoryFile opened(path);
    QCOMPARE(WriteUserInformation("cannot be kept", opened.card.handle()), 0);
    QCOMPARE(UserInformationOf(opened.card.handle()), QByteArray("(none written)"));
    const QStringList lines = opened.capture.lines();
    QCOMPARE(lines.size(), 2); // missing file at the open, failed write
    QVERIFY2(lines.last().contains("not stored"), qPrintable(lines.last()));
}

// Two processes writing the same file at once, each its own card: every write that
// is reported as stored is there, since each one reads the file again under a lock
// before it replaces it.
void TestSimMemory::concurrentWritersEachLand()
{
    QTemporaryDir own;
    QVERIFY(own.isValid());
    const QString path = own.filePath(QStringLiteral("shared.mem"));
    constexpr int Writes = 40;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORX_SIM_MEMORY_FILE"), path);
    environment.insert(QStringLiteral("ORX_SIM_CARDS"), QStringLiteral("2"));
    QProcess writers[2];
    for (int card = 0; card < 2; ++card) {
        writers[card].setProcessEnvironment(environment);
        writers[card].start(QStringLiteral(ORX_SIM_PROBE), {QStringLiteral("write"), QStringLiteral("writer %1").arg(card),
                                                            QString::number(card), QString::number(Writes)});
    }
    for (QProcess &writer : writers) {
        QVERIFY(writer.waitForFinished(60000));
        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer.exitCode(), 0);
        QCOMPARE(writer.readAllStandardOutput().count("stored\n"), Writes);
    }
    Settings settings({{"ORX_SIM_MEMORY_FILE", path.toUtf8()}, {"ORX_SIM_CARDS", "2"}});
    for (int card = 0; card < 2; ++card) {
        OpenCard reader(card);
        QCOMPARE(UserInformationOf(reader.handle()), "writer " + QByteArray::number(card) + ' ' + QByteArray::number(Writes));
    }
    // The lock leaves nothing behind.
    QCOMPARE(QDir(own.path()).entryList(QDir::Files), QStringList({QStringLiteral("shared.mem")}));
}

// Another user replaces the memory file in a sticky, world-writable folder (such as
// /tmp) with a link to a file of ours elsewhere between the card's load and its write:
// the write is refused, as the kernel's protected-links rule would refuse it.
void TestSimMemory::linkPlantedInSharedFolderIsNotFollowed()
{
    if (geteuid() != 0)
        QSKIP("needs root, to give the planted link another user as owner");
    QTemporaryDir own;
    QVERIFY(own.isValid());
    const QString shared = own.filePath(QStringLiteral("shared"));
    QVERIFY(QDir(own.path()).mkdir(QStringLiteral("shared")));
    QCOMPARE(chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString path = shared + QStringLiteral("/card.mem");
    const QString victim = own.filePath(QStringLiteral("precious"));
    QVERIFY(WriteFile(victim, "precious\n"));

    CardWithMemoryFile opened(path);
    QCOMPARE(WriteUserInformation("first", opened.card.handle()), 1);
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::link(victim, path));
    QCOMPARE(lchown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    QCOMPARE(WriteUserInformation("second", opened.card.handle()), 0);
    QCOMPARE(ReadFile(victim), QByteArray("precious\n"));
    const QStringList lines = opened.capture.lines();
    QVERIFY2(!lines.isEmpty() && lines.last().contains("not stored"), qPrintable(lines.join('\n')));
}

QTEST_GUILESS_MAIN(TestSimMemory)
#include "tst_simmemory.moc"
