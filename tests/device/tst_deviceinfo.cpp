// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include <QTest>

#include <climits>

#include "cardtext.h"
#include "fakedriver.h"
#include "operations.h"

namespace {

// The service call each text or reset operation makes, as the fake driver logs it.
QString ServiceCall(Operation Op, int Handle)
{
    const QString H = QString::number(Handle);
    switch (Op) {
    case Operation::Descriptor:
        return "ORX_GetDeviceDescriptor(buf,64," + H + ")";
    case Operation::Information:
        return "ORX_GetDeviceInformation(buf,2048," + H + ")";
    case Operation::UserInformation:
        return "ORX_SetUserInformation(buf,500," + H + ")";
    case Operation::Reset:
        return "ORX_ResetDevice(" + H + ")";
    case Operation::Acquisition:
        break;
    }
    return QString();
}

// A caller's buffer: TestBufferSize bytes of sentinel.
QByteArray SentinelBuffer()
{
    return QByteArray(TestBufferSize, BufferSentinel);
}

// Expected caller's buffer after copying Count bytes of Text (zero-padded) in.
QByteArray Copied(const QByteArray &Text, int Count)
{
    QByteArray Expected = SentinelBuffer();
    QByteArray Padded = Text.left(Count);
    Padded.append(QByteArray(Count - Padded.size(), '\0'));
    Expected.replace(0, Count, Padded);
    return Expected;
}

const QList<Operation> ServiceOperations{Operation::Descriptor, Operation::Information,
                                         Operation::UserInformation, Operation::Reset};

} // namespace

class TestDeviceInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void callSequence_data();
    void callSequence();
    void handles_data();
    void handles();
    void descriptor_data();
    void descriptor();
    void descriptorLength_data();
    void descriptorLength();
    void information_data();
    void information();
    void informationLength_data();
    void informationLength();
    void userInformation_data();
    void userInformation();
    void nullBuffer_data();
    void nullBuffer();
    void deviceNumber();

private:
    FakeDriver fake;
};

void TestDeviceInfo::initTestCase()
{
    QVERIFY2(fake.isLoaded(), "the fake driver must be first on LD_LIBRARY_PATH");
    QCOMPARE(DeviceNumber, 0);
}

void TestDeviceInfo::init()
{
    fake.reset();
}

void TestDeviceInfo::callSequence_data()
{
    QTest::addColumn<Operation>("op");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("calls");

    const QString Open = QStringLiteral("ORX_OpenDevice(0)");
    const QString Close = QStringLiteral("ORX_CloseDevice(1)");
    const int RefusedCodes[] = {-8, -9, -10, -11};
    for (int i = 0; i < ServiceOperations.size(); ++i) {
        const Operation Op = ServiceOperations[i];
        const QByteArray Name = OperationName(Op);
        const QStringList All{Open, ServiceCall(Op, 1), Close};
        QTest::newRow(Name + ": success") << Op << QString() << 1 << All;
        QTest::newRow(Name + ": no card") << Op << "ORX_OpenDevice" << -1 << QStringList{Open};
        // A refused service call still closes the card.
        QTest::newRow(Name + ": refused") << Op << EntryPointsOf(Op).last() << RefusedCodes[i] << All;
        QTest::newRow(Name + ": close refused, not examined") << Op << "ORX_CloseDevice" << 1 << All;
    }
}

