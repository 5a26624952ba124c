// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef DRIVERLIBRARY_H
#define DRIVERLIBRARY_H

// Internal to the device operations: looking entry points up in the driver. Each
// operation loads ORX_DRIVER_LIBRARY_NAME, never a path, into a QLibrary of its own;
// the library stays loaded, so the driver keeps its state, and nothing may call
// unload() (docs/walkthrough.md, "The driver contract").

#include <QLibrary>

#include "orx_driver.h"

// Looks EntryPoint up in the loaded driver and stores it in Pointer. A library
// that does not export the entry point yields false (and a null Pointer): the
// caller must give up before touching the card rather than call through null.
template <typename Func>
bool ResolveEntryPoint(QLibrary &myLib, const char *EntryPoint, Func &Pointer)
{
    Pointer = reinterpret_cast<Func>(myLib.resolve(EntryPoint));
    return Pointer != nullptr;
}

// Resolves into the local variable that bears the entry point's own name.
#define ORX_RESOLVE(myLib, EntryPoint) ResolveEntryPoint(myLib, #EntryPoint, EntryPoint)

#endif
