// The database layer against a whole dictionary: forgetting a database as
// the elements' origin, listing one directory with its own filters, and
// which elements of the dictionary the scenes on disk still name.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbdk/database/si_dbfile_list.h"
#include "dbdk/database/si_dbfile_ops.h"
#include "dbdk/database/si_filenames.h"
#include "dbdk/dk_memory.h"

namespace fs = std::filesystem;

namespace {

// The stream is a temporary, closed at the end of its statement, so the text is on disk before the
// mode changes. Setting the mode explicitly gives exactly these bits whatever the umask, which the
// tests on executable files depend on.
void dictPut(const fs::path& p, const std::string& text, fs::perms mode = fs::perms(0644)) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
  fs::permissions(p, mode);
}

// Gives each test an empty dictionary with its chapters loaded, an empty database list and a
// scratch directory. Chapter ids are global, so they are saved and put back.
class DbDict : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = SI_cid;
    SI_elemdictInit(&d_);
    SI_elemdictLoadChapters(&d_, &SI_cid, 1);
    SI_dbDatabaseDirPrepare(&dir_);
    // The space, semicolon and "$(x)" would be split or expanded by a shell, so the tests pass
    // only if paths are taken literally. The process id keeps parallel runs apart.
    root_ = fs::path(::testing::TempDir()) / ("vx_dbdict_" + std::to_string(::getpid())) / "d b;$(x)";
    fs::remove_all(root_.parent_path());
    fs::create_directories(root_);
  }
  void TearDown() override {
    SI_dbDatabaseDirDispose(&dir_);
    SI_elemdictDispose(&d_, 0);
    SI_cid = saved_;
    fs::remove_all(root_.parent_path());
  }
  // An element of a chapter list, flagged as a check wants it.
  SI_Elem* add(std::int32_t chapter, const char* name, bool flagged = true) {
    const std::int32_t i =
        SI_elemdictAddElem(&d_, chapter, SI_dbScnGetListNode(name, nullptr, 0), nullptr, 0, nullptr, 0);
    SI_Elem* e = &d_.lists[chapter].elems[i];
    // SI_dbfileCheckDictElements clears workFlag on elements it finds named in a scene, and passes
    // over those with selected at 0. Elements start out eligible, and a test turns off what it
    // wants left out.
    e->workFlag = flagged ? 1 : 0;
    e->selected = 1;
    return e;
  }
  // Puts three chapter directories on disk, each with its Chapter.rsrc, before the database is
  // registered and its chapters are listed from there.
  SI_DbInfo* database() {
    for (const char* c : {"MATERIALS", "MODELS", "SCENES"}) {
      fs::create_directories(root_ / c);
      dictPut(root_ / c / "Chapter.rsrc", "SUFFIX x \nVERSIONS 4 ");
    }
    SI_DbInfo* db = SI_dbDirAddDatabase(&dir_, dk_strdup("db"), dk_strdup(root_.c_str()));
    SI_dbDatabaseListChapters(&d_, db, 0);
    return db;
  }
  SI_ChapterIds saved_;
  SI_ElemDict d_{};
  SI_DbDir dir_{};
  fs::path root_;
};

TEST_F(DbDict, OriginForgottenByPathText) {
  std::string path = "/db/one";
  // Equal text in a separate buffer, so a comparison of pointers alone would miss it.
  std::string copy = path;  // the same database reached through another string
  std::string other = "/db/two";
  SI_Elem* same = add(SI_cid.MODELS, "a.1-0");
  SI_Elem* copied = add(SI_cid.CAMERAS, "b.1-0");
  SI_Elem* elsewhere = add(SI_cid.MODELS, "c.1-0");
  SI_Elem* none = add(SI_cid.MODELS, "d.1-0");
  SI_Elem* deleted = add(SI_cid.MODELS, "e.1-0");
  // originDb only borrows the string's buffer. The dictionary is disposed in TearDown, when these
  // locals are already gone.
  same->fileName->originDb = path.c_str();
  copied->fileName->originDb = copy.c_str();
  elsewhere->fileName->originDb = other.c_str();
  deleted->fileName->originDb = path.c_str();
  deleted->status = 2;
  for (SI_Elem* e : {same, copied, elsewhere, none, deleted}) e->isNew = 1;
  // Counts just the two elements whose origin was cleared. The one with status 2 is passed over
  // although its path matches.
  EXPECT_EQ(si_elemdictResetOriginDB(&d_, path.c_str()), 2);
  const struct {
    SI_Elem* e;
    const char* origin;
    int isNew;
  } cases[] = {{same, nullptr, 2}, {copied, nullptr, 2}, {elsewhere, other.c_str(), 1},
               {none, nullptr, 1},  {deleted, path.c_str(), 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.e->fileName->fullName);
    // Compares pointers, not text: an origin that isn't cleared must be the very pointer set
    // above.
    EXPECT_EQ(c.e->fileName->originDb, c.origin);
    EXPECT_EQ(c.e->isNew, c.isNew);
  }
  EXPECT_EQ(si_elemdictResetOriginDB(nullptr, path.c_str()), 0);
  EXPECT_EQ(si_elemdictResetOriginDB(&d_, nullptr), 0);
}