void TestDeviceInfo::callSequence()
{
    QFETCH(Operation, op);
    QFETCH(QString, refused);
    QFETCH(int, code);
    QFETCH(QStringList, calls);

    if (!refused.isEmpty())
        QVERIFY(fake.refuse(refused.toLatin1().constData(), 1));

    QByteArray Buffer = SentinelBuffer();
    if (op == Operation::UserInformation)
        qstrcpy(Buffer.data(), "This is a Qt test! 2026-01-01 12:00:00");
    const QByteArray Before = Buffer;

    QCOMPARE(RunOperation(op, Buffer.data()), code);
    QCOMPARE(fake.calls(), calls);
    QCOMPARE(fake.closeCount(), fake.openCount());

    // Output buffers change only on success; the user information is never changed.
    if (code == 1 && op == Operation::Descriptor)
        QCOMPARE(Buffer, Copied("FAKECARD-4", DeviceDescriptorSize));
    else if (code == 1 && op == Operation::Information)
        QCOMPARE(Buffer, Copied("Fake card\nFirmware 1.0\n", DeviceInformationSize));
    else
        QCOMPARE(Buffer, Before);

    // Nothing stays claimed: the next operation on the card goes through.
    fake.clearCalls();
    QCOMPARE(RunOperation(op, Buffer.data()), 1);
    QCOMPARE(fake.calls(), (QStringList{QStringLiteral("ORX_OpenDevice(0)"), ServiceCall(op, 1),
                                        QStringLiteral("ORX_CloseDevice(1)")}));
    QCOMPARE(fake.closeCount(), fake.openCount());
}

void TestDeviceInfo::handles_data()
{
    QTest::addColumn<Operation>("op");
    QTest::addColumn<int>("handle");

    // Only -1 means "no card".
    for (Operation Op : ServiceOperations) {
        const QByteArray Name = OperationName(Op);
        QTest::newRow(Name + ": 0") << Op << 0;
        QTest::newRow(Name + ": -2") << Op << -2;
        QTest::newRow(Name + ": INT_MIN") << Op << INT_MIN;
        QTest::newRow(Name + ": 7") << Op << 7;
    }
}

void TestDeviceInfo::handles()
{
    QFETCH(Operation, op);
    QFETCH(int, handle);

    fake.setOpenResult(handle);
    QByteArray Buffer = SentinelBuffer();
    QCOMPARE(RunOperation(op, Buffer.data()), 1);
    QCOMPARE(fake.calls(), (QStringList{QStringLiteral("ORX_OpenDevice(0)"), ServiceCall(op, handle),
                                        "ORX_CloseDevice(" + QString::number(handle) + ")"}));
}

void TestDeviceInfo::descriptor_data()
{
    QTest::addColumn<QByteArray>("fromCard");
    QTest::addColumn<QByteArray>("delivered");
    QTest::addColumn<QString>("text");

    // Only index 10 is cleared: the text ends there, the bytes behind it are
    // passed on as the card left them.
    QTest::newRow("10 characters") << QByteArray("FAKECARD-8") << QByteArray("FAKECARD-8") << "FAKECARD-8";
    QTest::newRow("13 characters cut to 10") << QByteArray("ORX-1234-16AB") << QByteArray("ORX-1234-1\0AB", 13)
                                             << "ORX-1234-1";
    QTest::newRow("shorter than 10") << QByteArray("ORX-4") << QByteArray("ORX-4") << "ORX-4";
    QTest::newRow("empty") << QByteArray() << QByteArray() << "";
    QTest::newRow("64 bytes without NUL") << QByteArray(64, 'X')
                                          << QByteArray(10, 'X') + QByteArray(1, '\0') + QByteArray(53, 'X')
                                          << QString(10, 'X');
    QTest::newRow("longer than the buffer") << QByteArray(200, 'Y')
                                            << QByteArray(10, 'Y') + QByteArray(1, '\0') + QByteArray(53, 'Y')
                                            << QString(10, 'Y');
    QTest::newRow("embedded NUL") << QByteArray("AB\0CDEFGHIJKL", 13) << QByteArray("AB\0CDEFGHI\0KL", 13)
                                  << "AB";
    QTest::newRow("invalid UTF-8") << QByteArray("\xff\xfe\x80OK-4") << QByteArray("\xff\xfe\x80OK-4")
                                   << QString("\ufffd\ufffd\ufffdOK-4");
    QTest::newRow("UTF-8 sequence cut at 10") << QByteArray("ORX-12345\xe4\xb8\xad")
                                              << QByteArray("ORX-12345\xe4\0\xad", 12) << QString("ORX-12345\ufffd");
}

