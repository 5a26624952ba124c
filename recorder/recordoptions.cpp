// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#include "recordoptions.h"

#include "acquisition.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cmath>

namespace {

// An argument is data: quote it, and keep a newline in it from splitting the one
// line of the message.
QString Quoted(const QString &Value)
{
    return QLatin1Char('"') + Printable(Value) + QLatin1Char('"');
}

bool ParseInt(const QString &Text, int &Value)
{
    bool Ok = false;
    Value = Text.trimmed().toInt(&Ok, 10); // C locale whatever the user's: "1.000" is no number
    return Ok;
}

} // namespace

QString Printable(const QString &Text)
{
    QString Clean;
    Clean.reserve(Text.size());
    for (const QChar c : Text)
        Clean += c.isPrint() ? c : QChar(u'?');
    return Clean;
}

int SamplesPerChannel(const RecordOptions &Options)
{
    return int(std::ceil(double(Options.SampleRate) * Options.Seconds));
}

ParseResult ParseRecordArguments(const QStringList &Arguments, RecordOptions &Options, QString &Message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Acquires one block from every channel of an ORX card and writes it as CSV: comment lines, "
        "a header row time_s,CH1,...,CHn, then one row of volts per sampling instant."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
                                          QStringLiteral("Write the recording to <file> (- or none: standard output)."),
                                          QStringLiteral("file"));
    const QCommandLineOption secondsOption({QStringLiteral("s"), QStringLiteral("seconds")},
                                           QStringLiteral("Seconds to record (default 1)."), QStringLiteral("seconds"),
                                           QStringLiteral("1"));
    const QCommandLineOption rateOption({QStringLiteral("r"), QStringLiteral("rate")},
                                        QStringLiteral("Samples per second per channel (default 64000)."),
                                        QStringLiteral("hz"), QStringLiteral("64000"));
    const QCommandLineOption gainOption({QStringLiteral("g"), QStringLiteral("gain")},
                                        QStringLiteral("Gain index of every channel, amplification 2^index (0 to %1, "
                                                       "default 0).")
                                            .arg(MaxGainIndex),
                                        QStringLiteral("index"), QStringLiteral("0"));
    const QCommandLineOption deviceOption({QStringLiteral("d"), QStringLiteral("device")},
                                          QStringLiteral("Number of the card to record from (default 0)."),
                                          QStringLiteral("number"), QStringLiteral("0"));
    parser.addOptions({outputOption, secondsOption, rateOption, gainOption, deviceOption});

    if (!parser.parse(Arguments)) {
        Message = parser.errorText();
        return ParseResult::Error;
    }
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        Message = parser.helpText();
        return ParseResult::Help;
    }
    if (parser.isSet(versionOption)) {
        Message = QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion();
        return ParseResult::Version;
    }
    if (!parser.positionalArguments().isEmpty()) {
        Message = QStringLiteral("unexpected argument %1").arg(Quoted(parser.positionalArguments().constFirst()));
        return ParseResult::Error;
    }

    RecordOptions Parsed;
    Parsed.Output = parser.value(outputOption);

    const QString SecondsText = parser.value(secondsOption);
    bool Ok = false;
    Parsed.Seconds = SecondsText.trimmed().toDouble(&Ok); // C locale: the decimal point is '.'
    if (!Ok || !std::isfinite(Parsed.Seconds) || Parsed.Seconds <= 0.0) {
        Message = QStringLiteral("--seconds takes a duration above 0 in seconds, such as 2.5, not %1").arg(Quoted(SecondsText));
        return ParseResult::Error;
    }
    const QString RateText = parser.value(rateOption);
    if (!ParseInt(RateText, Parsed.SampleRate) || Parsed.SampleRate < 1) {
        Message = QStringLiteral("--rate takes a whole number of samples per second from 1, not %1").arg(Quoted(RateText));
        return ParseResult::Error;
    }
    const QString GainText = parser.value(gainOption);
    if (!ParseInt(GainText, Parsed.GainIndex) || Parsed.GainIndex < 0 || Parsed.GainIndex > MaxGainIndex) {
        Message = QStringLiteral("--gain takes a gain index from 0 to %1, not %2").arg(MaxGainIndex).arg(Quoted(GainText));
        return ParseResult::Error;
    }
    const QString DeviceText = parser.value(deviceOption);
    if (!ParseInt(DeviceText, Parsed.DeviceNumber) || Parsed.DeviceNumber < 0) {
        Message = QStringLiteral("--device takes a card number from 0, not %1").arg(Quoted(DeviceText));
        return ParseResult::Error;
    }
    // The acquisition keeps the whole recording in the sample store.
    const double Samples = double(Parsed.SampleRate) * Parsed.Seconds;
    if (Samples > double(VoltageSamples)) {
        Message = QStringLiteral("%1 s at %2 samples/s do not fit the sample store of %3 samples per channel "
                                 "(at most %4 s at this rate)")
                      .arg(SecondsText.trimmed())
                      .arg(Parsed.SampleRate)
                      .arg(VoltageSamples)
                      .arg(double(VoltageSamples) / Parsed.SampleRate, 0, 'g', 6);
        return ParseResult::Error;
    }

    Options = Parsed;
    return ParseResult::Record;
}
