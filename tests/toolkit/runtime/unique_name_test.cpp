// Unique handle names: numbering, the "#digits" restart, trimming, the
// cache of recent base names, and very long names.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/unique_name.h"

namespace {

// A stand-in for the scene: the names that exist, by kind.
struct Names {
  std::set<std::pair<LdToken, std::string>> taken;
  int asked = 0;
};

bool taken(LdToken kind, const char* name, void* context) {
  auto* names = static_cast<Names*>(context);
  ++names->asked;
  return names->taken.count({kind, name}) != 0;
}

class UniqueNames : public ::testing::Test {
 protected:
  void SetUp() override {
    LX_Init_Tokens();
    LX_Init_Unique_Name_Cache(cache_);
  }
  void TearDown() override { LX_Reset_Unique_Name_Cache(cache_); }
  // Makes a name and creates the node, as a caller would.
  std::string make(const char* name, LdToken kind = nullptr) {
    if (!kind) kind = Lt_ANIMCHAN;
    std::string out = LX_Make_Unique_Name(&cache_, kind, name, taken, &names_);
    names_.taken.insert({kind, out});
    return out;
  }
  LX_Unique_Name_Cache cache_{};
  Names names_;
};

TEST_F(UniqueNames, NumbersCountUp) {
  EXPECT_EQ(make("Rotation"), "Rotation");
  EXPECT_EQ(make("Rotation"), "Rotation#1");
  EXPECT_EQ(make("Rotation"), "Rotation#2");
  // Another kind has its own names and its own slot.
  EXPECT_EQ(make("Rotation", Lt_ANIMCTRLR), "Rotation");
  EXPECT_EQ(make("Rotation#7"), "Rotation#8");
  names_.taken.insert({Lt_ANIMCHAN, "Rotation#9"});
  EXPECT_EQ(make("Rotation#7"), "Rotation#10");
}

TEST_F(UniqueNames, NameForms) {
  const struct {
    const char* name;
    const char* first_try;
  } cases[] = {
      {"  ", "a"},  {" \tbox\t ", "box"}, {"part#A", "part#A"}, {"part#", "part#1"},
      {"a#1#2", "a#1#3"}, {"#", "a#1"}, {"x#0", "x#1"},
      // Digits too many for the counter are part of the name, not a number.
      {"x#99999999999999999999", "x#99999999999999999999"},
      {"x#2147483647", "x#2147483647"},
      {"y#2147483646", "y#2147483647"},
  };
  for (const auto& c : cases) {
    names_.asked = 0;
    EXPECT_EQ(make(c.name), c.first_try) << c.name;
    EXPECT_EQ(names_.asked, 1) << c.name;
  }
}

TEST_F(UniqueNames, TheCacheForgetsTheLeastRecentlyUsed) {
  for (int i = 0; i < LX_UNIQUE_NAME_SLOTS; ++i) make(("n" + std::to_string(i)).c_str());
  make("n0");  // n0 becomes the most recent; n1 is now the oldest
  EXPECT_EQ(make("n20"), "n20");
  int holding_n1 = 0, holding_n0 = 0;
  for (const auto& slot : cache_.slots) {
    holding_n1 += slot.base_name && std::string(slot.base_name) == "n1";
    holding_n0 += slot.base_name && std::string(slot.base_name) == "n0";
  }
  EXPECT_EQ(holding_n1, 0);
  EXPECT_EQ(holding_n0, 1);
  // Without its slot n1 starts from the bare name again and still ends free.
  names_.asked = 0;
  EXPECT_EQ(make("n1"), "n1#1");
  EXPECT_EQ(names_.asked, 2);
}

TEST_F(UniqueNames, LongNames) {
  for (std::size_t length : {300u, 10000u}) {
    const std::string name(length, 'r');
    EXPECT_EQ(make(name.c_str()), name);
    EXPECT_EQ(make(name.c_str()), name + "#1");
    const std::string digits = name + "#" + std::string(length, '9');
    EXPECT_EQ(make(digits.c_str()), digits);
  }
}

}  // namespace
