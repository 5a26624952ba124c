// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef CARDTEXT_H
#define CARDTEXT_H

#include <QString>

// A text the card wrote into a buffer of BufferSize bytes, read as UTF-8 up to its
// first NUL but never past the buffer's end: a driver that fills the whole buffer
// without a terminator must not make us read beyond it. Invalid UTF-8 becomes
// replacement characters.
QString CardText(const char *Buffer, int BufferSize);

#endif
