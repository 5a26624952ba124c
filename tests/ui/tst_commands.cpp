// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The four command buttons on the fake driver: which operation each click runs, the box it
// shows and what it leaves in the information label.
#include "fakedriver.h"
#include "messageboxrecorder.h"
#include "widget.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void eachButtonReachesItsOwnSlot_data();
    void eachButtonReachesItsOwnSlot();
    void failures_data();
    void failures();
    void boxesAreParentlessInformationWithOk();
    void userInformationText();
    void longDescriptorShowsTenCharacters();
    void labelShowsInformationUpToItsFirstNul();
    void cardTextIsShownAsItIs_data();
    void cardTextIsShownAsItIs();
    void resetNeverTouchesLabel();

private:
    static QPushButton *button(Widget &w, const QString &name) { return w.findChild<QPushButton *>(name); }
    static QString label(Widget &w) { return w.findChild<QLabel *>(QStringLiteral("InfLabel"))->text(); }
    FakeDriver fake;
};

void TestCommands::initTestCase()
{
    QVERIFY2(fake.isLoaded(), "the fake driver must be first on the library search path");
}

void TestCommands::init()
{
    fake.reset();
}

void TestCommands::eachButtonReachesItsOwnSlot_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("serviceCall");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("labelText");

    // Laid out by hand: the formatter breaks between any two string literals in a << chain.
    // clang-format off
    QTest::newRow("OpenDevice") << "OpenDevice" << "ORX_GetDeviceDescriptor"
                                << QStringList{"Success / The device has been successfully opened!"}
                                << "FAKECARD-4";
    QTest::newRow("GetDeviceInformation")
            << "GetDeviceInformation" << "ORX_GetDeviceInformation"
            << QStringList{"Success / Device information has been successfully obtained!"}
            << "Fake card information";
    QTest::newRow("SetUserInformation")
            << "SetUserInformation" << "ORX_SetUserInformation"
            << QStringList{"Success / Writing user information has been successful!!"}
            << "Fake card information";
    QTest::newRow("ResetDevice") << "ResetDevice" << "ORX_ResetDevice"
                                 << QStringList{"Success / The device has been successfully reset!"}
                                 << "<html><head/><body><p><br/></p></body></html>";
    // clang-format on
}

void TestCommands::eachButtonReachesItsOwnSlot()
{
    QFETCH(QString, name);
    QFETCH(QString, serviceCall);
    QFETCH(QStringList, boxes);
    QFETCH(QString, labelText);

    fake.setInformation("Fake card information");
    Widget w;
    w.show();
    MessageBoxRecorder recorder;
    QTest::mouseClick(button(w, name), Qt::LeftButton);

    QCOMPARE(recorder.titlesAndTexts(), boxes);
    QCOMPARE(label(w), labelText);
    const QStringList calls = fake.calls();
    QVERIFY2(calls.filter(serviceCall + QLatin1Char('(')).size() == 1, qPrintable(calls.join(' ')));
    QCOMPARE(fake.openCount(), fake.closeCount());
    QVERIFY(!TimerEnable);
}

void TestCommands::failures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refused"); // entry point refused on its first call, or "no card"
    QTest::addColumn<int>("nth");
    QTest::addColumn<QString>("error");

    const QStringList buttons{"OpenDevice", "GetDeviceInformation", "SetUserInformation", "ResetDevice"};
    for (const QString &name : buttons)
        QTest::addRow("%s, no card", qPrintable(name)) << name << "no card" << 1 << "OpenDeviceError";

    // clang-format off
    QTest::newRow("OpenDevice refused") << "OpenDevice" << "ORX_GetDeviceDescriptor" << 1
                                        << "GetDeviceDescriptorError";
    QTest::newRow("GetDeviceInformation refused") << "GetDeviceInformation" << "ORX_GetDeviceInformation"
                                                  << 1 << "GetDeviceInformationError";
    QTest::newRow("SetUserInformation refused") << "SetUserInformation" << "ORX_SetUserInformation" << 1
                                                << "SetUserInformationError";
    QTest::newRow("ResetDevice refused") << "ResetDevice" << "ORX_ResetDevice" << 1 << "ResetDeviceError";
    // The write succeeds, the read-back does not.
    QTest::newRow("SetUserInformation, read-back refused")
            << "SetUserInformation" << "ORX_GetDeviceInformation" << 1 << "GetDeviceInformationError";
    QTest::newRow("SetUserInformation, read-back cannot open")
            << "SetUserInformation" << "ORX_OpenDevice" << 2 << "OpenDeviceError";
    // clang-format on
}

