// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef TRANSLATION_H
#define TRANSLATION_H

#include <QStringList>

QT_BEGIN_NAMESPACE
class QTranslator;
QT_END_NAMESPACE

// Loads into translator the compiled-in catalogue of the first of uiLanguages (language
// tags in the user's order of preference) that has one. Returns whether one was loaded;
// installing it is the caller's business.
bool LoadTranslation(QTranslator &translator, const QStringList &uiLanguages);

#endif
