// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#ifndef SOUNDRECORDING_H
#define SOUNDRECORDING_H

// Reads a WAV or FLAC recording back with libsndfile, as soundfile (Python) would:
// the frames as 32-bit integers shifted right by 8, which are the 24-bit codes.

#include <QByteArray>
#include <QString>
#include <QVector>

#include <sndfile.h>

#include <cstdint>

struct SoundRecording {
    bool ok = false;
    QString problem;
    int format = 0; // SF_FORMAT_* major type
    int channels = 0;
    int sampleRate = 0;
    QByteArray comment;
    QVector<std::int32_t> codes; // interleaved by instant
};

inline SoundRecording ReadSoundRecording(const QString &Path)
{
    SoundRecording R;
    SF_INFO Info = {};
    SNDFILE *File = sf_open(Path.toLocal8Bit().constData(), SFM_READ, &Info);
    if (File == nullptr) {
        R.problem = QString::fromUtf8(sf_strerror(nullptr));
        return R;
    }
    R.format = Info.format & SF_FORMAT_TYPEMASK;
    R.channels = Info.channels;
    R.sampleRate = Info.samplerate;
    if (const char *Comment = sf_get_string(File, SF_STR_COMMENT))
        R.comment = Comment;
    // Read until the end rather than trusting the frame count: a killed FLAC file
    // does not know its length.
    QVector<int> Frames(4096 * Info.channels);
    for (;;) {
        const sf_count_t Read = sf_readf_int(File, Frames.data(), 4096);
        if (Read <= 0)
            break;
        for (sf_count_t k = 0; k < Read * Info.channels; ++k)
            R.codes << (Frames[int(k)] >> 8);
    }
    sf_close(File);
    R.ok = true;
    return R;
}

#endif
