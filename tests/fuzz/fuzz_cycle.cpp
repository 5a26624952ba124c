// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// Fuzzing harness: arbitrary bytes as the card's answers. Each input scripts the fake
// driver (tests/fixtures: the handle, one refused call, the texts, the raw stream) and
// picks what runs through the real program code: mode 0 one window cycle (updateTime),
// mode 1 one of the four command buttons' slots, mode 2 DataIn and DataChart with fuzzed
// parameters, also outside what the window passes. Beyond the sanitizers every run
// checks what the program promises (docs/reliability.md, "What is tested"); a broken
// property aborts, so that libFuzzer keeps the input.
#include "acquisition.h"
#include "cardtext.h"
#include "channelcount.h"
#include "chart.h"
#include "deviceinfo.h"
#include "errorcode.h"
#include "fakedriver.h"
#include "orx_driver.h"
#include "showntext.h"
#include "widget.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QValueAxis>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// The acquisition pauses 5 ms before closing the card so that a real card can
// settle; the in-process card needs no pause, and it would hold the fuzzer to
// 200 runs a second. A definition in the executable takes precedence over Qt's.
void QThread::msleep(unsigned long) {}

namespace {

[[noreturn]] void Violated(const char *Property, const QString &Detail)
{
    std::fprintf(stderr, "property violated: %s\n  %s\n", Property, qPrintable(Detail));
    std::fflush(stderr);
    std::abort();
}

#define EXPECT(Condition, Detail)           \
    do {                                    \
        if (!(Condition))                   \
            Violated(#Condition, (Detail)); \
    } while (0)

class Input
{
public:
    Input(const uint8_t *Data, size_t Size)
        : p(Data)
        , left(Size)
    {
    }

    uint8_t byte()
    {
        if (left == 0)
            return 0;
        --left;
        return *p++;
    }
    uint32_t u32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(byte()) << (8 * i);
        return v;
    }
    uint16_t u16()
    {
        const uint16_t low = byte();
        return uint16_t(low | uint16_t(byte()) << 8);
    }
    double f64()
    {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= uint64_t(byte()) << (8 * i);
        double d;
        std::memcpy(&d, &v, sizeof d);
        return d;
    }
    QByteArray bytes(size_t n)
    {
        n = n < left ? n : left;
        QByteArray b(reinterpret_cast<const char *>(p), qsizetype(n));
        p += n;
        left -= n;
        return b;
    }
    std::vector<int32_t> rest32()
    {
        std::vector<int32_t> values(left / 4);
        for (int32_t &v : values)
            v = int32_t(u32());
        return values;
    }

private:
    const uint8_t *p;
    size_t left;
};

struct Harness {
    Widget *window = nullptr;
    QChartView *view = nullptr;
    QLabel *label = nullptr;
    QPushButton *acquisition = nullptr;
    FakeDriver *fake = nullptr;
    QTimer *closer = nullptr;
    QStringList boxes; // "title / text" of every box shown
};

Harness &H()
{
    static Harness instance;
    return instance;
}

const QString Marker = QStringLiteral("label before the run");

std::vector<OrxFakeCall> Log()
{
    return H().fake->callLog();
}

const char *EntryName(int Entry)
{
    static const char *const Names[] = {
#define ORX_FAKE_NAME(Name) #Name,
        ORX_FOR_EACH_ENTRY_POINT(ORX_FAKE_NAME)
#undef ORX_FAKE_NAME
    };
    return Entry >= 0 && Entry < OrxFake_EntryCount ? Names[Entry] : "?";
}

QString Describe(const std::vector<OrxFakeCall> &Calls)
{
    QStringList Lines;
    for (const OrxFakeCall &C : Calls)
        Lines << QStringLiteral("%1(size %2, handle %3)%4")
                     .arg(QLatin1String(EntryName(C.Entry)))
                     .arg(C.Size)
                     .arg(C.Handle)
                     .arg(C.Refused ? QStringLiteral(" refused") : QString());
    return Lines.join(QLatin1Char(' '));
}

// The code the program reports when the card fails at this call.
int CodeFor(int Entry)
{
    switch (Entry) {
    case OrxFake_OpenDevice: return -1;
    case OrxFake_Configure: return -3;
    case OrxFake_Start: return -4;
    case OrxFake_Stop: return -5;
    case OrxFake_DataIn: return -6;
    case OrxFake_TimeOut: return -7;
    case OrxFake_GetDeviceDescriptor: return -8;
    case OrxFake_GetDeviceInformation: return -9;
    case OrxFake_SetUserInformation: return -10;
    case OrxFake_ResetDevice: return -11;
    case OrxFake_Configure_Gain: return -12;
    default: return 0;
    }
}

// Checks the sessions in the call log and returns the code of the first failure
// the card caused (1 when it caused none). A refused close is no failure: its
// result is never examined.
int CheckSessions(const std::vector<OrxFakeCall> &Calls, int OpenResult, int DeviceNumber)
{
    const QString Trace = Describe(Calls);
    bool Open = false;
    int Failure = 1;
    for (const OrxFakeCall &C : Calls) {
        if (Failure != 1)
            EXPECT(Open && (C.Entry == OrxFake_Stop || C.Entry == OrxFake_CloseDevice),
                   QStringLiteral("only closing calls may follow a failure: ") + Trace);
        if (C.Entry == OrxFake_OpenDevice) {
            EXPECT(!Open, QStringLiteral("opened while open: ") + Trace);
            EXPECT(C.Handle == DeviceNumber, QStringLiteral("wrong device number: ") + Trace);
            if (C.Refused || OpenResult == -1)
                Failure = -1;
            else
                Open = true;
            continue;
        }
        EXPECT(Open, QStringLiteral("call without an open card: ") + Trace);
        EXPECT(C.Handle == OpenResult, QStringLiteral("call with a handle the card never gave: ") + Trace);
        if (C.Entry == OrxFake_CloseDevice)
            Open = false;
        else if (C.Refused && Failure == 1)
            Failure = CodeFor(C.Entry);
    }
    EXPECT(!Open, QStringLiteral("card left open: ") + Trace);
    return Failure;
}

int CountOf(const std::vector<OrxFakeCall> &Calls, int Entry)
{
    int n = 0;
    for (const OrxFakeCall &C : Calls)
        n += C.Entry == Entry ? 1 : 0;
    return n;
}

// What the card's text reads as once the program has its fixed-size buffer:
// zero-filled, then as many bytes as fit, cut after Visible bytes.
QString ExpectedText(const QByteArray &Bytes, int BufferSize, int Visible)
{
    QByteArray Buffer(BufferSize, '\0');
    std::memcpy(Buffer.data(), Bytes.constData(), size_t(qMin(Bytes.size(), qsizetype(BufferSize))));
    Buffer.truncate(Visible);
    return QString::fromUtf8(Buffer.constData(), qsizetype(qstrnlen(Buffer.constData(), uint(Buffer.size()))));
}

// The text a chart title draws when the chart has Text to show as it is. The title is
// HTML, read back through QTextDocument: carriage returns do not survive HTML, and the
// plain-text reading turns non-breaking spaces into spaces and Qt's line, paragraph and
// frame separators into newlines. Every other character must come out as itself.
QString DrawnTitle(QString Text)
{
    Text.remove(QLatin1Char('\r'));
    Text.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
    for (char16_t Separator : {u'\u2028', u'\u2029', u'\ufdd0', u'\ufdd1'})
        Text.replace(QChar(Separator), QLatin1Char('\n'));
    return Text;
}

// The channel count the program takes from the descriptor the card gave: the
// program's own rule, applied to the buffer as the program holds it.
int ChannelsFrom(const QByteArray &Descriptor)
{
    char DeviceDescriptor[DeviceDescriptorSize] = {};
    std::memcpy(DeviceDescriptor, Descriptor.constData(),
                size_t(qMin(Descriptor.size(), qsizetype(DeviceDescriptorSize))));
    return DescriptorChannels(DeviceDescriptor);
}

// The volts DataIn must have stored for channel j, sample k, when reads of
// channelCount x 1024 values follow a first read of 256.
double Expected(int j, int k, int channelCount, double VoltageRange)
{
    const int64_t Position = 256 + int64_t(k / 1024) * channelCount * 1024 + int64_t(k % 1024) * channelCount + j;
    return H().fake->rawAt(Position) / 8388608.0 * VoltageRange;
}

bool Same(double a, double b)
{
    // Bit for bit on purpose: 0.0 and -0.0 compare equal but are not the same result.
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); // NOLINT(bugprone-suspicious-memory-comparison)
}

