// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include "messageboxrecorder.h"

#include <QAbstractButton>
#include <QApplication>

MessageBoxRecorder::MessageBoxRecorder(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &MessageBoxRecorder::poll);
    m_timer.start();
    m_clock.start();
}

QStringList MessageBoxRecorder::titlesAndTexts() const
{
    QStringList list;
    for (const Box &box : m_boxes)
        list.append(box.title + QLatin1String(" / ") + box.text);
    return list;
}

void MessageBoxRecorder::release()
{
    m_holdTitles.clear();
    const auto held = m_held;
    m_held.clear();
    for (const QPointer<QMessageBox> &box : held) {
        if (box && box->button(QMessageBox::Ok))
            box->button(QMessageBox::Ok)->click();
    }
}

int MessageBoxRecorder::heldOpen() const
{
    int open = 0;
    for (const QPointer<QMessageBox> &box : m_held)
        open += (box && box->isVisible()) ? 1 : 0;
    return open;
}

void MessageBoxRecorder::poll()
{
    QList<QMessageBox *> fresh;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (!box || !box->isVisible())
            continue;
        if (!m_seen.contains(box))
            fresh.append(box);
    }
    for (QMessageBox *box : fresh) {
        m_seen.append(box);
        Box record;
        record.title = box->windowTitle();
        record.text = box->text();
        record.icon = box->icon();
        record.hasParent = box->parentWidget() != nullptr;
        record.seenAfterMs = m_clock.elapsed();
        for (QAbstractButton *button : box->buttons())
            record.buttons.append(box->standardButton(button));
        m_boxes.append(record);

        if (m_holdTitles.contains(record.title))
            m_held.append(box);
        else if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    }
}
