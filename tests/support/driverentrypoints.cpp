// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#include "driverentrypoints.h"

#include <QLibrary>

DriverEntryPoints LoadDriverEntryPoints()
{
    DriverEntryPoints d;
    QLibrary library(QStringLiteral(ORX_DRIVER_LIBRARY_NAME));
    if (!library.load()) {
        d.error = library.errorString();
        return d;
    }
    d.fileName = library.fileName();
    d.loaded = true;
#define ORX_RESOLVE_ENTRY_POINT(name)                              \
    d.name = reinterpret_cast<name##Func>(library.resolve(#name)); \
    if (d.name == nullptr) {                                       \
        d.loaded = false;                                          \
        d.error += QStringLiteral(#name " not found; ");           \
    }
    ORX_FOR_EACH_ENTRY_POINT(ORX_RESOLVE_ENTRY_POINT)
#undef ORX_RESOLVE_ENTRY_POINT
    return d; // the QLibrary object goes, the library stays loaded
}