// Removing a database from the list makes the current dictionary's
// elements that came from it new ones.
TEST_F(DbDict, DeletingADatabaseForgetsItAsOrigin) {
  SI_DbInfo* db = database();
  // This is the program's current dictionary, not the fixture's d_, so the test has to prepare it
  // and dispose of it itself.
  SI_ElemDict* cur = SI_elemdictCurrent();
  ASSERT_NE(cur, nullptr);
  SI_elemdictInit(cur);
  SI_elemdictLoadChapters(cur, &SI_cid, 1);
  const std::int32_t i =
      SI_elemdictAddElem(cur, SI_cid.MODELS, SI_dbScnGetListNode("ball.1-0", nullptr, 0), nullptr, 0, nullptr, 0);
  SI_Elem* e = &cur->lists[SI_cid.MODELS].elems[i];
  // Borrows the path held by the database record, so the origin must be cleared when that record
  // leaves the list.
  e->fileName->originDb = db->path;
  e->isNew = 1;
  // The dictionary passed is d_, yet the element checked below lives in the current one, which the
  // deletion must reach by itself.
  EXPECT_EQ(SI_dbDatabaseDelete(&dir_, db, 0, 0, 0, nullptr, &d_), 84);
  EXPECT_EQ(e->fileName->originDb, nullptr);
  EXPECT_EQ(e->isNew, 2);
  EXPECT_TRUE(fs::exists(root_ / "MODELS"));  // the list only
  SI_elemdictDispose(cur, 0);
}

TEST_F(DbDict, OneDirectoryListedByMode) {
  const fs::path dir = root_ / "ops";
  dictPut(dir / "a.1-0.hrc", "m");
  dictPut(dir / "notes.txt", "n");
  dictPut(dir / "run", "#!", fs::perms(0755));
  dictPut(dir / "op.cus", "#!", fs::perms(0700));
  dictPut(dir / "tool.sh", "#!", fs::perms(0711));
  fs::create_symlink(dir / "run", dir / "link");
  fs::create_symlink(dir / "gone", dir / "dangling");
  fs::create_directories(dir / "sub" / "deeper");
  // Has both the suffix and the executable bits, so it would show up under modes 3 and 4 if the
  // listing went into subdirectories.
  dictPut(dir / "sub" / "b.1-0.hrc", "m", fs::perms(0755));
  fs::create_directories(dir / ".hidden");
  const struct {
    int mode;
    const char* arg;
    std::vector<std::string> names;
  } cases[] = {
      {3, "hrc", {"a.1-0.hrc", "sub"}},
      {3, "all", {"a.1-0.hrc", "dangling", "link", "notes.txt", "op.cus", "run", "sub", "tool.sh"}},
      {4, nullptr, {"link", "op.cus", "run", "sub", "tool.sh"}},
      {5, nullptr, {"link", "run", "sub", "tool.sh"}},
      {0, "hrc", {"sub"}},
  };
  // Subdirectories appear in every mode, but not the hidden one. Mode 3 filters files by suffix,
  // and only "all" lets the dangling link through. Mode 4 takes executables, following the link to
  // "run"; mode 5 gives the same less "op.cus", and mode 0 no files.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    SI_ElemList list;
    SI_elemlistInit(&list);
    SI_dbDirectoryListElements((dir.string() + "/").c_str(), &list, c.arg, c.mode);
    std::vector<std::string> names;
    for (int i = 0; i < list.nbElems; ++i) {
      const SI_Elem& e = list.elems[i];
      names.push_back(e.fileName->fullName);
      EXPECT_STREQ(e.fileName->subDir, "");
      EXPECT_EQ(e.dirty, 1);
    }
    // Order counts here: the system returns directory entries in no set order, so the listing has
    // to sort them by name.
    EXPECT_EQ(names, c.names);
    if (c.mode == 3 && list.nbElems > 0) {
      // Parsed, the suffix kept in the full name and given as the element's.
      EXPECT_STREQ(list.elems[0].fileName->name, "a");
      EXPECT_STREQ(list.elems[0].suffix, "hrc");
    }
    SI_elemlistDispose(&list, 0);
  }
  // Without the trailing slash, and a directory that isn't there.
  SI_ElemList list;
  SI_elemlistInit(&list);
  // The two entries are a.1-0.hrc and sub, as with the slash. The next call adds to the same list,
  // so a count still at 2 shows that a missing directory neither adds entries nor clears old ones.
  SI_dbDirectoryListElements(dir.c_str(), &list, "hrc", 3);
  EXPECT_EQ(list.nbElems, 2);
  SI_dbDirectoryListElements((root_ / "none/").c_str(), &list, "hrc", 3);
  EXPECT_EQ(list.nbElems, 2);
  SI_elemlistDispose(&list, 0);
}

