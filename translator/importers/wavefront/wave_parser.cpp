// The Wavefront OBJ statement parser: reads the file line by line, picks
// each statement by its first characters and fills the parsed-data tables,
// the current names and the free-form records; material libraries are read
// when the file names them, and the scene is built after the last line.
// The file comes in chunks of whole lines whose point lines were read
// ahead on every worker (wave_point_lines.h); the lines are taken here in
// the file's order, as from one pass over the file.
#include <cstring>

#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/text_rules.h"
#include "toolkit/runtime/work_crew.h"
#include "translator/frontend/import_io.h"
#include "translator/importers/wavefront/wave_corners.h"
#include "translator/importers/wavefront/wave_import.h"
#include "translator/importers/wavefront/wave_line_reader.h"
#include "translator/importers/wavefront/wave_numbers.h"
#include "translator/importers/wavefront/wave_point_lines.h"

namespace {

using wave_numbers::scan_reals;

Wave_Line_Reader* reader = nullptr;  // the OBJ file of the running import
const char* obj_file_name = "";      // its name
// The file's format, as messages name it.
constexpr char kWaveKind[] = "Wavefront";
char* line_start = nullptr;          // the line being parsed
const char* line_end = nullptr;      // its closing NUL
char empty_text[1] = "";

// The point lines read ahead in the chunk being taken, the next of them
// not yet reached, and the lines read before the chunk.
const Wave_Chunk_Points* points_ahead = nullptr;
std::size_t next_point = 0;
std::size_t next_face = 0;
long lines_before_chunk = 0;

std::int32_t clamp32(long long value) { return value > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(value); }

// Every tenth line asks whether the user stopped the import.
void poll_progress() {
  WAVE_Data& d = wave;
  if (++d.progress_tick < 10) return;
  d.progress_tick = 0;
  Import_Progress_Record progress{20, clamp32(reader ? reader->Bytes_Read() : 0), clamp32(d.file_length),
                                  clamp32(d.split_objects + 1), clamp32(d.polygons_read)};
  if (Import_IO_Check_For_Abort(&progress)) Import_IO_Abort_Import("");
}

// Bad-index messages printed in full before they are only counted.
constexpr long kIndexReportLimit = 100;
// A file this large has tables of many blocks each.
constexpr long long kLargeFileBytes = 8ll << 20;
// Longest part of a line a warning quotes.
constexpr std::size_t kQuotedLine = 200;

template <std::size_t N>
bool starts(const char* text, const char (&keyword)[N]) {
  return std::strncmp(text, keyword, N - 1) == 0;
}

// Words end at blanks, the line's end and at a backslash (which continues
// the statement on the next line).
bool word_end(char c) {
  return c == '\0' || c == ' ' || c == '\t' || c == '\\' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view next_word(char*& cursor) {
  char* start = cursor;
  while (!word_end(*cursor)) ++cursor;
  return {start, static_cast<std::size_t>(cursor - start)};
}


void skipped_line() {
  if (!obj_print_warnings || !line_start) return;
  std::string text(line_start);
  if (text.size() > kQuotedLine) text = text.substr(0, kQuotedLine) + "...";
  WAVE_Warn(LX_Format("Warning, skipping line # %ld: %s.\n", wave.line_number, text.c_str()));
}

void invalidate_state() { wave.current_state = -1; }

// --- faces -------------------------------------------------------------------------

using Corner = Wave_Corner;

// An integer right at p (no blanks skipped: a corner is one token).
bool integer_here(const char*& p, long long& out) {
  if (*p == ' ' || *p == '\t') return false;
  return wave_numbers::scan_integer(p, out);
}

// The forms "v/t/n", "v//n", "v/t" and "v", tried in that order; the first
// whose numbers all read gives the corner.
bool parse_corner(const char* p, Corner& c) {
  if (!integer_here(p, c.v)) return false;
  if (*p != '/') return true;
  if (p[1] == '/') {
    const char* q = p + 2;
    c.has_n = integer_here(q, c.n);
    return true;
  }
  const char* q = p + 1;
  if (!integer_here(q, c.t)) return true;
  c.has_t = true;
  if (*q == '/') {
    const char* r = q + 1;
    c.has_n = integer_here(r, c.n);
  }
  return true;
}

// A relative (negative) number counts back from the end of its table; the
// result is 0 or below when the number names nothing.
long long resolve(long long number, long long count) { return number < 0 ? number + count + 1 : number; }
bool usable(long long index) { return index >= 1 && index <= INT32_MAX; }

// One face as its corners come: each corner's numbers resolved against the
// tables read so far and added, the face kept or left out at its end. The
// parser feeds it the corners it reads from the line, the read-ahead those
// a worker read.
class Face_Builder {
 public:
  Face_Builder()
      : d_(wave),
        state_(WAVE_Current_Polygon_State()),
        implicit_textures_(!d_.current_mapping.empty() && d_.current_mapping != "off" &&
                           !d_.texture_vertices.empty()),
        first_(d_.vertex_indices.size()),
        texture_first_(d_.texture_indices.size()),
        normal_first_(d_.normal_indices.size()),
        vertex_count_(static_cast<long long>(d_.vertices.size())),
        texture_count_(static_cast<long long>(d_.texture_vertices.size())),
        normal_count_(static_cast<long long>(d_.normals.size())) {}

  void add(const Corner& c) {
    long long v = resolve(c.v, vertex_count_);
    if (!usable(v)) {
      if (!bad_vertex_) bad_number_ = c.v;
      bad_vertex_ = true;
      v = 1;
    }
    d_.vertex_indices.push_back(static_cast<std::int32_t>(v));
    if (c.has_t || implicit_textures_) {
      long long t = resolve(c.has_t ? c.t : v, texture_count_);
      if (!usable(t)) {
        if (!bad_texture_) bad_texture_number_ = c.has_t ? c.t : v;
        bad_texture_ = true;
        t = 1;
      }
      d_.texture_indices.push_back(static_cast<std::int32_t>(t));
      ++textures_;
    }
    if (c.has_n) {
      long long n = resolve(c.n, normal_count_);
      if (!usable(n)) {
        if (!bad_normal_) bad_normal_number_ = c.n;
        bad_normal_ = true;
        n = 1;
      }
      d_.normal_indices.push_back(static_cast<std::int32_t>(n));
      ++normals_;
    }
    ++k_;
  }

  void finish() {
    WAVE_Data& d = d_;
    const long k = k_;
    if (k == 0) {
      WAVE_Parse_Error("Polygon face indice list is empty");
      return;
    }
    if (bad_vertex_ || k > kWaveMaxCorners || d.vertex_indices.size() > static_cast<std::size_t>(INT32_MAX)) {
      d.vertex_indices.truncate(first_);
      d.texture_indices.truncate(texture_first_);
      d.normal_indices.truncate(normal_first_);
      ++d.faces_dropped;
      if (bad_vertex_)
        WAVE_Report_Bad_Index(LX_Format("Vertex index %lld names no vertex (%lld read so far); the face is left out.",
                                        bad_number_, vertex_count_),
                              true);
      else
        WAVE_Report_Bad_Index(LX_Format("Polygon face has %ld corners (at most %ld are allowed); the face is left out.",
                                        k, kWaveMaxCorners),
                              true);
      return;
    }

    ++d.polygons_read;
    std::uint8_t flags = 0;
    if (textures_ > 0) {
      flags |= WAVE_POLYGON_TEXTURES;
      if (textures_ < k) {
        if (obj_print_warnings)
          WAVE_Warn(LX_Format("Warning: Polygon # %ld does not have an equal number of vertex and texture indices (%d "
                              "expected, %d found). Padding out texture indice list.",
                              d.polygons_read, static_cast<int>(k), static_cast<int>(textures_)));
        for (long i = textures_; i < k; ++i) d.texture_indices.push_back(1);
      }
      if (bad_texture_) {
        flags |= WAVE_POLYGON_BAD_TEXTURES;
        WAVE_Report_Bad_Index(LX_Format("Texture index %lld names no texture vertex (%lld read so far); the face "
                                        "keeps no texture coordinates.",
                                        bad_texture_number_, texture_count_),
                              true);
      }
    }
    if (normals_ > 0) {
      flags |= WAVE_POLYGON_NORMALS;
      if (normals_ < k) {
        if (obj_print_warnings)
          WAVE_Warn(LX_Format("Warning: Polygon # %ld does not have an equal number of vertex and normal indices (%d "
                              "expected, %d found). Padding out normal indice list.\n",
                              d.polygons_read, static_cast<int>(k), static_cast<int>(normals_)));
        for (long i = normals_; i < k; ++i) d.normal_indices.push_back(1);
      }
      if (bad_normal_) {
        flags |= WAVE_POLYGON_BAD_NORMALS;
        WAVE_Report_Bad_Index(LX_Format("Normal index %lld names no normal (%lld read so far); the face keeps no "
                                        "normals of its own.",
                                        bad_normal_number_, normal_count_),
                              true);
      }
    }
    d.texture_index_count += textures_;
    d.normal_index_count += normals_;
    d.polygons.push_back({static_cast<std::uint32_t>(first_), state_, static_cast<std::uint16_t>(k), flags});
    if (k > d.largest_polygon) d.largest_polygon = k;
  }

 private:
  WAVE_Data& d_;
  const std::uint32_t state_;
  const bool implicit_textures_;
  const std::size_t first_, texture_first_, normal_first_;
  const long long vertex_count_, texture_count_, normal_count_;
  long k_ = 0, textures_ = 0, normals_ = 0;
  bool bad_vertex_ = false, bad_texture_ = false, bad_normal_ = false;
  long long bad_number_ = 0, bad_texture_number_ = 0, bad_normal_number_ = 0;
};

void parse_face(char* cursor, bool outline) {
  if (!WAVE_Skip_White_Space(&cursor)) {
    WAVE_Parse_Error(outline ? "Premature end of line while parsing a polygon outline face ('fo')"
                             : "Premature end of line while parsing a polygon face ('f')");
    return;
  }
  Face_Builder face;
  for (;;) {
    Wave_Skip_Corner_Blanks(cursor);
    if (*cursor == '\\' && !WAVE_Skip_White_Space(&cursor)) break;
    if (Wave_Corners_End(*cursor)) break;
    const char* token = cursor;
    Corner c;
    if (Wave_Plain_Corner(token, c)) {
      cursor += token - cursor;
    } else {
      c = Corner();
      while (!Wave_Token_End(*cursor)) ++cursor;
      if (!parse_corner(token, c)) {
        WAVE_Parse_Error("Polygon face requires 1, 2, or 3 indices");
        continue;
      }
    }
    face.add(c);
  }
  face.finish();
}

// --- names ---------------------------------------------------------------------------

// "g" and "o": the words of the line joined by one blank ("g" drops the
// words "all" and "default"); nothing after the letter clears the name.
void parse_name(char* cursor, bool group) {
  WAVE_Data& d = wave;
  const WAVE_Name*& current = group ? d.current_group : d.current_object;
  invalidate_state();
  if (!WAVE_Skip_White_Space(&cursor)) {
    current = nullptr;
    return;
  }
  std::string joined;
  for (;;) {
    if (!WAVE_Skip_White_Space(&cursor)) break;
    if (*cursor == '#' || *cursor == '!') break;
    const std::string_view word = next_word(cursor);
    if (word.empty()) {
      ++cursor;  // a blank the C scanner would have skipped
      continue;
    }
    if (group && (word == "all" || word == "default")) continue;
    if (!joined.empty()) joined += ' ';
    joined.append(word);
  }
  if (!joined.empty()) current = WAVE_Add_Name(group ? WAVE_NAME_GROUP : WAVE_NAME_OBJECT, std::move(joined));
}

void parse_smoothing(char* cursor) {
  WAVE_Data& d = wave;
  if (!WAVE_Skip_White_Space(&cursor)) {
    WAVE_Parse_Error("Premature end of line while parsing a smoothing group ('s')");
    return;
  }
  invalidate_state();
  if (starts(cursor, "off")) {
    d.current_smoothing = 0;
    return;
  }
  d.current_smoothing = wave_numbers::leading_int(cursor);
  if (obj_doing_normal_smoothing) WAVE_Add_Smoothing_Group(d.current_smoothing);
}

void parse_mapping(char* cursor) {
  WAVE_Data& d = wave;
  if (!WAVE_Skip_White_Space(&cursor)) {
    WAVE_Parse_Error("Premature end of line while parsing a mapping name ('usemap')");
    return;
  }
  invalidate_state();
  const std::string_view word = next_word(cursor);
  d.current_mapping.assign(word);
  if (word.empty()) WAVE_Parse_Error("No mapping name provided with the 'usemap' keyword");
}

bool ends_in_obj(const std::string& path) {
  if (path.size() < 4) return false;
  const char* e = path.c_str() + path.size() - 4;
  return e[0] == '.' && (e[1] == 'o' || e[1] == 'O') && (e[2] == 'b' || e[2] == 'B') && (e[3] == 'j' || e[3] == 'J');
}

void parse_material(char* cursor) {
  WAVE_Data& d = wave;
  if (!WAVE_Skip_White_Space(&cursor)) {
    WAVE_Parse_Error("Premature end of line while parsing a material name ('usemtl')");
    return;
  }
  invalidate_state();
  // The rest of the line: a name may hold blanks ("Hard Plastic").
  d.current_material.assign(LX_Trim_Name(cursor));
  if (d.current_material.empty()) {
    WAVE_Parse_Error("No material name provided with the 'usemtl' keyword");
    return;
  }
  d.material_used = true;
}

// A file that names no library and uses materials has them from the
// library beside it with its own name ("scene.obj": "scene.mtl"). Known
// only at the end: an "mtllib" may follow the first "usemtl".
void read_implicit_library(const char* path) {
  const WAVE_Data& d = wave;
  if (!obj_read_mat_file || !d.material_used || d.library_named) return;
  const std::string obj(path);
  if (!ends_in_obj(obj)) return;
  std::string library = obj.substr(0, obj.size() - 4) + ".mtl";
  if (const std::size_t slash = library.find_last_of("/\\"); slash != std::string::npos) library.erase(0, slash + 1);
  Parse_Material_Library(library.c_str(), path);
}

// "mtllib": names separated by blanks, tabs or commas, read in order.
void parse_libraries(char* cursor, const char* path) {
  if (!WAVE_Skip_White_Space(&cursor)) return;
  std::string name;
  for (const char* p = cursor;; ++p) {
    const char c = *p;
    if (LX_Is_Name_Blank(c) || c == ',' || c == '\0') {
      if (!name.empty()) wave.library_named = true;
      if (!name.empty() && obj_read_mat_file) Parse_Material_Library(name.c_str(), path);
      name.clear();
      if (c == '\0') break;
      continue;
    }
    name += c;
  }
}

// --- points -----------------------------------------------------------------------------

// A point line whose numbers include one the scene cannot hold (rare)
// refuses the file, naming the line and the first such number.
template <class Real>
[[noreturn, gnu::cold, gnu::noinline]] void refuse_number(const char* cursor) {
  LX_Refuse_Number(kWaveKind, obj_file_name, wave.line_number,
                   wave_numbers::first_number_not_held<Real>(cursor, line_end));
}

template <class Real>
void check_point_held(const char* cursor, const Real* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!LX_Number_Held(v[i])) [[unlikely]]
      refuse_number<Real>(cursor);
}

void parse_vertex(char* cursor) {
  if (!WAVE_Skip_White_Space(&cursor)) {
    WAVE_Parse_Error("Premature end of line while parsing a vertex coordinate ('v')");
    return;
  }
  float v[4];
  const int n = scan_reals(cursor, v, 4, line_end);
  check_point_held(cursor, v, n);
  if (n == 4)
    WAVE_Add_Vertex(v[0], v[1], v[2], v[3]);
  else if (n == 3)
    WAVE_Add_Vertex(v[0], v[1], v[2], kWaveNoWeight);
  else
    WAVE_Parse_Error("Vertex coordinate ('v') requires 3 or 4 values");
}

void parse_parameter_vertex(char* cursor) {
  if (!WAVE_Skip_White_Space(&cursor)) {
    WAVE_Parse_Error("Premature end of line while parsing a patch control point ('vp')");
    return;
  }
  double v[3] = {0.0, 0.0, 1.0};
  const int n = scan_reals(cursor, v, 3, line_end);
  check_point_held(cursor, v, n);
  if (n <= 0)
    WAVE_Parse_Error("Patch control point ('vp') requires 1, 2 or 3 values");
  else
    WAVE_Add_Parameter_Vertex(v[0], v[1], v[2]);
}

void parse_texture_vertex(char* cursor) {
  if (!WAVE_Skip_White_Space(&cursor)) {
    WAVE_Parse_Error("Premature end of line while parsing a vertex texture coordinate ('vt')");
    return;
  }
  float v[3] = {0.0f, 0.0f, 0.0f};
  const int n = scan_reals(cursor, v, 3, line_end);
  check_point_held(cursor, v, n);
  if (n <= 0)
    WAVE_Parse_Error("Vertex texture coordinate ('vt') requires 1, 2 or 3 values");
  else
    WAVE_Add_Texture_Vertex(v[0], v[1], v[2]);
}

void parse_normal(char* cursor) {
  if (!WAVE_Skip_White_Space(&cursor)) {
    WAVE_Parse_Error("Premature end of line while parsing a vertex normal ('vn')");
    return;
  }
  float v[3];
  const int n = scan_reals(cursor, v, 3, line_end);
  check_point_held(cursor, v, n);
  if (n == 3)
    WAVE_Add_Normal(v[0], v[1], v[2]);
  else
    WAVE_Parse_Error("Vertex normal ('vn') requires 3 values");
}

// --- the statement table ------------------------------------------------------------------

// A keyword followed by a blank (a space or a tab, as every OBJ writer
// may use), or by the end of the line (whose statement then ends early);
// the value part after it, or null.
template <std::size_t N>
char* keyword(char* s, const char (&word)[N]) {
  constexpr std::size_t n = N - 1;
  if (std::strncmp(s, word, n) != 0) return nullptr;
  if (s[n] == ' ' || s[n] == '\t') return s + n + 1;
  return s[n] == '\0' ? s + n : nullptr;
}

void parse_statement(char* s, const char* path) {
  char* value = nullptr;
  switch (s[0]) {
    case 'f':
      if ((value = keyword(s, "f"))) return parse_face(value, false);
      if ((value = keyword(s, "fo"))) return parse_face(value, true);
      return skipped_line();
    case 'g':
      return parse_name(s + 1, true);
    case 'o':
      return parse_name(s + 1, false);
    case 'u':
      if ((value = keyword(s, "usemap"))) return parse_mapping(value);
      if ((value = keyword(s, "usemtl"))) return parse_material(value);
      return skipped_line();
    case 'v':
      if ((value = keyword(s, "v"))) return parse_vertex(value);
      if ((value = keyword(s, "vp"))) return parse_parameter_vertex(value);
      if ((value = keyword(s, "vt"))) return parse_texture_vertex(value);
      if ((value = keyword(s, "vn"))) return parse_normal(value);
      return skipped_line();
    case 'c':
      if ((value = keyword(s, "cstype"))) return WAVE_Parse_Basis_Type(value);
      if ((value = keyword(s, "curv2"))) return WAVE_Parse_Curve_2D(value);
      if ((value = keyword(s, "curv"))) return WAVE_Parse_Curve_3D(value);
      return;  // con, ctech and the other display statements
    default:
      break;
  }
  if ((value = keyword(s, "s"))) return parse_smoothing(value);
  if ((value = keyword(s, "mtllib"))) return parse_libraries(value, path);
  if ((value = keyword(s, "deg"))) return WAVE_Parse_Degree(value);
  if ((value = keyword(s, "bmat"))) return WAVE_Parse_Basis_Matrix(value);
  if ((value = keyword(s, "step"))) return WAVE_Parse_Step(value);
  if ((value = keyword(s, "param"))) return WAVE_Parse_Knots(value);
  if ((value = keyword(s, "parm"))) return WAVE_Parse_Knots(value);
  if ((value = keyword(s, "surf"))) return WAVE_Parse_Surface(value);
  if ((value = keyword(s, "trim"))) return WAVE_Parse_Trim(value, false);
  if ((value = keyword(s, "hole"))) return WAVE_Parse_Trim(value, true);
  if (starts(s, "end")) return WAVE_Parse_End();
  if (keyword(s, "sp")) wave.curves.back().special_points = true;
  skipped_line();
}

void add_point(const Wave_Point_Line& point) {
  const float* v = point.values;
  if (point.kind == 'v')
    WAVE_Add_Vertex(v[0], v[1], v[2], point.count == 4 ? v[3] : kWaveNoWeight);
  else if (point.kind == 't')
    WAVE_Add_Texture_Vertex(v[0], v[1], v[2]);
  else
    WAVE_Add_Normal(v[0], v[1], v[2]);
}

void add_face(const Wave_Face_Line& line) {
  Face_Builder face;
  const Wave_Ahead_Corner* corners = points_ahead->corners.data() + line.first;
  for (std::uint32_t i = 0; i < line.count; ++i) {
    const Wave_Ahead_Corner& a = corners[i];
    Corner c;
    c.v = a.v;
    c.t = a.t;
    c.n = a.n;
    c.has_t = a.has_t;
    c.has_n = a.has_n;
    face.add(c);
  }
  face.finish();
}

// Adds the point or the face of the line just read when it was read
// ahead: true, and the line is done.
bool take_line_ahead() {
  if (!points_ahead || reader->Continued_Lines() != 0) return false;
  const auto at = static_cast<std::size_t>(wave.line_number - lines_before_chunk - 1);
  const std::vector<Wave_Point_Line>& points = points_ahead->points;
  // Lines a statement before took as its own are passed over.
  while (next_point < points.size() && points[next_point].line < at) ++next_point;
  if (next_point < points.size() && points[next_point].line == at) {
    add_point(points[next_point++]);
    return true;
  }
  const std::vector<Wave_Face_Line>& faces = points_ahead->faces;
  while (next_face < faces.size() && faces[next_face].line < at) ++next_face;
  if (next_face == faces.size() || faces[next_face].line != at) return false;
  add_face(faces[next_face++]);
  return true;
}

// A chunk whose every line was read ahead: its points and faces in the
// lines' order, each line counted and polled for as the line reader would.
void take_chunk_ahead() {
  const std::vector<Wave_Point_Line>& points = points_ahead->points;
  const std::vector<Wave_Face_Line>& faces = points_ahead->faces;
  std::size_t p = 0, f = 0;
  while (p < points.size() || f < faces.size()) {
    poll_progress();
    ++wave.line_number;
    if (f == faces.size() || (p < points.size() && points[p].line < faces[f].line))
      add_point(points[p++]);
    else
      add_face(faces[f++]);
  }
  poll_progress();  // as the line reader's call that finds the chunk's end
  line_start = nullptr;
}

void parse_lines(const char* path) {
  char* cursor = nullptr;
  while (WAVE_Get_Next_Line(&cursor)) {
    if (take_line_ahead()) continue;
    if (!WAVE_Skip_White_Space(&cursor) || *cursor == '#') continue;
    parse_statement(cursor, path);
  }
}

long long measure(FILE* file) {
  if (!file || REMOTE_FSEEK(file, 0, SEEK_END) != 0) return 0;
  const long length = REMOTE_FTELL(file);
  REMOTE_FSEEK(file, 0, SEEK_SET);
  return length > 0 ? length : 0;
}

void free_run_data() {
  WAVE_Free_Tables();
  WAVE_Free_Smoothing_Normals();
  WAVE_Free_Patch_Info();
  WAVE_Free_Curve_List();
  WAVE_Free_Translated_Names();
  WAVE_Free_Material_List();
  WAVE_Free_Material_Map_Pairs();
}

}  // namespace

