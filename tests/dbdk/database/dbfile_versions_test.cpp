// Versions of element files: latest, counts, next version with pruning of
// versions no scene names, the latest scene, finding an element's file,
// and the unused marks of a listing.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "dbdk/database/si_dbfile_list.h"
#include "dbdk/database/si_dbfile_versions.h"
#include "dbdk/database/si_filenames.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_request.h"

namespace fs = std::filesystem;

namespace {

void verPut(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A scene description naming elements of one chapter.
std::string describe(const std::string& chapter, std::initializer_list<const char*> names) {
  // The wanted chapter stands between ANIMATION and ZZZ, so a reader has to skip to it and stop at
  // its end. NBELEM gives the number of element lines that follow.
  std::string t = "SDSC 3.7\nELEMENTS\nCHAPTER ANIMATION\nNBELEM 1\nzz.1-0 0 ;\nEndOfCHAPTER\nCHAPTER " + chapter +
                  "\nNBELEM " + std::to_string(names.size()) + "\n";
  for (const char* n : names) t += std::string(n) + " 1 2 ;\n";
  return t + "EndOfCHAPTER\nCHAPTER ZZZ\nNBELEM 0\nEndOfCHAPTER\nEndOfELEMENTS\n";
}

// Each test starts with a database on disk that holds MODELS and SCENES, keeps 4 versions in each,
// and has MODELS selected with its path built. Files are added by each test, mostly through
// models().
class DbVersions : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = SI_cid;
    SI_elemdictInit(&d_);
    SI_elemdictLoadChapters(&d_, &SI_cid, 1);
    SI_dbDatabaseDirPrepare(&dir_);
    // The database directory is named like shell text and sits one level below the directory of
    // this process. Cleaning therefore works on the parent path.
    root_ = fs::path(::testing::TempDir()) / ("vx_dbver_" + std::to_string(::getpid())) / "d b;$(x)";
    fs::remove_all(root_.parent_path());
    for (const char* c : {"MODELS", "SCENES"}) {
      fs::create_directories(root_ / c);
      verPut(root_ / c / "Chapter.rsrc", std::string("SUFFIX ") + (c[0] == 'M' ? "hrc" : "dsc") + " \nVERSIONS 4 ");
    }
    db_ = SI_dbDirAddDatabase(&dir_, dk_strdup("db"), dk_strdup(root_.c_str()));
    // Reads the chapters from disk, so the directories and their resource files must be written
    // before this.
    SI_dbDatabaseListChapters(&d_, db_, 0);
    SI_dbSetChapter(db_, "MODELS");
    SI_dbfilepathBuild(db_);
  }
  void TearDown() override {
    SI_dbDatabaseDirDispose(&dir_);
    SI_elemdictDispose(&d_, 0);
    SI_cid = saved_;
    fs::remove_all(root_.parent_path());
  }
  void models(std::initializer_list<const char*> names) {
    for (const char* n : names) verPut(root_ / "MODELS" / n, "m");
  }
  SI_ChapterIds saved_;
  SI_ElemDict d_{};
  SI_DbDir dir_{};
  SI_DbInfo* db_ = nullptr;
  fs::path root_;
};