void CheckStored(int channelCount, int Samples, double VoltageRange)
{
    for (int j = 0; j < channelCount; ++j)
        for (int k = 0; k < Samples; ++k)
            EXPECT(Same(Voltage[j][k], Expected(j, k, channelCount, VoltageRange)),
                   QStringLiteral("channel %1 sample %2 holds %3").arg(j).arg(k).arg(Voltage[j][k]));
}

void CheckAxes(QChart *chart, double TimeLength, bool CheckRange)
{
    const auto Horizontal = chart->axes(Qt::Horizontal);
    const auto Vertical = chart->axes(Qt::Vertical);
    EXPECT(chart->axes().size() == 2 && Horizontal.size() == 1 && Vertical.size() == 1,
           QStringLiteral("%1 axes").arg(chart->axes().size()));
    auto *axisX = qobject_cast<QValueAxis *>(Horizontal.first());
    EXPECT(axisX && axisX->titleText() == QLatin1String("Time"), QStringLiteral("bottom axis"));
    EXPECT(Vertical.first()->titleText() == QLatin1String("Voltage"), QStringLiteral("vertical axis"));
    if (CheckRange)
        EXPECT(axisX->min() == 0 && axisX->max() == TimeLength,
               QStringLiteral("bottom axis %1..%2").arg(axisX->min()).arg(axisX->max()));
}

