// Databases on disk: chapter resources, list files, searches, the
// directory test, locks, and the file layer on hostile names.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_dbfile_fs.h"
#include "dbdk/database/si_dbfile_info.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_request.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// The layout tests/fixtures/make_softimage_db.py makes: a chapter directory
// with its "Chapter.rsrc" ("none" leaves VERSIONS out, "" the file).
void chapter(const fs::path& root, const std::string& name, const std::string& suffix,
             const std::string& versions = "4") {
  fs::create_directories(root / name);
  // The directory is made before this return, so an empty versions string gives a chapter that
  // exists but has no resource file.
  if (versions.empty()) return;
  std::string text = "SUFFIX " + suffix + " \n";
  if (versions != "none") text += "VERSIONS " + versions + " ";
  put(root / name / "Chapter.rsrc", text);
}

// Each test gets a loaded chapter table, an empty database directory and an empty root_. The
// global SI_cid is saved before the loader receives its address and restored at the end, so later
// tests see it unchanged.
class DbFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = SI_cid;
    SI_elemdictInit(&d_);
    SI_elemdictLoadChapters(&d_, &SI_cid, 1);
    SI_dbDatabaseDirPrepare(&dir_);
    root_ = fs::path(::testing::TempDir()) / ("vx_dbfile_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    SI_dbDatabaseDirDispose(&dir_);
    SI_elemdictDispose(&d_, 0);
    SI_cid = saved_;
    fs::remove_all(root_);
  }
  // Both strings are passed as heap copies that the tests never free. The record returned keeps
  // its address while others are added, so a test may hold on to it.
  SI_DbInfo* add(const std::string& name, const fs::path& path) {
    return SI_dbDirAddDatabase(&dir_, dk_strdup(name.c_str()), dk_strdup(path.string().c_str()));
  }
  SI_ChapterIds saved_;
  SI_ElemDict d_{};
  SI_DbDir dir_{};
  fs::path root_;
};

TEST_F(DbFiles, ChapterResources) {
  const fs::path db = root_ / "db";
  chapter(db, "MODELS", "hrc");
  chapter(db, "SCENES", "dsc", "-3");
  chapter(db, "MATERIALS", "mtr", "none");
  chapter(db, "SETUP_SOFT", "xyz", "0");
  chapter(db, "WAVES", "wav", "");  // no Chapter.rsrc
  fs::create_directories(db / ".hidden");
  put(db / "loose.txt", "x");
  SI_DbInfo* r = add("a", db);
  // WAVES has no resource file, so it is recorded but not counted: 4 answered, 5 chapters held.
  // The hidden directory and the loose file become no chapters at all.
  EXPECT_EQ(SI_dbDatabaseListChapters(&d_, r, 0), 4);
  ASSERT_EQ(r->nbChapters, 5);
  // Sorted by name.
  EXPECT_STREQ(r->chapters[0].name, "MATERIALS");
  EXPECT_STREQ(r->chapters[4].name, "WAVES");
  struct {
    const char* chapter;
    const char* suffix;
    // Counts below 1 are raised, so -3 and 0 both come back as 1. A missing VERSIONS word or a
    // missing file gives 4. SETUP_SOFT reports "sts", not the "xyz" in its file.
    int versions;
  } cases[] = {{"MODELS", "hrc", 4}, {"SCENES", "dsc", 1}, {"MATERIALS", "mtr", 4},
               {"SETUP_SOFT", "sts", 1}, {"WAVES", "wav", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chapter);
    EXPECT_STREQ(SI_dbInfoGetSuffix(r, c.chapter), c.suffix);
    EXPECT_EQ(SI_dbInfoGetNbVersions(r, c.chapter, 0), c.versions);
  }
  // An unknown chapter does not fail here but answers 4, whereas setting its count further down
  // answers -1.
  EXPECT_EQ(SI_dbInfoGetNbVersions(r, "NOPE", 1), 4);
  // Rewritten in the written form, read back on request.
  EXPECT_EQ(SI_dbChapterSetNbVersions(r, "MODELS", 7), 1);
  EXPECT_EQ(slurp(db / "MODELS" / "Chapter.rsrc"), "SUFFIX hrc \nVERSIONS 7 ");
  put(db / "MODELS" / "Chapter.rsrc", "SUFFIX hrc \nVERSIONS 4 ");
  // The file was changed behind the record, which still holds 7. The last argument 1 reads the
  // file again; with 0 the remembered count would come back.
  EXPECT_EQ(SI_dbInfoGetNbVersions(r, "MODELS", 1), 4);
  EXPECT_EQ(SI_dbChapterSetNbVersions(r, "NOPE", 2), -1);
  // Check mode only tests the files: table suffix, 4 versions.
  SI_DbInfo* c = add("b", db);
  // SCENES shows that the contents are not read in this mode: its file says -3, which reading
  // turns into 1, yet the count is 4. WAVES is still left out of the answer. The same path under a
  // second name is accepted.
  EXPECT_EQ(SI_dbDatabaseListChapters(&d_, c, 1), 4);
  EXPECT_STREQ(SI_dbInfoGetSuffix(c, "SETUP_SOFT"), "sts");
  EXPECT_EQ(SI_dbInfoGetNbVersions(c, "SCENES", 0), 4);
  SI_dbSetChapter(r, "SCENES");
  SI_dbfilepathBuild(r);
  // The built path ends in a slash, so a file name can be appended directly. Selecting the chapter
  // must come before the build.
  EXPECT_EQ(std::string(r->currentChapterPath), db.string() + "/SCENES/");
}

