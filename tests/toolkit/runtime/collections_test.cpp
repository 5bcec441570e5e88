// Hash tables, element arrays and the two sorts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "toolkit/runtime/element_array.h"
#include "toolkit/runtime/sort.h"
#include "toolkit/runtime/symtab.h"

namespace {

TEST(Symtab, HashValues) {
  EXPECT_EQ(LX_Calc_Hash("abc", 3), 291);
  EXPECT_EQ(LX_Calc_Hash("world", 5), 1404);
  EXPECT_EQ(LX_Calc_Hash("world", 5) % LX_SYMTAB_SIZE, 382);
  EXPECT_EQ(LX_Calc_Hash("", 0), 0);
  // Only the last 16 bytes reach the 16-bit hash.
  const std::string a = std::string(40, 'a') + "0123456789abcdef";
  const std::string b = std::string(40, 'b') + "0123456789abcdef";
  EXPECT_EQ(LX_Calc_Hash(a.data(), a.size()), LX_Calc_Hash(b.data(), b.size()));
}

class SymtabTest : public ::testing::Test {
 protected:
  void SetUp() override { LX_Init_Symtab(&table_, LX_SYMTAB_SIZE); }
  void TearDown() override {
    LX_Free_Symtab(table_, LX_SYMTAB_SIZE);
    std::free(table_);
  }
  LX_Symtab_Entry* look(const std::string& key, void* value = nullptr) {
    return LX_Symlook(table_, LX_SYMTAB_SIZE, key.data(), key.size(), value);
  }
  LX_Symtab table_ = nullptr;
};

TEST_F(SymtabTest, LookupOrInstall) {
  int first = 1, second = 2;
  EXPECT_EQ(look("box", &first), nullptr);
  LX_Symtab_Entry* e = look("box", &second);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->value, &first);
  EXPECT_EQ(e->key_length, 3u);
  EXPECT_EQ(std::memcmp(e->key, "box", 3), 0);
}

TEST_F(SymtabTest, KeysOfOneBucketAndPrefixes) {
  // Equal hashes: the same last 16 bytes behind different heads.
  const std::string a = "A" + std::string(16, 'k'), b = "B" + std::string(16, 'k');
  ASSERT_EQ(LX_Calc_Hash(a.data(), a.size()), LX_Calc_Hash(b.data(), b.size()));
  int va = 1, vb = 2;
  look(a, &va);
  look(b, &vb);
  EXPECT_EQ(look(a)->value, &va);
  EXPECT_EQ(look(b)->value, &vb);
  LX_DeleteSpecificHashEntry(table_, a.c_str(), LX_SYMTAB_SIZE);
  EXPECT_EQ(look(b)->value, &vb);
  EXPECT_EQ(look(a, &vb), nullptr);  // gone, so installed anew

  // A probe longer or shorter than a stored key never matches it, and a
  // short stored key is never read past its end (ASan watches the copy).
  int vs = 3;
  look("ab", &vs);
  EXPECT_EQ(look("abc"), nullptr);
  EXPECT_EQ(look("a"), nullptr);
  EXPECT_EQ(look("ab")->value, &vs);
  // Deleting a key that is absent, empty or null changes nothing.
  LX_DeleteSpecificHashEntry(table_, "zz", LX_SYMTAB_SIZE);
  LX_DeleteSpecificHashEntry(table_, "", LX_SYMTAB_SIZE);
  LX_DeleteSpecificHashEntry(table_, nullptr, LX_SYMTAB_SIZE);
  EXPECT_EQ(look("ab")->value, &vs);
}

TEST_F(SymtabTest, LongNames) {
  for (std::size_t length : {300u, 10000u}) {
    std::string name(length, 'x');
    name.back() = 'y';
    int v = 0;
    EXPECT_EQ(look(name, &v), nullptr);
    ASSERT_NE(look(name), nullptr);
    EXPECT_EQ(look(name)->key_length, length);
    EXPECT_EQ(look(name.substr(0, length - 1)), nullptr);
    LX_DeleteSpecificHashEntry(table_, name.c_str(), LX_SYMTAB_SIZE);
    EXPECT_EQ(look(name, &v), nullptr);
  }
}

TEST(ElementArray, ChunksReadInOrder) {
  LX_Element_Array array = nullptr;
  std::vector<int*> got;
  for (int i = 0; i < 10; ++i) {
    auto* e = static_cast<int*>(LX_Get_Element(&array, sizeof(int), 4));
    *e = i * 10;
    got.push_back(e);
  }
  // The fifth element opens a second chunk; earlier elements never move.
  EXPECT_NE(array, array->first);
  EXPECT_EQ(array->first->next->storage, reinterpret_cast<unsigned char*>(got[4]));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(*got[i], i * 10);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(*static_cast<int*>(LX_Retrieve_Element_Rel(i == 0, array)), i * 10);
  // Index 5: the second element of the second chunk; then reading on.
  EXPECT_EQ(LX_Retrieve_Element_Abs(5, array), got[5]);
  EXPECT_EQ(LX_Retrieve_Element_Rel(0, array), got[6]);
  EXPECT_EQ(LX_Retrieve_Element_Abs(3, array), got[3]);
  EXPECT_EQ(LX_Retrieve_Element_Rel(0, array), got[4]);
  // Storage is aligned for any element type.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(got[0]) % alignof(std::max_align_t), 0u);
  LX_Free_Element_Array(&array);
  EXPECT_EQ(array, nullptr);
  LX_Free_Element_Array(&array);
}