void CheckSeries(QChart *chart, int channelCount)
{
    const auto Series = chart->series();
    EXPECT(Series.size() == channelCount, QStringLiteral("%1 series for %2 channels").arg(Series.size()).arg(channelCount));
    for (int i = 0; i < Series.size(); ++i) {
        auto *series = qobject_cast<QLineSeries *>(Series.at(i));
        EXPECT(series && series->name() == QStringLiteral("CH%1").arg(i + 1), QStringLiteral("series %1").arg(i));
        EXPECT(series->count() <= 1000, QStringLiteral("%1 points").arg(series->count()));
    }
}

// Runs Call with a watcher that answers every box; returns the boxes it saw.
template <typename F>
QStringList WithBoxesAnswered(F Call)
{
    H().boxes.clear();
    H().closer->start();
    Call();
    H().closer->stop();
    return H().boxes;
}

void RunCycle(int OpenResult, const QByteArray &Descriptor)
{
    Harness &h = H();
    h.label->setText(Marker);
    h.acquisition->click();
    EXPECT(TimerEnable, QStringLiteral("the acquisition did not start"));

    const QStringList Boxes = WithBoxesAnswered(
        [&] { QMetaObject::invokeMethod(h.window, "updateTime", Qt::DirectConnection); });
    const std::vector<OrxFakeCall> Calls = Log();
    const int Failure = CheckSessions(Calls, OpenResult, 0);

    if (Failure != 1) {
        EXPECT(Boxes == QStringList{QStringLiteral("Error / ") + ErrorString(Failure)},
               Boxes.join(QLatin1String("; ")) + QStringLiteral(" after ") + Describe(Calls));
        EXPECT(!TimerEnable && h.acquisition->text() == QLatin1String("DataAcquisition"),
               QStringLiteral("a failed cycle left the acquisition running"));
        EXPECT(h.label->text() == Marker, QStringLiteral("a failed cycle changed the label"));
        return;
    }

    EXPECT(Boxes.isEmpty(), Boxes.join(QLatin1String("; ")));
    EXPECT(TimerEnable, QStringLiteral("a good cycle stopped the acquisition"));
    h.acquisition->click();
    EXPECT(!TimerEnable, QStringLiteral("the acquisition did not stop"));

    const int channelCount = ChannelsFrom(Descriptor);
    for (const OrxFakeCall &C : Calls) {
        if (C.Entry == OrxFake_GetDeviceDescriptor)
            EXPECT(C.Size == 64, Describe(Calls));
        if (C.Entry == OrxFake_DataIn)
            EXPECT(C.Size == 256 || C.Size == channelCount * 1024, Describe(Calls));
    }
    EXPECT(CountOf(Calls, OrxFake_Configure_Gain) == channelCount, Describe(Calls));
    CheckStored(channelCount, 6400, 5.16);

    QChart *chart = h.view->chart();
    const QString Title = DrawnTitle(ExpectedText(Descriptor, 64, 10) + QStringLiteral("采集卡波形图"));
    EXPECT(ShownTitle(chart) == Title, ShownTitle(chart) + QStringLiteral(" instead of ") + Title);
    CheckSeries(chart, channelCount);
    for (int i = 0; i < channelCount; ++i) {
        auto *series = static_cast<QLineSeries *>(chart->series().at(i));
        EXPECT(series->count() == 800, QStringLiteral("%1 points").arg(series->count()));
        for (int j = 0; j < 800; ++j)
            EXPECT(series->at(j).x() == j && Same(series->at(j).y(), Expected(i, 8 * j, channelCount, 5.16)),
                   QStringLiteral("channel %1 point %2").arg(i).arg(j));
    }
    CheckAxes(chart, 0.1, true);
    EXPECT(h.label->text() == QStringLiteral("采样率 = 64000\n采集时长 = 0.1秒\n放大倍数 = 1"), h.label->text());
}

