// Database file operations: element files and icons, creating and deleting
// databases and chapters, identifying files, patching a string.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "dbdk/database/si_dbfile_fs.h"
#include "dbdk/database/si_dbfile_ops.h"
#include "dbdk/database/si_filenames.h"
#include "dbdk/dk_memory.h"

namespace fs = std::filesystem;

namespace {

// The bytes are taken unchanged, zero bytes included. A file that cannot be opened gives an empty
// string, just as an empty file does; where presence matters, the tests ask fs::exists.
std::string opsSlurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Missing parent directories are made first and an existing file is overwritten. The stream is a
// temporary, so it is closed at the end of the statement and the bytes are there for the next
// call.
void opsPut(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Each test starts with the chapter table loaded into d_, an empty database directory in dir_ and
// an empty root_ on disk. SI_cid is a global handed to the loader, so it is saved before the load
// and put back in TearDown.
class DbOps : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = SI_cid;
    SI_elemdictInit(&d_);
    SI_elemdictLoadChapters(&d_, &SI_cid, 1);
    SI_dbDatabaseDirPrepare(&dir_);
    // The process id keeps test runs in parallel processes apart. Tests in one process share the
    // path, so whatever an earlier run left there is removed first.
    root_ = fs::path(::testing::TempDir()) / ("vx_dbops_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    SI_dbDatabaseDirDispose(&dir_);
    SI_elemdictDispose(&d_, 0);
    SI_cid = saved_;
    // Gives the owner full rights on root_ itself, not on what lies below, so that its entries can
    // be listed and unlinked.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }
  SI_ChapterIds saved_;
  SI_ElemDict d_{};
  SI_DbDir dir_{};
  fs::path root_;
};

TEST_F(DbOps, CreateAndDeleteDatabases) {
  // A shell given this path would split it at the space and the semicolon and create a file
  // "pwned". The last two checks of the test look for that file.
  const fs::path db = root_ / "a b;$(touch pwned)";
  SI_DbInfo* r = nullptr;
  EXPECT_EQ(SI_dbCreateDatabase(&d_, &dir_, &r, "one", db.c_str(), root_.c_str(), 1), 67);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(opsSlurp(db / "MODELS" / "Chapter.rsrc"), "SUFFIX hrc \nVERSIONS 4 ");
  EXPECT_EQ(opsSlurp(db / "SETUP_SOFT" / "Chapter.rsrc"), "SUFFIX sts \nVERSIONS 4 ");
  EXPECT_FALSE(fs::exists(db / "NSELECTIONS"));  // lists without a directory
  EXPECT_EQ(SI_dbInfoGetSuffix(r, "MODELS"), std::string("hrc"));
  // The entry is compared byte for byte: a space stands before each line end, and the path is
  // written raw, with its own spaces and no quotes.
  EXPECT_EQ(opsSlurp(root_ / "DatabaseDir.rsrc"), "DATABASE one \nPATH " + db.string() + " \n");
  // Again with the same name and path, inside it, beside it at a taken path.
  EXPECT_EQ(SI_dbCreateDatabase(&d_, &dir_, nullptr, "one", db.c_str(), nullptr, 0), 62);
  // The name and the path are both new here, but the path lies under a listed database, which
  // gives 61 directly below it as well as inside one of its chapters.
  EXPECT_EQ(SI_dbCreateDatabase(&d_, &dir_, nullptr, "in", (db / "x").c_str(), nullptr, 0), 61);
  EXPECT_EQ(SI_dbCreateDatabase(&d_, &dir_, nullptr, "in", (db / "MODELS" / "x").c_str(), nullptr, 0), 61);
  // Only the path is taken now, which gives 63. The first repeat had both name and path taken and
  // answered 62, so the name decides before the path.
  EXPECT_EQ(SI_dbCreateDatabase(&d_, &dir_, nullptr, "two", db.c_str(), nullptr, 0), 63);
  // The parent directory "no" does not exist; it is not made on the way, and the answer is 64.
  EXPECT_EQ(SI_dbCreateDatabase(&d_, &dir_, nullptr, "two", (root_ / "no" / "x").c_str(), nullptr, 0), 64);
  // Not empty: refused and left in place; "SHARE" alone counts.
  SI_dbSetChapter(r, "MODELS");
  SI_dbfilepathBuild(r);
  // Works on the chapter selected just above, so the selection and the path build must come first.
  // The answer tells whether SHARE was already there: 0 when this call made it, 1 on the second
  // call.
  EXPECT_EQ(SI_dbCheckCreateShareSubdir(r, nullptr), 0);
  EXPECT_EQ(SI_dbCheckCreateShareSubdir(r, nullptr), 1);
  EXPECT_EQ(SI_dbDatabaseIsEmpty(r), 0);
  EXPECT_EQ(SI_dbDatabaseDelete(&dir_, r, 1, 1, 0, nullptr, &d_), 82);
  EXPECT_TRUE(fs::exists(db / "MODELS" / "SHARE"));
  // A chapter: refused when not empty, removed when forced.
  const int models = SI_dbInfoGetChapterIndex(r, "MODELS");
  // One index serves both calls, because the refused call leaves the chapter in its place. The
  // third argument asks for the emptiness test: 1 answers 86 and keeps the files, 0 skips the test
  // and answers 87.
  EXPECT_EQ(SI_dbChapterDelete(r, &r->chapters[models], 1, &d_), 86);
  EXPECT_EQ(SI_dbChapterDelete(r, &r->chapters[models], 0, &d_), 87);
  EXPECT_FALSE(fs::exists(db / "MODELS"));
  // A link inside the tree is removed as a link.
  opsPut(root_ / "outside" / "keep", "k");
  fs::create_directory_symlink(root_ / "outside", db / "SCENES" / "link");
  // The fourth argument is 0 this time, so SHARE and the link no longer stop the deletion. With
  // root_ given as the list directory, DatabaseDir.rsrc there no longer holds the entry.
  EXPECT_EQ(SI_dbDatabaseDelete(&dir_, r, 1, 0, 1, root_.c_str(), &d_), 83);
  EXPECT_FALSE(fs::exists(db));
  EXPECT_EQ(opsSlurp(root_ / "outside" / "keep"), "k");
  EXPECT_EQ(dir_.nbDatabases, 0);
  EXPECT_EQ(opsSlurp(root_ / "DatabaseDir.rsrc"), "");
  EXPECT_FALSE(fs::exists(root_ / "pwned"));
  // A command run by a shell would leave its file in the working directory, so that place is
  // checked besides root_.
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

TEST_F(DbOps, DeleteOnlyDatabases) {
  opsPut(root_ / "plain" / "file", "x");
  // Two chapter directories are enough for deletion as a database; no Chapter.rsrc is needed.
  fs::create_directories(root_ / "db" / "MODELS");
  fs::create_directories(root_ / "db" / "SCENES");
  fs::create_directory_symlink(root_ / "db", root_ / "dblink");
  struct {
    fs::path path;
    int answer;
  } cases[] = {{root_ / "plain", 0}, {root_ / "dblink", 0}, {root_ / "nothing", 0}, {root_ / "db", 1}};
  // The order of the cases matters: "db" is deleted last, so "dblink" still leads to a real
  // database when it is refused.
  for (auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(SI_dbDeleteExtDatabase(c.path.c_str(), &d_), c.answer);
  }
  EXPECT_TRUE(fs::exists(root_ / "plain" / "file"));
  EXPECT_FALSE(fs::exists(root_ / "db"));
  EXPECT_EQ(SI_dbDeleteExtDatabase(nullptr, &d_), 0);
}

TEST_F(DbOps, FilesAndIcons) {
  const fs::path m = root_ / "MODELS";
  opsPut(m / "pfx-ball.2-0.hrc", "e");
  opsPut(m / "pfx-ball.icn", "i");
  // An icon belongs to the base name, without version: pfx-ball.2-0.hrc leads to pfx-ball.icn and
  // ball.1-0.hrc to ball.icn. Only the icon moves, and the target element file need not exist.
  EXPECT_EQ(SI_dbFileMoveIcon((m / "pfx-ball.2-0.hrc").c_str(), (m / "ball.1-0.hrc").c_str(), 0, 0), 1);
  EXPECT_TRUE(fs::exists(m / "ball.icn"));
  EXPECT_FALSE(fs::exists(m / "pfx-ball.icn"));
  // With the third argument 1 the icon is copied, so both names exist afterwards.
  EXPECT_EQ(SI_dbFileMoveIcon((m / "ball.1-0.hrc").c_str(), (m / "c.1-0.hrc").c_str(), 1, 0), 1);
  EXPECT_TRUE(fs::exists(m / "ball.icn"));
  EXPECT_TRUE(fs::exists(m / "c.icn"));
  fs::permissions(m / "c.icn", fs::perms::owner_read, fs::perm_options::replace);
  // The source icon has lost its write permission, and the move is refused with 0.
  EXPECT_EQ(SI_dbFileMoveIcon((m / "c.1-0.hrc").c_str(), (m / "d.1-0.hrc").c_str(), 0, 0), 0);
  // An element without an icon is no error: there is nothing to move and the answer is 1.
  EXPECT_EQ(SI_dbFileMoveIcon((m / "none.1-0.hrc").c_str(), (m / "d.1-0.hrc").c_str(), 0, 0), 1);
  EXPECT_EQ(SI_dbFileMoveIcon((m / "ball.hrc").c_str(), (m / "d.1-0.hrc").c_str(), 0, 0), 1);
  // Moving a read-only file with the write check is refused.
  opsPut(m / "ro.1-0.hrc", "r");
  fs::permissions(m / "ro.1-0.hrc", fs::perms::owner_read, fs::perm_options::replace);
  EXPECT_EQ(SI_dbFileMove((m / "ro.1-0.hrc").c_str(), (m / "x.1-0.hrc").c_str(), 0, 0, 1), 0);
  // Copying only reads the source, so the same write check lets it pass. The copy x.1-0.hrc keeps
  // the read-only mode, which has to be lifted before the deletion below.
  EXPECT_EQ(SI_dbFileMove((m / "ro.1-0.hrc").c_str(), (m / "x.1-0.hrc").c_str(), 1, 0, 1), 1);
  // Deleting element files of a chapter.
  SI_DbInfo* r = SI_dbDirAddDatabase(&dir_, dk_strdup("r"), dk_strdup(root_.c_str()));
  SI_dbInfoAddChapter(r, "MODELS", "hrc", 4);
  SI_dbSetChapter(r, "MODELS");
  SI_dbfilepathBuild(r);
  // The list, node and element are built by hand on the stack. Their strings are literals, with
  // const_cast only to fit the field types, so nothing may write to them or free them.
  SI_ElemList list{};
  list.name = const_cast<char*>("MODELS");
  list.kind = 1;
  SI_DbListNode node{};
  node.subDir = const_cast<char*>("");
  SI_Elem e{};
  e.fileName = &node;
  node.fullName = const_cast<char*>("ro.1-0");
  EXPECT_EQ(SI_dbfileDelete(r, &list, &e, 1, 0), -1);
  EXPECT_TRUE(fs::exists(m / "ro.1-0.hrc"));
  node.fullName = const_cast<char*>("x.1-0");
  fs::permissions(m / "x.1-0.hrc", fs::perms::owner_all, fs::perm_options::replace);  // copied read-only, as cp
  EXPECT_EQ(SI_dbfileDelete(r, &list, &e, 1, 0), 1);
  // The file is gone by now. A missing file answers -1, the same as the read-only one above.
  EXPECT_EQ(SI_dbfileDelete(r, &list, &e, 1, 0), -1);
  opsPut(m / "w.1-0.hrc", "");
  opsPut(m / "w.1-0x.hrc", "");
  opsPut(m / "w.1-0.txt", "");
  node.fullName = const_cast<char*>("w.1-0");
  // The last argument 1 widens the deletion to files that begin with the name and end in the
  // chapter's suffix: w.1-0.hrc and w.1-0x.hrc go, w.1-0.txt stays. The answer is 1 for two files,
  // so it is not a count; with nothing left it is 0.
  EXPECT_EQ(SI_dbfileDelete(r, &list, &e, 1, 1), 1);
  EXPECT_TRUE(fs::exists(m / "w.1-0.txt"));
  EXPECT_FALSE(fs::exists(m / "w.1-0x.hrc"));
  EXPECT_EQ(SI_dbfileDelete(r, &list, &e, 1, 1), 0);
}

TEST_F(DbOps, ReadMagic) {
  struct {
    // The binary case gives its length explicitly, because its zero bytes would otherwise end the
    // string early.
    std::string bytes;
    std::int32_t magic;
    int ascii;
    // In the binary case the version is the big-endian float after the magic: 40 60 00 00 is 3.5.
    // The value -1 stands for no version, which SSCN gets although "3.7" follows it.
    float version;
  } cases[] = {
      {std::string("\x53\x80\xF6\x40\x40\x60\x00\x00", 8), std::int32_t(0x5380F640), 0, 3.5f},
      {"SDSC 3.7\n", 0x53445343, 1, 3.7f},
      {"SSCN 3.7\n", 0x5353434E, 1, -1.0f},
      {"HRCH 1.0", -1, 0, -1.0f},
      {"SD", -1, 0, -1.0f},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    DK_Stream s(c.bytes);
    // Neither start value is expected by a case, so a call that leaves an output unset fails.
    int ascii = 9;
    float v = 0;
    EXPECT_EQ(SI_dbFileReadMagicFrom(&s, &ascii, &v), c.magic);
    EXPECT_EQ(ascii, c.ascii);
    EXPECT_FLOAT_EQ(v, c.version);
    if (c.magic == -1) {
      // An unknown or too short magic must leave the stream at its start, so that the caller can
      // read it another way.
      EXPECT_EQ(dk_tell(&s), 0u);
    }
  }
}

TEST_F(DbOps, SeekEditString) {
  const fs::path f = root_ / "scene.dsc";
  struct {
    std::string bytes, text, replacement;
    // With zeroEnd set, a match counts only when a zero byte follows it: "/old" in "a/old\0b" is
    // replaced and the zero kept, while "/old" at the very end of the file is not found.
    int zeroEnd, found;
    std::string after;
  } cases[] = {
      {"path /old/db end", "/old/db", "/new/database", 0, 1, "path /new/database end"},
      {"tail /old", "/old", "/n", 0, 1, "tail /n"},
      {std::string("a/old\0b", 7), "/old", "X", 1, 1, std::string("aX\0b", 4)},
      {"a/old", "/old", "X", 1, 0, "a/old"},
      {"nothing", "/old", "X", 0, 0, "nothing"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    opsPut(f, c.bytes);
    // The replacement may be longer or shorter than the text, so the rest of the file has to
    // shift: "/old/db" has 7 characters and "/new/database" 13.
    EXPECT_EQ(SI_dbfileSeekEditString(f.c_str(), c.text.c_str(), c.replacement.c_str(), c.zeroEnd), c.found);
    EXPECT_EQ(opsSlurp(f), c.after);
  }
  EXPECT_EQ(SI_dbfileSeekEditString((root_ / "none").c_str(), "a", nullptr, 0), 0);
  // Only the patched file and nothing beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
}

TEST_F(DbOps, PathsAndContents) {
  const fs::path f = root_ / "file";
  // The length 17 keeps the zero byte and the "tail" after it in the file. The path found runs
  // from the slash up to that zero.
  opsPut(f, std::string("head /db/one\0tail", 17));
  EXPECT_STREQ(SI_dbfileSeekPath(f.c_str()), "/db/one");
  opsPut(f, "no path");
  EXPECT_EQ(SI_dbfileSeekPath(f.c_str()), nullptr);
  EXPECT_EQ(SI_dbfileSeekPath((root_ / "none").c_str()), nullptr);
  opsPut(f, "ELEMENTS\n" + std::string(120, 'x') + "\nEndOfELEMENTS x\nafter\n");
  SI_DbFileContents c;
  // The second argument 1 stops the reading after the EndOfELEMENTS line, giving 4 lines; with 0
  // the line "after" is read too, giving 5.
  ASSERT_EQ(SI_dbfileGetContents(f.c_str(), 1, &c), 1);
  ASSERT_EQ(c.nbLines, 4);  // the long line read in two pieces
  EXPECT_EQ(std::string(c.lines[0].text), "ELEMENTS" + std::string(72, ' '));
  EXPECT_EQ(std::string(c.lines[1].text), std::string(80, 'x'));
  // Pieces are read 99 characters at a time and only the first 80 are kept. Of 120 characters the
  // first piece takes 99, which leaves 21 here, padded with spaces to 80.
  EXPECT_EQ(std::string(c.lines[2].text), std::string(21, 'x') + std::string(59, ' '));
  EXPECT_EQ(std::string(c.lines[3].text).substr(0, 15), "EndOfELEMENTS x");
  SI_dbfileContentsFree(&c);
  ASSERT_EQ(SI_dbfileGetContents(f.c_str(), 0, &c), 1);
  EXPECT_EQ(c.nbLines, 5);
  SI_dbfileContentsFree(&c);
  EXPECT_EQ(SI_dbfileGetContents((root_ / "none").c_str(), 0, &c), 0);
}

}  // namespace
