// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The window's periodic acquisition run on the fake driver for a few cycles, as the
// window and reliability tests do it.
#ifndef ACQUISITIONCYCLES_H
#define ACQUISITIONCYCLES_H

#include "fakedriver.h"
#include "widget.h"

#include <QPushButton>
#include <QtTest>

// Acquisitions the fake card has seen begin (each begins with the read of 256 values).
inline int CyclesBegun(const FakeDriver &fake)
{
    return int(fake.calls().filter(QStringLiteral("ORX_DataIn(buf,256,")).size());
}

// Clicks DataAcquisition, waits up to timeoutMs for `cycles` acquisitions to begin and
// clicks it again. True when they began and the acquisition was still running then.
inline bool RunCycles(Widget &w, const FakeDriver &fake, int cycles, int timeoutMs)
{
    QPushButton *acquisition = w.findChild<QPushButton *>(QStringLiteral("DataAcquisition"));
    QTest::mouseClick(acquisition, Qt::LeftButton);
    const bool begun = QTest::qWaitFor([&] { return CyclesBegun(fake) >= cycles; }, timeoutMs);
    const bool running = TimerEnable;
    QTest::mouseClick(acquisition, Qt::LeftButton);
    return begun && running;
}

#endif
