// The ASCII form of an STL file. The text is read in chunks of whole lines
// (toolkit/runtime/text_chunks.h): each chunk's lines are sorted and their
// numbers read on any worker, into the keywords that matter and the
// corners; the solids are then built from them chunk after chunk, in the
// file's order, as one pass over the lines would build them.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/runtime/text_chunks.h"
#include "toolkit/runtime/text_rules.h"
#include "translator/frontend/import_decimal.h"
#include "translator/importers/stl/stl_import.h"

namespace {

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

// Up to three numbers after the keyword; the count read. A word that
// begins as a number and is none ("1e", "0x1p3") ends the count there, as
// a missing number does, rather than giving its first digits.
int read_numbers(std::string_view text, float out[3]) {
  const char* p = text.data();
  const char* end = p + text.size();
  const auto ends_word = [end](const char* at) {
    return at == end || is_blank(*at) || *at == '\r' || *at == '\n' || *at == '\v' || *at == '\f';
  };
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
        if (!ends_word(stop)) break;
        out[n++] = negative ? -value : value;
        p = stop;
        continue;
      }
    }
    // Beyond the float range: an infinity, which the line's check refuses,
    // or 0.
    auto [next, ec] = LX_Read_Real(p, end, out[n]);
    if (ec != std::errc() || !ends_word(next)) break;
    p = next;
    ++n;
  }
  for (int i = n; i < 3; ++i) out[i] = 0.0f;
  return n;
}

// The lines that matter, by their keyword. Which of them count depends on
// whether a solid is open, which only the pass in order knows.
enum STL_Line : std::uint8_t {
  kSolidLine,    // "solid": a name in `names`
  kEndSolid,     // "endsolid", "end solid"
  kFacetEnd,     // "endloop", "end loop", "endfacet", "end facet"
  kFacetLine,    // "facet"
  kVertex,       // "vertex" with its three numbers in `corners`
  kShortVertex,  // "vertex" with fewer, the missing ones 0 in `corners`
  kNotHeld,      // "vertex" with a number the scene cannot hold; no corner
  // Whole triangles one after the other, a count in `runs`: each a "facet"
  // line, three vertex lines of three numbers and one or more end lines.
  // Nearly every facet of a file; taken a run at a time.
  kFacetRun,
};

// What one chunk holds.
struct STL_Chunk_Lines {
  std::vector<std::uint8_t> kinds;
  std::vector<LdVector> corners;
  std::vector<std::string> names;
  std::vector<std::size_t> runs;
  long long lines = 0;
  // The chunk's first kNotHeld line (from 1; 0 for none), and the number
  // as written.
  long long not_held_line = 0;
  std::string not_held;
};

// A vertex line whose `text` holds a number the scene cannot hold: its
// kind, the first such line of the chunk noted with that number.
[[gnu::cold, gnu::noinline]] void note_not_held(std::string_view text, STL_Chunk_Lines& out) {
  out.kinds.push_back(kNotHeld);
  if (out.not_held_line) return;
  out.not_held_line = out.lines;
  out.not_held.assign(LX_First_Number_Not_Held(text, true));
}

void sort_line(std::string_view line, STL_Chunk_Lines& out) {
  line = trim(line);
  if (line.empty()) return;
  // The keywords differ in their first letter, which picks the test.
  switch (lower(line[0])) {
    case 's':
      if (starts_with(line, "solid")) {
        std::string name;
        for (char c : LX_First_Word(line.substr(5))) name += lower(c);
        out.names.push_back(std::move(name));
        out.kinds.push_back(kSolidLine);
      }
      return;
    case 'e':
      if (starts_with(line, "endsolid") || starts_with(line, "end solid"))
        out.kinds.push_back(kEndSolid);
      else if (starts_with(line, "endloop") || starts_with(line, "end loop") || starts_with(line, "endfacet") ||
               starts_with(line, "end facet"))
        out.kinds.push_back(kFacetEnd);
      return;
    case 'f':
      if (starts_with(line, "facet")) out.kinds.push_back(kFacetLine);
      return;
    case 'v':
      if (starts_with(line, "vertex")) {
        float xyz[3];
        const int n = read_numbers(line.substr(6), xyz);
        if (!LX_Numbers_Held(xyz, 3)) [[unlikely]]
          return note_not_held(line.substr(6), out);
        out.kinds.push_back(n < 3 ? kShortVertex : kVertex);
        out.corners.push_back({xyz[0], xyz[1], xyz[2]});
      }
      return;
    default:
      return;
  }
}

// Folds each run of whole triangles into one kFacetRun. Their corners lie
// together in `corners` already. The end lines after a triangle's first
// change nothing, so the run takes them in.
void fold_runs(STL_Chunk_Lines& out) {
  std::vector<std::uint8_t>& kinds = out.kinds;
  const std::size_t n = kinds.size();
  auto whole_triangle = [&](std::size_t i) {
    return i + 4 < n && kinds[i] == kFacetLine && kinds[i + 1] == kVertex && kinds[i + 2] == kVertex &&
           kinds[i + 3] == kVertex && kinds[i + 4] == kFacetEnd;
  };
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n;) {
    if (!whole_triangle(i)) {
      kinds[kept++] = kinds[i++];
      continue;
    }
    std::size_t count = 0;
    while (whole_triangle(i)) {
      i += 5;
      while (i < n && kinds[i] == kFacetEnd) ++i;
      ++count;
    }
    kinds[kept++] = kFacetRun;
    out.runs.push_back(count);
  }
  kinds.resize(kept);
}

