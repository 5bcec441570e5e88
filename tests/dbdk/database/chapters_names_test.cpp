// The chapter table, element file names and database paths.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_filenames.h"
#include "dbdk/database/si_paths.h"
#include "dbdk/dk_memory.h"

namespace {

// Swaps the global chapter ids for a set numbered by table row, so that in these tests an id can
// index SI_chapInfo directly. The previous ids come back after each test, because SI_cid is shared
// with the other fixtures in the program.
class Chapters : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copy must be taken before the renumbering, or TearDown would put the test's own ids
    // back.
    saved_ = SI_cid;
    SI_chapterIdsSetByRow(&SI_cid);
  }
  void TearDown() override { SI_cid = saved_; }
  SI_ChapterIds saved_{};
};

TEST_F(Chapters, SuffixesRowsAndAsciiChapters) {
  const SI_ChapterIds& c = SI_cid;
  struct Case {
    std::int32_t id;
    const char* suffix;
    int row;
  };
  for (const Case& k : {Case{c.MODELS, "hrc", SI_ROW_MODELS}, Case{c.PICTURES, "pic", SI_ROW_RENDER_PICTURES},
                        Case{c.RENDER_PICTURES, "pic", SI_ROW_RENDER_PICTURES},
                        Case{c.CHANNEL_DRIVERS, "", SI_ROW_CHANNEL_DRIVERS}, Case{c.NSELECTIONS, "???", -1},
                        Case{-1, "???", -1}, Case{c.TEXTURES3D, "t3D", SI_ROW_TEXTURES3D},
                        Case{c.SCENES, "dsc", SI_ROW_SCENES}}) {
    EXPECT_STREQ(SI_edGetSuffixFromChapter(k.id), k.suffix) << k.id;
    EXPECT_EQ(SI_chapInfoOffsetFromChapId(k.id), k.row) << k.id;
    // Compares addresses: the lookup must return the table's own entry, not a copy, and null where
    // the row is -1.
    EXPECT_EQ(SI_chapInfoFromChapId(k.id), k.row < 0 ? nullptr : &SI_chapInfo[k.row]) << k.id;
  }
  EXPECT_STREQ(SI_chapInfoFromChapId(c.PICTURES)->name, "RENDER_PICTURES");
  EXPECT_EQ(SI_chapInfo[c.SCENES].tag, 0x53445343u);  // "SDSC"

  struct Suffix {
    const char* suffix;
    std::int32_t id;
  };
  for (const Suffix& s : {Suffix{"shd", c.MATERIAL_SHADERS}, Suffix{"pic", c.PICTURES}, Suffix{"???", c.NSELECTIONS},
                          Suffix{"hrc", c.MODELS}, Suffix{"xyz", -1}, Suffix{nullptr, -1}})
    EXPECT_EQ(SI_edGetChapterFromSuffix(SI_NB_CHAPTERS, s.suffix), s.id) << (s.suffix ? s.suffix : "null");
  // Only the dictionary's lists are searched.
  EXPECT_EQ(SI_edGetChapterFromSuffix(8, "hrc"), -1);

  struct Ascii {
    std::int32_t id;
    int plain, optional;
  };
  // The second argument also admits chapters whose ASCII file is optional: MODELS and STRUCT_KEYS
  // go from 0 to 1, SCENES and LIGHT_SHADERS are 1 either way, and SHAPES and CLUSTERS stay 0.
  for (const Ascii& a : {Ascii{c.MODELS, 0, 1}, Ascii{c.SCENES, 1, 1}, Ascii{c.SHAPES, 0, 0},
                         Ascii{c.LIGHT_SHADERS, 1, 1}, Ascii{c.STRUCT_KEYS, 0, 1}, Ascii{c.CLUSTERS, 0, 0}}) {
    EXPECT_EQ(SI_dbIsChapterWithAsciiFile(a.id, 0), a.plain) << a.id;
    EXPECT_EQ(SI_dbIsChapterWithAsciiFile(a.id, 1), a.optional) << a.id;
  }
}

TEST_F(Chapters, UnloadedIdsMatchNothing) {
  // Drops the row numbering from SetUp so that it can't supply an id to the checks below. TearDown
  // assigns the same value again, which changes nothing.
  SI_cid = saved_;
  SI_ChapterIds fresh = SI_DBCID;
  EXPECT_EQ(fresh.MODELS, -1);
  EXPECT_EQ(SI_chapterIdOfRow(fresh, SI_ROW_SCENES), -1);
  EXPECT_EQ(SI_chapterIdOfRow(fresh, 33), -1);
}

