// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef LOCALEFREE_H
#define LOCALEFREE_H

#include <QProcessEnvironment>

// The test's own environment without LANG, LANGUAGE, LC_ALL or any other LC_*: a
// program started with it has no locale, as under cron, in a container or in CI,
// whatever the terminal the tests run from sets.
QProcessEnvironment LocaleFreeEnvironment();

#endif
