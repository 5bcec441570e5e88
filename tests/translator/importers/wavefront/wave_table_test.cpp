// The shadow index table gives back what was pushed, whether it follows the
// vertex indices, holds one value, or holds its own entries, through every
// change of form, truncation and clearing; each_span covers the entries in
// order.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "translator/importers/wavefront/wave_table.h"

namespace {

std::vector<int> spans(const Wave_Shadow_Table<int>& t, std::size_t first, std::size_t count) {
  std::vector<int> out;
  t.each_span(first, count, [&](const int* p, std::size_t n) { out.insert(out.end(), p, p + n); });
  return out;
}

TEST(WaveShadowTable, GivesBackWhatWasPushedInEveryForm) {
  std::mt19937 rng(63);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int following = 0, one_value = 0, own = 0;
  for (int round = 0; round < 120; ++round) {
    Wave_Table<int> base;
    Wave_Shadow_Table<int> shadow(&base);
    std::vector<int> model;
    const int kind = round % 3;  // mostly following, mostly one value, anything
    const int steps = pick(1, 60);
    for (int s = 0; s < steps; ++s) {
      const int v = pick(1, 9);
      base.push_back(v);
      int value = v;
      if (kind == 1) value = 4;
      if (kind == 2 || pick(0, 30) == 0) value = pick(1, 9);
      shadow.push_back(value);
      model.push_back(value);
      if (pick(0, 25) == 0) {  // a face given up: both tables cut back
        const std::size_t n = static_cast<std::size_t>(pick(0, static_cast<int>(model.size())));
        shadow.truncate(n);
        base.truncate(n);
        model.resize(n);
      }
    }
    ASSERT_EQ(shadow.size(), model.size());
    for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(shadow[i], model[i]) << round << " " << i;
    EXPECT_EQ(spans(shadow, 0, model.size()), model);
    if (model.size() > 2) {
      const std::vector<int> middle(model.begin() + 1, model.end() - 1);
      EXPECT_EQ(spans(shadow, 1, model.size() - 2), middle);
    }
    bool same_as_base = true, one = true;
    for (std::size_t i = 0; i < model.size(); ++i) {
      same_as_base = same_as_base && model[i] == base[i];
      one = one && model[i] == model[0];
    }
    if (shadow.following()) {
      EXPECT_TRUE(same_as_base);
      ++following;
    } else if (one) {
      ++one_value;
    } else {
      ++own;
    }
    shadow.clear();
    EXPECT_TRUE(shadow.empty());
    EXPECT_TRUE(shadow.following());
  }
  EXPECT_GT(following, 10);
  EXPECT_GT(one_value, 10);
  EXPECT_GT(own, 10);
}

}  // namespace