// Cleaning names and prefixes, in place on a malloc'd copy.
std::string cleaned(const std::string& text, int isPrefix) {
  // The copy is handed over: from here on only the returned pointer is used and freed. It is null
  // for an empty name, which std::free accepts but std::string doesn't, hence the "<null>" text.
  char* s = SI_dbnameCheckValidity(dk_strdup(text.c_str()), isPrefix);
  std::string r = s ? s : "<null>";
  std::free(s);
  return r;
}

TEST(DbNames, Cleaning) {
  struct Case {
    std::string text;
    int isPrefix;
    std::string result;
  };
  // Names are cut to 99 characters. A dash inside a plain name stays, but in a prefix it becomes
  // an underscore, since a dash is what ends the prefix in a full name. A leading dash is replaced
  // in both kinds, and then later ones go too: "-a-b" gives "_a_b". A final dot is replaced only
  // in a prefix.
  for (const Case& c : {Case{std::string(150, 'n'), 0, std::string(99, 'n')}, Case{"my file", 0, "my_file"},
                        Case{"a/b", 0, "a_b"}, Case{"x(1)", 0, "x_1_"}, Case{"ab.", 1, "ab_"}, Case{"ab.", 0, "ab."},
                        Case{"-x", 0, "_x"}, Case{"a-b", 0, "a-b"}, Case{"a-b", 1, "a_b"}, Case{"-a-b", 0, "_a_b"},
                        Case{"a.b", 1, "a.b"}, Case{"A_z9~", 0, "A_z9_"}, Case{"", 0, "<null>"}})
    EXPECT_EQ(cleaned(c.text, c.isPrefix), c.result) << c.text << " prefix " << c.isPrefix;
}

TEST(DbNames, BuildingNames) {
  SI_DbListNode* node = SI_dbListNodeAllocate();
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(node->subDir, "");
  EXPECT_STREQ(node->major, "1");
  EXPECT_STREQ(node->minor, "0");
  node->prefix = dk_strdup("my pfx");
  node->name = dk_strdup(std::string(300, 'b').c_str());
  // Formatting cleans both parts first: the space in the prefix becomes an underscore and the 300
  // letters are cut to 99. The default version 1-0 then follows a dot, which makes 7 + 99 + 4 =
  // 110 characters.
  node->fullName = SI_dbFormatFullName(node);
  EXPECT_EQ(std::string(node->fullName), "my_pfx-" + std::string(99, 'b') + ".1-0");

  // A prefix that cleans to nothing leaves the field null, not dangling.
  std::free(node->prefix);
  node->prefix = dk_strdup("");
  std::string base;
  // With no prefix left, the base is the bare name, without the joining dash.
  SI_dbfilenameSetPrefix(base, node);
  EXPECT_EQ(node->prefix, nullptr);
  EXPECT_EQ(base, std::string(99, 'b'));
  // The prefix has to be set again because the call above left it null. For the same empty prefix
  // SI_dbfilenameSetPrjName keeps the dash that SI_dbfilenameSetPrefix leaves out.
  node->prefix = dk_strdup("");
  SI_dbfilenameSetPrjName(base, node);
  EXPECT_EQ(base, "-" + std::string(99, 'b'));
  SI_dbListNodeFree(node);
  SI_dbListNodeFree(nullptr);

  // The suffix is added unless the name already ends with it (three
  // letters as most chapters have, or four).
  const struct {
    const char *name, *suffix, *want;
  } suffixes[] = {
      {"ball.1-0", "hrc", "ball.1-0.hrc"},     {"ball.1-0.hrc", "hrc", "ball.1-0.hrc"},
      {"wood.2-0.t3D", "t3D", "wood.2-0.t3D"},  {"wood.2-0.t3d", "t3D", "wood.2-0.t3d.t3D"},
      {"x.spdx", "spdx", "x.spdx"},             {"xspdx", "spdx", "xspdx.spdx"},
      {"xhrc", "hrc", "xhrc.hrc"},              {".hrc", "hrc", ".hrc.hrc"},
      {"a.hrc", "rc", "a.hrc.rc"},              {"ab", "hrc", "ab.hrc"},
      {nullptr, "dsc", ".dsc"},                 {"ball.1-0", "", "ball.1-0"},
  };
  // A suffix counts as present only after a dot with something before it, and in the same case:
  // "xhrc", ".hrc" and "wood.2-0.t3d" all get one added. An empty suffix adds no dot. The result
  // is a heap string for the caller to free, even when the text is unchanged.
  for (const auto& c : suffixes) {
    char* s = SI_dbfilenameAddSuffix(c.name, c.suffix);
    EXPECT_STREQ(s, c.want) << (c.name ? c.name : "(null)") << " + " << c.suffix;
    std::free(s);
  }
  EXPECT_EQ(si_dbNameIsPicture("sky.1-0.pic"), 1);
  EXPECT_EQ(si_dbNameIsPicture("pic"), 0);
  EXPECT_STREQ(SI_dbfilenameRemovePath("/db/MODELS/ball.hrc"), "ball.hrc");
  // Without a slash the fallback is returned, not the path itself.
  EXPECT_STREQ(SI_dbfileGetNameFromPath("ball.hrc", "fb"), "fb");
  EXPECT_STREQ(SI_dbfileGetNameFromPath("d/ball.hrc", "fb"), "ball.hrc");
}

