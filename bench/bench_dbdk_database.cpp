// Softimage element dictionary speed: n models added, each with its own
// animation element and a 110 relation to it, then every model found by
// full name, by name alone and by data (n = 10^3 to 10^5). The time per
// element should stay flat; a lookup that scans the chapter makes it grow
// with n.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_reldict.h"

namespace {

void per_item(benchmark::State& state, std::int64_t items) {
  state.counters["per_elem"] = benchmark::Counter(
      static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct Scene {
  SI_ElemDict dict{};
  SI_RelDict rd{};
  std::vector<std::string> files;  // "model<i>.1-0.hrc"
  std::vector<int> records;        // what each model's data points at

  explicit Scene(int n) : records(static_cast<std::size_t>(n)) {
    for (int i = 0; i < n; ++i) files.push_back("model" + std::to_string(i) + ".1-0.hrc");
  }
  ~Scene() { SI_reldictDispose(&rd); }

  void fill() {
    SI_elemdictInit(&dict);
    SI_elemdictLoadChapters(&dict, &SI_cid, 1);
    SI_reldictInit(&rd);
    SI_reldictAddRelation(&rd, "anim", 110, SI_cid.MODELS, SI_cid.ANIMATION, 1, 0, 1, 32767, 0, 0, 0, nullptr, 1);
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::int32_t m = SI_elemdictAddElem(&dict, SI_cid.MODELS, SI_dbScnGetListNode(files[i].c_str(), nullptr, 1),
                                                &records[i], 0, nullptr, 0);
      const std::int32_t a = SI_elemdictAddElem(&dict, SI_cid.ANIMATION,
                                                SI_dbScnGetListNode(files[i].c_str(), nullptr, 1), nullptr, 0, nullptr, 0);
      SI_elemdictAddRelation(&dict, &rd, m, a, 110, 1, 0);
    }
  }
  void empty() {
    SI_elemdictDispose(&dict, 0);
    SI_reldictDispose(&rd);
  }
};

void BM_ElemdictAdd(benchmark::State& state) {
  Scene s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    s.fill();
    state.PauseTiming();
    s.empty();
    state.ResumeTiming();
  }
  per_item(state, state.range(0));
}

void BM_ElemdictFind(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Scene s(n);
  s.fill();
  std::vector<std::string> full, names;
  for (int i = 0; i < n; ++i) {
    full.push_back("model" + std::to_string(i) + ".1-0");
    names.push_back("model" + std::to_string(i));
  }
  // The first lookups build the index (linear, and timed in BM_ElemdictAdd's
  // terms once per dictionary); the loop times the lookups alone.
  SI_elemdictFindElemByName(&s.dict, SI_cid.MODELS, full[0].c_str(), nullptr);
  SI_elemdictFindElemByData(&s.dict, SI_cid.MODELS, &s.records[0]);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      benchmark::DoNotOptimize(SI_elemdictFindElemByName(&s.dict, SI_cid.MODELS, full[i].c_str(), nullptr));
      benchmark::DoNotOptimize(
          SI_elemdictFindElemByPrjName(&s.dict, SI_cid.MODELS, nullptr, "", names[i].c_str(), 0, -1, 0));
      benchmark::DoNotOptimize(SI_elemdictFindElemByData(&s.dict, SI_cid.MODELS, &s.records[i]));
    }
  }
  s.empty();
  per_item(state, n);
}

BENCHMARK(BM_ElemdictAdd)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElemdictFind)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The whole road: add, then the first lookups (index built) and every find.
void BM_ElemdictAddAndFind(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Scene s(n);
  std::vector<std::string> full;
  for (int i = 0; i < n; ++i) full.push_back("model" + std::to_string(i) + ".1-0");
  for (auto _ : state) {
    s.fill();
    for (int i = 0; i < n; ++i) {
      benchmark::DoNotOptimize(SI_elemdictFindElemByName(&s.dict, SI_cid.MODELS, full[i].c_str(), nullptr));
      benchmark::DoNotOptimize(SI_elemdictFindElemByData(&s.dict, SI_cid.MODELS, &s.records[i]));
    }
    state.PauseTiming();
    s.empty();
    state.ResumeTiming();
  }
  per_item(state, n);
}
BENCHMARK(BM_ElemdictAddAndFind)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
