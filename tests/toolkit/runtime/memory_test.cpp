// Allocators and owned strings.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/memory.h"

namespace {

// Checks how allocation failures surface: the public allocator returns null and lets the program
// go on, while the internal one ends the process. The capturing handler stores severity and key in
// g_reports, so a test can count what was reported.
std::vector<std::pair<int, std::string>> g_reports;
void capture(LdErrorReport* r) { g_reports.emplace_back(r->type, r->label); }

TEST(PublicMemory, NeverFatal) {
  LX_Error_Handler saved = Lv_Error_Handler;
  Lv_Error_Handler = capture;
  g_reports.clear();
  auto* block = static_cast<unsigned char*>(Lx_Alloc_Memory(0, 1, 16));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(block[i], 0);
  Lx_Free_Memory(block);
  EXPECT_EQ(Lx_Alloc_Memory(1, 0, 0), nullptr);
  EXPECT_EQ(Lx_Alloc_Memory(0, 0, -5), nullptr);
  Lx_Free_Memory(nullptr);
  Lv_Error_Handler = saved;
  // Two refused requests and the freeing of null leave one report between them. It is recoverable,
  // although its key begins with FATAL.
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].first, LX_RECOVERABLE);
  EXPECT_EQ(g_reports[0].second, "FATAL_ALLOC_BAD");
}

// Large blocks come in whole 2 MB pages (the block's end is usable up to
// the next 2 MB); a size that cannot be rounded up fails instead of
// wrapping round to a small block.
TEST(HugeBlocks, WholePagesAndNoWrapAround) {
  constexpr std::size_t kHuge = std::size_t{1} << 21;
  for (std::size_t size : {std::size_t{1}, std::size_t{4096}, kHuge / 2, 1228800 + std::size_t{1}, kHuge + 1}) {
    auto* block = static_cast<unsigned char*>(LX_Alloc_Huge_Block(size));
    ASSERT_NE(block, nullptr) << size;
    // Alignment is checked from half a page, 1048576 bytes, upwards. The two small sizes need only
    // be usable.
    if (size >= kHuge / 2) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHuge, 0u) << size;
    std::memset(block, 0x5A, size);
    EXPECT_EQ(block[size - 1], 0x5A);
    std::free(block);
  }
  EXPECT_EQ(LX_Alloc_Huge_Block(SIZE_MAX), nullptr);
  // Rounding up adds 2 MB less 1, which takes this size to exactly SIZE_MAX + 1, or 0 after
  // wrapping. It is the smallest size that wraps.
  EXPECT_EQ(LX_Alloc_Huge_Block(SIZE_MAX - kHuge + 2), nullptr);
}

TEST(OwnedStrings, RepointWithOwnText) {
  char* slot = nullptr;
  LX_Repoint_String(&slot, "world");
  // The source is the slot's own buffer, so the old text must not be freed before it has been
  // copied.
  LX_Repoint_String(&slot, slot);
  EXPECT_STREQ(slot, "world");
  std::string long_name(10000, 'n');
  LX_Repoint_String(&slot, long_name.c_str());
  EXPECT_EQ(std::strlen(slot), long_name.size());
  LX_Free_String(&slot);
  EXPECT_EQ(slot, nullptr);
}

TEST(InternalMemoryDeathTest, BadSizeIsFatal) {
  EXPECT_EXIT(LX_Alloc_Mem("test()", 0, 0, 0), ::testing::ExitedWithCode(1), "cannot allocate a block of 0 bytes");
}

}  // namespace