TEST_F(DbVersions, LatestAndCounts) {
  int low = 0, count = 5;
  SI_DbListNode* node = SI_dbScnGetListNode("ball.1-0", nullptr, 0);
  // With no file found the answer is -1, and both outputs are overwritten: low becomes 99999 and
  // count 0.
  EXPECT_EQ(SI_dbfileFindElemLatestVersion(db_, node, 1, &low, &count), -1);
  EXPECT_EQ(low, 99999);
  EXPECT_EQ(count, 0);
  models({"ball.2-0.hrc", "ball.7-1.hrc", "sub/ball.3-0.hrc", "ball.icn", "balls.9-0.hrc", "pfx-ball.8-0.hrc"});
  // Versions 2, 7 and 3 of "ball" count, the last one from a sub-directory. The icon, "balls" and
  // "pfx-ball" do not, although their numbers 9 and 8 are higher.
  EXPECT_EQ(SI_dbfileFindElemLatestVersion(db_, node, 1, &low, &count), 7);
  EXPECT_EQ(low, 2);
  EXPECT_EQ(count, 3);
  // The node is renamed to the latest major version but keeps its own minor number: the file found
  // is ball.7-1, the name becomes ball.7-0.
  EXPECT_STREQ(node->fullName, "ball.7-0");
  SI_dbListNodeFree(node);
  char* latest = SI_dbfileFindLatestVersion(db_, "ball.1-0.hrc");
  EXPECT_STREQ(latest, "ball.7-0");
  std::free(latest);
  // Substitutes of one precision; precision moves with the name.
  SI_Elem e{};
  e.fileName = SI_dbScnGetListNode("ball.1-0", nullptr, 0);
  // Only files with the element's minor number qualify. For 0 these are versions 2 and 3, so 3 is
  // the answer; once the name is ball.1-1 only ball.7-1 fits, which gives 7.
  EXPECT_EQ(si_dbfileFindSubstitutionFile(db_, &e), 3);
  EXPECT_EQ(SI_dbfilenameChangePrecision(&e, 1), 0);
  EXPECT_EQ(SI_dbfilenameChangePrecision(&e, 0), 1);
  EXPECT_STREQ(e.fileName->fullName, "ball.1-1");
  EXPECT_EQ(si_dbfileFindSubstitutionFile(db_, &e), 7);
  e.substitution = 5;
  EXPECT_EQ(si_dbfileFindSubstitutionFile(db_, &e), -9999);
  SI_dbListNodeFree(e.fileName);
}

// With 4 versions kept, making room for the next one leaves count - 4 + 1 of the oldest as
// candidates. Four files give one candidate, version 1. Five give versions 1 and 2, and if a scene
// names 1, only 2 goes. A candidate that a scene names stays and no newer file is taken in its
// place.
TEST_F(DbVersions, NextVersionPrunesWhatNoSceneNames) {
  struct {
    std::initializer_list<const char*> files;
    bool sceneNamesOne;
    int next;
    std::initializer_list<const char*> gone;
  } cases[] = {
      {{"ball.1-0.hrc", "ball.2-0.hrc", "ball.3-0.hrc"}, false, 4, {}},
      {{"ball.1-0.hrc", "ball.2-0.hrc", "ball.3-0.hrc", "ball.4-0.hrc"}, false, 5, {"ball.1-0.hrc"}},
      {{"ball.1-0.hrc", "ball.2-0.hrc", "ball.3-0.hrc", "ball.4-0.hrc"}, true, 5, {}},
      {{"ball.1-0.hrc", "ball.2-0.hrc", "ball.3-0.hrc", "ball.4-0.hrc", "ball.5-0.hrc"}, true, 6, {"ball.2-0.hrc"}},
      {{}, false, -9998, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.files.size());
    // MODELS goes away completely and is made again by models(), so in the case without files the
    // chapter directory does not exist at all. The answer is then -9998, the start value -9999
    // plus one.
    fs::remove_all(root_ / "MODELS");
    fs::remove_all(root_ / "SCENES");
    fs::create_directories(root_ / "SCENES");
    models(c.files);
    if (c.sceneNamesOne) verPut(root_ / "SCENES" / "s.1-0.dsc", describe("MODELS", {"ball.1-0"}));
    SI_dbSetChapter(db_, "MODELS");
    SI_dbfilepathBuild(db_);
    EXPECT_EQ(si_dbfileCheckExistence(db_, "ball", nullptr, nullptr, 1), c.next);
    std::size_t left = 0;
    for (const char* f : c.files) {
      bool gone = false;
      for (const char* g : c.gone) gone = gone || std::string(f) == g;
      EXPECT_EQ(fs::exists(root_ / "MODELS" / f), !gone) << f;
      left += !gone;
    }
    // Checking the scenes must not leave another chapter selected, because callers go on working
    // with this one.
    EXPECT_EQ(std::string(db_->currentChapter), "MODELS");
  }
}