TEST_F(DbFiles, ListFiles) {
  chapter(root_ / "one", "MODELS", "hrc");
  chapter(root_ / "lib", "MATERIAL_SHADERS", "shd");
  fs::create_directories(root_ / "empty" / "MODELS");  // no Chapter.rsrc
  const fs::path list = root_ / "DatabaseDir.rsrc";
  // A DATABASE line opens an entry and the lines after it fill it in. "lost" is followed at once
  // by the next DATABASE, so it has no path and is dropped. The comment line holds the word
  // DATABASE but opens no entry.
  put(list, "DATABASE lost\nDATABASE one\nPATH " + (root_ / "one").string() +
                "\n# a comment DATABASE-less words\nDATABASE lib\nPATH " + (root_ / "lib").string() +
                "\nTYPE SHADERLIB\nDATABASE empty\nPATH " + (root_ / "empty").string() + "\nMASTER 0\nbogus x\n");
  ::testing::internal::CaptureStderr();
  // A bad entry does not fail the read: the answer is still 1, and the troubles are reported on
  // stderr, which is captured to check the messages.
  EXPECT_EQ(SI_dbDatabaseDirRead(&dir_, list.c_str(), 0, 1), 1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("No path found for database: [lost]"), std::string::npos);
  EXPECT_NE(err.find("ERROR: Database empty non-existent or invalid"), std::string::npos);
  EXPECT_NE(err.find("Invalid token : [bogus]"), std::string::npos);
  // The entries kept are one, lib and empty. "empty" has no Chapter.rsrc, so it is reported as
  // invalid but stays listed with valid at 0.
  ASSERT_EQ(dir_.nbDatabases, 3);
  EXPECT_EQ(dir_.databases[1]->type, 2);
  EXPECT_EQ(dir_.databases[2]->valid, 0);
  EXPECT_EQ(SI_dbSetCurrentDatabase(&dir_), dir_.databases[0]);
  // Read again: the entries are known, nothing added.
  ::testing::internal::CaptureStderr();
  SI_dbDatabaseDirRead(&dir_, list.c_str(), 0, 1);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(dir_.nbDatabases, 3);
  EXPECT_EQ(SI_dbDatabaseDirRead(&dir_, list.c_str(), 0, 0), 0);
  // A system database is not written back.
  dir_.databases[0]->system = 1;
  const fs::path out = root_ / "out";
  fs::create_directories(out);
  EXPECT_EQ(SI_dbDatabaseDirWrite(&dir_, out.c_str(), nullptr, 0), 91);
  // The invalid database is written back too, so it is not lost from the list. TYPE appears only
  // for the shader library, and the MASTER line read before is not written.
  EXPECT_EQ(slurp(out / "DatabaseDir.rsrc"), "DATABASE lib \nPATH " + (root_ / "lib").string() +
                                                 " \nTYPE SHADERLIB \nDATABASE empty \nPATH " +
                                                 (root_ / "empty").string() + " \n");
  // A successful write clears the mark that the list has changed.
  EXPECT_EQ(dir_.modified, 0);
  // The target directory is not made when missing; the answer is 92.
  EXPECT_EQ(SI_dbDatabaseDirWrite(&dir_, (root_ / "nodir").c_str(), nullptr, 0), 92);
}

