// Damaged binary scene files: each fails the read with status 1 and a
// binary-scene-file report, never with a crash, a hang or a fatal end
// (the sanitizers of the test build watch the rest): a file cut at every
// byte offset, impossible lengths and counts, nesting far beyond what a
// writer makes, a missing header, a hierarchy that loops.
#include <string>
#include <vector>

#include "bdf_files_support.h"
#include "toolkit/runtime/api/lx_bdf.h"

namespace {

using namespace bdf_files;
using vx_reports::reports;

// Calling rfind() with position 0 tests only the start of the key, so a key that has the prefix
// further in does not count.
bool has_bdf_report() {
  for (const auto& r : reports())
    if (r.key.rfind("ERR_BDF_", 0) == 0) return true;
  return false;
}

std::string keys() { return vx_reports::key_list(vx_reports::Join::blank_between); }

// Status starts at -1, so a read that never sets it fails the comparison with 1.
int read(const std::string& file) {
  int status = -1;
  Lx_BDF_Read(file.c_str(), &status, Lt_CMDEND);
  return status;
}

// Opens all blocks before closing any, which nests them instead of placing them in a row. With
// depth 2 and kind "1000" the listing is block 1000, two blocks 4000, two ends 4001, end,
// endmarker. It is balanced, so the depth is the only thing wrong with it.
std::string nested(int depth, const char* inside_kind = nullptr) {
  std::string listing = inside_kind ? std::string("block ") + inside_kind + "\n" : "";
  for (int i = 0; i < depth; ++i) listing += "block 4000\n";
  for (int i = 0; i < depth; ++i) listing += "end 4001\n";
  if (inside_kind) listing += "end\n";
  return listing + "endmarker\n";
}

class BdfBadInput : public Bdf_Test {};

// Cuts at 0 up to size - 1 bytes, so every piece lacks at least the last byte of the end marker
// and has to fail. The blocks are of varied kinds, so that cuts fall inside strings, numbers,
// matrices and packed arrays.
TEST_F(BdfBadInput, AFileCutAtEveryOffset) {
  const std::string whole = tool_file("whole.bdf", R"(
block 1000
  string 9 "box"
end 1001
block 1052
  string 9 "wheel"
  string 10 "box"
  string 11 "car"
end 1053
block 1052
  string 9 "car"
end 1053
block 1030
  double 23 1 2
  quat 24 0 0 0 1
  matrix 27 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15
  bbox 0 0 0 1 1 1
  raw 28 0102030405
  pshort 40 1 1 1 2 3 3 4 5 6 6 6 6
  pvertex 41 0 0 0 1 1 1 2 2 2
  short 13 1
end 1031
endmarker
)",
                                       {"--order", "big"});
  const std::vector<unsigned char> bytes = read_bytes(whole);
  // Without this an empty or tiny file would let the loop pass having tested next to nothing.
  ASSERT_GT(bytes.size(), 300u);
  const std::string cut = path("cut.bdf");
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    write_bytes(cut, std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
    // Into the same scene: what earlier reads left makes the names clash.
    reports().clear();
    // Asserts instead of expecting, so the first bad offset ends the test rather than repeating
    // the failure for hundreds of offsets.
    ASSERT_EQ(read(cut), 1) << "cut at " << n;
    ASSERT_TRUE(has_bdf_report()) << "cut at " << n << ": " << keys();
  }
  // Blocks read before the cut stay, their references unresolved.
  write_bytes(cut, std::vector<unsigned char>(bytes.begin(), bytes.end() - 1));
  // The loop filled the scene with clashing names. After the reset "wheel" can only be the one
  // from the next read, and the capture starts anew for the comparison of keys.
  Lx_Reset();
  Lx_Initialize(nullptr, nullptr);
  vx_reports::start_capture();
  EXPECT_EQ(read(cut), 1);
  ASSERT_TRUE(lookup_name(&curr_scene->instances, "wheel"));
  // The object "box" was read before "wheel" and its parent "car" after it, yet the instance stays
  // unresolved because the file did not end properly.
  EXPECT_EQ(lookup_name(&curr_scene->instances, "wheel")->state, 0);
  // Compares the whole list, so a report of any other kind fails the test as well.
  EXPECT_EQ(keys(), "ERR_BDF_PREEOF ERR_BDF_READ");
}