TEST(DbNames, VersionsAndSplitting) {
  struct Version {
    const char* text;
    int valid, major, minor;
  };
  // Both numbers must be free of leading zeros, joined by a dash, followed by nothing, and small
  // enough for an int. On a rejected string the outputs read 0.
  for (const Version& v : {Version{"1-0", 1, 1, 0}, Version{"12-3", 1, 12, 3}, Version{"01-0", 0, 0, 0},
                           Version{"1-0a", 0, 0, 0}, Version{"1_0", 0, 0, 0}, Version{"", 0, 0, 0},
                           Version{"99999999999999999999-0", 0, 0, 0}}) {
    int major = 0, minor = 0;
    EXPECT_EQ(SI_dbCheckVersionString(v.text, &major, &minor), v.valid) << v.text;
    EXPECT_EQ(major, v.major) << v.text;
    EXPECT_EQ(minor, v.minor) << v.text;
  }

  struct Split {
    const char* file;
    const char *prefix, *name, *major, *minor, *suffix;
  };
  // A valid version is what lets the suffix be kept. In "ball.01-0.hrc" the leading zero spoils
  // the version, so it falls back to 1-0 and "hrc" is dropped; "a.b.c.d" loses its last two parts
  // in the same way. A dash at the start or right after a dot belongs to the name and doesn't end
  // a prefix.
  for (const Split& c : {Split{"pfx-ball.3-1.hrc", "pfx", "ball", "3", "1", "hrc"},
                         Split{"ball.01-0.hrc", "", "ball", "1", "0", ""}, Split{"ball.1-0", "", "ball", "1", "0", ""},
                         Split{"ball.dsc", "", "ball", "1", "0", ""}, Split{"ball", "", "ball", "1", "0", ""},
                         Split{"a.b.c.d", "", "a.b", "1", "0", ""}, Split{"-x.2-0.hrc", "", "-x", "2", "0", "hrc"},
                         Split{"a.-b.1-0.shd", "", "a.-b", "1", "0", "shd"}}) {
    SI_DbFileNameParts p;
    dbfilenameExpand(c.file, p);
    EXPECT_EQ(p.prefix, c.prefix) << c.file;
    EXPECT_EQ(p.name, c.name) << c.file;
    EXPECT_EQ(p.major, c.major) << c.file;
    EXPECT_EQ(p.minor, c.minor) << c.file;
    EXPECT_EQ(p.suffix, c.suffix) << c.file;
  }
  EXPECT_EQ(si_dbfilenameGetMajor("ball.12-3.hrc"), 12);
  // Here a major number that is too large is held at the int maximum, where
  // SI_dbCheckVersionString rejects it. A name without a version gives 0, not the default 1 that
  // splitting fills in.
  EXPECT_EQ(si_dbfilenameGetMajor("obj.99999999999999999999-0"), 2147483647);
  EXPECT_EQ(si_dbfilenameGetMajor("ball"), 0);
  EXPECT_EQ(si_dbfilenameBaseKey("pfx-ball.3-1"), "pfx_ball");
  EXPECT_EQ(si_dbfilenameBaseKey("ball.3-1"), "ball");
}

TEST(DbNames, ListingFilters) {
  struct Case {
    const char *file, *base, *minor;
    int match;
  };
  // The base must match whole, neither shorter nor longer, and a null minor accepts any version.
  // "ball.hrc" has no version to compare, so it passes even when minor 1 is asked for, but "ball"
  // without a suffix doesn't.
  for (const Case& c : {Case{"pfx-ball.2-0.hrc", "pfx-ball", nullptr, 1}, Case{"pfx-ball.2-0.hrc", "pfx-bal", nullptr, 0},
                        Case{"pfx-ball.2-0.hrc", "pfx-ball2", nullptr, 0}, Case{"pfx-ball.2-0.hrc", "pfx-ball", "0", 1},
                        Case{"pfx-ball.2-0.hrc", "pfx-ball", "1", 0}, Case{"ball.icn", "ball", nullptr, 0},
                        Case{"ball.hrc", "ball", "1", 1}, Case{"ball", "ball", nullptr, 0}})
    EXPECT_EQ(si_dbBaseNameFilter(c.file, c.base, c.minor), c.match) << c.file << " " << c.base;
  EXPECT_EQ(si_dbSuffixFilter("ball.1-0.hrc", "hrc"), 1);
  EXPECT_EQ(si_dbSuffixFilter("ball.1-0.hrcx", "hrc"), 0);
  EXPECT_EQ(si_dbSuffixFilter("hrc", "hrc"), 0);
  EXPECT_EQ(si_dbSuffixFilter("x.pic", "all"), 1);
  EXPECT_EQ(si_dbSuffixFilter("x.pic", nullptr), 1);
}