TEST_F(DbVersions, UnusedMarksOfAListing) {
  models({"ball.1-0.hrc", "ball.2-0.hrc", "cube.1-0.hrc", "sub/cone.1-0.hrc"});
  verPut(root_ / "SCENES" / "a.1-0.dsc", describe("MODELS", {"ball.2-0"}));
  // Scenes in sub-directories count as well. A name without a file, such as nothing.1-0, does no
  // harm.
  verPut(root_ / "SCENES" / "deep" / "b.1-0.dsc", describe("MODELS", {"cone.1-0", "nothing.1-0"}));
  // The cube is named under another chapter, so in MODELS it stays unused.
  verPut(root_ / "SCENES" / "c.1-0.dsc", describe("MATERIALS", {"cube.1-0"}));
  // A description whose count runs past the file.
  verPut(root_ / "SCENES" / "d.1-0.dsc", "SDSC 3.7\nELEMENTS\nCHAPTER MODELS\nNBELEM 2000000000\ncube.9-0 1 ;");
  // The chapter id is also the index of its list in d_.lists. It is valid only after the chapter
  // table has been loaded.
  const std::int32_t m = SI_cid.MODELS;
  SI_dbChapterListElements(db_, &d_, "hrc", m, 1, 1);
  ASSERT_EQ(d_.lists[m].nbElems, 4);
  // Flagged are ball.1-0 and cube.1-0. Scene a uses ball.2-0 and the scene in "deep" uses
  // cone.1-0.
  EXPECT_EQ(SI_dbMFlagUnused(db_, &d_.lists[m], 0), 2);
  for (int i = 0; i < d_.lists[m].nbElems; ++i) {
    const SI_Elem& e = d_.lists[m].elems[i];
    const std::string n = e.fileName->fullName;
    SCOPED_TRACE(n);
    EXPECT_EQ(e.workFlag, n == "ball.1-0" || n == "cube.1-0" ? 1 : 0);
  }
  // Over the listing: only flagged candidates among the oldest go.
  SI_dbInfoGetNbVersions(db_, "MODELS", 0);
  SI_dbChapterSetNbVersions(db_, "MODELS", 2);
  // Two versions are kept and two files exist, so the single candidate is ball.1-0. It carries the
  // unused mark and is removed, and the next version is 3.
  EXPECT_EQ(si_dbfileCheckExistence2(db_, "ball", nullptr, &d_.lists[m], 1, &d_.lists[m]), 3);
  EXPECT_FALSE(fs::exists(root_ / "MODELS" / "ball.1-0.hrc"));
  EXPECT_TRUE(fs::exists(root_ / "MODELS" / "ball.2-0.hrc"));
  // One scene check names the scenes and the names they use.
  SI_ElemList scenes;
  SI_elemlistInit(&scenes);
  // Version 5 does not exist as a file. Scenes are matched by base name, so the scene that uses
  // ball.2-0 is reported, with that name in refName.
  EXPECT_EQ(SI_dbfileCheckElement(db_, &d_.lists[m], &scenes, "ball.5-0", 0, 0), 1);
  int withRef = 0;
  for (int i = 0; i < scenes.nbElems; ++i)
    if (scenes.elems[i].fileName->refName) {
      EXPECT_STREQ(scenes.elems[i].fileName->refName, "ball.2-0");
      ++withRef;
    }
  EXPECT_EQ(withRef, 1);
  SI_elemlistDispose(&scenes, 0);
}

// The next version over a listing takes exactly the listed files that the
// base-name filter takes (names holding dots, prefixes, sub-directories,
// icons and minor versions included), however the listing finds them.
TEST_F(DbVersions, NextVersionOverAListingTakesWhatTheFilterTakes) {
  models({"ball.1-0.hrc", "ball.4-1.hrc", "ball.x.2-0.hrc", "ball.x.y.5-0.hrc", "balls.9-0.hrc", "pfx-ball.8-0.hrc",
          "sub/ball.6-0.hrc", "ball.icn", "bal.3-0.hrc"});
  const std::int32_t m = SI_cid.MODELS;
  SI_dbChapterListElements(db_, &d_, "hrc", m, 1, 1);
  SI_ElemList& listed = d_.lists[m];
  const struct {
    const char *base, *minor;
  } queries[] = {{"ball", nullptr}, {"ball", "0"}, {"ball", "1"}, {"ball.x", nullptr}, {"ball.x.y", "0"},
                 {"pfx-ball", nullptr}, {"bal", nullptr}, {"balls", "0"}, {"nothing", nullptr}, {"b", nullptr}};
  for (const auto& q : queries) {
    SCOPED_TRACE(std::string(q.base) + " " + (q.minor ? q.minor : "-"));
    // The expected answer is worked out by running the filter over the whole listing. Starting
    // from -9999, a query without a match expects -9998.
    int high = -9999;
    for (int i = 0; i < listed.nbElems; ++i) {
      const SI_Elem& e = listed.elems[i];
      if (si_dbBaseNameFilter(e.fileName->fullName, q.base, q.minor))
        high = std::max(high, e.fileName->major ? std::atoi(e.fileName->major) : 0);
    }
    EXPECT_EQ(si_dbfileCheckExistence2(db_, q.base, q.minor, &listed, 0, &listed), high + 1);
  }
  // A fixed number besides the computed ones: sub/ball.6-0 is the highest "ball", which gives 7.
  // Taking in "balls" or "pfx-ball" would give 10 or 9.
  EXPECT_EQ(si_dbfileCheckExistence2(db_, "ball", nullptr, &listed, 0, &listed), 7);
}

