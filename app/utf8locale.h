// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef UTF8LOCALE_H
#define UTF8LOCALE_H

// Call first in main(), before the application object is built. Where the environment
// selects no UTF-8 character type (no LANG or LC_* at all, or LC_ALL=C: a container, a
// CI job, cron, ssh), gives the process the character type C.UTF-8, the one Qt falls
// back to itself (and says so on standard error since Qt 6.5). Every other category
// (numbers, messages, time, ...) stays as the environment sets it.
void UseUtf8CharacterType();

#endif
