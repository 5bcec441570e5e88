// OBJ point lines read ahead on any worker (wave_point_lines.h).
#include "translator/importers/wavefront/wave_point_lines.h"

#include <cstdint>
#include <cstring>

#include "toolkit/runtime/text_rules.h"
#include "translator/importers/wavefront/wave_corners.h"
#include "translator/importers/wavefront/wave_import.h"
#include "translator/importers/wavefront/wave_numbers.h"
#include "translator/importers/wavefront/wave_table.h"

namespace {

bool is_line_end(char c) { return c == '\n' || c == '\r'; }
// The blanks the parser skips before a statement and after its keyword.
bool is_statement_blank(char c) { return c == ' ' || c == '\t'; }

// The corners after "f" as the parser reads them: each after its blanks,
// up to the line's end or a comment; false when one is not in the plain
// form, has a number above int32, or there is none or more than a face may
// have (the parser reports those), or the chunk's corners would pass what
// its list counts.
bool read_face(std::string_view text, Wave_Chunk_Points& out) {
  const std::size_t first = out.corners.size();
  out.text.assign(text);
  const char* p = out.text.c_str();
  for (;;) {
    Wave_Skip_Corner_Blanks(p);
    if (Wave_Corners_End(*p)) break;
    Wave_Corner c;
    if (!Wave_Plain_Corner(p, c) || c.v > INT32_MAX || c.t > INT32_MAX || c.n > INT32_MAX ||
        out.corners.size() - first >= static_cast<std::size_t>(kWaveMaxCorners) ||
        out.corners.size() >= UINT32_MAX) {
      out.corners.resize(first);
      return false;
    }
    out.corners.push_back({static_cast<std::int32_t>(c.v), static_cast<std::int32_t>(c.t),
                           static_cast<std::int32_t>(c.n), c.has_t, c.has_n});
  }
  if (out.corners.size() == first) return false;
  return true;
}

}  // namespace

bool wave_faces_ahead = true;

bool Wave_Chunk_Cut(std::string_view text, std::size_t cut, bool) {
  // The last line before the cut that is not empty (the parser never sees
  // empty lines); none in this chunk: the chunk before ended where it may.
  std::size_t end = cut;
  while (end > 0 && is_line_end(text[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 && !is_line_end(text[start - 1])) --start;
  return std::memchr(text.data() + start, '\\', end - start) == nullptr;
}

void Wave_Read_Chunk_Points(const LX_Text_Chunk& chunk, Wave_Chunk_Points& out) {
  out.points.clear();
  out.faces.clear();
  out.corners.clear();
  out.all_ahead = false;
  bool backslash = false;
  const char* p = chunk.bytes.get();
  const char* const end = p + chunk.size;
  std::string_view line;
  std::size_t index = 0;
  while (LX_Next_Chunk_Line(p, end, line)) {
    if (line.empty()) continue;
    const std::size_t at = index++;
    if (std::memchr(line.data(), '\\', line.size())) {
      backslash = true;
      continue;
    }
    // The statement's keyword after the blanks the parser skips, then a
    // blank: "v", "vt" or "vn".
    std::size_t i = 0;
    while (i < line.size() && is_statement_blank(line[i])) ++i;
    // "f" and a blank, then the corners.
    if (wave_faces_ahead && line.size() - i >= 2 && line[i] == 'f' && is_statement_blank(line[i + 1])) {
      const std::size_t first = out.corners.size();
      if (read_face(line.substr(i + 2), out))
        out.faces.push_back({at, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(out.corners.size() - first)});
      continue;
    }
    if (line.size() - i < 3 || line[i] != 'v') continue;
    char kind = 'v';
    std::size_t value = i + 2;
    if (!is_statement_blank(line[i + 1])) {
      kind = line[i + 1];
      if ((kind != 't' && kind != 'n') || !is_statement_blank(line[i + 2])) continue;
      value = i + 3;
    }
    // The parser reads the numbers up to the line's end, a NUL after it.
    out.text.assign(line.substr(value));
    Wave_Point_Line point{at, kind, 0, {0.0f, 0.0f, 0.0f, 0.0f}};
    point.count = wave_numbers::scan_reals(out.text.c_str(), point.values, kind == 'v' ? 4 : 3,
                                           out.text.c_str() + out.text.size());
    const bool whole = kind == 'v' ? point.count >= 3 : kind == 'n' ? point.count == 3 : point.count > 0;
    // A number the scene cannot hold is left to the parser, which refuses it.
    if (whole && LX_Numbers_Held(point.values, 4)) out.points.push_back(point);
  }
  out.all_ahead = !backslash && out.points.size() + out.faces.size() == index;
  wave_table::Ready_Blocks();
}
