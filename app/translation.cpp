// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include "translation.h"

#include <QLocale>
#include <QTranslator>

bool LoadTranslation(QTranslator &translator, const QStringList &uiLanguages)
{
    for (const QString &locale : uiLanguages) {
        const QString baseName = QStringLiteral("ORX-TK_") + QLocale(locale).name();
        if (translator.load(QStringLiteral(":/i18n/") + baseName))
            return true;
    }
    return false;
}
