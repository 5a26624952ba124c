// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include "followlinks.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Ownership only root can give away; the rows that need it skip otherwise.
constexpr uid_t OtherUser = 65534;

class TestFollowLinks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void chains_data();
    void chains();
    void sharedFolder_data();
    void sharedFolder();

private:
    std::string path(const char *name) const { return dir->filePath(name).toStdString(); }
    void link(const char *to, const char *name, uid_t owner = geteuid());
    std::unique_ptr<QTemporaryDir> dir;
};

void TestFollowLinks::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    const int fd = open(path("file").c_str(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    close(fd);
}

void TestFollowLinks::link(const char *to, const char *name, uid_t owner)
{
    QCOMPARE(symlink(to, path(name).c_str()), 0);
    if (owner != geteuid())
        QCOMPARE(lchown(path(name).c_str(), owner, gid_t(-1)), 0);
}

void TestFollowLinks::chains_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("expected"); // empty: refused
    QTest::newRow("regular file") << "file"
                                  << "file";
    QTest::newRow("missing name") << "new"
                                  << "new";
    QTest::newRow("link to a file") << "one"
                                    << "file";
    QTest::newRow("chain through a subfolder") << "two"
                                               << "sub/../file";
    QTest::newRow("link to a missing name") << "dangling"
                                            << "gone";
    QTest::newRow("loop") << "loopA"
                          << "";
}

void TestFollowLinks::chains()
{
    QFETCH(QString, start);
    QFETCH(QString, expected);
    QCOMPARE(mkdir(path("sub").c_str(), 0755), 0);
    link("file", "one");
    link("../one", "sub/hop");
    link("sub/hop", "two");
    link("gone", "dangling");
    link("loopB", "loopA");
    link("loopA", "loopB");

    std::string target;
    std::string problem;
    const bool followed = orx::FollowLinks(path(start.toUtf8().constData()), target, problem);
    if (expected.isEmpty()) {
        QVERIFY(!followed);
        QCOMPARE(QString::fromStdString(problem), QStringLiteral("is a chain of too many symbolic links"));
        return;
    }
    QVERIFY2(followed, problem.c_str());
    // Compare what the names mean, not how they are spelled.
    if (expected == "new" || expected == "gone")
        QCOMPARE(QString::fromStdString(target), dir->filePath(expected));
    else
        QCOMPARE(QFileInfo(QString::fromStdString(target)).canonicalFilePath(),
                 QFileInfo(dir->filePath(expected)).canonicalFilePath());
}

void TestFollowLinks::sharedFolder_data()
{
    QTest::addColumn<bool>("sticky");
    QTest::addColumn<bool>("linkOwnedByOther");
    QTest::addColumn<bool>("folderOwnedByOther");
    QTest::addColumn<bool>("followed");
    // As fs.protected_symlinks: only a link in a sticky world-writable folder, owned
    // neither by the follower nor by the folder's owner, is refused.
    QTest::newRow("own link, sticky folder") << true << false << false << true;
    QTest::newRow("other's link, sticky folder") << true << true << false << false;
    QTest::newRow("other's link, plain shared folder") << false << true << false << true;
    QTest::newRow("folder owner's link, sticky folder") << true << true << true << true;
}

void TestFollowLinks::sharedFolder()
{
    QFETCH(bool, sticky);
    QFETCH(bool, linkOwnedByOther);
    QFETCH(bool, folderOwnedByOther);
    QFETCH(bool, followed);
    if ((linkOwnedByOther || folderOwnedByOther) && geteuid() != 0)
        QSKIP("giving a link or a folder to another user needs root");

    const std::string shared = path("shared");
    QCOMPARE(mkdir(shared.c_str(), 0755), 0);
    QCOMPARE(chmod(shared.c_str(), sticky ? 01777 : 0777), 0);
    if (folderOwnedByOther)
        QCOMPARE(chown(shared.c_str(), OtherUser, gid_t(-1)), 0);
    link(path("file").c_str(), "shared/planted", linkOwnedByOther ? OtherUser : geteuid());

    std::string target;
    std::string problem;
    QCOMPARE(orx::FollowLinks(shared + "/planted", target, problem), followed);
    if (followed) {
        QCOMPARE(target, path("file"));
    } else {
        QCOMPARE(QString::fromStdString(problem),
                 QStringLiteral("is a symbolic link in a shared folder (sticky, world-writable) that another user owns"));
    }
}

QTEST_GUILESS_MAIN(TestFollowLinks)
#include "tst_followlinks.moc"
