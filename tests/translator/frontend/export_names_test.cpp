// Export name uniquing: the four number forms, cleaning of the base name,
// categories, the recent-name cache being replaced, names of any length,
// long runs of equal names and names legal for the target format.
#include <unordered_set>

#include "export_io_test_support.h"
#include "translator/frontend/export_io.h"
#include "translator/frontend/export_names.h"

using namespace export_io_test;

namespace {

class Export_Names_Test : public Export_IO_Test {
 protected:
  void SetUp() override {
    Export_IO_Test::SetUp();
    LX_Export_MakeNameUnique_Init();
  }
  void TearDown() override {
    LX_Export_MakeNameUnique_Shutdown();
    Export_IO_Test::TearDown();
  }
  // The names given out for the bases in turn.
  static std::vector<std::string> run(const std::vector<const char*>& bases, LdToken category = Lt_INSTANCE,
                                      int plain = 0, int underscore = 0) {
    std::vector<std::string> out;
    for (const char* base : bases) {
      std::string unique;
      LX_Export_MakeNameUnique(category, base, unique, static_cast<std::int16_t>(plain),
                               static_cast<std::int16_t>(underscore));
      out.push_back(unique);
    }
    return out;
  }
  using Names = std::vector<std::string>;
};

TEST_F(Export_Names_Test, TheFourNumberForms) {
  struct Case {
    int underscore, plain;
    Names expected;
  } cases[] = {{0, 0, {"Box", "Box #2", "Box #3"}},
               {0, 1, {"Box", "Box 2", "Box 3"}},
               {1, 0, {"Box", "Box_#2", "Box_#3"}},
               {1, 1, {"Box", "Box_2", "Box_3"}}};
  for (const Case& c : cases) {
    LX_Export_MakeNameUnique_Shutdown();
    LX_Export_MakeNameUnique_Init();
    EXPECT_EQ(run({"Box", "Box", "Box"}, Lt_INSTANCE, c.plain, c.underscore), c.expected);
    EXPECT_EQ(num_exported_handle_names, 3);
  }
}

TEST_F(Export_Names_Test, BaseNamesAreCleanedBeforeNumbering) {
  EXPECT_EQ(run({"Box #7", "Box", "Box#", "  Box\t"}), (Names{"Box", "Box #2", "Box #3", "Box #4"}));
  EXPECT_EQ(run({"Part#A", "Part#A", "Part#12x"}), (Names{"Part#A", "Part#A #2", "Part#12x"}));
  EXPECT_EQ(run({"   ", "", "\t#3"}), (Names{"a", "a #2", "a #3"}));
  // A given-out name taken as a base keeps its numbering going.
  EXPECT_EQ(run({"Box #2"}), (Names{"Box #5"}));
}

TEST_F(Export_Names_Test, EachCategoryHasItsOwnNames) {
  EXPECT_EQ(run({"Box"}, Lt_INSTANCE), Names{"Box"});
  EXPECT_EQ(run({"Box"}, Lt_SURFACE), Names{"Box"});
  EXPECT_EQ(run({"Box"}, Lt_TEXTURE), Names{"Box"});
  EXPECT_EQ(run({"Box"}, Lt_SURFACE), Names{"Box #2"});
  EXPECT_EQ(lx_export_name_is_taken(Lt_LIGHT, "Box"), 0);
  EXPECT_EQ(lx_export_name_is_taken(Lt_SURFACE, "Box #2"), 1);
  EXPECT_EQ(num_exported_handle_names, 4);
}

TEST_F(Export_Names_Test, AReplacedCacheEntryIsNumberedAgainstTheNamesGivenOut) {
  EXPECT_EQ(run({"A", "B", "C", "D", "E", "A", "A"}), (Names{"A", "B", "C", "D", "E", "A #2", "A #3"}));
  // The stamps count up per call; E took A's entry, the oldest.
  std::string unique;
  const std::uint16_t stamp = LX_Export_MakeNameUnique(Lt_INSTANCE, "E", unique, 0, 0);
  EXPECT_EQ(stamp, 8);
  EXPECT_EQ(unique, "E #2");
}

TEST_F(Export_Names_Test, InitKeepsTheNamesShutdownForgetsThem) {
  EXPECT_EQ(run({"Box"}), Names{"Box"});
  LX_Export_MakeNameUnique_Init();
  EXPECT_EQ(run({"Box"}), Names{"Box #2"});
  LX_Export_MakeNameUnique_Shutdown();
  EXPECT_EQ(num_exported_handle_names, 0);
  LX_Export_MakeNameUnique_Init();
  EXPECT_EQ(run({"Box"}), Names{"Box"});
}

TEST_F(Export_Names_Test, TheOutputMayBeTheBaseNameAndNamesMayBeLong) {
  std::string name = "Lamp";
  LX_Export_MakeNameUnique(Lt_LIGHT, name.c_str(), name, 1, 1);
  EXPECT_EQ(name, "Lamp");
  LX_Export_MakeNameUnique(Lt_LIGHT, name.c_str(), name, 1, 1);
  EXPECT_EQ(name, "Lamp_2");

  const std::string long_base = std::string(4000, 'x') + " #12";
  const Names got = run({long_base.c_str(), long_base.c_str()});
  EXPECT_EQ(got[0], std::string(4000, 'x'));
  EXPECT_EQ(got[1], std::string(4000, 'x') + " #2");
}

TEST_F(Export_Names_Test, LongRunsOfEqualNamesStayUniqueEvenWhenTheCacheIsBusy) {
  // Equal names interleaved with more other names than the cache holds, so
  // that the cache never remembers "Box"; numbers run past 16 bits.
  constexpr int kRun = 40000;
  std::unordered_set<std::string> seen;
  std::string unique;
  const char* others[] = {"a", "b", "c", "d", "e"};
  for (int i = 1; i <= kRun; ++i) {
    LX_Export_MakeNameUnique(Lt_INSTANCE, "Box", unique, 1, 1);
    EXPECT_EQ(unique, i == 1 ? std::string("Box") : "Box_" + std::to_string(i));
    ASSERT_TRUE(seen.insert(unique).second);
    if (i % 8 == 0)
      for (const char* o : others) LX_Export_MakeNameUnique(Lt_SURFACE, o, unique, 1, 1);
  }
  EXPECT_EQ(num_exported_handle_names, kRun + kRun / 8 * 5);
  // A name the run skipped over because another base gave it out first.
  EXPECT_EQ(run({"Box_40001", "Box"}, Lt_INSTANCE, 1, 1), (Names{"Box_40001", "Box_40002"}));
}

TEST_F(Export_Names_Test, LegalThenUniqueGivesNamesTheTargetFormatTakes) {
  // Names that are legal only after the writer's cleaning must be made
  // unique after it, not before: "Box.1" and "Box 1" both become "Box_1".
  Names got;
  for (const char* scene_name : {"Box.1", "Box 1", "Box_1", "B\xc3\xb6x"}) {
    std::string unique;
    LX_Export_MakeNameUnique(Lt_INSTANCE, Export_IO_Legal_Name(scene_name).c_str(), unique, 1, 1);
    got.push_back(unique);
  }
  EXPECT_EQ(got, (Names{"Box_1", "Box_1_2", "Box_1_3", "B__x"}));
  for (const std::string& n : got) EXPECT_EQ(Export_IO_Legal_Name(n), n);
}

}  // namespace
