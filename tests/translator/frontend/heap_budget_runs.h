// vx runs whose heap is held to a budget (heap_budget_preload.cpp), each in
// a folder of its own so that runs can go together (vx_test::Run_Together),
// and what a run short of memory must leave: status 1, one message more
// than the run with memory enough gave, and it says memory ran short; the
// old output as it was, no temporary file, and nothing the sanitizer's
// leak check finds. A run that had memory enough writes what that run did.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frontend_test_support.h"
#include "tests/support/run_together.h"

namespace vx_heap {

namespace fs = std::filesystem;
using vx_test_support::Run_Result;

struct Heap_Run {
  Run_Result result;
  long long peak = -1;         // the most the heap held, in bytes (-1: not known)
  long long allocations = -1;  // how many blocks were asked for
};

// How a run is held: at most `bytes` of heap in use from its start, and
// from its `from`-th allocation on at most what it held then (0: neither).
struct Heap_Limit {
  long long bytes = 0;
  long long from = 0;
};

// vx in `folder` (its option files and inputs there, LM_SEARCHPATH_OBJECTS
// "."), its heap held to `limit`, the sanitizer's leak check on (but for
// what heap_budget_leaks.supp names). The preloaded budget comes before the
// sanitizer's runtime, which allows it.
inline Heap_Run Run_With_Heap(const fs::path& folder, Heap_Limit limit, const std::vector<std::string>& arguments) {
  // A report of its own for each run: runs that share a folder go together.
  static std::atomic<int> runs{0};
  const fs::path report = folder / ("heap" + std::to_string(runs++) + ".report");
  std::error_code ec;
  fs::remove(report, ec);
  Heap_Run run;
  run.result = vx_test_support::Run_Vx(
      arguments, folder,
      vx_test::Vx_Environment(folder, {"LD_PRELOAD=" VX_HEAP_BUDGET_PRELOAD, "VX_HEAP_BUDGET=" + std::to_string(limit.bytes),
                                       "VX_HEAP_FAIL_FROM=" + std::to_string(limit.from),
                                       "VX_HEAP_REPORT_FILE=" + report.string(),
                                       vx_test::Asan_Options("verify_asan_link_order=0:detect_leaks=1"),
                                       "LSAN_OPTIONS=suppressions=" VX_HEAP_BUDGET_LEAKS}));
  std::istringstream numbers(vx_test_support::Read_File(report));
  numbers >> run.peak >> run.allocations;
  fs::remove(report, ec);
  return run;
}

// A run held to a limit: which of a test's translations it is, how it is
// held, and the folder of its own it runs in.
struct Held_Run {
  std::size_t index;
  Heap_Limit limit;
  fs::path folder;
};

// The held runs together (vx_test::Run_Together, `processors_each` each),
// run k with arguments(held[k].index).
template <class Arguments>
std::vector<Heap_Run> Run_Held(const std::vector<Held_Run>& held, Arguments&& arguments, int processors_each = 1) {
  return vx_test::Run_Together(
      held.size(),
      [&](std::size_t k) { return Run_With_Heap(held[k].folder, held[k].limit, arguments(held[k].index)); },
      processors_each);
}

// Run_Held, each run on the processors its translation is held on
// (processors(index)): those held on as many go together.
template <class Arguments, class Processors>
std::vector<Heap_Run> Run_Held_On(const std::vector<Held_Run>& held, Arguments&& arguments, Processors&& processors) {
  std::map<int, std::vector<Held_Run>> lanes;
  std::map<int, std::vector<std::size_t>> at;
  for (std::size_t k = 0; k < held.size(); ++k) {
    lanes[processors(held[k].index)].push_back(held[k]);
    at[processors(held[k].index)].push_back(k);
  }
  std::vector<Heap_Run> runs(held.size());
  for (const auto& [each, runs_of] : lanes) {
    std::vector<Heap_Run> done = Run_Held(runs_of, arguments, each);
    for (std::size_t k = 0; k < done.size(); ++k) runs[at[each][k]] = std::move(done[k]);
  }
  return runs;
}

// Points spread over [low, high) by halves: the middle, then the middles of
// the halves, and so on, `count` of them in all.
inline std::vector<long long> By_Halves(long long low, long long high, int count) {
  std::vector<long long> points;
  for (int parts = 2; static_cast<int>(points.size()) < count && high - low >= parts; parts *= 2)
    for (int k = 1; k < parts && static_cast<int>(points.size()) < count; k += 2)
      points.push_back(low + (high - low) * k / parts);
  return points;
}

// Points that close on `high` by halves from `low`: the middle of
// [low, high), then the middle of what is left above it, and so on, the
// first `skip` of them passed over, `count` of them given.
inline std::vector<long long> Toward_The_End(long long low, long long high, int skip, int count) {
  std::vector<long long> points;
  for (int k = 0; k < skip + count && high - low >= 2; ++k) {
    low += (high - low) / 2;
    if (k >= skip) points.push_back(low);
  }
  return points;
}

// The reports of a run (on its error stream, each a "[...]:" line and the
// "--> " lines of its text, "-->> " where the toolkit's own handler says
// it, before the front end's is in place) and the lines of its standard output that tell
// of an error or of memory, as a count of each.
inline std::map<std::string, int> Messages(const Run_Result& r) {
  std::map<std::string, int> said;
  std::istringstream err(r.err), out(r.out);
  std::string report;
  const auto end_report = [&] {
    if (!report.empty()) ++said[report];
    report.clear();
  };
  for (std::string line; std::getline(err, line);) {
    if (line.size() > 2 && line.front() == '[' && line.back() == ':') {
      end_report();
      report = line;
    } else if (!report.empty() && (line.rfind("--> ", 0) == 0 || line.rfind("-->> ", 0) == 0)) {
      report += "\n" + line;
    } else {
      end_report();
    }
  }
  end_report();
  for (std::string line; std::getline(out, line);)
    if (line.find("rror") != std::string::npos || line.find("emory") != std::string::npos) ++said[line];
  return said;
}

// The files of a folder by name, with what they hold.
inline std::map<std::string, std::string> Files_Of(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    files[entry.path().filename().string()] = vx_test_support::Read_File(entry.path());
  return files;
}

// The files as two runs of one translation write them alike: an OpenFlight
// header's date of revision (32 bytes from byte 20) and the line of date
// and time in a text format's header comment (Wavefront, VRML, RenderWare,
// whatever its comment sign) are the time of its run.
inline std::map<std::string, std::string> Timeless(std::map<std::string, std::string> files) {
  for (auto& [name, content] : files) {
    if (name.ends_with(".flt") && content.size() >= 52) content.replace(20, 32, 32, '\0');
    const std::size_t at = content.find("Date/time of export:");
    if (at != std::string::npos && at < 1024) content.erase(at, content.find('\n', at) - at);
  }
  return files;
}

// Whether a folder's files (Files_Of) are those expected, but for when
// they were written (Timeless); a difference is told by the names and sizes
// of the files, not their contents (an output may be megabytes).
inline testing::AssertionResult Same_Files(const std::map<std::string, std::string>& actual,
                                           const std::map<std::string, std::string>& expected) {
  if (actual == expected || Timeless(actual) == Timeless(expected)) return testing::AssertionSuccess();
  const auto list = [](const std::map<std::string, std::string>& files) {
    std::string text;
    for (const auto& [name, content] : files) text += " " + name + " (" + std::to_string(content.size()) + " bytes)";
    return text;
  };
  auto failure = testing::AssertionFailure() << "held:" << list(actual) << "; expected:" << list(expected);
  for (const auto& [name, content] : actual) {
    const auto it = expected.find(name);
    if (it != expected.end() && Timeless({{name, it->second}}) != Timeless({{name, content}})) failure << "; " << name << " differs";
  }
  return failure;
}

// How often `part` stands in `text`.
inline int Count_Of(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// How many messages `r` gave beyond those `whole` (the same run with memory
// enough) gave, listed in `listed`.
inline int Messages_Beyond(const Run_Result& r, const Run_Result& whole, std::string* listed) {
  std::map<std::string, int> more = Messages(r);
  for (const auto& [line, count] : Messages(whole)) {
    auto it = more.find(line);
    if (it != more.end() && (it->second -= count) <= 0) more.erase(it);
  }
  int count = 0;
  // Listed as often as said: two exports that ran short alike say one line twice.
  for (const auto& [line, n] : more)
    for (int k = 0; k < n; ++k) *listed += line + "\n", ++count;
  return count;
}

// Whatever a held run gave: no leak or fault the sanitizer found, no
// exception that ended it, and a fatal end's last word whole.
inline void Expect_Clean_End(const Run_Result& r) {
  if (const std::size_t at = r.out.find("Program abort"); at != std::string::npos)
    EXPECT_EQ(r.out.substr(at), "Program aborterterterted.\n") << r.out;
  EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << r.err;
}

// A run held to a budget, against the one that had memory enough
// (`enough`, whose output folder held `written`): short of memory as above,
// its output folder `out` holding `kept` (the old output) alone; or, when it
// had memory enough after all, as that run.
inline void Expect_Short_Or_Whole(const Run_Result& r, const Run_Result& enough, const fs::path& out,
                                  const std::map<std::string, std::string>& kept,
                                  const std::map<std::string, std::string>& written) {
  Expect_Clean_End(r);
  if (r.status == 0) {
    EXPECT_TRUE(Same_Files(Files_Of(out), written));
    return;
  }
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  std::string listed;
  EXPECT_EQ(Messages_Beyond(r, enough, &listed), 1) << listed << "\n" << r.out << r.err;
  EXPECT_EQ(Count_Of(listed, "out of memory"), 1) << listed;
  EXPECT_TRUE(Same_Files(Files_Of(out), kept));
}

}  // namespace vx_heap