void RunCommand(int Slot, int OpenResult, const QByteArray &Descriptor, const QByteArray &Information)
{
    static const char *const Slots[] = {"on_OpenDevice_clicked", "on_GetDeviceInformation_clicked",
                                        "on_SetUserInformation_clicked", "on_ResetDevice_clicked"};
    Harness &h = H();
    h.label->setText(Marker);
    const QStringList Boxes = WithBoxesAnswered(
        [&] { QMetaObject::invokeMethod(h.window, Slots[Slot], Qt::DirectConnection); });
    const std::vector<OrxFakeCall> Calls = Log();
    const int Failure = CheckSessions(Calls, OpenResult, 0);
    EXPECT(Boxes.size() == 1, Boxes.join(QLatin1String("; ")) + QStringLiteral(" after ") + Describe(Calls));
    for (const OrxFakeCall &C : Calls) {
        if (C.Entry == OrxFake_GetDeviceDescriptor)
            EXPECT(C.Size == 64, Describe(Calls));
        if (C.Entry == OrxFake_GetDeviceInformation)
            EXPECT(C.Size == 2048, Describe(Calls));
        if (C.Entry == OrxFake_SetUserInformation)
            EXPECT(C.Size == 500, Describe(Calls));
    }

    if (Failure != 1) {
        EXPECT(Boxes.first() == QStringLiteral("Error / ") + ErrorString(Failure),
               Boxes.first() + QStringLiteral(" after ") + Describe(Calls));
        EXPECT(h.label->text() == Marker, QStringLiteral("a failure changed the label"));
        return;
    }
    EXPECT(Boxes.first().startsWith(QLatin1String("Success / ")), Boxes.first());
    QString Shown = Marker;
    if (Slot == 0)
        Shown = ExpectedText(Descriptor, 64, 10);
    else if (Slot != 3)
        Shown = ExpectedText(Information, 2048, 2048);
    EXPECT(h.label->text() == Shown, h.label->text() + QStringLiteral(" instead of ") + Shown);
    // Anything else would let the label read the card's text as markup.
    EXPECT(Slot == 3 || h.label->textFormat() == Qt::PlainText, QStringLiteral("the card's text is not plain text"));
}

