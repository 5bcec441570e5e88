// The SLP line parser: solids of triangular facets, each corner with its
// vertex normal, and colour lines that select the surface of the facets
// after them. Lines of any length are read through the bounded file
// reader; a facet joins its solid only at its "endfacet" line.
#include <cmath>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/text_rules.h"
#include "translator/importers/common/import_numbers.h"
#include "translator/importers/slp/slp_import.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// The next blank-separated word of `rest`, which moves past it.
std::string_view next_word(std::string_view& rest) {
  std::size_t start = 0;
  while (start < rest.size() && is_blank(rest[start])) ++start;
  std::size_t end = start;
  while (end < rest.size() && !is_blank(rest[end])) ++end;
  std::string_view word = rest.substr(start, end - start);
  rest.remove_prefix(end);
  return word;
}

// Three numbers after the keyword; false when the line has fewer, or when
// one of them is a number the scene cannot hold, which *not_held then is.
bool read_triple(std::string_view rest, float out[3], std::string_view* not_held) {
  for (int i = 0; i < 3; ++i) {
    const std::string_view word = next_word(rest);
    if (!Import_Parse_Float(word, &out[i])) return false;
    if (!LX_Number_Held(out[i])) [[unlikely]] {
      *not_held = word;
      return false;
    }
  }
  return true;
}

enum class Line_Kind { Solid, Color, Facet, Normal, Vertex, Endfacet, Endsolid, Other };

struct Keyword {
  std::string_view word;
  Line_Kind kind;
};

// Compared by their first characters, case and all, in this order.
constexpr Keyword kKeywords[] = {
    {"solid", Line_Kind::Solid},       {"color", Line_Kind::Color},       {"facet", Line_Kind::Facet},
    {"normal", Line_Kind::Normal},     {"vertex", Line_Kind::Vertex},     {"endfacet", Line_Kind::Endfacet},
    {"endsolid", Line_Kind::Endsolid},
};

Line_Kind kind_of(std::string_view line, std::size_t* keyword_length) {
  for (const Keyword& k : kKeywords) {
    if (line.starts_with(k.word)) {
      *keyword_length = k.word.size();
      return k.kind;
    }
  }
  return Line_Kind::Other;
}

