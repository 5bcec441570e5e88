// The two forms of an STL file: the form test, the binary solids (80-byte
// header, facet count, 50-byte facets) and the ASCII solids read line by
// line. Everything is read through the bounded file reader; a count from
// the file is checked against the bytes that remain before it sizes
// anything.
#include <charconv>
#include <cmath>

#include "toolkit/runtime/text_rules.h"
#include "translator/frontend/import_decimal.h"
#include "translator/importers/stl/stl_import.h"

namespace {

constexpr std::size_t kHeaderBytes = 84;
constexpr std::size_t kFacetBytes = 50;
// Facets decoded per block read.
constexpr std::size_t kFacetsPerBlock = 4096;

[[noreturn]] void truncated(const std::string& text) {
  Import_IO_Report_Error(LX_RECOVERABLE, std::string(kStlEntryName) + ": " + text);
  Import_IO_Abort_Import("truncated file");
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  const char* begin = s.data();
  const char* end = begin + s.size();
  while (begin < end && is_blank(*begin)) ++begin;
  while (end > begin && is_blank(end[-1])) --end;
  return {begin, static_cast<std::size_t>(end - begin)};
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when the line begins with the (lower-case) word, in any case.
bool starts_with(std::string_view line, std::string_view word) {
  if (line.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (lower(line[i]) != word[i]) return false;
  return true;
}

// Up to three numbers after the keyword; the count read.
int read_numbers(std::string_view text, float out[3]) {
  const char* p = text.data();
  const char* end = p + text.size();
  int n = 0;
  while (n < 3) {
    while (p < end && is_blank(*p)) ++p;
    if (p < end && *p == '+') ++p;
    if (p >= end) break;
    {
      // Plain decimals, nearly every number of a file, by the exact fast
      // path; the rest (and what it refuses) by from_chars.
      const bool negative = *p == '-';
      const char* stop = nullptr;
      float value = 0.0f;
      if (Import_Fast_Decimal(negative ? p + 1 : p, end, value, stop)) {
        out[n++] = negative ? -value : value;
        p = stop;
        continue;
      }
    }
    auto [next, ec] = std::from_chars(p, end, out[n]);
    if (ec == std::errc::result_out_of_range) {
      // Beyond single precision: as large or as small as a float goes.
      double wide = 0;
      std::from_chars(p, end, wide);
      out[n] = static_cast<float>(wide);
      while (next < end && !is_blank(*next)) ++next;
    } else if (ec != std::errc()) {
      break;
    }
    p = next;
    ++n;
  }
  for (int i = n; i < 3; ++i) out[i] = 0.0f;
  return n;
}

Import_Progress_Record progress_record(const LX_File_Reader& file) {
  auto clamp = [](std::uint64_t v) { return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : v); };
  return {20, clamp(file.Position()), clamp(file.Size()), static_cast<std::int32_t>(stl_counts.solids),
          static_cast<std::int32_t>(stl_counts.facets)};
}

}  // namespace

void STL_Poll_Progress(const LX_File_Reader& file) {
  Import_Progress_Record record = progress_record(file);
  if (Import_IO_Check_For_Abort(&record)) Import_IO_Abort_Import("user abort");
}

bool STL_Is_Binary(std::span<const unsigned char> head, std::uint64_t file_size) {
  // A file exactly as long as its facet count says is a binary solid,
  // whatever its numbers look like.
  if (head.size() >= kHeaderBytes) {
    LX_Byte_Cursor count(head.subspan(80, 4));
    const std::uint64_t facets = count.U32_LE();
    if (file_size == kHeaderBytes + kFacetBytes * facets) return true;
  }
  // A byte-order mark starts text: its bytes are not counted.
  head = head.subspan(LX_Byte_Order_Mark_Length(head));
  // Text has no NUL byte; the header and the count of a binary solid
  // nearly always do.
  for (unsigned char c : head)
    if (c == 0) return true;
  std::uint64_t high = 0;
  for (unsigned char c : head) high += c >= 128;
  std::uint64_t threshold = file_size / 16 < 200 ? file_size / 16 : 200;
  return high > threshold;
}

void STL_Read_Binary(LX_File_Reader& file, const std::string& root) {
  STL_Solid solid;
  for (;;) {
    LX_Byte_Cursor header;
    if (!file.Read(kHeaderBytes, &header)) break;
    header.Skip(80);
    const std::int32_t count = header.I32_LE();
    if (count <= 0) break;
    const std::uint64_t facets = static_cast<std::uint64_t>(count);
    if (!LX_Count_Fits(facets, kFacetBytes, file.Remaining()))
      truncated(LX_Format("solid %ld announces %lld facets, but the file holds only %lld more.\n",
                          stl_counts.solids + 1, static_cast<long long>(facets),
                          static_cast<long long>(file.Remaining() / kFacetBytes)));
    ++stl_counts.solids;
    solid.Start_In_Record("stl object", facets);
    std::uint64_t done = 0;
    while (done < facets) {
      const std::uint64_t block = facets - done < kFacetsPerBlock ? facets - done : kFacetsPerBlock;
      LX_Byte_Cursor data;
      if (!file.Read(block * kFacetBytes, &data))
        truncated(LX_Format("the file ends inside facet %lld of solid %ld.\n", static_cast<long long>(done + 1),
                            stl_counts.solids));
      for (std::uint64_t f = 0; f < block; ++f, ++done) {
        if (done % 500 == 0) STL_Poll_Progress(file);
        LdVector corners[3];
        data.Skip(12);  // the facet normal is not used
        data.F32_LE_Array(&corners[0].x, 9);
        data.Skip(2);  // attribute word
        solid.Add_Facet(corners, 3);
      }
    }
    stl_counts.facets += static_cast<long>(facets);
    stl_counts.vertices += static_cast<long>(3 * facets);
    stl_output_object(root, solid);
  }
  if (std::uint64_t left = file.Remaining(); left > 0 && !file.Error())
    Import_IO_Report_Error(LX_WARNING, LX_Format("%s: %lld bytes after the last solid were not read.\n", kStlEntryName,
                                                 static_cast<long long>(left)));
}

namespace {

// The facet being read: its corners, and whether all of them are in (its
// "endloop" or "endfacet" line was read).
struct STL_Open_Facet {
  std::vector<LdVector> corners;
  bool open = false;
  bool whole = false;
};

// A facet joins its solid when the next one begins or the solid ends.
void close_facet(STL_Solid& solid, STL_Open_Facet& facet) {
  if (facet.open) solid.Add_Facet(facet.corners.data(), facet.corners.size());
  facet.corners.clear();
  facet.open = facet.whole = false;
}

// A file cut off inside a solid (no "endsolid" line) keeps the solid's
// whole facets; a facet cut off is left out. A warning says where the
// file ends.
void end_cut_solid(const std::string& root, STL_Solid& solid, STL_Open_Facet& facet, long long last_line) {
  const bool cut_facet = facet.open && !facet.whole;
  if (cut_facet) {
    // Its corners are not all there: not a facet of the solid.
    --stl_counts.facets;
    stl_counts.vertices -= static_cast<long>(facet.corners.size());
    facet.open = false;
  }
  close_facet(solid, facet);
  const long long kept = static_cast<long long>(solid.Facets());
  Import_IO_Report_Error(LX_WARNING,
                         LX_Format("%s: the file ends inside solid '%s' after line %lld, without its \"endsolid\" "
                                   "line: %lld whole facet%s of the solid %s kept%s.\n",
                                   kStlEntryName, solid.name.c_str(), last_line, kept, kept == 1 ? "" : "s",
                                   kept == 1 ? "is" : "are", cut_facet ? ", the facet cut off there is left out" : ""));
  stl_output_object(root, solid);
}

}  // namespace

void STL_Read_ASCII(LX_File_Reader& file, const std::string& root) {
  LX_Skip_Byte_Order_Mark(file);
  LX_Line_Reader lines(file, "Stereo Lithography");
  STL_Solid solid;
  STL_Open_Facet facet;
  bool inside = false;
  long long bad_vertex_lines = 0;
  std::string_view line;
  while (lines.Next(&line)) {
    if (lines.Line_Number() % 500 == 0) STL_Poll_Progress(file);
    line = trim(line);
    if (!inside) {
      if (!starts_with(line, "solid")) continue;
      std::string name;
      for (char c : LX_First_Word(line.substr(5))) name += lower(c);
      // The file's size bounds the solid's corners (its position in the
      // file is not known to the line reader).
      if (!solid.Start_In_Reserved_Record(name.empty() ? "noname" : name, file.Size()))
        solid.Start(name.empty() ? "noname" : name);
      ++stl_counts.solids;
      inside = true;
      continue;
    }
    // The keywords differ in their first letter, which picks the test.
    const char first = line.empty() ? '\0' : lower(line[0]);
    if (first == 'e' && (starts_with(line, "endsolid") || starts_with(line, "end solid"))) {
      close_facet(solid, facet);
      stl_output_object(root, solid);
      inside = false;
    } else if (first == 'e' && (starts_with(line, "endloop") || starts_with(line, "end loop") ||
                                starts_with(line, "endfacet") || starts_with(line, "end facet"))) {
      facet.whole = facet.open;
    } else if (first == 'f' && starts_with(line, "facet")) {
      close_facet(solid, facet);
      ++stl_counts.facets;
      facet.open = true;
    } else if (first == 'v' && starts_with(line, "vertex")) {
      float xyz[3];
      if (read_numbers(line.substr(6), xyz) < 3) ++bad_vertex_lines;
      if (!facet.open) continue;  // before the solid's first facet
      facet.corners.push_back({xyz[0], xyz[1], xyz[2]});
      ++stl_counts.vertices;
    }
  }
  if (bad_vertex_lines)
    Import_IO_Report_Error(LX_WARNING, LX_Format("%s: %lld vertex lines held fewer than three numbers; the missing "
                                                 "ones were taken as 0.\n",
                                                 kStlEntryName, bad_vertex_lines));
  if (inside) end_cut_solid(root, solid, facet, lines.Line_Number());
}
