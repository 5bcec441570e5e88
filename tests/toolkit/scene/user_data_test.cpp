// User data: storing, replacing, growing, deleting and enumerating named
// blocks of typed data, and refusing bad counts, types and sizes.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/scene/user_data.h"

using namespace scene_test;

// Each case writes named blocks through the Set call, then checks them through the Inquire call or
// straight in curr_scene's user_data array with its count and capacity. That array is shared by
// the calls under test, and the absolute counts expected here hold only if a test starts with no
// entries. Successful calls return 1 and refused ones 0.
class UserData : public SceneTest {};

TEST_F(UserData, StoreReplaceAndInquire) {
  const std::int32_t first[2] = {1, 2};
  const std::int32_t second[3] = {7, 8, 9};
  EXPECT_EQ(Lx_User_Data_Set("u", 5, 2, 3, first), 1);
  // The name is already stored, so this overwrites tag, count and type of the one entry instead of
  // adding a second.
  EXPECT_EQ(Lx_User_Data_Set("u", 6, 3, 4, second), 1);
  EXPECT_EQ(curr_scene->user_data_count, 1);
  unsigned short tag = 0, type = 0;
  long n = 0;
  void* data = nullptr;
  ASSERT_EQ(Lx_User_Data_Inquire("u", &tag, &n, &type, &data), 1);
  EXPECT_EQ(tag, 6);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(type, 4);
  EXPECT_EQ(std::memcmp(data, second, sizeof second), 0);
  EXPECT_NE(data, static_cast<const void*>(second));  // a copy

  // Replacing an entry with its own stored bytes.
  EXPECT_EQ(Lx_User_Data_Set("u", 6, 3, 4, data), 1);
  // The bytes came from the entry's own block, so releasing that block before copying would
  // corrupt them. The pointer is fetched again because a replacement may move the block.
  Lx_User_Data_Inquire("u", &tag, &n, &type, &data);
  EXPECT_EQ(std::memcmp(data, second, sizeof second), 0);
}

TEST_F(UserData, RefusesBadCountsTypesAndSizes) {
  const char bytes[64] = {};
  struct Case {
    long count;
    unsigned short type;
    const void* data;
  };
  const Case cases[] = {
      {0, 1, bytes},                        // no elements
      {-3, 1, bytes},                       // negative
      {1, 8, bytes},                        // no such type
      {1, 0, bytes},                        //
      {1, 1, nullptr},                      // no data
      {LONG_MAX, 7, bytes},                 // count x size overflows
      {LONG_MAX / 64 + 1, 7, bytes},        // just past what size_t holds
      {static_cast<long>(INT_MAX) + 1, 1, bytes},  // more than the count field holds
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lx_User_Data_Set("bad", 1, c.count, c.type, c.data), 0) << c.count << " of type " << c.type;
  }
  EXPECT_EQ(curr_scene->user_data_count, 0);
  EXPECT_EQ(Lx_User_Data_Set(" bad", 1, 1, 1, bytes), 0);
  EXPECT_EQ(count("ERR_BAD_NAME2"), 1);
  // Non-zero starting values show that a failed inquiry clears every output rather than leaving it
  // alone.
  unsigned short tag = 9, type = 9;
  long n = 9;
  void* data = &n;
  EXPECT_EQ(Lx_User_Data_Inquire("bad", &tag, &n, &type, &data), 0);
  EXPECT_EQ(tag, 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(data, nullptr);
}

TEST_F(UserData, TheTwentyFirstEntryGrowsTheArray) {
  for (int i = 0; i < 21; ++i) {
    const std::string name = "e" + std::to_string(i);
    ASSERT_EQ(Lx_User_Data_Set(name.c_str(), 0, 1, 1, "x"), 1);
    // Index 19 is the twentieth entry and still fits in 20 slots; index 20 forces the growth to
    // 40.
    if (i == 19) {
      EXPECT_EQ(curr_scene->user_data_capacity, 20);
    }
  }
  EXPECT_EQ(curr_scene->user_data_capacity, 40);
  for (int i = 0; i < 21; ++i) {
    const std::string name = "e" + std::to_string(i);
    // Null outputs turn the inquiry into a plain existence test.
    EXPECT_EQ(Lx_User_Data_Inquire(name.c_str(), nullptr, nullptr, nullptr, nullptr), 1) << name;
  }
}

TEST_F(UserData, DeleteKeepsTheOrderOfTheRest) {
  for (const char* n : {"a", "b", "c"}) Lx_User_Data_Set(n, 1, 1, 1, n);
  EXPECT_EQ(Lx_User_Data_Delete("a"), 1);
  EXPECT_EQ(Lx_User_Data_Delete("a"), 0);
  ASSERT_EQ(curr_scene->user_data_count, 2);
  EXPECT_STREQ(curr_scene->user_data[0]->name, "b");
  EXPECT_STREQ(curr_scene->user_data[1]->name, "c");
}

TEST_F(UserData, EnumerationMayDeleteEveryEntryItIsGiven) {
  for (const char* n : {"a", "b", "c", "d"}) Lx_User_Data_Set(n, 1, 1, 1, n);
  // Static, so the captureless lambda can reach it; cleared because it outlives a run.
  static std::vector<std::string> seen;
  seen.clear();
  int n = 0;
  Lx_Enumerate(&n, "*", 0, 0, nullptr,
               [](LX_Enum_Info_Struct* info) {
                 seen.push_back(info->name);
                 // Deleting "a" moves "b" to index 0, so an enumeration stepping a live index
                 // would go on to "c" and miss "b".
                 Lx_User_Data_Delete(info->name);
                 return 0;
               },
               Lt_USERDATA, Lt_CMDEND);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(curr_scene->user_data_count, 0);
}
