// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#include "recorder.h"
#include "utf8locale.h"

#include <QCoreApplication>

#include <cstdio>

// Creates the application object first, because QCoreApplication::arguments() depends on it, then
// runs the recorder with streams on standard output and error and returns its result as the exit
// status.
int main(int argc, char *argv[])
{
    UseUtf8CharacterType();
    QCoreApplication a(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orx-record"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORX_VERSION));

    QTextStream Out(stdout);
    QTextStream Err(stderr);
    return RunRecorder(QCoreApplication::arguments(), Out, Err);
}
