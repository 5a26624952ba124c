// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// ORX_UNDER_ASAN is defined when AddressSanitizer instruments this build, which GCC
// and clang announce in two different ways.
#ifndef SANITIZERS_H
#define SANITIZERS_H

#if defined(__SANITIZE_ADDRESS__)
#define ORX_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORX_UNDER_ASAN 1
#endif
#endif

#endif
