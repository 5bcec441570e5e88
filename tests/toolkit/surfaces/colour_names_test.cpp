// The colour-name database: the shipped "lxcolors.db" found along the
// default search path, the file format with its bad lines, the client's
// own names (also after a failed load), copies, enumeration and listing.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/toolkit/surfaces/surfaces_test_support.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/surfaces/colour.h"
#include "toolkit/surfaces/colour_names.h"

namespace {

namespace fs = std::filesystem;
using surf_test::count;
using surf_test::keys;
using surf_test::reports;

// Fixture for tests that either read the shipped database or write their own with use_database. No
// member loads anything itself: the table is read when a test first looks up or adds a name.
class ColourNames : public surf_test::SceneTest {
 protected:
  // The scene goes first, then the directory. dir_ is still empty in a test that wrote no
  // database, and then nothing is removed.
  void TearDown() override {
    SceneTest::TearDown();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // A database of these lines, made the one the toolkit reads.
  void use_database(const std::string& text) {
    // The directory is made once per test, so a second call would only rewrite the file. The
    // process id in its name keeps test processes running side by side apart.
    if (dir_.empty()) {
      dir_ = fs::temp_directory_path() / ("vx_colours_" + std::to_string(::getpid()));
      fs::create_directories(dir_);
    }
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before a lookup can open it. Binary mode keeps "\r\n" and byte-order marks as given.
    std::ofstream(dir_ / "test.db", std::ios::binary) << text;
    Lx_Set_Environment("LM_SEARCHPATH_COLOR_DATABASE", dir_.c_str());
    Lx_Set_Environment("LM_COLOR_DATABASE_FILE", "test.db");
  }

  static LX_RGBA colour_of(const char* name) {
    // -1 lies outside the colour range, so a lookup that wrote nothing would fail the comparisons
    // that follow.
    LX_RGBA c = {-1.0f, -1.0f, -1.0f, -1.0f};
    lookup_colour(name, &c);
    return c;
  }

  // Compares with bytes divided by 255, so 143 is expected as about 0.5608. Alpha must be exactly
  // 1.
  static void expect_bytes(const char* name, int r, int g, int b) {
    const LX_RGBA c = colour_of(name);
    EXPECT_FLOAT_EQ(c.r, r / 255.0f) << name;
    EXPECT_FLOAT_EQ(c.g, g / 255.0f) << name;
    EXPECT_FLOAT_EQ(c.b, b / 255.0f) << name;
    EXPECT_EQ(c.a, 1.0f) << name;
  }

  fs::path dir_;
};

TEST_F(ColourNames, ShippedDatabaseIsFoundAlongTheDefaultSearchPath) {
  // This first lookup triggers the load; the later ones use the table already in the scene.
  expect_bytes("DARKSEAGREEN", 143, 188, 143);
  ASSERT_EQ(count("ERR_COLOR_DB_LD_OK"), 1) << keys();
  const std::string loaded = reports()[0].text;
  EXPECT_NE(loaded.find("runtime/lxcolors.db"), std::string::npos) << loaded;
  expect_bytes("darkseagreen", 143, 188, 143);
  expect_bytes("GhostWhite", 248, 248, 255);
  expect_bytes("snow", 255, 250, 250);
  EXPECT_EQ(count("ERR_COLOR_DB_LD_OK"), 1) << "loaded once per scene";

  reports().clear();
  // The query keeps its spaces and so misses darkseagreen. A miss reports ERR6 and yields white
  // rather than leaving the colour untouched.
  const LX_RGBA spaced = colour_of("dark sea green");
  EXPECT_EQ(keys(), "ERR_COLOR_DB_ERR6");
  EXPECT_EQ(spaced.r, 1.0f);
  EXPECT_EQ(spaced.g, 1.0f);
  EXPECT_EQ(spaced.a, 1.0f);
}

TEST_F(ColourNames, BadLinesAreSkippedWithReports) {
  // 304 characters before the newline, which must still count as a single bad line.
  const std::string long_line = "1 2 " + std::string(300, 'x') + "\n";
  use_database(
      "# a comment\n"
      "\n"
      "12.7 300 0 x\n"
      "1 2\n"
      "10 20 abc\n"
      "1 2 3   \n" +
      long_line +
      "10 20 30 Dark Sea Green\n"
      "-0.5 255.9 7 edges\n"
      "4 5 6 ABCDEFGHIJKLMNOPQRSTUVWXY\n"
      "255 250 250\tsnow\n"
      "5 6 7 crlf\r\n"
      "1 1 1 snow\n");
  expect_bytes("darkseagreen", 10, 20, 30);
  EXPECT_EQ(count("ERR_COLOR_DB_ERR2"), 1) << keys();
  // The four are "1 2", "10 20 abc", "1 2 3" with only blanks after it, and the long line.
  EXPECT_EQ(count("ERR_COLOR_DB_ERR1"), 4) << "the long line is one line, reported once: " << keys();
  for (const auto& r : reports()) {
    if (r.key == "ERR_COLOR_DB_ERR2") {
      EXPECT_NE(r.text.find("line 3"), std::string::npos) << r.text;
    }
    if (r.key == "ERR_COLOR_DB_ERR1" && r.text.find("line 4") != std::string::npos) {
      EXPECT_NE(r.text.find("1 2"), std::string::npos) << r.text;
    }
  }
  // Fractions are cut toward zero before the range matters: -0.5 becomes 0 and 255.9 becomes 255,
  // so both are accepted.
  expect_bytes("edges", 0, 255, 7);
  expect_bytes("ABCDEFGHIJKLMNOPQRS", 4, 5, 6);  // cut to 19 characters
  // The carriage return must not end up in the stored name, or this lookup would miss.
  expect_bytes("crlf", 5, 6, 7);
  expect_bytes("snow", 1, 1, 1);  // the later line wins
  reports().clear();
  // Spaces are dropped from names in the file but not from the name asked for, so "Dark Sea Green"
  // is found only as darkseagreen.
  colour_of("dark sea green");
  EXPECT_EQ(keys(), "ERR_COLOR_DB_ERR6");
}

// A byte-order mark before the first line leaves its colour readable.
TEST_F(ColourNames, AByteOrderMarkBeforeTheFirstLineIsPassedOver) {
  // The literal is split after \xBF because a hex escape takes in all the hex digits that follow,
  // and would swallow the 12.
  use_database("\xEF\xBB\xBF""12 34 56 marked\n7 8 9 after\n");
  expect_bytes("marked", 12, 34, 56);
  expect_bytes("after", 7, 8, 9);
  EXPECT_EQ(count("ERR_COLOR_DB_ERR1") + count("ERR_COLOR_DB_ERR2"), 0) << keys();
}

TEST_F(ColourNames, NamesTheClientAddedSurviveAFailedLoad) {
  use_database("# only comments\n");
  // Adding a name first tries to load the database. A file without a single colour counts as a bad
  // load, yet the name is still added and 0 returned.
  EXPECT_EQ(alloc_typed_lookup_colour("mine", LX_MODEL_RGB2, 51, 102, 153), 0);
  EXPECT_EQ(keys(), "ERR_COLOR_DB_LD_BAD ERR_COLOR_DB_ERR10");
  reports().clear();
  expect_bytes("MINE", 51, 102, 153);
  EXPECT_EQ(keys(), "ERR_COLOR_DB_LD_BAD ERR_COLOR_DB_ERR11") << "the load is tried again";
  reports().clear();
  // A null callback is allowed and leaves just the count of matching names.
  EXPECT_EQ(LX_Enumerate_Colorname_List("*", 1, nullptr, 0, nullptr), 1);

  // A database that cannot be opened at all is reported as missing.
  Lx_Set_Environment("LM_COLOR_DATABASE_FILE", "absent.db");
  reports().clear();
  expect_bytes("mine", 51, 102, 153);
  EXPECT_EQ(keys(), "ERR_NO_COLOR_DB ERR_COLOR_DB_ERR11");
}

TEST_F(ColourNames, AddCopyAndTheirRefusals) {
  use_database("255 250 250 snow\n0 0 128 navy\n");
  // Names are compared without regard to case, so Snow collides with snow from the file. These
  // calls return 1 for a refusal and 0 for success.
  EXPECT_EQ(alloc_typed_lookup_colour("Snow", LX_MODEL_RGB, 0.5f, 0.5f, 0.5f), 1);
  EXPECT_EQ(count("ERR_COLOR_DB_ERR5"), 1) << keys();
  EXPECT_EQ(alloc_lookup_colour("", 1, 2, 3, 1), 1);
  // 20 characters, one more than a name may have. The file reader cuts such a name, while this
  // call refuses it.
  EXPECT_EQ(alloc_lookup_colour("twentycharacterslong", 1, 2, 3, 1), 1);
  EXPECT_EQ(count("ERR_COLOR_DB_ERR4"), 1);
  EXPECT_EQ(count("ERR_COLOR_DB_ERR9"), 1);

  reports().clear();
  EXPECT_EQ(LX_Copy_Color("snow", "snow"), 1);
  EXPECT_EQ(keys(), "ERR_COLOR_DB_ERR7");
  EXPECT_EQ(LX_Copy_Color("navy", "Snow"), 0);  // overwrites the entry snow
  expect_bytes("snow", 0, 0, 128);
  // Still two names, since the copy replaced the colour of snow instead of adding an entry.
  EXPECT_EQ(LX_Enumerate_Colorname_List("*", 1, nullptr, 0, nullptr), 2);
  EXPECT_EQ(LX_Copy_Color("navy", "ocean"), 0);  // a new entry
  expect_bytes("ocean", 0, 0, 128);
  reports().clear();
  EXPECT_EQ(LX_Copy_Color("nosuch", "fresh"), 0);  // a missing source copies white
  EXPECT_EQ(keys(), "ERR_COLOR_DB_ERR6");
  expect_bytes("fresh", 255, 255, 255);
}

TEST_F(ColourNames, EnumerationGoesNewestFirst) {
  use_database("1 1 1 red1\n2 2 2 red2\n3 3 3 blue\n");
  struct Seen {
    std::vector<std::string> names;
    std::vector<float> reds;
    int empty_calls = 0;
  } seen;
  auto callback = [](LX_Enum_Info_Struct* info) {
    auto* s = static_cast<Seen*>(info->client_data);
    // A count of 0 is the call made when nothing matched, so the name and colour are not read.
    if (info->count == 0) {
      s->empty_calls += 1;
      return 0;
    }
    s->names.emplace_back(info->name);
    s->reds.push_back(static_cast<const float*>(info->sub_node)[0]);
    return 0;
  };
  EXPECT_EQ(LX_Enumerate_Colorname_List("*", 1, callback, 0, &seen), 3);
  EXPECT_EQ(seen.names, (std::vector<std::string>{"blue", "red2", "red1"}));
  EXPECT_FLOAT_EQ(seen.reds[0], 3 / 255.0f);
  seen.names.clear();
  EXPECT_EQ(LX_Enumerate_Colorname_List("RED?", 1, callback, 0, &seen), 2);
  EXPECT_EQ(seen.names.size(), 2u);
  // No match gives one callback with count 0. The total of 1 also shows that the two earlier
  // enumerations made no such call.
  EXPECT_EQ(LX_Enumerate_Colorname_List("green*", 1, callback, 0, &seen), 0);
  EXPECT_EQ(seen.empty_calls, 1);
}

TEST_F(ColourNames, ListingPrintsOneLinePerName) {
  use_database("255 250 250 snow\n");
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  Lv_more_printf_file_handle = out;
  show_colours();
  // Reset before the file is closed, so that no later output goes to a dead handle.
  Lv_more_printf_file_handle = nullptr;
  std::rewind(out);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  EXPECT_EQ(text, "Colour lookup list names:\n\n\tsnow                        : 1.00 0.98 0.98  (255 250 250)\n");
}

TEST_F(ColourNames, EachSceneLoadsItsOwnTable) {
  use_database("1 2 3 only\n");
  expect_bytes("only", 1, 2, 3);
  EXPECT_EQ(alloc_lookup_colour("extra", 9, 9, 9, 1), 0);
  // Kept because allocating a scene changes curr_scene; it is put back below, after the second
  // scene is deleted.
  LX_Scene* first = curr_scene;
  ASSERT_EQ(LX_Allocate_New_Scene(), 1);
  reports().clear();
  expect_bytes("only", 1, 2, 3);  // loaded into the new scene too
  EXPECT_EQ(count("ERR_COLOR_DB_LD_OK"), 1);
  colour_of("extra");
  EXPECT_EQ(count("ERR_COLOR_DB_ERR6"), 1) << "the other scene's additions stay there";
  LX_Delete_Scene(curr_scene);
  curr_scene = first;
  expect_bytes("extra", 9, 9, 9);
}

}  // namespace
