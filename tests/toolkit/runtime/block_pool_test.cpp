// The block pool: a random trace of allocations, frees and reallocations
// checked against a shadow model (contents, alignment, no overlap, the
// statistics), the chunk figures, merging of neighbours, blocks given back
// and the table's growth, and pointers the pool did not hand out.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "tests/support/report_capture.h"
#include "toolkit/runtime/block_pool.h"

namespace {

// Opens the pool before each test and closes it afterwards, even if the test still holds pointers,
// so each test counts blocks and chunks from a newly opened pool. The report capture is a member,
// so it exists before the pool opens and until after it closes. Plain allocations go through take,
// and the pool's own figures are then compared with what the preceding calls must have left.
class BlockPool : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(LX_BLM_InitMemoryAllocator(), 1); }
  void TearDown() override { LX_BLM_CloseMemoryAllocator(); }
  vx_reports::Capture capture_;
  static void* take(std::int64_t size) { return LX_BLM_NewMemoryPtr("test", 0, 0, size); }
};

TEST_F(BlockPool, ARandomTraceAgreesWithAShadowModel) {
  struct Held {
    std::int64_t size;
    unsigned char fill;
  };
  std::map<unsigned char*, Held> held;
  std::mt19937 random(1234);
  std::uniform_int_distribution<int> action(0, 9), small(1, 300), large(1, 300000);
  const auto check = [](unsigned char* p, const Held& h) {
    for (std::int64_t i = 0; i < h.size; ++i)
      if (p[i] != h.fill) return false;
    return true;
  };
  for (int step = 0; step < 20000; ++step) {
    const int a = action(random);
    // Actions 0 to 4 allocate, 5 to 7 free and 8 or 9 reallocate, so the held set tends to grow.
    if (a < 5 || held.empty()) {
      const std::int64_t size = step % 997 == 0 ? large(random) : small(random);
      auto* p = static_cast<unsigned char*>(take(size));
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
      ASSERT_GE(LX_BLM_SizeMemoryPtr(p), size);
      // The low byte of the step: step 300 writes 44. Fills repeat after 256 steps, so the address
      // checks below are needed too.
      const unsigned char fill = static_cast<unsigned char>(step);
      std::memset(p, fill, static_cast<std::size_t>(size));
      // Held ranges are already disjoint, so only the nearest one on each side can overlap. A
      // pointer handed out twice turns up as next itself and fails, since size is at least 1.
      auto next = held.lower_bound(p);
      if (next != held.end()) ASSERT_LE(p + size, next->first) << "overlaps the next pointer";
      if (next != held.begin()) {
        auto before = std::prev(next);
        ASSERT_LE(before->first + before->second.size, p) << "overlaps the previous pointer";
      }
      held[p] = {size, fill};
    } else {
      auto it = held.begin();
      std::advance(it, std::uniform_int_distribution<std::size_t>(0, held.size() - 1)(random));
      ASSERT_TRUE(check(it->first, it->second)) << "contents changed at step " << step;
      if (a < 8) {
        LX_BLM_FreeMemoryPtr(it->first);
        held.erase(it);
      } else {
        const std::int64_t size = small(random);
        auto* p = static_cast<unsigned char*>(LX_BLM_ReallocMemoryPtr("test", 0, 0, it->first, size));
        ASSERT_NE(p, nullptr);
        Held h = it->second;
        held.erase(it);
        // Growing from 10 to 25 fills bytes 10 to 24; shrinking fills none. The kept bytes are
        // checked when this pointer is next picked, or at the end.
        for (std::int64_t i = std::min(size, h.size); i < size; ++i) p[i] = h.fill;
        h.size = size;
        held[p] = h;
      }
    }
  }
  std::int64_t stats[4];
  LX_BLM_MemoryStats(stats);
  EXPECT_EQ(stats[0], 0);
  EXPECT_EQ(stats[3], static_cast<std::int64_t>(held.size()));
  // One 16-byte header for each held pointer, whatever its size.
  EXPECT_EQ(stats[2], 16 * stats[3]);
  for (auto& [p, h] : held) {
    EXPECT_TRUE(check(p, h));
    LX_BLM_FreeMemoryPtr(p);
  }
  EXPECT_EQ(LX_BLM_High_Water(), 0);
  EXPECT_EQ(vx_reports::key_list(vx_reports::Join::blank_after_each), "");
}