// Scenes on disk that the dictionary doesn't hold, each against every
// non-empty chapter list; the scene being edited names nothing.
TEST_F(DbDict, ScenesOnDiskCheckedAgainstTheDictionary) {
  SI_DbInfo* db = database();
  const auto scene = [](const std::string& chapters) { return "SDSC 3.7\nELEMENTS\n" + chapters + "EndOfELEMENTS\n"; };
  dictPut(root_ / "SCENES" / "a.1-0.dsc",
          scene("CHAPTER MATERIALS\nNBELEM 1\nwood.1-0 ;\nEndOfCHAPTER\n"
                "CHAPTER MODELS\nNBELEM 3\nball.1-0 1 2 ;\nshy.1-0 ;\ngone.1-0 ;\nEndOfCHAPTER\n"));
  dictPut(root_ / "SCENES" / "b.1-0.dsc", scene("CHAPTER MODELS\nNBELEM 1\nother.1-0 ;\nEndOfCHAPTER\n"));
  dictPut(root_ / "SCENES" / "open.1-0.dsc", scene("CHAPTER MODELS\nNBELEM 1\ncube.1-0 ;\nEndOfCHAPTER\n"));
  dictPut(root_ / "SCENES" / "sub" / "c.1-0.dsc", scene("CHAPTER MODELS\nNBELEM 1\ncone.1-0 ;\nEndOfCHAPTER\n"));
  // Holding this scene in the dictionary is what makes the check skip open.1-0.dsc, so cube keeps
  // its flag although that file names it.
  add(SI_cid.SCENES, "open.1-0", false);  // the scene being edited
  SI_Elem* ball = add(SI_cid.MODELS, "ball.1-0");
  SI_Elem* cube = add(SI_cid.MODELS, "cube.1-0");
  SI_Elem* cone = add(SI_cid.MODELS, "cone.1-0");
  SI_Elem* shy = add(SI_cid.MODELS, "shy.1-0");
  shy->selected = 0;
  SI_Elem* gone = add(SI_cid.MODELS, "gone.1-0");
  gone->status = 2;
  SI_Elem* wood = add(SI_cid.MATERIALS, "wood.1-0");
  SI_dbSetChapter(db, "MODELS");
  SI_dbfilepathBuild(db);

  SI_ElemList scenes;
  SI_elemlistInit(&scenes);
  // The count is per scene and chapter list, not per scene: a.1-0 names wood among the materials
  // and ball among the models, which makes 2, and sub/c.1-0 adds 1 for cone. b.1-0 names only an
  // element the dictionary lacks.
  EXPECT_EQ(SI_dbfileCheckDictElements(db, &d_, &scenes, 0), 3);  // a twice, sub/c once
  const struct {
    SI_Elem* e;
    int workFlag;
  } flags[] = {{ball, 0}, {wood, 0}, {cone, 0}, {cube, 1}, {shy, 1}, {gone, 1}};
  // A flag of 0 means a scene on disk names the element. a.1-0 also names shy and gone, but the
  // first isn't selected and the second has status 2, so both stay at 1. The cleared flags are
  // also why the repeated call further down returns 0.
  for (const auto& f : flags) {
    SCOPED_TRACE(f.e->fileName->fullName);
    EXPECT_EQ(f.e->workFlag, f.workFlag);
  }
  // The scenes are listed without their suffix; the mark is the last list's.
  std::vector<std::string> listed;
  for (int i = 0; i < scenes.nbElems; ++i) {
    const SI_Elem& s = scenes.elems[i];
    listed.push_back(std::string(s.fileName->subDir) + s.fileName->fullName);
    if (listed.back() == "a.1-0" || listed.back() == "b.1-0") {
      EXPECT_EQ(s.level, listed.back() == "a.1-0" ? 0 : 1);
    }
  }
  // The skipped scene is still listed. A subdirectory's name is stored with its trailing slash, so
  // joining the two fields gives "sub/c.1-0".
  EXPECT_EQ(listed, (std::vector<std::string>{"a.1-0", "b.1-0", "open.1-0", "sub/c.1-0"}));
  // The check moves the database from MODELS to SCENES and leaves it there, so a caller that needs
  // the earlier chapter must set it again.
  EXPECT_STREQ(db->currentChapter, "SCENES");
  // Nothing flagged: nothing named.
  EXPECT_EQ(SI_dbfileCheckDictElements(db, &d_, &scenes, 0), 0);
  EXPECT_EQ(SI_dbfileCheckDictElements(nullptr, &d_, &scenes, 0), 0);
  SI_elemlistDispose(&scenes, 0);
}

}  // namespace