void RunDirect(Input &In, int OpenResult, const QByteArray &Descriptor)
{
    const int SampleRate = int32_t(In.u32());
    const double TimeLength = In.f64();
    const int channelCount = int(In.byte() % 20) - 2;
    const int DIOMode = In.byte() % 4;
    const double VoltageRange = In.f64();
    int GainIndexArray[16];
    for (int &Gain : GainIndexArray)
        Gain = int8_t(In.byte());
    const int DeviceNumber = int8_t(In.byte());

    const double T = double(SampleRate) * TimeLength;
    const bool Valid = channelCount >= 1 && channelCount <= 16 && T >= 0 && T <= 10240000;
    // Legal but large acquisitions add nothing a small one does not, at a
    // thousand times the cost: leave them out.
    const bool Large = Valid && T > 65536;
    if (!Large) {
        const int Samples = Valid ? int(std::ceil(T)) : 0;
        const double Sentinel = -1234.5;
        if (Valid) {
            if (Samples < VoltageSamples)
                for (int j = 0; j < 16; ++j)
                    Voltage[j][Samples] = Sentinel;
            if (channelCount < 16)
                Voltage[channelCount][0] = Sentinel;
        }
        const int Flag = DataIn(SampleRate, TimeLength, channelCount, DIOMode, VoltageRange, GainIndexArray,
                                DeviceNumber);
        const std::vector<OrxFakeCall> Calls = Log();
        if (!Valid) {
            EXPECT(Flag != 1 && Calls.empty(),
                   QStringLiteral("DataIn(%1 channels, %2 samples) gave %3 after %4")
                       .arg(channelCount)
                       .arg(T)
                       .arg(Flag)
                       .arg(Describe(Calls)));
        } else {
            const int Failure = CheckSessions(Calls, OpenResult, DeviceNumber);
            EXPECT(Flag == Failure, QStringLiteral("DataIn gave %1, the card caused %2: ").arg(Flag).arg(Failure)
                                        + Describe(Calls));
            EXPECT(DIOMode != 2 || CountOf(Calls, OrxFake_Start) == 0, Describe(Calls));
            if (Flag == 1) {
                EXPECT(CountOf(Calls, OrxFake_DataIn) == 1 + qMax(1, (Samples + 1023) / 1024), Describe(Calls));
                CheckStored(channelCount, Samples, VoltageRange);
            }
            // Not even a failing acquisition writes past its sample count.
            if (Samples < VoltageSamples)
                for (int j = 0; j < 16; ++j)
                    EXPECT(Voltage[j][Samples] == Sentinel,
                           QStringLiteral("sample %1 of channel %2 written").arg(Samples).arg(j));
            if (channelCount < 16)
                EXPECT(Voltage[channelCount][0] == Sentinel, QStringLiteral("row %1 written").arg(channelCount));
        }
    }

    // The redraw reads at most one row of the store per channel and at most 16
    // channels, whatever it is asked for.
    char DeviceDescriptor[64] = {};
    std::memcpy(DeviceDescriptor, Descriptor.constData(), size_t(qMin(Descriptor.size(), qsizetype(64))));
    EXPECT(DataChart(nullptr, SampleRate, TimeLength, channelCount, DeviceDescriptor) == -13,
           QStringLiteral("no view"));
    if (!(T > 1048576)) {
        QChart *chart = H().view->chart();
        EXPECT(DataChart(H().view, SampleRate, TimeLength, channelCount, DeviceDescriptor) == 1,
               QStringLiteral("DataChart failed"));
        const QString Title = DrawnTitle(ExpectedText(Descriptor, 64, 64) + QStringLiteral("采集卡波形图"));
        EXPECT(ShownTitle(chart) == Title, ShownTitle(chart) + QStringLiteral(" instead of ") + Title);
        CheckSeries(chart, qBound(0, channelCount, 16));
        CheckAxes(chart, TimeLength, false);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int QtArgc = 1;
    static char *QtArgv[] = {(*argc > 0 ? (*argv)[0] : const_cast<char *>("orx_fuzz")), nullptr};
    new QApplication(QtArgc, QtArgv);

    Harness &h = H();
    h.fake = new FakeDriver;
    if (!h.fake->isLoaded()) {
        std::fprintf(stderr, "The fake driver must come first on LD_LIBRARY_PATH\n");
        std::exit(2);
    }

    h.window = new Widget;
    h.view = h.window->findChild<QChartView *>();
    h.label = h.window->findChild<QLabel *>(QStringLiteral("InfLabel"));
    h.acquisition = h.window->findChild<QPushButton *>(QStringLiteral("DataAcquisition"));
    if (!h.view || !h.label || !h.acquisition) {
        std::fprintf(stderr, "The window lacks its chart view, label or DataAcquisition button\n");
        std::exit(2);
    }

    // Answers every box from inside its own event loop, the only place the
    // harness lets events run.
    h.closer = new QTimer;
    h.closer->setInterval(0);
    QObject::connect(h.closer, &QTimer::timeout, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        H().boxes << box->windowTitle() + QStringLiteral(" / ") + box->text();
        box->done(QMessageBox::Ok);
    });
    return 0;
}