TEST_F(BlockPool, ChunkFiguresAndABlockOfItsOwnForALargeRequest) {
  void* one = take(1);
  void* two = take(1);
  EXPECT_EQ(LX_BLM_SizeMemoryPtr(one), 16);
  // Each 1-byte request takes a 32-byte chunk: header and 16 data bytes.
  EXPECT_EQ(static_cast<unsigned char*>(two) - static_cast<unsigned char*>(one), 32);
  void* big = take(LX_BLM_STANDARD_DATA);
  EXPECT_EQ(LX_BLM_High_Water(), 2);
  EXPECT_EQ(LX_BLM_Block_Chunks(1), 1);  // exactly its own chunk
  LX_BLM_FreeMemoryPtr(big);
  EXPECT_EQ(LX_BLM_High_Water(), 1);
  LX_BLM_FreeMemoryPtr(one);
  LX_BLM_FreeMemoryPtr(two);
  EXPECT_EQ(LX_BLM_High_Water(), 0);  // the pool stays open without a block
  EXPECT_NE(take(8), nullptr);
  EXPECT_EQ(LX_BLM_High_Water(), 1);
}

TEST_F(BlockPool, FreeingMiddleThenLeftThenRightMergesThem) {
  void* left = take(40);
  void* middle = take(40);
  void* right = take(40);
  // Keeps right from bordering the free rest of the block; merging with that too would lower the
  // chunk count by 3 instead of 2.
  void* keep = take(40);
  const std::int32_t chunks = LX_BLM_Block_Chunks(0);
  LX_BLM_FreeMemoryPtr(middle);
  LX_BLM_FreeMemoryPtr(left);
  LX_BLM_FreeMemoryPtr(right);
  EXPECT_EQ(LX_BLM_Block_Chunks(0), chunks - 2);
  // The merged space is handed out again from the lowest free chunk.
  void* again = take(3 * 48 + 32);
  // Each 40-byte request takes 48 data bytes and a 16-byte header, so the merged chunk has 3 * 64
  // = 192 bytes. Less one header that is 176, exactly the 3 * 48 + 32 requested.
  EXPECT_EQ(again, left);
  EXPECT_EQ(LX_BLM_IsPtr(keep), 1);
}

TEST_F(BlockPool, TheTableGrowsBy128Slots) {
  EXPECT_EQ(LX_BLM_Table_Capacity(), 128);
  std::vector<void*> blocks;
  // Each request nearly fills a block, so no two share one, and the 129th block needs a slot
  // beyond the first 128.
  for (int i = 0; i < 129; ++i) blocks.push_back(take(LX_BLM_STANDARD_DATA - 64));
  EXPECT_EQ(LX_BLM_Table_Capacity(), 256);
  EXPECT_EQ(LX_BLM_High_Water(), 129);
  for (void* p : blocks) LX_BLM_FreeMemoryPtr(p);
  EXPECT_EQ(LX_BLM_High_Water(), 0);
}

TEST_F(BlockPool, PointersThePoolDidNotHandOutOrAlreadyFreed) {
  void* p = take(24);
  int outside = 0;
  EXPECT_EQ(LX_BLM_IsPtr(p), 1);
  EXPECT_EQ(LX_BLM_IsPtr(&outside), 0);
  EXPECT_EQ(LX_BLM_IsPtr(nullptr), 0);
  EXPECT_EQ(LX_BLM_IsPtrRange(p), 1);
  EXPECT_EQ(LX_BLM_IsPtr(static_cast<unsigned char*>(p) + 16), 0);  // inside, not a chunk's start
  // Holding q keeps the block in the pool when p is freed, so the second free of p meets a block
  // that still exists.
  void* q = take(24);
  LX_BLM_FreeMemoryPtr(p);
  EXPECT_EQ(LX_BLM_IsPtr(p), 0);
  LX_BLM_FreeMemoryPtr(p);
  LX_BLM_FreeMemoryPtr(&outside);
  EXPECT_EQ(vx_reports::count("ERR_POOL_BAD_FREE"), 2);
  EXPECT_EQ(LX_BLM_IsPtr(q), 1);
  // With 1 as the third argument, a request of 2^40 bytes that cannot be met returns null without
  // the fatal report.
  EXPECT_EQ(LX_BLM_NewMemoryPtr("test", 0, 1, std::int64_t{1} << 40), nullptr);
  EXPECT_EQ(vx_reports::count("FATAL_OUT_OF_MEM"), 0);
}

TEST_F(BlockPool, ClearedCopiedAndDuplicated) {
  auto* p = static_cast<unsigned char*>(LX_BLM_NewMemoryPtr("test", 1, 0, 100));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0);
  LX_BLM_SetMemory(p, 100, 7);
  auto* d = static_cast<unsigned char*>(LX_BLM_DuplicateMemoryPtr(p));
  EXPECT_EQ(LX_BLM_CompareMemory(p, d, 100), 1);
  // Every byte involved is 7, so p keeps its contents and the final mismatch comes from the 10
  // cleared bytes of d.
  LX_BLM_CopyMemory(p, p + 1, 50);  // overlapping
  LX_BLM_ClearMemory(d, 10);
  EXPECT_EQ(d[9], 0);
  EXPECT_EQ(LX_BLM_CompareMemory(p, d, 100), 0);
}

}  // namespace
