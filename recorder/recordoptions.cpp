// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#include "recordoptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cmath>

namespace {

// Counts of instants stay exact in a double, and far beyond any recording.
constexpr double MaxSamplesPerChannel = 9007199254740992.0; // 2^53

// Both the extension match and --format walk this table and take their spelling from FormatName(),
// so a new format needs an entry here and a case there. Without the case it would be spelled "csv"
// as well.
const RecordFormat Formats[] = {RecordFormat::Csv, RecordFormat::Wav, RecordFormat::Flac};

// The format an output name asks for by its extension; CSV for any other name, as
// before there were other formats.
RecordFormat FormatOfName(const QString &Name)
{
    // The dot belongs to the match: "take.WAV" gives Wav, while "wav", "-" and "take.wav.bak" fall
    // through to Csv.
    for (const RecordFormat Format : Formats)
        if (Name.endsWith(QLatin1Char('.') + QLatin1String(FormatName(Format)), Qt::CaseInsensitive))
            return Format;
    return RecordFormat::Csv;
}

// An argument is data: quote it, and keep a newline in it from splitting the one
// line of the message.
QString Quoted(const QString &Value)
{
    return QLatin1Char('"') + Printable(Value) + QLatin1Char('"');
}

// Tells whether Text is a whole number that fits an int. " 48000 " passes once trimmed; "1e3",
// "0x10" and "99999999999" do not. Value is overwritten even on failure, and the range is left to
// the caller.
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

qint64 SamplesPerChannel(const RecordOptions &Options)
{
    if (Options.Seconds <= 0.0)
        return -1;
    // Rounds up, so that the recording is not shorter than asked: 3 samples/s for 0.5 s is 1.5,
    // stored as 2. The cast cannot overflow for options from ParseRecordArguments(), which refuses
    // products above 2^53.
    return qint64(std::ceil(double(Options.SampleRate) * Options.Seconds));
}

const char *FormatName(RecordFormat Format)
{
    // With no default label, a compiler that checks switches over enums can warn when a format is
    // added without a name. Csv leaves through the final return, which also serves a value outside
    // the enumerators.
    switch (Format) {
    case RecordFormat::Wav:
        return "wav";
    case RecordFormat::Flac:
        return "flac";
    case RecordFormat::Csv:
        break;
    }
    return "csv";
}

// Goes from syntax to help, version, stray arguments and then the single values, and stops at the
// first thing that ends the run. Message is set for every result but Record; Options is written
// for Record only.
ParseResult ParseRecordArguments(const QStringList &Arguments, RecordOptions &Options, QString &Message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Records every channel of an ORX card until Ctrl+C or for a given duration, as CSV "
        "(comment lines, a header row time_s,CH1,...,CHn, one row of volts per sampling instant), "
        "as 24-bit WAV or as FLAC of the card's raw codes."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
                                          QStringLiteral("Write the recording to <file> (- or none: standard output)."),
                                          QStringLiteral("file"));
    const QCommandLineOption secondsOption({QStringLiteral("s"), QStringLiteral("seconds")},
                                           QStringLiteral("Seconds to record (default: until Ctrl+C)."),
                                           QStringLiteral("seconds"));
    const QCommandLineOption formatOption({QStringLiteral("f"), QStringLiteral("format")},
                                          QStringLiteral("wav, flac or csv (default: from the output's extension; "
                                                         "csv for standard output and other names)."),
                                          QStringLiteral("format"));
    // The default is text and takes the same path through ParseInt() as a typed value. It
    // therefore overrides the default in RecordOptions, and the two have to be changed together;
    // the same holds for gain and device.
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
    parser.addOptions({outputOption, secondsOption, formatOption, rateOption, gainOption, deviceOption});

    // parse() only reports, where process() would print and exit the program itself; that is why
    // help and version are handled by hand below.
    if (!parser.parse(Arguments)) {
        Message = parser.errorText();
        return ParseResult::Error;
    }
    // Asked before the values are checked, so "--help --rate abc" still shows the help. --help-all
    // is an option of its own that helpOption does not cover, hence the test by name.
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

    // Filled in aside, so that an error halfway leaves the caller's Options as they were.
    RecordOptions Parsed;
    Parsed.Output = parser.value(outputOption);

    // An explicit --format wins over the extension: "-o take.wav -f flac" writes FLAC under that
    // name.
    if (parser.isSet(formatOption)) {
        const QString FormatText = parser.value(formatOption);
        bool Known = false;
        for (const RecordFormat Format : Formats)
            if (FormatText.trimmed().compare(QLatin1String(FormatName(Format)), Qt::CaseInsensitive) == 0) {
                Parsed.Format = Format;
                Known = true;
            }
        if (!Known) {
            Message = QStringLiteral("--format takes wav, flac or csv, not %1").arg(Quoted(FormatText));
            return ParseResult::Error;
        }
    } else {
        Parsed.Format = FormatOfName(Parsed.Output);
    }

    const QString SecondsText = parser.value(secondsOption);
    // The option has no default text, so it is read only when given; otherwise Seconds stays 0,
    // until stopped. A typed 0 is refused and does not mean that.
    if (parser.isSet(secondsOption)) {
        bool Ok = false;
        Parsed.Seconds = SecondsText.trimmed().toDouble(&Ok); // C locale: the decimal point is '.'
        if (!Ok || !std::isfinite(Parsed.Seconds) || Parsed.Seconds <= 0.0) {
            Message = QStringLiteral("--seconds takes a duration above 0 in seconds, such as 2.5, not %1")
                          .arg(Quoted(SecondsText));
            return ParseResult::Error;
        }
    }
    const QString RateText = parser.value(rateOption);
    if (!ParseInt(RateText, Parsed.SampleRate) || Parsed.SampleRate < 1) {
        Message = QStringLiteral("--rate takes a whole number of samples per second from 1, not %1").arg(Quoted(RateText));
        return ParseResult::Error;
    }
    const QString GainText = parser.value(gainOption);
    if (!ParseInt(GainText, Parsed.GainIndex) || Parsed.GainIndex < 0 || Parsed.GainIndex > MaxGainIndex) {
        // The user's text goes in last, so that a "%1" inside it is not taken for a placeholder.
        Message = QStringLiteral("--gain takes a gain index from 0 to %1, not %2").arg(MaxGainIndex).arg(Quoted(GainText));
        return ParseResult::Error;
    }
    const QString DeviceText = parser.value(deviceOption);
    if (!ParseInt(DeviceText, Parsed.DeviceNumber) || Parsed.DeviceNumber < 0) {
        Message = QStringLiteral("--device takes a card number from 0, not %1").arg(Quoted(DeviceText));
        return ParseResult::Error;
    }
    // Needs both rate and duration, so it comes after them. At 64,000 samples/s the limit is about
    // 1.4 x 10^11 s; without a duration the product is 0 and passes.
    if (double(Parsed.SampleRate) * Parsed.Seconds > MaxSamplesPerChannel) {
        // The typed text can go in first here: it has already parsed as a number and so holds no
        // "%".
        Message = QStringLiteral("--seconds %1 at %2 samples/s is longer than orx-record counts (2^53 instants)")
                      .arg(Quoted(SecondsText))
                      .arg(Parsed.SampleRate);
        return ParseResult::Error;
    }

    Options = Parsed;
    return ParseResult::Record;
}