void TestDeviceInfo::descriptor()
{
    QFETCH(QByteArray, fromCard);
    QFETCH(QByteArray, delivered);
    QFETCH(QString, text);

    fake.setDescriptor(fromCard);
    QByteArray Buffer = SentinelBuffer();
    QCOMPARE(GetDeviceDescriptor(Buffer.data(), DeviceDescriptorSize, 0), 1);
    QCOMPARE(Buffer, Copied(delivered, DeviceDescriptorSize));
    QCOMPARE(CardText(Buffer.constData(), DeviceDescriptorSize), text);
}

void TestDeviceInfo::descriptorLength_data()
{
    QTest::addColumn<int>("stringLength");
    QTest::addColumn<int>("copied");

    QTest::newRow("64") << 64 << 64;
    QTest::newRow("10 (no NUL copied)") << 10 << 10;
    QTest::newRow("5") << 5 << 5;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("-1") << -1 << 0;
    QTest::newRow("INT_MIN") << INT_MIN << 0;
    QTest::newRow("100, more than the buffer") << 100 << 64;
    QTest::newRow("INT_MAX") << INT_MAX << 64;
}

void TestDeviceInfo::descriptorLength()
{
    QFETCH(int, stringLength);
    QFETCH(int, copied);

    fake.setDescriptor("ORX-1234-16AB");
    QByteArray Buffer = SentinelBuffer();
    QCOMPARE(GetDeviceDescriptor(Buffer.data(), stringLength, 0), 1);
    QCOMPARE(Buffer, Copied(QByteArray("ORX-1234-1\0AB", 13), copied));
    QCOMPARE(fake.calls().value(1), QStringLiteral("ORX_GetDeviceDescriptor(buf,64,1)"));
}

void TestDeviceInfo::information_data()
{
    QTest::addColumn<QByteArray>("fromCard");
    QTest::addColumn<QByteArray>("delivered");
    QTest::addColumn<QString>("text");

    QTest::newRow("text") << QByteArray("ORX card\nSerial 42\n") << QByteArray("ORX card\nSerial 42\n")
                          << "ORX card\nSerial 42\n";
    QTest::newRow("nothing written") << QByteArray() << QByteArray() << "";
    QTest::newRow("UTF-8") << QByteArray("\xe9\x87\x87\xe9\x9b\x86\xe5\x8d\xa1") << QByteArray("\xe9\x87\x87\xe9\x9b\x86\xe5\x8d\xa1")
                           << QString::fromUtf8("\xe9\x87\x87\xe9\x9b\x86\xe5\x8d\xa1");
    QTest::newRow("2048 bytes without NUL") << QByteArray(2048, 'I') << QByteArray(2048, 'I') << QString(2048, 'I');
    QTest::newRow("longer than the buffer") << QByteArray(5000, 'J') << QByteArray(2048, 'J') << QString(2048, 'J');
    QTest::newRow("embedded NUL") << QByteArray("first\0second", 12) << QByteArray("first\0second", 12) << "first";
    QTest::newRow("invalid UTF-8") << QByteArray("ok \xc3\x28 \xff") << QByteArray("ok \xc3\x28 \xff")
                                   << QString("ok \ufffd( \ufffd");
}

void TestDeviceInfo::information()
{
    QFETCH(QByteArray, fromCard);
    QFETCH(QByteArray, delivered);
    QFETCH(QString, text);

    fake.setInformation(fromCard);
    QByteArray Buffer = SentinelBuffer();
    QCOMPARE(GetDeviceInformation(Buffer.data(), DeviceInformationSize, 0), 1);
    QCOMPARE(Buffer, Copied(delivered, DeviceInformationSize));
    QCOMPARE(CardText(Buffer.constData(), DeviceInformationSize), text);
}