// Environment variables set for one test and put back after it.
class DbPaths : public ::testing::Test {
 protected:
  void set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    // The old value is copied before setenv runs, since setenv may invalidate the pointer from
    // getenv. The flag tells a variable that was unset from one that was empty.
    saved_.push_back({name, old ? std::string(old) : std::string(), old != nullptr});
    setenv(name, value.c_str(), 1);
  }
  void TearDown() override {
    // Goes backwards so that a variable set twice in one test ends with its oldest value, the one
    // from before the test.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->had)
        setenv(it->name.c_str(), it->value.c_str(), 1);
      else
        unsetenv(it->name.c_str());
    }
  }
  struct Saved {
    std::string name, value;
    bool had;
  };
  std::vector<Saved> saved_;
};

TEST_F(DbPaths, VariablesUsersAndDots) {
  set("TOP", "/mnt");
  set("TOP.x", "/dotted");
  set("VX_T77_A", "/r$TOP");
  std::string r;
  struct Case {
    const char *path, *result;
  };
  // A dot is part of a variable's name, so "$TOP.x" isn't TOP followed by ".x". Values are
  // expanded in turn: "/r$TOP" becomes "/r/mnt". Unset variables stay as written, and so does a
  // ".." with no directory left to remove.
  for (const Case& c : {Case{"$TOP/db", "/mnt/db"}, Case{"$TOP.x/db", "/dotted/db"}, Case{"$VX_T77_A/b", "/r/mnt/b"},
                        Case{"$VX_T77_UNSET/b", "$VX_T77_UNSET/b"}, Case{"/a/b/../c", "/a/c"}, Case{"/a/../../b", "/../b"},
                        Case{"/a/b/..", "/a"}, Case{"/a/b/", "/a/b/"}, Case{"../a/", "../a"}, Case{"$TOP/x/../y", "/mnt/y"}}) {
    SI_dbPathExpandShortCuts(c.path, r);
    EXPECT_EQ(r, c.result) << c.path;
  }
  EXPECT_EQ(SI_dbPathExpandEnvVars("/plain", r), 0);
  EXPECT_EQ(SI_dbPathExpandEnvVars("$TOP", r), 1);

  set("HOME", "/home/u");
  SI_dbPathExpandShortCuts("~", r);
  EXPECT_EQ(r, "/home/u");
  SI_dbPathExpandShortCuts("~/x", r);
  EXPECT_EQ(r, "/home/u/x");
  const passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  // Copied at once, because getpwuid returns static storage that a later user lookup may
  // overwrite.
  std::string me = pw->pw_name, home = pw->pw_dir;
  // A named user's directory comes from the password entry, not from HOME, which was set to
  // another path above.
  SI_dbPathExpandShortCuts(("~" + me + "/x").c_str(), r);
  EXPECT_EQ(r, home + "/x");
  SI_dbPathExpandShortCuts(("~" + me + "/").c_str(), r);
  EXPECT_EQ(r, home);
  r = "kept";
  EXPECT_EQ(SI_dbPathExpandUserString("~vx_no_such_user_t77/x", r), 0);
  EXPECT_EQ(r, "kept");
}

TEST_F(DbPaths, SelfNamingVariableEnds) {
  set("VX_T77_X", "a$VX_T77_X");
  std::string r;
  // Each round turns "$VX_T77_X" into "a$VX_T77_X", one character longer, so only the length limit
  // ends the expansion. The result is a run of a's with the 9-character reference still unexpanded
  // at its end.
  EXPECT_EQ(SI_dbPathExpandEnvVars("$VX_T77_X", r), 1);
  EXPECT_GT(r.size(), SI_DBPATH_MAX);
  EXPECT_LT(r.size(), SI_DBPATH_MAX + 32);
  EXPECT_EQ(r.find_first_not_of('a'), r.size() - std::strlen("$VX_T77_X"));

  // A name longer than 127 characters is not looked up.
  std::string longName(200, 'V');
  set(longName.c_str(), "/v");
  SI_dbPathExpandEnvVars(("$" + longName).c_str(), r);
  EXPECT_EQ(r, "$" + longName);
}

}  // namespace
