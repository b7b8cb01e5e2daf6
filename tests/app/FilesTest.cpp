// Copying and deleting folder trees on real files in temporary folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "app/QZFiles.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/SysUtils.h"
#include "tests/app/AppFixture.h"
#include "tests/app/FileSizeLimit.h"

namespace {

// Checks the file helpers of app/QZFiles.h by running them on real files: each test of the fixture
// lays out a small tree with Write in its own temporary folder, calls a helper through Path, then
// compares what is left on disk, often as one sorted list from Tree. Tests that expect messages
// keep a DialogAnswerer alive across the call and read what it saw. The last test needs no disk
// and only checks strings.
class FilesTest : public testing::Test {
 protected:
  AnsiString Path(const char* relative) const { return FromQPath(dir.filePath(relative)); }

  void Write(const char* relative, const char* text = "x") const {
    QFileInfo info(dir.filePath(relative));
    QDir().mkpath(info.path());
    QFile file(info.filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }

  // Every file and folder under root, relative, sorted.
  QStringList Tree(const char* root) const {
    QStringList entries;
    QDir base(dir.filePath(root));
    // The lambda calls itself by name, which needs a declared std::function type; auto would not
    // compile here.
    std::function<void(const QString&)> walk = [&](const QString& sub) {
      QDir d(base.filePath(sub));
      for (const QFileInfo& info : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        QString relative = sub.isEmpty() ? info.fileName() : sub + "/" + info.fileName();
        // The slash marks a folder, so a file "sub" and a folder "sub" give different lists.
        entries << relative + (info.isDir() ? "/" : "");
        if (info.isDir())
          walk(relative);
      }
    };
    walk("");
    entries.sort();
    return entries;
  }

  QTemporaryDir dir;
};

}  // namespace

TEST_F(FilesTest, CopyTreeRecreatesNestedFolders) {
  Write("src/a.txt", "alpha");
  Write("src/отчёты/b.kt3");
  Write("src/fb/bin/c.so");
  // Only this folder has no files; it shows in Tree as "empty/", so a copy that made folders just
  // for their files would fail the comparison.
  QDir().mkpath(dir.filePath("src/empty"));
  Write("src/fb/d.dll");

  EXPECT_TRUE(CopyTree(Path("src") + "\\", Path("dst\\copy"), nullptr, true));
  EXPECT_EQ(Tree("dst/copy"), Tree("src"));
  QFile copied(dir.filePath("dst/copy/a.txt"));
  ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
  EXPECT_EQ(copied.readAll(), "alpha");
}

TEST_F(FilesTest, CopyTreeWithoutDestinationCopiesNothing) {
  Write("src/a.txt");
  EXPECT_FALSE(CopyTree(Path("src") + "\\", "", nullptr, true));
  // The two entries are "src/" and "src/a.txt"; a third would be something copied to an unexpected
  // place.
  EXPECT_EQ(Tree("").size(), 2);
}

TEST_F(FilesTest, ReadOnlySourceGivesAWritableCopy) {
  Write("src/ro.txt");
  ASSERT_EQ(chmod(dir.filePath("src/ro.txt").toUtf8(), 0444), 0);
  EXPECT_TRUE(CopyFilePlain(Path("src/ro.txt"), Path("ro-copy.txt")));
  // The read-only mode of the source must not carry over to the copy.
  EXPECT_EQ(FileGetAttr(Path("ro-copy.txt")) & faReadOnly, 0);
  // A second copy overwrites the first.
  EXPECT_TRUE(CopyFilePlain(Path("src/ro.txt"), Path("ro-copy.txt")));
  EXPECT_FALSE(CopyFilePlain(Path("src/missing.txt"), Path("m.txt")));
}

// A copy that runs out of room leaves the file it was to replace as it was,
// and nothing beside it; with room it replaces the file whole.
TEST_F(FilesTest, ACopyThatFailsHalfwayLeavesTheOldFileAsItWas) {
  Write("old.txt", "старое");
  const std::string big(256 * 1024, 'n');
  Write("src/big.bin", big.c_str());
  // A file that cannot be opened reads as empty, so a lost old.txt fails the comparison too.
  auto contents = [&](const char* relative) {
    QFile file(dir.filePath(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
  };
  {
    // The source is four times the limit (256 KiB against 64), so the copy cannot finish. big.bin
    // is written before the limit starts, and the block ends it before the copy that must succeed.
    TFileSizeLimit limit(64 * 1024);
    EXPECT_FALSE(CopyFilePlain(Path("src/big.bin"), Path("old.txt")));
    EXPECT_THROW(CopyFileReplacing(Path("src/big.bin"), Path("old.txt"), fmShareExclusive,
                                   TNewFileAccess::Private),
                 EStreamError);
  }
  EXPECT_EQ(contents("old.txt"), "старое");
  EXPECT_EQ(Tree(""), QStringList({"old.txt", "src/", "src/big.bin"}));
  EXPECT_TRUE(CopyFilePlain(Path("src/big.bin"), Path("old.txt")));
  EXPECT_EQ(contents("old.txt"), big);
  EXPECT_EQ(Tree(""), QStringList({"old.txt", "src/", "src/big.bin"}));
}

// A file that cannot be copied is reported once and the rest goes on.
TEST_F(FilesTest, CopyTreeReportsEachFailedFileAndGoesOn) {
  Write("src/a.txt");
  Write("src/sub/b.txt");
  Write("dst/sub");  // a file where the folder should go
  DialogAnswerer answerer;
  EXPECT_FALSE(CopyTree(Path("src") + "\\", Path("dst"), nullptr, true));
  EXPECT_TRUE(FileExists(Path("dst/a.txt")));
  ASSERT_EQ(answerer.Seen.size(), 2u);
  EXPECT_EQ(answerer.Seen[0].Text2, "Невозможно создать каталог '"_a + Path("dst") + "\\sub'");
  EXPECT_EQ(answerer.Seen[1].Text2, "Ошибка при копировании файла b.txt."_a);
  EXPECT_EQ(answerer.Seen[1].Kind, TQZDlgKind::Error);
}

TEST_F(FilesTest, EnsureDirCreatesParentsOrSaysWhy) {
  AnsiString nested = Path("a/b/c") + "\\";
  EXPECT_TRUE(EnsureDir(nested));
  // EnsureDir changes its argument: the trailing backslash is gone after the call.
  EXPECT_EQ(nested, Path("a/b/c"));
  EXPECT_TRUE(DirectoryExists(nested));

  Write("file");
  AnsiString blocked = Path("file/sub");
  DialogAnswerer answerer;
  EXPECT_FALSE(EnsureDir(blocked));
  ASSERT_EQ(answerer.Seen.size(), 1u);
  EXPECT_EQ(answerer.Seen[0].Text2, "Невозможно создать каталог '"_a + blocked + "'");
}

TEST_F(FilesTest, ListingFoldersAndFiles) {
  Write("root/one.txt");
  Write("root/two.fdb");
  Write("root/x/y/z.txt");
  TStringList list;
  // ListFiles must clear the list first, or "stale" would show up in the text below.
  list.Add("stale");
  ListFiles(Path("root") + "\\", &list);
  list.Sort();
  EXPECT_EQ(list.Text(), "one.txt\r\ntwo.fdb\r\n");
  ListFiles(Path("root") + "\\*.fdb", &list);
  EXPECT_EQ(list.Text(), "two.fdb\r\n");

  TStringList folders;
  ListSubdirs(Path("root") + "\\", &folders, -1);
  // Both calls share one list, and the inner folder is named from root, as x\y, though this call
  // starts in x.
  ListSubdirs(Path("root") + "\\x\\", &folders, 0);
  EXPECT_EQ(folders.Text(), "x\r\nx\\y\r\n");
}

TEST_F(FilesTest, DeleteTreeKeepsOrRemovesFolders) {
  Write("tree/a.txt");
  Write("tree/sub/b.txt");
  Write("tree/sub/deeper/c.txt");
  ASSERT_EQ(chmod(dir.filePath("tree/sub/b.txt").toUtf8(), 0444), 0);

  EXPECT_TRUE(DeleteTree(Path("tree"), false));
  // The parentheses keep the macro from splitting the braced list at its comma.
  EXPECT_EQ(Tree("tree"), (QStringList{"sub/", "sub/deeper/"}));

  Write("tree/sub/again.txt");
  EXPECT_TRUE(DeleteTreeFully(Path("tree")));
  EXPECT_FALSE(DirectoryExists(Path("tree")));
  // The tree is already gone, and deleting a missing folder returns false.
  EXPECT_FALSE(DeleteTree(Path("tree"), true));
}

// A link to a folder elsewhere, left in a tree that is emptied or removed,
// goes as a link: the files of the folder it points to stay.
TEST_F(FilesTest, DeleteTreeLeavesWhatALinkPointsTo) {
  for (bool removeDirs : {false, true}) {
    SCOPED_TRACE(removeDirs);
    Write("elsewhere/keep.txt");
    Write("tree/a.txt");
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), dir.filePath("tree/link")));
    EXPECT_TRUE(DeleteTree(Path("tree"), removeDirs));
    EXPECT_TRUE(QFile::exists(dir.filePath("elsewhere/keep.txt")));
    EXPECT_FALSE(QFile::exists(dir.filePath("tree/a.txt")));
    // Clears what the first round leaves, because QFile::link fails when the link's name is
    // already taken.
    QDir(dir.filePath("tree")).removeRecursively();
  }
}

TEST(FileNamesTest, TrailingSlash) {
  EXPECT_EQ(IncludeTrailingSlash("C:"), "C:");
  EXPECT_EQ(IncludeTrailingSlash("C"), "C:\\");
  EXPECT_EQ(IncludeTrailingSlash("\\data\\"), "\\data\\");
  EXPECT_EQ(IncludeTrailingSlash("/tmp/x/"), "/tmp/x/");
  // The added slash is a backslash even after a path written with forward slashes.
  EXPECT_EQ(IncludeTrailingSlash("/tmp/x"), "/tmp/x\\");
  EXPECT_EQ(IncludeTrailingSlash(""), "\\");
}