TEST_F(DbFiles, SearchesAndStableRecords) {
  SI_DbInfo* models = add("models", "/db/a");
  SI_DbInfo* r = nullptr;
  int n = 0;
  // A name search accepts the beginning of a name. One match answers 100 and hands out the record.
  EXPECT_EQ(SI_dbDirSearchDatabaseFromName(&dir_, "mod", &r, &n), 100);
  EXPECT_EQ(r, models);
  add("modules", "/db/ab");
  // Both "models" and "modules" begin with "mod", so the answer is 102 for an ambiguous name and n
  // holds the number of matches. "models" in full fits only one of them.
  EXPECT_EQ(SI_dbDirSearchDatabaseFromName(&dir_, "mod", &r, &n), 102);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(SI_dbDirSearchDatabaseFromName(&dir_, "models", &r, &n), 100);
  EXPECT_EQ(SI_dbDirSearchDatabaseFromName(&dir_, "x", &r, &n), 101);
  // Mode 3 looks for the database that contains the path: /db/a/SCENES lies in /db/a.
  EXPECT_EQ(SI_dbDirSearchDatabaseFromPath(&dir_, "/db/a/SCENES", 3, &r, &n), 100);
  EXPECT_EQ(r, models);
  // The directory can be filled again right after its disposal, without another prepare call.
  // Records obtained before, such as models, must not be used from here on. TearDown disposes a
  // second time, so that must work too.
  SI_dbDatabaseDirDispose(&dir_);
  add("ab", "/db/ab");
  // Only /db/ab is listed now. It shares the beginning "/db/a" with the path but does not contain
  // it, so whole directory names have to be compared.
  EXPECT_EQ(SI_dbDirSearchDatabaseFromPath(&dir_, "/db/a/SCENES", 3, &r, &n), 101);
  // Mode 2 accepts a piece of the path: "db/a" occurs in /db/ab from its second character on.
  EXPECT_EQ(SI_dbDirSearchDatabaseFromPath(&dir_, "db/a", 2, &r, &n), 100);
  // Records keep their addresses as more are added.
  SI_DbInfo* first = dir_.databases[0];
  // The global points at a record while 200 more are added. The table of pointers may move as it
  // grows, but the records themselves must not.
  pDBIin = first;
  for (int i = 0; i < 200; ++i) add("x" + std::to_string(i), "/p");
  EXPECT_EQ(dir_.databases[0], first);
  EXPECT_STREQ(pDBIin->name, "ab");
  EXPECT_EQ(SI_dbDirGetDatabaseIndex(&dir_, first), 0);
  // Removing the record that pDBIin points at must clear the global, or it would dangle. The
  // remaining entries move down one place, so x0 goes from index 1 to 0.
  SI_dbDirRemoveDatabase(&dir_, 0);
  EXPECT_EQ(pDBIin, nullptr);
  EXPECT_STREQ(dir_.databases[0]->name, "x0");
}

