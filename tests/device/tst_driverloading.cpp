// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// How the device operations cope with the library the loader finds: one lacking
// an entry point, none at all, or a file that is not a library. Each case needs
// its own process (LD_LIBRARY_PATH is read at start-up), so CTest runs this
// executable once per driver folder with a test function filter.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QTest>

#include <elf.h>

#include "driversearch.h"
#include "fakedriver.h"
#include "operations.h"
#include "testbinaries.h"

namespace {

void AddOperationRows()
{
    QTest::addColumn<Operation>("op");
    for (Operation Op : {Operation::Descriptor, Operation::Information, Operation::UserInformation,
                         Operation::Reset, Operation::Acquisition})
        QTest::newRow(OperationName(Op)) << Op;
}

// The library search folders an ELF file names itself (DT_RPATH and DT_RUNPATH), entry
// by entry as the loader splits them, empty entries included. Sets *Error when the file
// cannot be read as ELF64.
QStringList EmbeddedSearchPaths(const QString &FileName, QString *Error)
{
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly)) {
        *Error = File.errorString();
        return {};
    }
    const QByteArray Image = File.readAll();
    auto Fits = [&](quint64 Offset, quint64 Size) {
        return Offset <= quint64(Image.size()) && Size <= quint64(Image.size()) - Offset;
    };
    Elf64_Ehdr Header;
    if (!Fits(0, sizeof Header) || std::memcmp(Image.constData(), ELFMAG, SELFMAG) != 0
        || Image[EI_CLASS] != ELFCLASS64) {
        *Error = QStringLiteral("not an ELF64 file");
        return {};
    }
    std::memcpy(&Header, Image.constData(), sizeof Header);
    auto Section = [&](int Index, Elf64_Shdr *Out) {
        const quint64 Offset = Header.e_shoff + quint64(Index) * Header.e_shentsize;
        if (Index >= Header.e_shnum || !Fits(Offset, sizeof *Out))
            return false;
        std::memcpy(Out, Image.constData() + Offset, sizeof *Out);
        return true;
    };

    QStringList Paths;
    for (int i = 0; i < Header.e_shnum; ++i) {
        Elf64_Shdr Dynamic, Strings;
        if (!Section(i, &Dynamic) || Dynamic.sh_type != SHT_DYNAMIC)
            continue;
        if (!Section(int(Dynamic.sh_link), &Strings) || !Fits(Strings.sh_offset, Strings.sh_size)
            || !Fits(Dynamic.sh_offset, Dynamic.sh_size)) {
            *Error = QStringLiteral("damaged dynamic section");
            return {};
        }
        for (quint64 Offset = 0; Offset + sizeof(Elf64_Dyn) <= Dynamic.sh_size; Offset += sizeof(Elf64_Dyn)) {
            Elf64_Dyn Entry;
            std::memcpy(&Entry, Image.constData() + Dynamic.sh_offset + Offset, sizeof Entry);
            if (Entry.d_tag == DT_NULL)
                break;
            if (Entry.d_tag != DT_RPATH && Entry.d_tag != DT_RUNPATH)
                continue;
            if (Entry.d_un.d_val >= Strings.sh_size) {
                *Error = QStringLiteral("search path outside the string table");
                return {};
            }
            const char *Text = Image.constData() + Strings.sh_offset + Entry.d_un.d_val;
            const QString List = QString::fromLocal8Bit(
                Text, qsizetype(qstrnlen(Text, uint(Strings.sh_size - Entry.d_un.d_val))));
            Paths << List.split(QLatin1Char(':'));
        }
    }
    return Paths;
}

} // namespace

class TestDriverLoading : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void missingEntryPoint_data();
    void missingEntryPoint();
    void unusableLibrary_data();
    void unusableLibrary();
    void noEmbeddedDriverPath_data();
    void noEmbeddedDriverPath();

private:
    FakeDriver fake;
};

void TestDriverLoading::init()
{
    fake.reset();
    FillStoreSentinel();
}

