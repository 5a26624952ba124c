# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause
"""The running window as a screen reader sees it, through the desktop's accessibility
bus (AT-SPI): the named and described chart, the label and the five buttons in the
row's order, Tab moving along that row, and the chart's name and description following
an acquisition.

Usage (inside a display and a D-Bus session, as tools/a11y-check.sh runs it):
    atspi_check.py PROGRAM DRIVER_DIR
"""
import os
import subprocess
import sys
import time

import pyatspi

ROW = ["OpenDevice", "DataAcquisition", "GetDeviceInformation", "SetUserInformation", "ResetDevice"]
INITIAL_TITLE = "ORX采集卡Qt例程"
CHANNELS = 16
TAB_KEYSYM = 0xFF09  # XK_Tab
FAILURES = []
CHECKS = [0]


def check(condition, message):
    CHECKS[0] += 1
    if not condition:
        FAILURES.append(message)
        print("FAIL: " + message)
    return condition


def wait_for(what, probe, seconds=20):
    """Polls probe() until it returns something true; None after the time-out."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        pyatspi.clearCache()
        try:
            found = probe()
        except Exception:  # the tree changes while it is read
            found = None
        if found:
            return found
        time.sleep(0.2)
    check(False, "timed out waiting for " + what)
    return None


def descendants(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def left_edge(node):
    return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).x


def focused(nodes):
    return [n.name for n in nodes if n.getState().contains(pyatspi.STATE_FOCUSED)]


def press_tab():
    """A Tab key press and release, sent to the display as a keyboard would send it."""
    pyatspi.Registry.generateKeyboardEvent(TAB_KEYSYM, None, pyatspi.KEY_SYM)


def main():
    program, driver_dir = sys.argv[1], sys.argv[2]
    env = dict(os.environ)
    env.update({
        # Qt joins the accessibility bus only when asked: a desktop asks through its
        # settings, a test asks here.
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "LD_LIBRARY_PATH": driver_dir,
        "ORX_SIM_CHANNELS": str(CHANNELS),
    })
    proc = subprocess.Popen([program], env=env)
    try:
        run(proc)
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
    print("a11y: %d passed, %d failed" % (CHECKS[0] - len(FAILURES), len(FAILURES)))
    return 1 if FAILURES else 0


def run(proc):
    app = wait_for("the program on the accessibility bus", lambda: application(proc.pid))
    if app is None:
        return

    def window_parts():
        parts = list(descendants(app))
        buttons = [n for n in parts if n.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        labels = [n for n in parts if n.getRole() == pyatspi.ROLE_LABEL]
        charts = [n for n in parts if n.name == INITIAL_TITLE]
        if len(buttons) == len(ROW) and labels and charts:
            return buttons, labels, charts
        return None

    found = wait_for("the window's buttons, label and chart", window_parts)
    if found is None:
        return
    buttons, labels, charts = found

    buttons.sort(key=left_edge)
    check([b.name for b in buttons] == ROW,
          "buttons from left to right: %s" % [b.name for b in buttons])
    for button in buttons:
        check(button.description != "", button.name + " has no description")
    check(len(labels) == 1, "%d labels" % len(labels))
    label = labels[0]
    check(label.description != "", "the label has no description")
    check(len(charts) == 1, "%d objects named after the chart" % len(charts))
    chart = charts[0]
    check(chart.description.startswith("No channels yet."),
          "the initial chart is described as %r" % chart.description)

    # Tab along the row, as a keyboard user would, watching where the bus says focus is.
    # A click on the label (which does nothing) makes the window the active one first:
    # the virtual display has no window manager to do it.
    extents = label.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(extents.x + extents.width // 2, extents.y + extents.height // 2, "b1c")
    buttons[0].queryComponent().grabFocus()
    wait_for("focus on " + ROW[0], lambda: focused(buttons) == [ROW[0]])
    reached = []
    previous = ROW[0]
    for _ in ROW:
        press_tab()
        previous = wait_for("focus to leave " + previous,
                            lambda: next((f for f in focused(buttons) if f != previous), None), 5)
        if previous is None:
            break
        reached.append(previous)
    check(reached == ROW[1:] + ROW[:1], "Tab reached %s" % reached)

    # An acquisition renames and redescribes the chart.
    acquire = buttons[ROW.index("DataAcquisition")]
    acquire.queryAction().doAction(0)
    # Waited for as a whole: the label is set just after the chart, in the same cycle.
    drawn = wait_for("the chart and the label to show the card",
                     lambda: chart.name.endswith("采集卡波形图") and "64000" in label.name)
    if drawn:
        check(chart.name == "ORX-SIM-16采集卡波形图", "the chart is named %r after an acquisition" % chart.name)
        expected = "%d channels (CH1 to CH%d). Time 0 to 0.1 s. Voltage " % (CHANNELS, CHANNELS)
        check(chart.description.startswith(expected), "the drawn chart is described as %r" % chart.description)
        check(acquire.name == "Stop", "the acquisition button reads %r while running" % acquire.name)
    acquire.queryAction().doAction(0)


if __name__ == "__main__":
    sys.exit(main())