TEST(ElementArrayDeathTest, ReadingPastTheEndIsFatal) {
  LX_Element_Array array = nullptr;
  for (int i = 0; i < 5; ++i) *static_cast<int*>(LX_Get_Element(&array, sizeof(int), 4)) = i;
  // Element 5 lies in the allocated chunk but was never handed out.
  EXPECT_EXIT(LX_Retrieve_Element_Abs(5, array), ::testing::ExitedWithCode(1), "past the end");
  EXPECT_EXIT(LX_Retrieve_Element_Abs(-1, array), ::testing::ExitedWithCode(1), "past the end");
  EXPECT_EXIT(
      {
        LX_Retrieve_Element_Abs(4, array);
        LX_Retrieve_Element_Rel(0, array);
      },
      ::testing::ExitedWithCode(1), "read past the last element");
  EXPECT_EXIT(LX_Retrieve_Element_Rel(1, nullptr), ::testing::ExitedWithCode(1), "read past the last element");
  LX_Free_Element_Array(&array);
}

struct Record {
  int key;
  int payload;
};

int compare_records(const void* a, const void* b) {
  const int x = static_cast<const Record*>(a)->key, y = static_cast<const Record*>(b)->key;
  return (x > y) - (x < y);
}

int calls = 0;
int counting_compare(const void* a, const void* b) {
  ++calls;
  return compare_records(a, b);
}

std::vector<Record> random_records(std::size_t n, int range, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> key(0, range);
  std::vector<Record> r(n);
  for (std::size_t i = 0; i < n; ++i) r[i] = {key(rng), static_cast<int>(i)};
  return r;
}

// Sorted by key, and the same records as before (no loss, no duplication).
void expect_sorted_like_std(std::vector<Record> records, void (*sort)(void*, std::size_t, std::size_t,
                                                                       LX_Compare_Function)) {
  std::vector<Record> expected = records;
  std::sort(expected.begin(), expected.end(), [](const Record& a, const Record& b) { return a.key < b.key; });
  sort(records.data(), records.size(), sizeof(Record), compare_records);
  for (std::size_t i = 0; i < records.size(); ++i) ASSERT_EQ(records[i].key, expected[i].key) << i;
  auto by_payload = [](const Record& a, const Record& b) { return a.payload < b.payload; };
  std::sort(records.begin(), records.end(), by_payload);
  std::sort(expected.begin(), expected.end(), by_payload);
  for (std::size_t i = 0; i < records.size(); ++i) ASSERT_EQ(records[i].key, expected[i].key);
}

TEST(Sorting, AgreeWithStdSort) {
  for (auto* sort : {&LX_QSort, &LX_ShellSort}) {
    expect_sorted_like_std(random_records(10000, 1000000, 1), sort);
    expect_sorted_like_std(random_records(10000, 20, 2), sort);  // many equal keys
    for (std::size_t n = 2; n <= 40; ++n) expect_sorted_like_std(random_records(n, 10, 3 + n), sort);
    std::vector<Record> rising(5000), falling(5000), equal(5000);
    for (int i = 0; i < 5000; ++i) rising[i] = {i, i}, falling[i] = {5000 - i, i}, equal[i] = {7, i};
    expect_sorted_like_std(rising, sort);
    expect_sorted_like_std(falling, sort);
    expect_sorted_like_std(equal, sort);
  }
}

TEST(Sorting, SmallCountsAndSelection) {
  Record one[1] = {{5, 0}};
  calls = 0;
  LX_QSort(one, 1, sizeof(Record), counting_compare);
  LX_QSort(one, 0, sizeof(Record), counting_compare);
  LX_QSort(one, 1, 0, counting_compare);
  EXPECT_EQ(calls, 0);
  // Up to 8 elements are selection sorted: n(n-1)/2 comparisons exactly.
  std::vector<Record> eight = random_records(8, 100, 9);
  calls = 0;
  LX_QSort(eight.data(), eight.size(), sizeof(Record), counting_compare);
  EXPECT_EQ(calls, 28);
  EXPECT_TRUE(std::is_sorted(eight.begin(), eight.end(), [](auto& a, auto& b) { return a.key < b.key; }));
  // Selection keeps the first of equal greatest elements where it was found.
  Record ties[3] = {{1, 0}, {1, 1}, {0, 2}};
  LX_QSort(ties, 3, sizeof(Record), compare_records);
  EXPECT_EQ(ties[2].payload, 0);
}

}  // namespace