void TestDriverLoading::missingEntryPoint_data()
{
    AddOperationRows();
}

void TestDriverLoading::missingEntryPoint()
{
    QFETCH(Operation, op);

    const QString Missing = qEnvironmentVariable("ORX_TEST_MISSING_ENTRY_POINT");
    QVERIFY2(!Missing.isEmpty(), "ORX_TEST_MISSING_ENTRY_POINT names the entry point the driver lacks");
    QVERIFY2(fake.isLoaded(), "a fake driver must be first on LD_LIBRARY_PATH");
    QLibrary myLib(QStringLiteral(ORX_DRIVER_LIBRARY_NAME));
    QVERIFY(myLib.resolve(Missing.toLatin1().constData()) == nullptr);

    QByteArray Buffer(TestBufferSize, BufferSentinel);
    qstrcpy(Buffer.data(), "user text");
    const QByteArray Before = Buffer;
    const int Code = RunOperation(op, Buffer.data());

    if (EntryPointsOf(op).contains(Missing)) {
        // Given up before the card is touched, never a call through null.
        QCOMPARE(Code, -99);
        QCOMPARE(fake.calls(), QStringList());
        QCOMPARE(Buffer, Before);
        QCOMPARE(StoreCellsChanged(), 0);
    } else {
        // Operations that do not need the missing entry point are not affected.
        QCOMPARE(Code, 1);
        QCOMPARE(fake.openCount(), 1);
        QCOMPARE(fake.closeCount(), 1);
    }
}

void TestDriverLoading::unusableLibrary_data()
{
    AddOperationRows();
}

void TestDriverLoading::unusableLibrary()
{
    QFETCH(Operation, op);

    QVERIFY_NO_DRIVER_FOUND();

    QByteArray Buffer(TestBufferSize, BufferSentinel);
    const QByteArray Before = Buffer;
    QCOMPARE(RunOperation(op, Buffer.data()), -99);
    QCOMPARE(Buffer, Before);
    QCOMPARE(StoreCellsChanged(), 0);
}

void TestDriverLoading::noEmbeddedDriverPath_data()
{
    QTest::addColumn<QString>("binary");
    // Named by folder and file: every driver has the same file name.
    for (const char *Binary : TestBinaries) {
        const QFileInfo File(QString::fromLocal8Bit(Binary));
        QTest::newRow(qPrintable(File.dir().dirName() + QLatin1Char('/') + File.fileName()))
            << File.filePath();
    }
}

void TestDriverLoading::noEmbeddedDriverPath()
{
    // A path baked into a binary would beat the system's search and pin a
    // particular driver; the card must be whatever the search finds. An empty or
    // relative entry is worse: the loader takes it from the folder the program is
    // started in, so whoever can write there chooses the libraries it runs, Qt's own
    // included.
    QFETCH(QString, binary);

    QString Error;
    const QStringList Paths = EmbeddedSearchPaths(binary, &Error);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    const QString Origin = QFileInfo(binary).absolutePath();
    for (QString Path : Paths) {
        QVERIFY2(!Path.isEmpty(), qPrintable(binary + " has an empty library search path entry (" + Paths.join(':')
                                             + "), which the loader reads as the current folder"));
        Path.replace(QLatin1String("${ORIGIN}"), Origin);
        Path.replace(QLatin1String("$ORIGIN"), Origin);
        QVERIFY2(QDir::isAbsolutePath(Path),
                 qPrintable(binary + " has the relative library search path entry " + Path));
        const QDir Folder(Path);
        const QStringList Drivers = Folder.entryList({QStringLiteral("*ORX Driver_x64*")}, QDir::Files);
        QVERIFY2(Drivers.isEmpty(), qPrintable(binary + " searches " + Path + ", which holds " + Drivers.join(", ")));
    }
}

QTEST_GUILESS_MAIN(TestDriverLoading)
#include "tst_driverloading.moc"