void TestCommands::failures()
{
    QFETCH(QString, name);
    QFETCH(QString, refused);
    QFETCH(int, nth);
    QFETCH(QString, error);

    if (refused == QLatin1String("no card"))
        fake.setOpenResult(-1);
    else if (refused == QLatin1String("ORX_OpenDevice"))
        fake.setUnplugAfterOpens(nth - 1);
    else
        fake.refuse(qPrintable(refused), nth);

    Widget w;
    w.show();
    const QString before = QStringLiteral("left from before");
    w.findChild<QLabel *>(QStringLiteral("InfLabel"))->setText(before);
    MessageBoxRecorder recorder;
    QTest::mouseClick(button(w, name), Qt::LeftButton);

    QCOMPARE(recorder.titlesAndTexts(), QStringList{QStringLiteral("Error / ") + error});
    QCOMPARE(label(w), before);
    QCOMPARE(fake.openCount(), fake.closeCount());
}

void TestCommands::boxesAreParentlessInformationWithOk()
{
    Widget w;
    w.show();
    MessageBoxRecorder recorder;
    QTest::mouseClick(button(w, QStringLiteral("ResetDevice")), Qt::LeftButton);
    fake.refuse("ORX_ResetDevice", 0);
    QTest::mouseClick(button(w, QStringLiteral("ResetDevice")), Qt::LeftButton);

    const QList<MessageBoxRecorder::Box> boxes = recorder.boxes();
    QCOMPARE(boxes.size(), 2);
    for (const MessageBoxRecorder::Box &box : boxes) {
        QCOMPARE(box.icon, QMessageBox::Information);
        QVERIFY(!box.hasParent);
        QCOMPARE(box.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    }
    QCOMPARE(boxes[0].title, QStringLiteral("Success"));
    QCOMPARE(boxes[1].title, QStringLiteral("Error"));
}

void TestCommands::userInformationText()
{
    Widget w;
    w.show();
    MessageBoxRecorder recorder;
    const QDateTime before = QDateTime::currentDateTime();
    QTest::mouseClick(button(w, QStringLiteral("SetUserInformation")), Qt::LeftButton);
    const QDateTime after = QDateTime::currentDateTime();

    const QStringList calls = fake.calls();
    QVERIFY2(calls.contains(QStringLiteral("ORX_SetUserInformation(buf,500,1)")), qPrintable(calls.join(' ')));
    const QByteArray written = fake.lastUserInformation();
    QCOMPARE(written.size(), 500);
    const QByteArray text = written.left(37);
    QVERIFY(written.mid(37) == QByteArray(500 - 37, '\0'));

    const QRegularExpression pattern(QStringLiteral("^This is a Qt test!(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(text));
    QVERIFY2(match.hasMatch(), text.constData());
    const QDateTime stamp = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY(stamp.isValid());
    QVERIFY(stamp >= before.addSecs(-1) && stamp <= after);
}

void TestCommands::longDescriptorShowsTenCharacters()
{
    fake.setDescriptor("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    Widget w;
    w.show();
    MessageBoxRecorder recorder;
    QTest::mouseClick(button(w, QStringLiteral("OpenDevice")), Qt::LeftButton);
    QCOMPARE(recorder.titlesAndTexts(),
             QStringList{QStringLiteral("Success / The device has been successfully opened!")});
    QCOMPARE(label(w), QStringLiteral("ABCDEFGHIJ"));
}

void TestCommands::labelShowsInformationUpToItsFirstNul()
{
    // A driver that fills the whole buffer without a terminator, with invalid UTF-8 in it.
    QByteArray information(2048, 'x');
    information[0] = 'O';
    information[1] = 'K';
    information[2] = char(0xff);
    fake.setInformation(information);
    Widget w;
    w.show();
    MessageBoxRecorder recorder;
    QTest::mouseClick(button(w, QStringLiteral("GetDeviceInformation")), Qt::LeftButton);
    const QString shown = label(w);
    QCOMPARE(shown.size(), 2048);
    QVERIFY(shown.startsWith(QStringLiteral("OK") + QChar(QChar::ReplacementCharacter) + QStringLiteral("xxx")));

    fake.setInformation(QByteArray("first\0second", 12));
    QTest::mouseClick(button(w, QStringLiteral("GetDeviceInformation")), Qt::LeftButton);
    QCOMPARE(label(w), QStringLiteral("first"));
}

void TestCommands::cardTextIsShownAsItIs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("text");

    // The descriptor keeps ten characters, the information up to 2047 bytes.
    const QList<QPair<const char *, QByteArray>> descriptors{
        {"unclosed tag", "ORX<SIM-44"}, {"closed tag", "<b>ORX</b>"}, {"entity", "A&amp;B&lt;"}};
    for (const auto &row : descriptors)
        QTest::addRow("OpenDevice, %s", row.first) << "OpenDevice" << row.second;

    const QList<QPair<const char *, QByteArray>> informations{
        {"nested tables", QByteArray("<table><tr><td>").repeated(8) + "deep"},
        {"image", "<img src=/nonexistent/picture.png> after the image"},
        {"markup and entities", "<h1>Big</h1><p style=\"color:red\">red &amp; &lt;b&gt;</p>"},
        {"tag after a newline", "first line\n<b>second line</b>"}};
    for (const char *button : {"GetDeviceInformation", "SetUserInformation"}) {
        for (const auto &row : informations)
            QTest::addRow("%s, %s", button, row.first) << button << row.second;
    }
}

void TestCommands::cardTextIsShownAsItIs()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, text);
    fake.setDescriptor(text);
    fake.setInformation(text);
    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    MessageBoxRecorder recorder;
    QTest::mouseClick(button(w, name), Qt::LeftButton);
    QCOMPARE(recorder.boxes().size(), 1);
    QCOMPARE(recorder.boxes().first().title, QStringLiteral("Success"));

    auto *shown = w.findChild<QLabel *>(QStringLiteral("InfLabel"));
    const QString expected = QString::fromUtf8(text.left(name == QLatin1String("OpenDevice") ? 10 : text.size()));
    QCOMPARE(shown->text(), expected);
    // What the window draws must be what a label of the window drawing the text as plain
    // text draws in the same place.
    QLabel plain(&w);
    plain.setTextFormat(Qt::PlainText);
    plain.setText(expected);
    plain.setGeometry(shown->geometry());
    QCOMPARE(shown->grab().toImage(), plain.grab().toImage());
}

void TestCommands::resetNeverTouchesLabel()
{
    Widget w;
    w.show();
    MessageBoxRecorder recorder;
    QTest::mouseClick(button(w, QStringLiteral("OpenDevice")), Qt::LeftButton);
    QCOMPARE(label(w), QStringLiteral("FAKECARD-4"));
    QTest::mouseClick(button(w, QStringLiteral("ResetDevice")), Qt::LeftButton);
    QCOMPARE(label(w), QStringLiteral("FAKECARD-4"));
    QCOMPARE(recorder.boxes().size(), 2);
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
