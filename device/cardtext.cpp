// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include "cardtext.h"

#include <QByteArray>

QString CardText(const char *Buffer, int BufferSize)
{
    if (Buffer == nullptr || BufferSize <= 0)
        return QString();
    return QString::fromUtf8(Buffer, qsizetype(qstrnlen(Buffer, uint(BufferSize))));
}
