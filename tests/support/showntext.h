// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#ifndef SHOWNTEXT_H
#define SHOWNTEXT_H

#include <QChart>
#include <QTextDocument>

// The chart's title as the chart draws it: QChart lays its title out as HTML, so what
// title() returns is markup, not the text on the screen.
inline QString ShownTitle(const QChart *chart)
{
    QTextDocument Document;
    Document.setHtml(chart->title());
    return Document.toPlainText();
}

#endif