std::string solid_name(std::string_view rest) {
  const std::string_view word = LX_First_Word(rest);
  if (word.empty()) return "noname";
  std::string name(word);
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

class SLP_Reader {
 public:
  SLP_Reader(LX_File_Reader& file, const std::string& root, SLP_Colours& colours)
      : file_(file), lines_(file, "SLP"), root_(root), colours_(colours) {}

  void Run() {
    std::string_view raw;
    while (lines_.Next(&raw)) {
      if (lines_.Line_Number() % 500 == 0) poll();
      const std::string_view line = trim(raw);
      std::size_t length = 0;
      const Line_Kind kind = kind_of(line, &length);
      const std::string_view rest = line.substr(length);
      if (!inside_) {
        if (kind == Line_Kind::Solid) start_solid(rest);
        continue;
      }
      switch (kind) {
        case Line_Kind::Color: colour(rest); break;
        case Line_Kind::Facet: begin_facet(); break;
        case Line_Kind::Vertex: vertex(rest); break;
        case Line_Kind::Normal: normal(rest); break;
        case Line_Kind::Endfacet: end_facet(); break;
        case Line_Kind::Endsolid:
          end_solid();
          ++whole_solids_;
          break;
        default: break;  // "outer", "endloop", a "solid" inside a solid, anything else
      }
    }
    if (inside_) {
      // Cut short: the facets completed are kept, an unfinished one is not;
      // with no whole solid or facet the file is not read.
      const std::string one = "facet of solid '" + solid_.name + "'", many = "facets of solid '" + solid_.name + "'";
      LX_Report_Cut_File(kSlpEntryName, "SLP", file_.Path().c_str(), LX_Format("line %lld", lines_.Line_Number()),
                         LX_Format("inside solid '%s'%s, without its \"endsolid\" line", solid_.name.c_str(),
                                   in_facet_ ? " and one of its facets" : ""),
                         LX_Kept_Before_Cut({{whole_solids_, "solid", "solids"},
                                             {static_cast<long long>(solid_.facets.size()), one.c_str(), many.c_str()}}));
      end_solid();
    }
    if (bad_lines_)
      Import_IO_Report_Error(LX_WARNING, LX_Format("%s: %ld colour, normal or vertex lines had fewer than three "
                                                   "numbers and were left out (the first on line %lld).\n",
                                                   kSlpEntryName, bad_lines_, first_bad_line_));
  }

 private:
  void poll() {
    auto clamp = [](std::uint64_t v) { return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : v); };
    Import_Progress_Record record{20, clamp(file_.Position()), clamp(file_.Size()),
                                  static_cast<std::int32_t>(slp_counts.solids),
                                  static_cast<std::int32_t>(slp_counts.polygons)};
    if (Import_IO_Check_For_Abort(&record)) Import_IO_Abort_Import("user abort");
  }

  void bad_line() {
    if (bad_lines_++ == 0) first_bad_line_ = lines_.Line_Number();
  }

  // The line's three numbers; false for a line that lacks them. One the
  // scene cannot hold refuses the file.
  bool triple(std::string_view rest, float out[3]) {
    std::string_view not_held;
    if (read_triple(rest, out, &not_held)) return true;
    if (!not_held.empty()) LX_Refuse_Number("SLP", file_.Path().c_str(), lines_.Line_Number(), not_held);
    return false;
  }

  void start_solid(std::string_view rest) {
    solid_.Start(solid_name(rest));
    ++slp_counts.solids;
    inside_ = true;
    in_facet_ = false;
  }

  void colour(std::string_view rest) {
    float rgb[3];
    if (!triple(rest, rgb)) {
      bad_line();
      return;
    }
    if (std::fabs(rgb[0] - current_[0]) <= 1e-5f && std::fabs(rgb[1] - current_[1]) <= 1e-5f &&
        std::fabs(rgb[2] - current_[2]) <= 1e-5f)
      return;
    for (int i = 0; i < 3; ++i) current_[i] = rgb[i];
    int entry = colours_.Find(rgb);
    if (entry < 0) {
      const std::string base = solid_.name + " surface";
      const std::string surface = Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, base.c_str());
      Lx_Surface(surface.c_str(), Lt_COLOR, Lt_RGB, rgb, Lt_CMDEND);
      entry = colours_.Add(rgb, surface);
      ++slp_counts.surfaces;
    }
    surface_ = entry;
  }

  void begin_facet() {
    facet_ = SLP_Facet{};
    facet_.surface = surface_;
    in_facet_ = true;
  }

  void vertex(std::string_view rest) {
    if (!in_facet_) return;
    LdVector v;
    if (!triple(rest, &v.x)) {
      bad_line();
      return;
    }
    if (facet_.vertex_count >= 3) return;
    facet_.vertices[facet_.vertex_count++] = v;
    ++solid_.vertices;
    ++slp_counts.vertices;
  }

  void normal(std::string_view rest) {
    if (!in_facet_) return;
    LdVector n;
    if (!triple(rest, &n.x)) {
      bad_line();
      return;
    }
    if (facet_.normal_count >= 3) return;
    if (std::fabs(n.x) < kSlpNoNormalLimit && std::fabs(n.y) < kSlpNoNormalLimit &&
        std::fabs(n.z) < kSlpNoNormalLimit)
      n.x = kSlpNoNormal;
    facet_.normals[facet_.normal_count++] = n;
    ++solid_.normals;
    ++slp_counts.normals;
  }

  void end_facet() {
    if (!in_facet_) return;
    in_facet_ = false;
    if (facet_.vertex_count < 3) {
      ++solid_.short_facets;
      solid_.vertices -= facet_.vertex_count;
      solid_.normals -= facet_.normal_count;
      return;
    }
    solid_.facets.push_back(facet_);
    ++slp_counts.polygons;
  }

  void end_solid() {
    inside_ = false;
    in_facet_ = false;
    if (solid_.short_facets)
      Import_IO_Report_Error(LX_WARNING, LX_Format("%s: %ld facets of solid '%s' have fewer than 3 vertices and were "
                                                   "dropped.\n",
                                                   kSlpEntryName, solid_.short_facets, solid_.name.c_str()));
    if (!solid_.facets.empty()) SLP_Build_Solid(solid_, colours_, root_);
    solid_.facets.clear();
  }

  LX_File_Reader& file_;
  LX_Line_Reader lines_;
  const std::string& root_;
  SLP_Colours& colours_;
  SLP_Solid solid_;
  SLP_Facet facet_;
  // The colour and surface in force carry from one solid to the next.
  float current_[3] = {1.0f, 1.0f, 1.0f};
  int surface_ = -1;
  bool inside_ = false;
  bool in_facet_ = false;
  long long whole_solids_ = 0;  // ended by their "endsolid" lines
  long bad_lines_ = 0;
  long long first_bad_line_ = 0;
};

}  // namespace

void SLP_Solid::Start(std::string solid_name) {
  name = std::move(solid_name);
  facets.clear();
  vertices = normals = short_facets = 0;
}

void SLP_Read(LX_File_Reader& file, const std::string& root, SLP_Colours& colours) {
  LX_Start_Text(file, "SLP");
  SLP_Reader reader(file, root, colours);
  reader.Run();
}
