// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
//
// All twelve entry points of whichever driver the loader finds under the driver's
// name, for tests, probes and benchmarks that talk to a driver directly instead of
// through the program's device operations.
#ifndef DRIVERENTRYPOINTS_H
#define DRIVERENTRYPOINTS_H

#include "orx_driver.h"

#include <QString>

struct DriverEntryPoints {
#define ORX_ENTRY_POINT_MEMBER(name) name##Func name = nullptr;
    ORX_FOR_EACH_ENTRY_POINT(ORX_ENTRY_POINT_MEMBER)
#undef ORX_ENTRY_POINT_MEMBER
    QString fileName; // the library the loader found
    QString error;    // why `loaded` is false
    bool loaded = false;
};

// Loads the driver by its bare name, exactly as the program does, and resolves every
// entry point; `loaded` only when the library loads and exports all twelve. The
// library stays loaded for the rest of the process.
DriverEntryPoints LoadDriverEntryPoints();

#endif