void (*WAVE_Parsed_Data_Hook)() = nullptr;

void WAVE_Parse_Error(const std::string& message) { WAVE_Parse_Error_At(wave.line_number, nullptr, message); }

void WAVE_Parse_Error_At(long long line, const char* library, const std::string& message) {
  const std::string where = library ? LX_Format(" of '%s'", library) : std::string();
  Import_IO_printf("Parse error on line %lld%s: %s\n", line, where.c_str(), message.c_str());
}

void WAVE_Warn(const std::string& message) { Import_IO_Report_Error(LX_WARNING, message); }

void WAVE_Report_Bad_Index(const std::string& message, bool at_line) {
  WAVE_Data& d = wave;
  if (++d.index_reports > kIndexReportLimit) return;
  if (at_line)
    WAVE_Parse_Error(message);
  else
    Import_IO_printf("%s\n", message.c_str());
}

bool WAVE_Get_Next_Line(char** cursor) {
  WAVE_Data& d = wave;
  poll_progress();
  char* line = reader && !reader->At_End() ? reader->Next_Joined_Line() : nullptr;
  if (!line) {
    line_start = nullptr;
    *cursor = empty_text;
    return false;
  }
  d.line_number += 1 + reader->Continued_Lines();
  line_start = line;
  line_end = reader->Line_End();
  *cursor = line;
  return true;
}

