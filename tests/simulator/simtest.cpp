// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include "simtest.h"

#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace simtest {

Driver &Card()
{
    static Driver driver = LoadDriverEntryPoints();
    return driver;
}

int CallEntryPoint(const QByteArray &entryPoint, int handle)
{
    Driver &d = Card();
    std::int32_t values[256];
    char text[2048] = "entry point test";
    if (entryPoint == "ORX_CloseDevice")
        return d.ORX_CloseDevice(handle);
    if (entryPoint == "ORX_Configure")
        return d.ORX_Configure(64000, 0, handle);
    if (entryPoint == "ORX_Configure_Gain")
        return d.ORX_Configure_Gain(1, 0, handle);
    if (entryPoint == "ORX_TimeOut")
        return d.ORX_TimeOut(500, handle);
    if (entryPoint == "ORX_Start")
        return d.ORX_Start(handle);
    if (entryPoint == "ORX_Stop")
        return d.ORX_Stop(handle);
    if (entryPoint == "ORX_DataIn")
        return d.ORX_DataIn(values, 256, handle);
    if (entryPoint == "ORX_GetDeviceDescriptor")
        return d.ORX_GetDeviceDescriptor(text, 64, handle);
    if (entryPoint == "ORX_GetDeviceInformation")
        return d.ORX_GetDeviceInformation(text, 2048, handle);
    if (entryPoint == "ORX_SetUserInformation")
        return d.ORX_SetUserInformation(text, 500, handle);
    if (entryPoint == "ORX_ResetDevice")
        return d.ORX_ResetDevice(handle);
    qFatal("no call for %s", entryPoint.constData());
}

void Settings::clearAll()
{
    for (const char *name : SettingNames)
        qunsetenv(name);
}

Settings::Settings(std::initializer_list<std::pair<const char *, QByteArray>> values)
{
    clearAll();
    for (const auto &[name, value] : values)
        qputenv(name, value);
}

Settings::~Settings()
{
    clearAll();
    OpenCard replug(0);
}

OpenCard::OpenCard(int deviceNumber)
    : value(Card().ORX_OpenDevice(deviceNumber))
{
}

OpenCard::~OpenCard()
{
    close();
}

int OpenCard::close()
{
    if (value == -1)
        return 0;
    const int result = Card().ORX_CloseDevice(value);
    value = -1;
    return result;
}

StderrCapture::StderrCapture()
{
    std::fflush(stderr);
    file = std::tmpfile();
    if (file != nullptr) {
        saved = dup(2);
        dup2(fileno(file), 2);
    }
}

StderrCapture::~StderrCapture()
{
    lines();
}

QStringList StderrCapture::lines()
{
    if (file == nullptr)
        return captured;
    std::fflush(stderr);
    dup2(saved, 2);
    ::close(saved);
    QByteArray text;
    // fseek rather than rewind, which cannot report a failure: a capture that cannot be
    // read back stays empty, and the test that expected lines fails.
    if (std::fseek(file, 0, SEEK_SET) == 0) {
        char chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            text.append(chunk, qsizetype(n));
    }
    std::fclose(file);
    file = nullptr;
    captured = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return captured;
}

QByteArray Descriptor(int handle)
{
    char buffer[64] = {};
    if (Card().ORX_GetDeviceDescriptor(buffer, sizeof buffer, handle) == 0)
        return QByteArray();
    return QByteArray(buffer, qsizetype(qstrnlen(buffer, sizeof buffer)));
}

QByteArray Information(int handle)
{
    char buffer[2048] = {};
    if (Card().ORX_GetDeviceInformation(buffer, sizeof buffer, handle) == 0)
        return QByteArray();
    return QByteArray(buffer, qsizetype(qstrnlen(buffer, sizeof buffer)));
}

int WriteUserInformation(const QByteArray &text, int handle)
{
    char buffer[500] = {};
    std::memcpy(buffer, text.constData(), std::size_t(qMin<qsizetype>(text.size(), 499)));
    return Card().ORX_SetUserInformation(buffer, sizeof buffer, handle);
}

bool Prepare(int handle, int sampleRate, int channels, int gainIndex, int timeOutMs, int mode)
{
    Driver &d = Card();
    if (d.ORX_Stop(handle) == 0 || d.ORX_Configure(sampleRate, mode, handle) == 0)
        return false;
    for (int c = 1; c <= channels; ++c)
        if (d.ORX_Configure_Gain(c, gainIndex, handle) == 0)
            return false;
    if (d.ORX_TimeOut(timeOutMs, handle) == 0)
        return false;
    return mode == 2 || d.ORX_Start(handle) != 0;
}

std::vector<std::int32_t> Read(int handle, int channels, long instants)
{
    std::vector<std::int32_t> all;
    all.reserve(std::size_t(instants * channels));
    std::vector<std::int32_t> block(std::size_t(channels) * 1024);
    for (long done = 0; done < instants; done += 1024) {
        if (Card().ORX_DataIn(block.data(), int(block.size()), handle) == 0)
            return {};
        const long take = qMin<long>(1024, instants - done) * channels;
        all.insert(all.end(), block.begin(), block.begin() + take);
    }
    return all;
}

std::vector<double> Volts(const std::vector<std::int32_t> &raw, int channels, int channel)
{
    std::vector<double> volts;
    volts.reserve(raw.size() / std::size_t(channels));
    for (std::size_t i = std::size_t(channel); i < raw.size(); i += std::size_t(channels))
        volts.push_back(raw[i] / 8388608.0 * 5.16);
    return volts;
}

} // namespace simtest
