// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include "translation.h"
#include "utf8locale.h"
#include "widget.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    UseUtf8CharacterType();
    QApplication a(argc, argv);

    QTranslator translator;
    const QStringList uiLanguages = QLocale::system().uiLanguages();
    if (LoadTranslation(translator, uiLanguages))
        a.installTranslator(&translator);

    Widget w;
    w.show();
    return a.exec();
}