bool WAVE_Skip_White_Space(char** cursor) {
  char* p = *cursor;
  for (;;) {
    const char c = *p;
    if (c == ' ' || c == '\t') {
      ++p;
    } else if (c == '\\') {
      // What follows the backslash on its line is dropped.
      if (!WAVE_Get_Next_Line(&p)) {
        *cursor = empty_text;
        return false;
      }
    } else {
      *cursor = p;
      return c != '\0';
    }
  }
}

int WAVE_Parse_File(const char* path) {
  WAVE_Data& d = wave;
  obj_num_nurb_patches_created = 0;
  free_run_data();
  WAVE_Clear_Tables();
  d.curves.emplace_back();
  d.num_curves = 0;
  d.file_length = measure(obj_infile);
  // Its tables will grow by many whole blocks.
  const bool many_workers = LX_Work_Crew_Size() > 1;
  wave_table::Set_Large_Import(d.file_length >= kLargeFileBytes, many_workers);
  wave_faces_ahead = many_workers;

  const std::string obj_path = path ? path : "";
  LX_File_Reader file;
  file.Borrow(obj_infile, obj_path.c_str());
  Wave_Line_Reader chunk_lines(nullptr);
  reader = &chunk_lines;
  obj_file_name = obj_path.c_str();
  const int result = Import_IO_Run_Import(obj_path.c_str(), WAVE_Message_Callback, [&] {
    Import_IO_Display_Info_Text("Reading Wavefront Geometry Data");
    Import_IO_MakeSaveAndAttachRootInstance(obj_path.c_str(), nullptr);
    // Told by the file's first bytes: a first line may be one character.
    LX_Start_Text(file, kWaveKind);
    LX_Parse_Text_Chunks<Wave_Chunk_Points>(
        file, kWaveKind, Wave_Read_Chunk_Points,
        [&](LX_Text_Chunk& chunk, const Wave_Chunk_Points& points) {
          chunk_lines.Read_Text(chunk.Data(), chunk.size);
          points_ahead = &points;
          next_point = 0;
          next_face = 0;
          lines_before_chunk = wave.line_number;
          if (points.all_ahead)
            take_chunk_ahead();
          else
            parse_lines(obj_path.c_str());
        },
        Wave_Chunk_Cut);
    wave_table::Set_Large_Import(false, false);
    wave_table::Free_Ready_Blocks();
    wave_faces_ahead = true;
    points_ahead = nullptr;
    WAVE_Data& data = wave;
    read_implicit_library(obj_path.c_str());
    if (WAVE_Parsed_Data_Hook) WAVE_Parsed_Data_Hook();
    WAVE_Output_Parsed_Data(obj_path.c_str());
    if (data.index_reports > kIndexReportLimit)
      Import_IO_printf("%ld more messages about bad indices were not printed.\n",
                       data.index_reports - kIndexReportLimit);
    return 0;
  });
  reader = nullptr;
  obj_file_name = "";
  points_ahead = nullptr;
  line_start = nullptr;
  free_run_data();
  return result;
}
