// Element file name strings, the kit's allocators and its host stubs.
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbdk/dk_memory.h"
#include "dbdk/dk_strings.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

// Checks the name helpers, the allocators and the process storage with fixed inputs and their
// exact results. The tests share no data of their own; process storage is global, and its test
// puts it back with DK_settingsReset.
class StringsMemory : public dk_test::Dk_Test {};

TEST_F(StringsMemory, StripSuffix) {
  struct Case {
    const char* path;
    const char* result;
  };
  // A suffix counts only after the last slash, so "a.b/c" stays whole, and "-0" shows that not
  // everything after a dot is one.
  for (const Case& c : {Case{"ball.1-0.hrc", "ball.1-0"}, Case{"ball.1-0", "ball.1-0"}, Case{"ball", "ball"},
                        Case{"a.b/c", "a.b/c"}, Case{"dir.x/ball.hrc", "dir.x/ball"}}) {
    char* r = SI_strStripSuffix(c.path);
    EXPECT_STREQ(r, c.result) << c.path;
    std::free(r);
  }
}

TEST_F(StringsMemory, SequenceNumbers) {
  struct Case {
    const char* name;
    long number;
    const char* stripped;
  };
  // Number and stripping follow different rules: "shot.12a" gives 12 from its leading digits, yet
  // keeps its ending because a letter follows. Too many digits stop at the largest long.
  for (const Case& c : {Case{"shot.0012", 12, "shot"}, Case{"shot.12a", 12, "shot.12a"}, Case{"shot.-3", -3, "shot"},
                        Case{"shot.pic", -1, "shot.pic"}, Case{"shot", -1, "shot"}, Case{"shot.", -1, "shot"},
                        Case{"shot.1-2", 1, "shot.1-2"}, Case{"shot.99999999999999999999", 9223372036854775807L,
                                                              "shot"}}) {
    EXPECT_EQ(SI_strGetSeqNum(c.name), c.number) << c.name;
    std::string copy = c.name;
    EXPECT_EQ(SI_strStripDigit(copy.data()), copy.data());
    EXPECT_STREQ(copy.c_str(), c.stripped) << c.name;
  }
}

TEST_F(StringsMemory, Allocators) {
  EXPECT_EQ(SI_malloc(0), nullptr);
  EXPECT_EQ(SI_malloc(-4), nullptr);
  EXPECT_EQ(SI_calloc(0, 8), nullptr);
  auto* five = static_cast<unsigned char*>(SI_malloc(5));
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(five[0], 111);
  EXPECT_EQ(five[4], 107);
  // A new size of 0 returns the block unchanged and does not free it, so five is still valid for
  // the next call.
  EXPECT_EQ(SI_realloc(five, 0, 5), five);
  five = static_cast<unsigned char*>(SI_realloc(five, 9, 5));
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(five[0], 111);
  std::free(five);
  auto* one = static_cast<unsigned char*>(SI_malloc(1));
  // In a block of one byte the first is also the last, and the end mark 107 wins over 111.
  EXPECT_EQ(one[0], 107);
  std::free(one);
  auto* zeros = static_cast<unsigned char*>(SI_calloc(3, 4));
  ASSERT_NE(zeros, nullptr);
  EXPECT_EQ(std::count(zeros, zeros + 12, 0), 12);
  std::free(zeros);
}

TEST_F(StringsMemory, ProcessStorageAndHostStubs) {
  EXPECT_EQ(SI_threadStorageInit(nullptr), 0);
  EXPECT_EQ(SI_procData->elemDictIndex, 0);
  const SI_ProcStorage words = {3, 4, 5};
  EXPECT_EQ(SI_threadStorageInit(&words), 0);
  EXPECT_EQ(SI_procData->elemDictIndex, 3);
  EXPECT_EQ(SI_procData->setupCamera, 5);
  SI_dialogInProgressOpen("title");
  SI_dialogInProgressSet("text", 50);
  EXPECT_EQ(SI_dialogInProgressIsOpen(), 0);
  SI_dialogInProgressClose();
  DK_settingsReset();
  EXPECT_EQ(SI_procData->elemDictIndex, 0);
}

}  // namespace