TEST_F(BdfBadInput, TheTable) {
  // Cases that spell counts as hex bytes fix the byte order, since the number depends on it: in
  // little-endian order ff000000 is 255, with only two bytes behind it, and ffffff7f is 2^31 - 1.
  const struct {
    const char* name;
    std::string listing;
    std::vector<std::string> options;
    const char* key;
  } cases[] = {
      {"length -7", "header 1000 -7\nendmarker\n", {}, "ERR_BDF_BADLEN"},
      {"length -7 in a block", "block 1000\nheader 9 -7\nend\nendmarker\n", {}, "ERR_BDF_BADLEN"},
      {"length 2^31-1", "header 4100 2147483647\nbytes 0102\nendmarker\n", {}, "ERR_BDF_BADLEN"},
      {"length 2^31-1 in a block", "block 1052\nheader 9 2147483647\nend\nendmarker\n", {}, "ERR_BDF_BADLEN"},
      {"raw count above its packet", "block 1030\nhex 28 ff000000 0102\nend\nendmarker\n", {"--order", "little"},
       "ERR_BDF_BADCOUNT"},
      {"string count above its packet", "block 1000\nhex 9 ff00 41\nend\nendmarker\n", {"--order", "little"},
       "ERR_BDF_BADCOUNT"},
      {"packed count 2^31-1", "block 1030\nhex 40 ffffff7f 80 0100\nend\nendmarker\n", {"--order", "little"},
       "ERR_BDF_BADCOUNT"},
      {"packed vertex run past its count",
       "block 1030\nhex 41 01000000 0400 fe 0000803f 00000000000000000000\nend\nendmarker\n",
       {"--order", "little"}, "ERR_BDF_UNCVERTEX2"},
      {"a packet read past its end", "block 1030\nhex 20 0100\nend\nendmarker\n", {}, "ERR_BDF_PASTEND"},
      {"10,000 nested blocks", nested(10000), {}, "ERR_BDF_DEPTH"},
      {"10,000 nested blocks inside a known one", nested(10000, "1000"), {}, "ERR_BDF_DEPTH"},
      {"bad magic at 0 and 128", "endmarker\n", {"--magic", "4321"}, "ERR_BDF_FRMT"},
      {"bad magic behind a prefix", "endmarker\n", {"--magic", "4321", "--prefix"}, "ERR_BDF_FRMT"},
      {"no end marker", "block 1000\nstring 9 \"a\"\nend\n", {}, "ERR_BDF_PREEOF"},
      {"a block never closed", "block 1000\nstring 9 \"a\"\n", {}, "ERR_BDF_PREEOF"},
      {"mutual parents",
       "block 1052\nstring 9 \"a\"\nstring 11 \"b\"\nend\nblock 1052\nstring 9 \"b\"\nstring 11 \"a\"\nend\nendmarker\n",
       {},
       "ERR_BDF_BADPARENT"},
      {"an instance its own parent", "block 1052\nstring 9 \"a\"\nstring 11 \"a\"\nend\nendmarker\n", {},
       "ERR_BDF_BADPARENT"},
  };
  std::vector<Tool_File> files;
  // The name takes the list's size before the push, giving bad0.bdf, bad1.bdf and so on, and keeps
  // each file at the index of its case.
  for (const auto& c : cases) files.push_back({"bad" + std::to_string(files.size()) + ".bdf", c.listing, c.options});
  const std::vector<std::string> made = tool_files(files);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    // Cases reuse names such as "a" and "b", so each one needs an empty scene; a leftover instance
    // could clash with the new one and change the result.
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
    vx_reports::start_capture();
    const std::string& file = made[i];
    EXPECT_EQ(read(file), 1);
    // Exactly one report is expected, so damage that is reported again on the way out of nested
    // blocks fails here.
    EXPECT_EQ(vx_reports::count(c.key), 1) << keys();
    EXPECT_TRUE(has_bdf_report());
    for (const auto& r : reports()) EXPECT_NE(r.type, LX_FATAL) << r.key;
  }
}

}  // namespace