void TestDeviceInfo::informationLength_data()
{
    QTest::addColumn<int>("stringLength");
    QTest::addColumn<int>("copied");

    QTest::newRow("2048") << 2048 << 2048;
    QTest::newRow("5") << 5 << 5;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("-5") << -5 << 0;
    QTest::newRow("3000, more than the buffer") << 3000 << 2048;
}

void TestDeviceInfo::informationLength()
{
    QFETCH(int, stringLength);
    QFETCH(int, copied);

    fake.setInformation(QByteArray(2048, 'Q'));
    QByteArray Buffer = SentinelBuffer();
    QCOMPARE(GetDeviceInformation(Buffer.data(), stringLength, 0), 1);
    QCOMPARE(Buffer, Copied(QByteArray(2048, 'Q'), copied));
    QCOMPARE(fake.calls().value(1), QStringLiteral("ORX_GetDeviceInformation(buf,2048,1)"));
}

void TestDeviceInfo::userInformation_data()
{
    QTest::addColumn<int>("stringLength");
    QTest::addColumn<int>("passed");

    // The card always gets 500 bytes; only the caller's first StringLength
    // bytes (at most 500) are read, the rest is zero.
    QTest::newRow("500") << 500 << 500;
    QTest::newRow("37") << 37 << 37;
    QTest::newRow("10") << 10 << 10;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("-1") << -1 << 0;
    QTest::newRow("1000, more than the card takes") << 1000 << 500;
}

void TestDeviceInfo::userInformation()
{
    QFETCH(int, stringLength);
    QFETCH(int, passed);

    // A caller's buffer whose bytes all differ from zero, so a cut shows.
    QByteArray Buffer(TestBufferSize, '\0');
    for (int i = 0; i < Buffer.size(); ++i)
        Buffer[i] = char('A' + i % 26);
    const QByteArray Before = Buffer;

    QCOMPARE(SetUserInformation(Buffer.data(), stringLength, 0), 1);
    QCOMPARE(fake.calls().value(1), QStringLiteral("ORX_SetUserInformation(buf,500,1)"));
    QByteArray Expected = Before.left(passed);
    Expected.append(QByteArray(UserInformationSize - passed, '\0'));
    QCOMPARE(fake.lastUserInformation(), Expected);
    QCOMPARE(Buffer, Before);
}

void TestDeviceInfo::nullBuffer_data()
{
    QTest::addColumn<Operation>("op");
    QTest::addColumn<int>("code");

    QTest::newRow("GetDeviceDescriptor") << Operation::Descriptor << -8;
    QTest::newRow("GetDeviceInformation") << Operation::Information << -9;
    QTest::newRow("SetUserInformation") << Operation::UserInformation << -10;
}

void TestDeviceInfo::nullBuffer()
{
    QFETCH(Operation, op);
    QFETCH(int, code);

    QCOMPARE(RunOperation(op, nullptr), code);
    QCOMPARE(fake.calls(), QStringList());
}

void TestDeviceInfo::deviceNumber()
{
    // The device number goes to the open, nowhere else.
    QByteArray Buffer = SentinelBuffer();
    QCOMPARE(GetDeviceDescriptor(Buffer.data(), DeviceDescriptorSize, 3), 1);
    QCOMPARE(GetDeviceInformation(Buffer.data(), DeviceInformationSize, 4), 1);
    QCOMPARE(SetUserInformation(Buffer.data(), UserInformationSize, 5), 1);
    QCOMPARE(M_Reset(6), 1);
    const QStringList Opens = fake.calls().filter(QStringLiteral("ORX_OpenDevice"));
    QCOMPARE(Opens, (QStringList{QStringLiteral("ORX_OpenDevice(3)"), QStringLiteral("ORX_OpenDevice(4)"),
                                 QStringLiteral("ORX_OpenDevice(5)"), QStringLiteral("ORX_OpenDevice(6)")}));
}

QTEST_GUILESS_MAIN(TestDeviceInfo)
#include "tst_deviceinfo.moc"