// The input's layout (integers little-endian; missing bytes read as 0), as make_seeds.py
// writes it: mode (byte % 3); open (byte: bit 7 set -> the next 4 bytes are the handle,
// else handle 1 + low 4 bits); refused entry (byte % 16, 12..15 none); its call number
// (1 + byte % 8); mode 1: slot (byte % 4); mode 2: SampleRate (int32), TimeLength
// (double), channelCount (byte % 20 - 2), DIOMode (byte % 4), VoltageRange (double), 16
// gain indices (int8), DeviceNumber (int8); descriptor (length byte, bytes); information
// (length uint16 % 4097, bytes); the rest: raw values (int32).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    Input In(Data, Size);
    const int Mode = In.byte() % 3;
    const uint8_t OpenSelector = In.byte();
    const int OpenResult = (OpenSelector & 0x80) ? int32_t(In.u32()) : 1 + (OpenSelector & 0x0f);
    const int RefusedEntry = In.byte() % 16;
    const int RefusedNth = 1 + In.byte() % 8;
    const int Slot = Mode == 1 ? In.byte() % 4 : 0;

    // The direct mode's parameters come before the texts; read the texts after them.
    std::vector<uint8_t> Parameters;
    if (Mode == 2) {
        const size_t Count = 4 + 8 + 1 + 1 + 8 + 16 + 1;
        for (size_t i = 0; i < Count; ++i)
            Parameters.push_back(In.byte());
    }
    const QByteArray Descriptor = In.bytes(In.byte());
    const QByteArray Information = In.bytes(In.u16() % 4097);
    const std::vector<int32_t> Raw = In.rest32();

    FakeDriver &Fake = *H().fake;
    Fake.reset();
    Fake.setOpenResult(OpenResult);
    if (RefusedEntry < OrxFake_EntryCount)
        Fake.refuse(EntryName(RefusedEntry), RefusedNth);
    Fake.setDescriptor(Descriptor);
    Fake.setInformation(Information);
    Fake.setRawPattern(QVector<qint32>(Raw.begin(), Raw.end()));
    TimerEnable = false;

    if (Mode == 0) {
        RunCycle(OpenResult, Descriptor);
    } else if (Mode == 1) {
        RunCommand(Slot, OpenResult, Descriptor, Information);
    } else {
        Input Direct(Parameters.data(), Parameters.size());
        RunDirect(Direct, OpenResult, Descriptor);
    }

    // Whatever the boxes left for later goes now, so that memory stays flat.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
