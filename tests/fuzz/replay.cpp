// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// Runs the fuzzing harness once over every file of the folders (or files) given,
// without libFuzzer: the seed corpus and any crash input become a plain test
// that any compiler and any sanitizer build can run.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size);

int main(int argc, char **argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    QStringList Files;
    for (int i = 1; i < argc; ++i) {
        const QFileInfo Info(QString::fromLocal8Bit(argv[i]));
        if (Info.isDir()) {
            const QDir Folder(Info.filePath());
            for (const QString &Name : Folder.entryList(QDir::Files, QDir::Name))
                Files << Folder.filePath(Name);
        } else {
            Files << Info.filePath();
        }
    }
    for (const QString &Name : Files) {
        QFile File(Name);
        if (!File.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(Name));
            return 1;
        }
        const QByteArray Bytes = File.readAll();
        std::fprintf(stderr, "%s (%lld bytes)\n", qPrintable(Name), static_cast<long long>(Bytes.size()));
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(Bytes.constData()), size_t(Bytes.size()));
    }
    std::fprintf(stderr, "%lld inputs replayed\n", static_cast<long long>(Files.size()));
    // An empty corpus proves nothing.
    return Files.isEmpty() ? 1 : 0;
}
