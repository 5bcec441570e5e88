// Searching and opening files along the LM_ search paths, macros, the
// overwrite question, and backups of existing files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/toolkit/runtime/report_capture.h"
#include "toolkit/runtime/environment.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/remote_io.h"

namespace fs = std::filesystem;

namespace {

using rt_test::Capture;
using rt_test::ScopedCwd;
using rt_test::ScopedEnv;
using rt_test::TempDir;

class SearchPath : public ::testing::Test {
 protected:
  void TearDown() override {
    LX_Delete_Env();
    Lx_Reset_User_Confirmation_Handler();
  }
  // Opens name for reading and returns the path found ("" when not found).
  std::string find(const char* name, const char* variable) {
    std::string found;
    FILE* f = LX_Search_Open_File(name, "r", 0, variable, &found);
    if (!f) return "";
    std::fclose(f);
    return found;
  }
  TempDir tmp;
};

TEST_F(SearchPath, ListsAreSearchedInOrder) {
  const std::string named = tmp.write("named/f.txt");
  const std::string deflt = tmp.write("default/g.txt");
  tmp.write("default/f.txt");
  const std::string onpath = tmp.write("bin/h.txt");
  tmp.write("cwd/i.txt");
  tmp.write("bin/g.txt");
  Lx_Set_Environment("LM_SEARCHPATH_TEST", (tmp.str() + "/nothing;" + tmp.str() + "/named").c_str());
  Lx_Set_Environment("LM_SEARCHPATH_DEFAULT", (tmp.str() + "/default").c_str());
  ScopedEnv path("PATH", (tmp.str() + "/bin").c_str());
  ScopedCwd cwd(tmp.path() / "cwd");
  EXPECT_EQ(find("f.txt", "LM_SEARCHPATH_TEST"), named);
  EXPECT_EQ(find("g.txt", "LM_SEARCHPATH_TEST"), deflt);
  EXPECT_EQ(find("h.txt", "LM_SEARCHPATH_TEST"), onpath);
  EXPECT_EQ(find("i.txt", "LM_SEARCHPATH_TEST"), "i.txt");
  EXPECT_EQ(find("none.txt", "LM_SEARCHPATH_TEST"), "");
  // A directory of the sought name is not the file.
  fs::create_directories(tmp.path() / "named" / "d.txt");
  tmp.write("default/d.txt");
  EXPECT_EQ(find("d.txt", "LM_SEARCHPATH_TEST"), tmp.str() + "/default/d.txt");
}

TEST_F(SearchPath, UnsetVariableSearchesCurrentDirectoryFirst) {
  tmp.write("cwd/f.txt");
  tmp.write("default/f.txt");
  Lx_Set_Environment("LM_SEARCHPATH_DEFAULT", (tmp.str() + "/default").c_str());
  ScopedCwd cwd(tmp.path() / "cwd");
  Capture capture;
  EXPECT_EQ(find("f.txt", "LM_SEARCHPATH_VX_UNSET"), "f.txt");
  EXPECT_EQ(capture.count("ERR_NO_SEARCHPATH"), 1);
  EXPECT_NE(capture.all()[0].text.find("LM_SEARCHPATH_VX_UNSET"), std::string::npos);
}

TEST_F(SearchPath, MacrosAndHomeAreExpanded) {
  const std::string maps = tmp.write("x/maps/m.tga");
  tmp.write("home/lib/l.tga");
  ScopedEnv home("HOME", (tmp.str() + "/home").c_str());
  Lx_Set_Environment("LM_ROOT_OF_X", tmp.str().c_str());
  Lx_Set_Environment("LM_HOME", "$(LM_ROOT_OF_X)/x");
  Lx_Set_Environment("LM_SEARCHPATH_MAPS", "$(LM_HOME)/maps");
  Lx_Set_Environment("LM_SEARCHPATH_LIB", "~/lib");
  EXPECT_EQ(find("m.tga", "LM_SEARCHPATH_MAPS"), maps);
  EXPECT_EQ(find("l.tga", "LM_SEARCHPATH_LIB"), tmp.str() + "/home/lib/l.tga");
  // A macro's value may hold several entries.
  Lx_Set_Environment("LM_TWO", ("/nowhere;" + tmp.str() + "/x/maps").c_str());
  Lx_Set_Environment("LM_SEARCHPATH_TWO", "$(LM_TWO)");
  EXPECT_EQ(find("m.tga", "LM_SEARCHPATH_TWO"), maps);
}

TEST_F(SearchPath, MalformedMacrosAreReported) {
  Lx_Set_Environment("LM_A", "$(LM_A)");
  Lx_Set_Environment("LM_B", "x$(LM_C)");
  Lx_Set_Environment("LM_C", "$(LM_B)");
  Lx_Set_Environment("LM_V", "v");
  const std::string long_name(60, 'N');
  struct Case {
    std::string text;
    const char* key;
    const char* expansion;
  } cases[] = {
      {"a$(LM_A)b", "ERR_SP_MACRO_DEPTH", nullptr},
      {"$(LM_B)", "ERR_SP_MACRO_DEPTH", nullptr},
      {"a$", "ERR_SP_PRE_TERM", "a"},
      {"a$xb", "ERR_BAD_SP_MACRO", "ab"},
      {"a$(LM_Vb", "ERR_BAD_MACRO_CB", "a"},
      {"a)b", "ERR_SP_EXPECT_CB", "ab"},
      {"a$()b", "ERR_BAD_MACRO_0_LEN", "ab"},
      {"a$(LM_NOT_SET_VX)b", "ERR_NO_SEARCHPATH_MACRO", "ab"},
      {"$(" + long_name + ")", "ERR_BAD_MACRO_LEN", nullptr},
      {"<$(LM_V)>", nullptr, "<v>"},
  };
  for (const Case& c : cases) {
    Capture capture;
    std::string out;
    LX_Expand_Searchpath_Macros(c.text.c_str(), out);
    if (c.key) {
      EXPECT_GE(capture.count(c.key), 1) << c.text;
    } else {
      EXPECT_TRUE(capture.all().empty()) << c.text;
    }
    if (c.expansion) {
      EXPECT_EQ(out, c.expansion) << c.text;
    }
  }
}

// A fault is said once while the settings stay as they are, however often
// it stands in its entry and however often the entry is expanded (each
// search expands it); a setting changed, it is said again. The report
// holds no more than a report does.
TEST_F(SearchPath, AFaultIsSaidOnceWhileTheSettingsStay) {
  std::string entry;
  for (int i = 0; i < 10000; ++i) entry += "$(LM_NOT_SET_VX)";
  Capture capture;
  for (int round = 0; round < 3; ++round) {
    std::string out;
    EXPECT_EQ(LX_Expand_Searchpath_Macros(entry.c_str(), out), 0);
    EXPECT_EQ(out, "");
  }
  EXPECT_EQ(capture.count("ERR_NO_SEARCHPATH_MACRO"), 1);
  EXPECT_EQ(capture.all().size(), 1u);
  EXPECT_LE(capture.all()[0].text.size(), static_cast<std::size_t>(LX_MESSAGE_LIMIT));
  // Another macro not set in the same entry is a fault of its own.
  std::string out;
  LX_Expand_Searchpath_Macros((entry + "$(LM_OTHER_NOT_SET_VX)").c_str(), out);
  EXPECT_EQ(capture.count("ERR_NO_SEARCHPATH_MACRO"), 3);
  Lx_Set_Environment("LM_V", "v");
  LX_Expand_Searchpath_Macros(entry.c_str(), out);
  EXPECT_EQ(capture.count("ERR_NO_SEARCHPATH_MACRO"), 4);
}

TEST_F(SearchPath, SelfReferenceEndsTheSearch) {
  Lx_Set_Environment("LM_A", "$(LM_A)");
  Lx_Set_Environment("LM_SEARCHPATH_LOOP", "$(LM_A)");
  Capture capture;
  EXPECT_EQ(find("nothing-here.txt", "LM_SEARCHPATH_LOOP"), "");
  EXPECT_EQ(capture.count("ERR_SP_MACRO_DEPTH"), 1);
}

TEST_F(SearchPath, TrailingPartsOfTheNameAreTried) {
  const std::string found = tmp.write("lib/sub/file.tga");
  const std::string leaf = tmp.write("leaf/file2.tga");
  Lx_Set_Environment("LM_SEARCHPATH_T", (tmp.str() + "/leaf;" + tmp.str() + "/lib").c_str());
  EXPECT_EQ(find("dir/sub/file2.tga", "LM_SEARCHPATH_T"), leaf);
  EXPECT_EQ(find("dir/sub/file.tga", "LM_SEARCHPATH_T"), found);
  EXPECT_EQ(find("/no/such/sub/file.tga", "LM_SEARCHPATH_T"), found);
}

// What a search asks of the file system, counted through the remote
// services: every open it tries and the bytes of the paths it names.
struct Open_Count {
  long opens = 0;
  long long bytes = 0;
};
Open_Count g_opens;
void count_opens(LX_Remote_Services_Request* r, std::intptr_t* result) {
  if (r->operation == REMOTE_OP_FOPEN) {
    ++g_opens.opens;
    g_opens.bytes += static_cast<long long>(std::strlen(reinterpret_cast<const char*>(r->args[0])));
  }
  *result = 0;  // nothing is found
}

Open_Count search_cost(const std::string& name) {
  g_opens = {};
  Lx_Set_Remote_Services_Handler(count_opens);
  std::string found;
  LX_Search_Open_File_Any_Case(name.c_str(), "rb", 0, "LM_SEARCHPATH_T", &found);
  Lx_Reset_Remote_Services_Handler();
  return g_opens;
}

// A name of many separators costs a search no more than its length: a run
// of separators counts as one, and no part longer than a path may be is
// tried. Doubling the name leaves the opens as they were and at most
// doubles the bytes they name.
TEST_F(SearchPath, TrailingPartsCostAtMostLinearWork) {
  Lx_Set_Environment("LM_SEARCHPATH_T", (tmp.str() + "/a").c_str());
  ScopedEnv path("PATH", (tmp.str() + "/bin").c_str());
  ScopedEnv lower_path("path", nullptr);
  auto slashes = [](int n) { return "a" + std::string(static_cast<std::size_t>(n), '/') + "b.tga"; };
  auto folders = [](int n) {
    std::string name;
    for (int i = 0; i < n; ++i) name += "d/";
    return name + "b.tga";
  };
  // Past 2048 folders a name's parts run longer than a path.
  for (auto [make, n] : {std::pair{+slashes, 2500}, std::pair{+folders, 2100}}) {
    const Open_Count small = search_cost(make(n));
    const Open_Count large = search_cost(make(2 * n));
    ASSERT_GT(small.opens, 0);
    EXPECT_EQ(large.opens, small.opens);
    EXPECT_LE(large.bytes, 2 * small.bytes + 100);
  }
  // The parts that may name a file are still tried.
  const Open_Count few = search_cost("x/y/z.tga");
  const Open_Count whole = search_cost("z.tga");
  EXPECT_EQ(few.opens, 3 * whole.opens);
}

// What a search asks of the file system (opens tried, folders listed) for
// a name, in both its passes.
long questions(const std::string& name) {
  const long before = lx_search_questions;
  std::string found;
  if (FILE* f = LX_Search_Open_File_Any_Case(name.c_str(), "rb", 0, "LM_SEARCHPATH_T", &found)) std::fclose(f);
  return lx_search_questions - before;
}

std::string repeated(const char* part, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += part;
  return out;
}

// A part of a name that begins with "." names what the part after it
// named, and one that climbs above a search folder's root names what a
// part that climbed less named: however many of them a name holds, its
// search asks the file system no more, and what such parts lead to is
// still found, under the name it was found by before.
TEST_F(SearchPath, DotsAndClimbsCostNoMoreThanTheFoldersSearched) {
  fs::create_directories(tmp.path() / "a" / "b");
  fs::create_directories(tmp.path() / "elsewhere");
  ScopedCwd cwd(tmp.path() / "elsewhere");
  Lx_Set_Environment("LM_SEARCHPATH_T", (tmp.str() + "/a/b").c_str());
  ScopedEnv path("PATH", (tmp.str() + "/bin").c_str());
  ScopedEnv lower_path("path", nullptr);
  for (const char* part : {"./", "../", ".\\", "./../", "..//./"}) {
    const long few = questions("t" + repeated(part, 100) + "x.png");
    const long many = questions("t" + repeated(part, 400) + "x.png");
    EXPECT_GT(few, 0) << part;
    EXPECT_EQ(many, few) << part;
  }
  const std::string near = tmp.write("a/b/near.png");
  const std::string up = tmp.write("up.png");
  EXPECT_EQ(find(("t" + repeated("./", 300) + "near.png").c_str(), "LM_SEARCHPATH_T"), near);
  // One climb from the current folder (searched after the list) reaches it.
  EXPECT_EQ(find(("t/" + repeated("../", 300) + "up.png").c_str(), "LM_SEARCHPATH_T"), "../up.png");
  const std::string high = tmp.write("a/high.png");
  EXPECT_EQ(find(("t" + repeated("/..", 300) + "/high.png").c_str(), "LM_SEARCHPATH_T"), tmp.str() + "/a/b/../high.png");
}

TEST_F(SearchPath, WritesOpenExactlyTheGivenPath) {
  tmp.write("searched/keep.txt", "old");
  Lx_Set_Environment("LM_SEARCHPATH_W", (tmp.str() + "/searched").c_str());
  ScopedEnv path("PATH", (tmp.str() + "/searched").c_str());
  fs::create_directories(tmp.path() / "cwd");
  ScopedCwd cwd(tmp.path() / "cwd");
  std::string found;
  FILE* f = LX_Search_Open_File("keep.txt", "w", 0, "LM_SEARCHPATH_W", &found);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(found, "keep.txt");
  EXPECT_TRUE(fs::exists(tmp.path() / "cwd" / "keep.txt"));
  EXPECT_EQ(fs::file_size(tmp.path() / "searched" / "keep.txt"), 3u);
  // A write into a missing directory fails instead of landing elsewhere.
  EXPECT_EQ(LX_Search_Open_File("nodir/x.txt", "w", 0, "LM_SEARCHPATH_W", &found), nullptr);
  EXPECT_FALSE(fs::exists(tmp.path() / "searched" / "x.txt"));
}

int g_asked = 0;
int g_answer = 0;
std::string g_name, g_dir;
void answer(LdConfirmRequest* r, int* a) {
  ++g_asked;
  g_name = r->name;
  g_dir = r->directory;
  *a = g_answer;
}

TEST_F(SearchPath, OverwriteIsAskedOnce) {
  const std::string path = tmp.write("old.txt", "keep me");
  Lx_Set_User_Confirmation_Handler(answer);
  g_asked = 0;
  g_answer = 0;
  std::string found;
  EXPECT_EQ(LX_Search_Open_File(path.c_str(), "w", 1, nullptr, &found), nullptr);
  EXPECT_EQ(g_asked, 1);
  EXPECT_EQ(g_name, "old.txt");
  EXPECT_EQ(g_dir, tmp.str() + "/");
  EXPECT_EQ(fs::file_size(path), 7u);
  g_answer = 1;
  FILE* f = LX_Search_Open_File(path.c_str(), "w", 1, nullptr, &found);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(g_asked, 2);
  EXPECT_EQ(fs::file_size(path), 0u);
  // No question for a new file, nor without the confirm flag.
  f = LX_Search_Open_File((tmp.str() + "/new.txt").c_str(), "w", 1, nullptr, &found);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  f = LX_Search_Open_File(path.c_str(), "w", 0, nullptr, &found);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(g_asked, 2);
}

TEST_F(SearchPath, VeryLongNamesFailCleanly) {
  const std::string dir(5000, 'd');
  const std::string name = dir + "/" + std::string(10, 'n');
  Lx_Set_Environment("LM_SEARCHPATH_LONG", dir.c_str());
  std::string found;
  EXPECT_EQ(LX_Search_Open_File(name.c_str(), "r", 0, "LM_SEARCHPATH_LONG", &found), nullptr);
  EXPECT_EQ(LX_Search_Open_File(name.c_str(), "w", 0, nullptr, &found), nullptr);
  EXPECT_EQ(found, name);
  int exists = -1;
  EXPECT_EQ(Lx_File_Exists(name.c_str(), &exists), 0);
  EXPECT_EQ(exists, 0);
  // A long name that does exist is found whole: no path buffer cuts it.
  const std::string deep = tmp.write(std::string(200, 'a') + "/" + std::string(200, 'b') + "/f.txt");
  EXPECT_EQ(find(deep.c_str(), nullptr), deep);
}

TEST_F(SearchPath, ExistenceAndSize) {
  const std::string path = tmp.write("sz/f.bin", "12345");
  int exists = 0;
  EXPECT_EQ(Lx_File_Exists((tmp.str() + "//sz\\f.bin").c_str(), &exists), 1);
  EXPECT_EQ(exists, 1);
  long long size = 0;
  EXPECT_EQ(Lx_Filesize("f.bin", (tmp.str() + "/sz").c_str(), &size), 5);
  EXPECT_EQ(Lx_Filesize("nope.bin", tmp.str().c_str(), &size), -1);
  EXPECT_EQ(size, -1);
}

TEST_F(SearchPath, BackupNames) {
  const std::string out = tmp.write("out.obj", "v1");
  std::string backup;
  Lx_Set_Environment("LM_SEARCHPATH_B", tmp.str().c_str());
  ScopedCwd cwd(tmp.path());
  EXPECT_EQ(Lx_Handle_File_Backup("out.obj", "LM_SEARCHPATH_B", &backup), 1);
  EXPECT_EQ(backup, tmp.str() + "/out.bak");
  EXPECT_FALSE(fs::exists(out));
  tmp.write("out.obj", "v2");
  EXPECT_EQ(Lx_Handle_File_Backup("out.obj", "LM_SEARCHPATH_B", &backup), 1);
  EXPECT_EQ(backup, tmp.str() + "/out.bk1");
  for (int i = 2; i <= 9; ++i) tmp.write("out.bk" + std::to_string(i));
  tmp.write("out.obj", "v3");
  EXPECT_EQ(Lx_Handle_File_Backup("out.obj", "LM_SEARCHPATH_B", &backup), 1);
  EXPECT_EQ(backup, tmp.str() + "/out.b10");
  EXPECT_EQ(Lx_Handle_File_Backup("missing.obj", "LM_SEARCHPATH_B", &backup), 0);
}

TEST_F(SearchPath, BackupRenamesTheFileItFound) {
  // The file lies in a search-path directory, not where the name points.
  const std::string real = tmp.write("lib/scene.obj", "data");
  fs::create_directories(tmp.path() / "cwd");
  ScopedCwd cwd(tmp.path() / "cwd");
  Lx_Set_Environment("LM_SEARCHPATH_B", (tmp.str() + "/lib").c_str());
  std::string backup;
  EXPECT_EQ(Lx_Handle_File_Backup("scene.obj", "LM_SEARCHPATH_B", &backup), 1);
  EXPECT_EQ(backup, tmp.str() + "/lib/scene.bak");
  EXPECT_FALSE(fs::exists(real));
  EXPECT_TRUE(fs::exists(backup));
}

TEST_F(SearchPath, BackupStopsWhenEveryNameIsTaken) {
  const std::string out = tmp.write("full.obj", "v");
  tmp.write("full.bak");
  for (int i = 1; i <= 999; ++i) {
    std::string ext = ".bk1";
    const std::string digits = std::to_string(i);
    ext.replace(ext.size() - digits.size(), digits.size(), digits);
    tmp.write("full" + ext);
  }
  Capture capture;
  std::string backup;
  EXPECT_EQ(Lx_Handle_File_Backup(out.c_str(), nullptr, &backup), 0);
  EXPECT_EQ(capture.count("ERR_BACKUP_NAMES_TAKEN"), 1);
  EXPECT_TRUE(fs::exists(out));
  EXPECT_TRUE(fs::exists(tmp.path() / "full.999"));
}

}  // namespace
