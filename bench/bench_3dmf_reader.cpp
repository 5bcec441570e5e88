// Speed of the 3DMF reader library: a file of n objects (the header and
// n - 1 points, a table-of-contents entry for every tenth, labelled in the
// text form) in each form, opened, read object by object and closed. Time
// per object should stay flat as n grows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "metafile3d/reader/mf3d.h"

namespace {

// The shift picks which byte goes out first: 0x33444D46 is written as "3DMF" unswapped (shifts 24,
// 16, 8, 0) and as "FMD3" swapped.
void put32(std::string& out, std::uint32_t v, bool swap) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (swap ? 8 * i : 24 - 8 * i)));
}
// The bits are copied with memcpy and sent through put32, so a float follows the same byte order
// as the integers.
void put_float(std::string& out, float f, bool swap) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  put32(out, bits, swap);
}
// A 64-bit position, high half first in the big-endian form.
void put64(std::string& out, std::uint64_t v, bool swap) {
  // The low half goes first here, and put32 swaps each half, so all eight bytes run from least to
  // most significant.
  if (swap) {
    put32(out, static_cast<std::uint32_t>(v), true);
    put32(out, static_cast<std::uint32_t>(v >> 32), true);
  } else {
    put32(out, static_cast<std::uint32_t>(v >> 32), false);
    put32(out, static_cast<std::uint32_t>(v), false);
  }
}

// The layout is fixed, so positions are computed before anything is written: 24 bytes of header,
// then 20 per point (tag, size, three floats). For n = 10000 that is 9999 points, 999 entries and
// a table at 24 + 199980 = 200004. n must be at least 1, since n - 1 becomes unsigned.
std::string binary_file(int n, bool swap) {
  const std::uint64_t points = n - 1, entries = points / 10;
  const std::uint64_t tocAt = 24 + points * 20;
  std::string out;
  out.reserve(static_cast<std::size_t>(tocAt + 32 + entries * 12));
  put32(out, 0x33444D46u, swap);  // "3DMF"
  put32(out, 16, swap);
  // Two 16-bit numbers, 1 and 6, each swapped by itself; put32 would also exchange their places.
  // The explicit length 4 keeps the zero bytes.
  out.append(swap ? "\1\0\6\0" : "\0\1\0\6", 4);
  put32(out, 0, swap);
  // Up to n = 10 there are no entries, no table is written, and the position stays 0.
  put64(out, entries ? tocAt : 0, swap);
  for (std::uint64_t i = 1; i <= points; ++i) {
    put32(out, 0x706E7420u, swap);  // "pnt "
    put32(out, 12, swap);
    put_float(out, static_cast<float>(i), swap);
    put_float(out, static_cast<float>(i) + 0.5f, swap);
    put_float(out, -static_cast<float>(i), swap);
  }
  if (entries) {
    put32(out, 0x746F6320u, swap);  // "toc "
    // 28 is the fixed part, one 64-bit and five 32-bit fields; each entry adds 4 bytes of number
    // and 8 of position.
    put32(out, static_cast<std::uint32_t>(28 + entries * 12), swap);
    put64(out, 0, swap);
    put32(out, static_cast<std::uint32_t>(entries + 1), swap);
    put32(out, 0xFFFFFFFFu, swap);
    put32(out, 0, swap);
    put32(out, 12, swap);
    put32(out, static_cast<std::uint32_t>(entries), swap);
    for (std::uint64_t e = 1; e <= entries; ++e) {
      put32(out, static_cast<std::uint32_t>(e), swap);
      // Entry e points at point 10e, which has 10e - 1 points before it: entry 1 gives 24 + 9 * 20
      // = 204.
      put64(out, 24 + (10 * e - 1) * 20, swap);
    }
  }
  return out;
}

// Holds the same points as the binary form, so point 7 reads "Point ( 7 7.5 -7 )". Labels replace
// byte positions.
std::string text_file(int n) {
  const int points = n - 1, entries = points / 10;
  std::string out = "3DMetafile ( 1 6 Normal toc> )\n";
  for (int i = 1; i <= points; ++i) {
    if (i % 10 == 0) out += "p" + std::to_string(i) + ": ";
    out += "Point ( " + std::to_string(i) + " " + std::to_string(i) + ".5 -" + std::to_string(i) + " )\n";
  }
  if (entries) {
    out += "toc: TableOfContents ( > " + std::to_string(entries + 1) + " -1 0 12 " + std::to_string(entries);
    // Each reference must match a label written above: entry 1 names p10, and the last, 10 *
    // entries, never exceeds the number of points.
    for (int e = 1; e <= entries; ++e) out += "\n  " + std::to_string(e) + " p" + std::to_string(10 * e) + ">";
    out += " )\n";
  }
  return out;
}

// The file of n objects in a form, written once per run.
std::string file_of(int form, int n, std::uint64_t* bytes) {
  static const char* kForms[] = {"binary", "swapped", "text"};
  const auto path =
      std::filesystem::temp_directory_path() / ("vx_bench_3dmf_" + std::to_string(n) + "_" + kForms[form] + ".3dmf");
  // A file already in place is used as it is, even from an earlier run, so delete it after
  // changing a writer above.
  if (!std::filesystem::exists(path)) {
    const std::string data = form == 2 ? text_file(n) : binary_file(n, form == 1);
    // The temporary stream closes at the end of this statement, so the size taken next is that of
    // the complete file.
    std::ofstream(path, std::ios::binary) << data;
  }
  *bytes = std::filesystem::file_size(path);
  return path.string();
}

void BM_Read3DMF(benchmark::State& state) {
  const int form = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  std::uint64_t bytes = 0;
  const std::string path = file_of(form, n, &bytes);
  for (auto _ : state) {
    MF3DFile* stream = nullptr;
    if (MF3DOpenInputStdCFile(path.c_str(), &stream) != 0) {
      state.SkipWithError("open failed");
      return;
    }
    int objects = 0;
    MF3DObjHeader* object = nullptr;
    // Any nonzero result ends the loop, whether end of file or failure; the count below tells the
    // two apart.
    while (MF3DReadAnObject(stream, &object) == 0) {
      ++objects;
      MF3DDisposeObject(object);
    }
    MF3DClose(stream);
    // n covers the header and the points but not the table of contents, so a table returned as an
    // object would fail here.
    if (objects != n) {
      state.SkipWithError("wrong object count");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  state.SetLabel(form == 0 ? "binary" : form == 1 ? "swapped" : "text");
}

BENCHMARK(BM_Read3DMF)
    ->ArgsProduct({{0, 1, 2}, {10000, 100000, 1000000}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
