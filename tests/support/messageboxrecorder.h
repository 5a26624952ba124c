// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef MESSAGEBOXRECORDER_H
#define MESSAGEBOXRECORDER_H

#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

// Watches the application's top-level widgets for message boxes, records what each one
// shows and presses its OK button, so that code which opens modal boxes can be driven
// from a test. Boxes whose title is in the hold list stay open until release().
class MessageBoxRecorder : public QObject
{
    Q_OBJECT

public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool hasParent = false;
        QList<QMessageBox::StandardButton> buttons;
        // When the recorder first saw the box, in milliseconds since the recorder was made:
        // never earlier than the box opened, at most a poll interval later on an idle machine.
        qint64 seenAfterMs = -1;
    };

    explicit MessageBoxRecorder(QObject *parent = nullptr);

    QList<Box> boxes() const { return m_boxes; }
    QStringList titlesAndTexts() const;
    void clear() { m_boxes.clear(); }

    void holdBoxesTitled(const QString &title) { m_holdTitles.append(title); }
    void release();
    int heldOpen() const;

private:
    void poll();

    QTimer m_timer;
    QElapsedTimer m_clock;
    QList<Box> m_boxes;
    QList<QPointer<QMessageBox>> m_seen;
    QList<QPointer<QMessageBox>> m_held;
    QStringList m_holdTitles;
};

#endif
