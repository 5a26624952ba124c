// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The 1.3 GB sample store must cost only the pages an acquisition writes. Runs in
// a process of its own so that nothing else has touched the store before.

#include <QFile>
#include <QTest>

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "acquisition.h"
#include "fakedriver.h"

namespace {

// Resident memory of this process in kB, from /proc/self/status.
qint64 ResidentKiB()
{
    QFile Status(QStringLiteral("/proc/self/status"));
    if (!Status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &Line : Status.readAll().split('\n')) {
        if (Line.startsWith("VmRSS:"))
            return Line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Bytes of rows [FirstRow, LastRow] of the store that are resident, counting the
// pages that lie wholly inside those rows (the pages at the ends are shared with
// neighbouring data or rows).
qint64 ResidentStoreBytes(int FirstRow, int LastRow)
{
    const uintptr_t PageSize = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t Begin = (reinterpret_cast<uintptr_t>(&Voltage[FirstRow][0]) + PageSize - 1) & ~(PageSize - 1);
    const uintptr_t End = reinterpret_cast<uintptr_t>(&Voltage[LastRow][0] + VoltageSamples) & ~(PageSize - 1);
    const size_t Pages = (End - Begin) / PageSize;
    std::vector<unsigned char> Residency(Pages);
    if (Pages == 0)
        return 0;
    if (mincore(reinterpret_cast<void *>(Begin), End - Begin, Residency.data()) != 0) // NOLINT(performance-no-int-to-ptr): page rounding
        return -1;
    qint64 Resident = 0;
    for (unsigned char Page : Residency)
        Resident += (Page & 1) ? qint64(PageSize) : 0;
    return Resident;
}

} // namespace

class TestSampleStore : public QObject
{
    Q_OBJECT

private slots:
    void onlyWrittenPagesResident();
};

void TestSampleStore::onlyWrittenPagesResident()
{
    FakeDriver fake;
    QVERIFY2(fake.isLoaded(), "the fake driver must be first on LD_LIBRARY_PATH");

    const qint64 StoreBytes = qint64(sizeof Voltage);
    const qint64 ResidentBefore = ResidentKiB();
    QVERIFY(ResidentBefore > 0);
    QCOMPARE(ResidentStoreBytes(0, VoltageChannels - 1), 0);

    int GainIndexArray[16] = {};
    QCOMPARE(DataIn(64000, 0.1, 4, 0, 5.16, GainIndexArray, 0), 1);

    const qint64 Growth = (ResidentKiB() - ResidentBefore) * 1024;
    const qint64 Written = 4 * 6400 * qint64(sizeof(double));
    const qint64 StoreResident = ResidentStoreBytes(0, VoltageChannels - 1);
    qInfo("store %lld bytes, written %lld bytes, store pages resident %lld bytes, process grew by %lld bytes",
          StoreBytes, Written, StoreResident, Growth);

    // Rows the acquisition did not write stay untouched address space.
    QCOMPARE(ResidentStoreBytes(4, VoltageChannels - 1), 0);
    // The written rows cost their written pages, plus at most a huge page each
    // where the kernel backs memory with those.
    QVERIFY(StoreResident >= Written - 4 * 4096);
    QVERIFY2(StoreResident <= 4 * (2 * 1024 * 1024 + 16 * 4096), qPrintable(QString::number(StoreResident)));
    QVERIFY2(Growth < StoreBytes / 100, qPrintable(QString::number(Growth)));
}

QTEST_GUILESS_MAIN(TestSampleStore)
#include "tst_samplestore.moc"
