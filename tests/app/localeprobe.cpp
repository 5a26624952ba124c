// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// Starts as the programs do (the character type, then the application object) and
// prints the locale the process ends up with, one "name=value" line each.
#include "utf8locale.h"

#include <QCoreApplication>
#include <QLocale>

#include <clocale>
#include <cstdio>

#include <langinfo.h>

int main(int argc, char *argv[])
{
    UseUtf8CharacterType();
    QCoreApplication application(argc, argv);

    std::printf("codeset=%s\n", nl_langinfo(CODESET));
    const struct {
        const char *name;
        int category;
    } categories[] = {{"LC_CTYPE", LC_CTYPE}, {"LC_NUMERIC", LC_NUMERIC}, {"LC_TIME", LC_TIME}, {"LC_COLLATE", LC_COLLATE}, {"LC_MESSAGES", LC_MESSAGES}};
    for (const auto &category : categories)
        std::printf("%s=%s\n", category.name, std::setlocale(category.category, nullptr));
    std::printf("QLocale::system=%s\n", qPrintable(QLocale::system().name()));
    return 0;
}