TEST_F(DbVersions, LatestSceneAndFindingFiles) {
  EXPECT_EQ(SI_dbGetLatestScene(db_), nullptr);
  verPut(root_ / "SCENES" / "a.1-0.dsc", "");
  verPut(root_ / "SCENES" / "b.1-0.dsc", "");
  // The times are set explicitly, since files written one right after the other may carry the same
  // time. One common "now" also makes the tie below exact.
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(root_ / "SCENES" / "a.1-0.dsc", now - std::chrono::hours(2));
  fs::last_write_time(root_ / "SCENES" / "b.1-0.dsc", now - std::chrono::hours(1));
  char* s = SI_dbGetLatestScene(db_);
  EXPECT_STREQ(s, "b.1-0");
  std::free(s);
  fs::last_write_time(root_ / "SCENES" / "a.1-0.dsc", now - std::chrono::hours(1));
  s = SI_dbGetLatestScene(db_);
  EXPECT_STREQ(s, "a.1-0");  // a tie: the first listed
  std::free(s);

  models({"SHARE/ball.1-0.hrc", "other/cube.1-0.hrc", "cone.hrc"});
  const std::int32_t m = SI_cid.MODELS;
  SI_ElemList* list = &d_.lists[m];
  SI_dbSetChapter(db_, "MODELS");
  SI_dbfilepathBuild(db_);
  EXPECT_EQ(SI_dbChapterGetSubDirs(db_, list, 1), 2);
  struct {
    const char* name;
    const char* subDir;
    // With noFallback 0 a file without a version is accepted: cone.1-0 is then found as cone.hrc.
    // With 1 the same search fails.
    int noFallback, found, share;
    const char* outSub;
  } cases[] = {
      {"ball.1-0", "", 1, 1, 1, "SHARE/"}, {"cube.1-0", "nope/", 1, 1, 0, "other/"},
      {"cone.1-0", "", 1, 0, 0, ""},       {"cone.1-0", "", 0, 1, 0, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    SI_Elem e{};
    e.fileName = SI_dbScnGetListNode(c.name, nullptr, 0);
    // The node owns its sub-directory string, so the old one is freed and the new one is a heap
    // copy that is released with the node.
    std::free(e.fileName->subDir);
    e.fileName->subDir = dk_strdup(c.subDir);
    std::string out;
    EXPECT_EQ(SI_dbFileFindInChapter(db_, &d_, list, m, &e, &out, c.noFallback), c.found);
    EXPECT_EQ(e.share, c.share);
    // The sub-directory where the file really lies is handed out: the cube was recorded under
    // "nope/" but is found in "other/". The element's name stays as asked for, even when the file
    // found has no version.
    EXPECT_EQ(out, c.outSub);
    EXPECT_STREQ(e.fileName->fullName, c.name);
    SI_dbListNodeFree(e.fileName);
  }
  // Outside the database: the path as it stands, never expanded.
  SI_Elem e{};
  e.fileName = SI_dbScnGetListNode("x.hrc", nullptr, 0);
  std::free(e.fileName->subDir);
  e.fileName->subDir = dk_strdup("$(touch pwned)");
  EXPECT_EQ(SI_dbFileFindInChapter(db_, &d_, list, m, &e, nullptr, 0), 0);
  // The two work names hold the same path, with the suffix here and without it in SI_dBWorkFname.
  EXPECT_EQ(SI_dBWorkFnameExt, "$(touch pwned)/x.hrc");
  EXPECT_EQ(SI_dBWorkFname, "$(touch pwned)/x");
  SI_dbListNodeFree(e.fileName);
  EXPECT_FALSE(fs::exists("pwned"));
}

}  // namespace