void sort_chunk(const LX_Text_Chunk& chunk, STL_Chunk_Lines& out) {
  out.kinds.clear();
  out.corners.clear();
  out.names.clear();
  out.runs.clear();
  out.lines = 0;
  out.not_held_line = 0;
  const char* p = chunk.bytes.get();
  const char* end = p + chunk.size;
  std::string_view line;
  while (LX_Next_Chunk_Line(p, end, line)) {
    ++out.lines;
    sort_line(line, out);
  }
  fold_runs(out);
}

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
// whole facets; a facet cut off is left out. The cut is said, and a file
// with nothing whole before it is not read.
void end_cut_solid(const std::string& root, const std::string& path, STL_Solid& solid, STL_Open_Facet& facet,
                   long long last_line) {
  const bool cut_facet = facet.open && !facet.whole;
  if (cut_facet) {
    // Its corners are not all there: not a facet of the solid.
    --stl_counts.facets;
    stl_counts.vertices -= static_cast<long>(facet.corners.size());
    facet.open = false;
  }
  close_facet(solid, facet);
  const long long kept = static_cast<long long>(solid.Facets());
  STL_Report_Cut_Solid(path, LX_Format("line %lld", last_line),
                       LX_Format("inside solid '%s', without its \"endsolid\" line", solid.name.c_str()), kept,
                       stl_counts.solids - 1,  // this one is counted
                       cut_facet ? ", the facet cut off there is left out" : "");
  stl_output_object(root, solid);
}

// The solids built from the chunks' lines, in the file's order.
class STL_Text_Solids {
 public:
  STL_Text_Solids(LX_File_Reader& file, const std::string& root) : file_(file), root_(root) {}

  void Take(const STL_Chunk_Lines& chunk) {
    std::size_t corner = 0, name = 0, run = 0;
    for (const std::uint8_t kind : chunk.kinds) {
      // Refused where the line stands, in or out of a solid.
      if (kind == kNotHeld)
        LX_Refuse_Number(kStlKind, file_.Path().c_str(), lines_ + chunk.not_held_line, chunk.not_held);
      if (kind == kFacetRun) {
        const std::size_t count = chunk.runs[run++];
        if (inside_) take_run(&chunk.corners[corner], count);
        corner += 3 * count;
        continue;
      }
      if (!inside_) {
        // Outside a solid only "solid" lines matter.
        if (kind == kSolidLine) start_solid(chunk.names[name]);
        name += kind == kSolidLine;
        corner += kind == kVertex || kind == kShortVertex;
        continue;
      }
      switch (kind) {
        case kEndSolid:
          close_facet(solid_, facet_);
          stl_output_object(root_, solid_);
          inside_ = false;
          break;
        case kFacetEnd: facet_.whole = facet_.open; break;
        case kFacetLine:
          close_facet(solid_, facet_);
          ++stl_counts.facets;
          facet_.open = true;
          break;
        case kSolidLine: ++name; break;
        default: {
          bad_vertex_lines_ += kind == kShortVertex;
          const LdVector& v = chunk.corners[corner++];
          if (!facet_.open) break;  // before the solid's first facet
          facet_.corners.push_back(v);
          ++stl_counts.vertices;
          break;
        }
      }
    }
    lines_ += chunk.lines;
    STL_Poll_Progress(file_);
  }

  void Finish() {
    if (bad_vertex_lines_)
      Import_IO_Report_Error(LX_WARNING, LX_Format("%s: %lld vertex lines held fewer than three numbers; the missing "
                                                   "ones were taken as 0.\n",
                                                   kStlEntryName, bad_vertex_lines_));
    if (inside_) end_cut_solid(root_, file_.Path(), solid_, facet_, lines_);
  }

 private:
  // A run of whole triangles, as its lines one by one would be taken: each
  // closes the facet before it, and the last stays open (and whole).
  void take_run(const LdVector* corners, std::size_t count) {
    close_facet(solid_, facet_);
    solid_.Add_Triangles(corners, count - 1);
    facet_.corners.assign(corners + 3 * (count - 1), corners + 3 * count);
    facet_.open = facet_.whole = true;
    stl_counts.facets += static_cast<long>(count);
    stl_counts.vertices += static_cast<long>(3 * count);
  }

  void start_solid(const std::string& name) {
    const std::string solid_name = name.empty() ? "noname" : name;
    // The file's size bounds the solid's corners.
    if (!solid_.Start_In_Reserved_Record(solid_name, file_.Size())) solid_.Start(solid_name);
    ++stl_counts.solids;
    inside_ = true;
  }

  LX_File_Reader& file_;
  const std::string& root_;
  STL_Solid solid_;
  STL_Open_Facet facet_;
  bool inside_ = false;
  long long bad_vertex_lines_ = 0;
  long long lines_ = 0;
};

}  // namespace

void STL_Read_ASCII(LX_File_Reader& file, const std::string& root) {
  LX_Start_Text(file, kStlKind);
  STL_Text_Solids solids(file, root);
  LX_Parse_Text_Chunks<STL_Chunk_Lines>(file, kStlKind, sort_chunk,
                                        [&](const LX_Text_Chunk&, const STL_Chunk_Lines& lines) { solids.Take(lines); });
  solids.Finish();
}
