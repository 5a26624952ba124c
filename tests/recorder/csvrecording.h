// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#ifndef CSVRECORDING_H
#define CSVRECORDING_H

// Reads a recording back the way a spreadsheet or a script would: comment lines,
// one header row, then rows of numbers. Every field must be a number in the C
// locale's notation, or the recording counts as unreadable.

#include <QByteArray>
#include <QByteArrayList>
#include <QMap>
#include <QVector>

struct CsvRecording {
    bool ok = false;
    QString problem;                       // what made it unreadable, with the line number
    QMap<QByteArray, QByteArray> comments; // "# key: value" lines
    QByteArrayList columns;                // the header row's names
    QVector<QVector<double>> rows;         // time, then one value per channel
};

inline CsvRecording ParseCsvRecording(const QByteArray &Text)
{
    CsvRecording R;
    const QByteArrayList Lines = Text.split('\n');
    int LineNumber = 0;
    for (const QByteArray &Line : Lines) {
        ++LineNumber;
        if (Line.isEmpty() && LineNumber == Lines.size())
            break; // after the last newline
        if (Line.startsWith('#')) {
            const int Colon = Line.indexOf(':');
            if (R.columns.isEmpty() && Colon > 0)
                R.comments.insert(Line.mid(1, Colon - 1).trimmed(), Line.mid(Colon + 1).trimmed());
            continue;
        }
        const QByteArrayList Fields = Line.split(',');
        if (R.columns.isEmpty()) {
            R.columns = Fields;
            continue;
        }
        if (Fields.size() != R.columns.size()) {
            R.problem = QStringLiteral("line %1 has %2 fields, the header %3").arg(LineNumber).arg(Fields.size()).arg(R.columns.size());
            return R;
        }
        QVector<double> Row;
        for (const QByteArray &Field : Fields) {
            bool Ok = false;
            Row << Field.toDouble(&Ok);
            if (!Ok || !Field.contains('.')) {
                R.problem = QStringLiteral("line %1: \"%2\" is not a number with a decimal point").arg(LineNumber).arg(QString::fromUtf8(Field));
                return R;
            }
        }
        R.rows << Row;
    }
    R.ok = !R.columns.isEmpty();
    if (!R.ok)
        R.problem = QStringLiteral("no header row");
    return R;
}

#endif