// The path is an in-out argument: given a chapter inside a database, it is cut back to the
// database itself. One chapter directory is not enough to count as a database, and on a refusal
// the path stays as it was.
TEST_F(DbFiles, DirectoryTest) {
  const fs::path db = root_ / "db";
  fs::create_directories(db / "MODELS");
  fs::create_directories(db / "SCENES");
  fs::create_directories(root_ / "single" / "MODELS");
  struct {
    std::string path, after;
    int answer;
  } cases[] = {
      {db.string(), db.string(), 1},
      {(db / "MODELS").string(), db.string(), 1},
      {(root_ / "single").string(), (root_ / "single").string(), 0},
      {(root_ / "single" / "MODELS").string(), (root_ / "single" / "MODELS").string(), 0},
      {"nodir", "nodir", 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string p = c.path;
    EXPECT_EQ(SI_dbCheckDatabaseExistence(p, &d_), c.answer);
    EXPECT_EQ(p, c.after);
  }
}

// The second argument of the lock call chooses the action: 1 takes the lock if it is free, 2 takes
// it by force, 0 releases it.
TEST_F(DbFiles, WriteLock) {
  SI_DbInfo* r = add("a", root_);
  SI_username = "ann";
  EXPECT_EQ(SI_dbSetDbWriteLock(r, 1), 1);
  const std::string line = slurp(root_ / "SI_DB_LOCK__");
  EXPECT_EQ(line.rfind("Locked by user ann on ", 0), 0u);
  SI_username = "bob";
  EXPECT_EQ(SI_dbSetDbWriteLock(r, 1), 0);
  // On refusal the line of the present holder is left in SI_dBWorkFnameExt, so the caller can tell
  // who has the lock.
  EXPECT_EQ(SI_dBWorkFnameExt, line);
  EXPECT_EQ(SI_dbSetDbWriteLock(r, 2), 1);
  EXPECT_NE(slurp(root_ / "SI_DB_LOCK__").find("bob"), std::string::npos);
  EXPECT_EQ(SI_dbSetDbWriteLock(r, 0), 1);
  // Releasing a lock that is not there answers 0.
  EXPECT_EQ(SI_dbSetDbWriteLock(r, 0), 0);
  // A link planted under the lock's name is never written through.
  put(root_ / "victim", "keep");
  fs::create_symlink(root_ / "victim", root_ / "SI_DB_LOCK__");
  EXPECT_EQ(SI_dbSetDbWriteLock(r, 1), 0);
  EXPECT_EQ(slurp(root_ / "victim"), "keep");
  fs::remove(root_ / "SI_DB_LOCK__");
  // An existence test that follows links would find nothing here, and a plain create would then
  // make "nowhere" through the link. The link itself must count as a taken lock.
  fs::create_symlink(root_ / "nowhere", root_ / "SI_DB_LOCK__");  // dangling
  EXPECT_EQ(SI_dbSetDbWriteLock(r, 1), 0);
  EXPECT_FALSE(fs::exists(root_ / "nowhere"));
  EXPECT_EQ(SI_dbSetDbWriteLock(r, 2), 1);  // forced: replaces the link itself
  EXPECT_FALSE(fs::is_symlink(root_ / "SI_DB_LOCK__"));
  EXPECT_FALSE(fs::exists(root_ / "nowhere"));
  // The user name is a global, so it is emptied for the tests that follow.
  SI_username.clear();
}

TEST_F(DbFiles, SceneLockBits) {
  const fs::path f = root_ / "s.dsc";
  put(f, "x");
  EXPECT_EQ(SI_dbSetFileLock(f.c_str(), 1), 1);
  // Locking takes the write bit from owner, group and others. After unlocking, only the owner's
  // write bit is checked.
  EXPECT_EQ(SI_dbGetFileAccess(f.c_str()) & 0222, 0);
  EXPECT_EQ(SI_dbSetFileLock(f.c_str(), 0), 1);
  EXPECT_EQ(SI_dbGetFileAccess(f.c_str()) & 0200, 0200);
  EXPECT_EQ(SI_dbSetFileLock((root_ / "none").c_str(), 1), 0);
  // A file that does not exist has access 0, the same value as a file with no permission bits at
  // all.
  EXPECT_EQ(SI_dbGetFileAccess((root_ / "none").c_str()), 0);
}

// Names a shell would have run: every operation takes them literally.
TEST_F(DbFiles, HostileNamesAreOnlyNames) {
  const char* names[] = {";touch pwned", "$(touch pwned)", "it's \"q\"", "a b", "`touch pwned`", "x;y"};
  const fs::path cwd = fs::current_path();
  for (const char* n : names) {
    SCOPED_TRACE(n);
    const fs::path db = root_ / n;
    chapter(db, "MODELS", "hrc");
    chapter(db, "SCENES", "dsc");
    put(db / "MODELS" / (std::string(n) + ".1-0.hrc"), "m");
    put(db / "MODELS" / (std::string(n) + ".2-0.hrc"), "m");
    SI_DbInfo* r = add(n, db);
    EXPECT_EQ(SI_dbDatabaseListChapters(&d_, r, 0), 2);
    std::string p = db.string();
    EXPECT_EQ(SI_dbCheckDatabaseExistence(p, &d_), 1);
    const std::string models = (db / "MODELS").string();
    EXPECT_EQ(SI_dbfileCopy(models + "/" + n + ".1-0.hrc", models + "/" + n + ".3-0.hrc"), 1);
    EXPECT_EQ(SI_dbfileMove(models + "/" + n + ".3-0.hrc", models + "/" + n + ".4-0.hrc"), 1);
    // The copy made version 3 and the move turned it into 4, so versions 1, 2 and 4 match: three
    // files. A second run finds none and answers 0.
    EXPECT_EQ(SI_dbfileRemoveMatching(models, n, ".hrc"), 3);
    EXPECT_EQ(SI_dbfileRemoveMatching(models, n, ".hrc"), 0);
    EXPECT_EQ(SI_dbSetDbWriteLock(r, 1), 1);
    EXPECT_EQ(SI_dbSetDbWriteLock(r, 0), 1);
    EXPECT_EQ(SI_dbfileRemoveTree(db.string()), 1);
    EXPECT_FALSE(fs::exists(db));
  }
  // Commands from these names would leave "pwned" in the working directory or under root_, so both
  // are checked.
  EXPECT_FALSE(fs::exists(cwd / "pwned"));
  EXPECT_FALSE(fs::exists(root_ / "pwned"));
}

TEST_F(DbFiles, TreeRemovalNeverFollowsLinks) {
  put(root_ / "outside" / "keep.hrc", "k");
  const fs::path db = root_ / "db";
  chapter(db, "MODELS", "hrc");
  // One link leads to a directory and one to a file, both outside the tree. Following either
  // during removal would destroy keep.hrc.
  fs::create_directory_symlink(root_ / "outside", db / "MODELS" / "link");
  fs::create_symlink(root_ / "outside" / "keep.hrc", db / "MODELS" / "file.hrc");
  // Matching removal takes the link, not its file.
  EXPECT_EQ(SI_dbfileRemoveMatching((db / "MODELS").string(), "file", ".hrc"), 1);
  EXPECT_EQ(SI_dbfileRemoveTree(db.string()), 1);
  EXPECT_EQ(slurp(root_ / "outside" / "keep.hrc"), "k");
  // A tree that does not exist counts as removed and answers 1.
  EXPECT_EQ(SI_dbfileRemoveTree((root_ / "gone").string()), 1);
  // Atomic replace through a link leaves the link's target alone.
  fs::create_symlink(root_ / "outside" / "keep.hrc", root_ / "ln");
  // The link is replaced by a regular file. Opening it for writing would have changed keep.hrc
  // instead.
  EXPECT_EQ(SI_dbfileAtomicWrite((root_ / "ln").string(), "new"), 1);
  EXPECT_FALSE(fs::is_symlink(root_ / "ln"));
  EXPECT_EQ(slurp(root_ / "outside" / "keep.hrc"), "k");
  EXPECT_EQ(SI_dbfileMakeDir((root_ / "d").string()), 1);
  // Making a directory that already exists answers 0, so the caller can tell whether it was new.
  EXPECT_EQ(SI_dbfileMakeDir((root_ / "d").string()), 0);
}

}  // namespace
