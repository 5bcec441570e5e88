// The Wavefront material library reader: MTL files into the material list,
// and a listed material into a toolkit surface with its colours,
// coefficients, shininess, opacity, reflection map and image texture
// layers. Paths read from a file are taken as written (never lower-cased)
// and found from the folder of the file that names them.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "toolkit/images/image_file_type.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/text_rules.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/frontend/import_io.h"
#include "translator/importers/wavefront/wave_import.h"
#include "translator/importers/wavefront/wave_line_reader.h"
#include "translator/importers/wavefront/wave_materials.h"
#include "translator/importers/wavefront/wave_numbers.h"

namespace {

const char kReporter[] = "Parse_Material_Library()";
// No real material library comes near this size.
constexpr std::uint64_t kLibraryBound = std::uint64_t{256} << 20;

struct Texture_Made {
  std::string named;  // the folder it was named from and the name as written
  std::string file;   // the file found, or the name as written
  LdToken type;
};

// The materials of the import, by name; the first definition of a name wins.
std::unordered_map<std::string, std::unique_ptr<WAVE_Material>> materials;
// The textures this import defined, by scene name.
std::unordered_map<std::string, Texture_Made> textures_made;
// Materials the faces use that no library defined, in the order met.
std::vector<std::string> undefined_materials;
std::unordered_set<std::string> undefined_seen;
// Libraries named so far, as written: each is read, or said missing, once
// (the first definition of a material wins, so a second read adds nothing).
std::unordered_set<std::string> libraries_named;
// Named one by one up to this many; the rest are counted.
constexpr std::size_t kUndefinedNamed = 10;
// The materials the library being read defined, which go again when it
// turns out to be one that is not read.
std::vector<std::string> library_materials;

constexpr char kLibraryKind[] = "Wavefront material";

// A number of a library that the scene cannot hold (LX_Number_Held): the
// library is not read, as one that cannot be opened is not.
struct Number_Not_Held {
  std::string word;
};

// Numbers just read from `text`, of which each must be held.
template <class Real>
void check_library_held(const char* text, const Real* values, int n) {
  for (int i = 0; i < n; ++i)
    if (!LX_Number_Held(values[i])) [[unlikely]]
      throw Number_Not_Held{std::string(wave_numbers::first_number_not_held<Real>(text))};
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

const char* skip_blanks(const char* p) {
  while (is_blank(*p)) ++p;
  return p;
}

// The folder part of a path, with its separator; empty for none.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool is_absolute(const std::string& path) {
  return !path.empty() && (path[0] == '/' || path[0] == '\\' || path[0] == '~' ||
                           (path.size() > 1 && path[1] == ':'));
}

// A path read from a file, found from the folder of that file.
std::string from_folder(const std::string& folder, std::string name) {
  Lx_Convert_Pathname(name);
  if (is_absolute(name) || folder.empty()) return name;
  std::string path = folder;
  if (path.back() != '/' && path.back() != '\\') path += '/';
  path += name;
  Lx_Convert_Pathname(path);
  return path;
}

struct Stream_Closer {
  void operator()(FILE* f) const { REMOTE_FCLOSE(f); }
};

// The library as written, found from the OBJ file's folder; then its base
// name with ".mtl" in that folder. Only a regular file is read: *why says
// what the name as written is when it is there but is not one (a device
// or a pipe would never end).
// Owned from the moment it opens: what follows may run short of memory.
std::unique_ptr<FILE, Stream_Closer> open_library(const char* library, const char* obj_path, std::string* opened,
                                                  std::string* why) {
  const std::string folder = folder_of(obj_path ? obj_path : "");
  const std::string name = library;
  std::string path = from_folder(folder, name);
  std::string cause;
  std::unique_ptr<FILE, Stream_Closer> file(LX_Open_Named_File(path.c_str(), "r", &cause, kLibraryBound));
  if (!file) {
    if (errno != ENOENT) *why = cause;
    const std::string base = Import_IO_ExtractBaseFileName(name);
    if (base.empty()) return nullptr;
    path = from_folder(folder, base + ".mtl");
    file.reset(LX_Open_Named_File(path.c_str(), "r", nullptr, kLibraryBound));
    if (!file) return nullptr;
  }
  // A library read is one of the run's inputs: no output may replace it.
  LX_Note_Run_Side_Input(path);
  *opened = path;
  return file;
}

WAVE_Material* new_material(const std::string& name, const std::string& folder) {
  auto [it, added] = materials.try_emplace(name);
  if (!added) return nullptr;
  library_materials.push_back(name);
  it->second = std::make_unique<WAVE_Material>();
  it->second->name = name;
  it->second->folder = folder;
  return it->second.get();
}

// Three numbers after "ka ", "kd " or "ks " unless the value is spectral or
// xyz; false when fewer parse (the colour keeps its default).
bool read_colour(const char* value, double* out, bool* given) {
  if (WAVE_Keyword_Match(value, "spectral", 8) == 0 || WAVE_Keyword_Match(value, "xyz ", 4) == 0) return true;
  double v[3];
  const int n = wave_numbers::scan_reals(value, v, 3);
  check_library_held(value, v, n);
  if (n != 3) return false;
  for (int i = 0; i < 3; ++i) out[i] = v[i];
  *given = true;
  return true;
}

bool read_integer(const char* value, long* out) {
  long long v = 0;
  if (!wave_numbers::scan_integer(value, v)) return false;
  *out = v > LONG_MAX ? LONG_MAX : v < LONG_MIN ? LONG_MIN : static_cast<long>(v);
  return true;
}

bool read_real(const char* value, double* out) {
  if (wave_numbers::scan_reals(value, out, 1) != 1) return false;
  check_library_held(value, out, 1);
  return true;
}

struct Map_Keyword {
  const char* keyword;
  int slot;
};
constexpr Map_Keyword kMapKeywords[] = {
    {"map_ka ", WAVE_MAP_KA},     {"map_kd ", WAVE_MAP_KD},     {"map_d ", WAVE_MAP_D},   {"map_decal ", WAVE_MAP_DECAL},
    {"map_refl ", WAVE_MAP_REFL}, {"map_bump ", WAVE_MAP_BUMP}, {"map_ks ", WAVE_MAP_KS}, {"map_ns ", WAVE_MAP_NS},
};

// A statement's keyword, letters in any case; each blank of the keyword
// stands for blanks of the line, spaces or tabs ("Kd\t1 0 0").
bool keyword(const char* text, const char* word, const char** value) {
  const char* p = text;
  for (const char* w = word; *w; ++w) {
    if (*w == ' ') {
      if (!is_blank(*p)) return false;
      p = skip_blanks(p);
    } else if (WAVE_Keyword_Match(p++, w, 1) != 0) {
      return false;
    }
  }
  *value = skip_blanks(p);
  return true;
}

// Where a library's statement stands, for its parse errors.
struct Library_Line {
  const char* library;
  long long number;
  // Says that the statement's value does not parse: the value keeps its
  // default, as the OBJ's statements say theirs.
  void Parse_Error(const char* what) const { WAVE_Parse_Error_At(number, library, what); }
};

// One stripped, non-empty statement of a library.
void library_statement(char* line, const Library_Line& at, const std::string& folder, WAVE_Material*& current,
                       bool* illum_zero) {
  const char* value = nullptr;
  if (keyword(line, "newmtl ", &value)) {
    // The rest of the line: a name may hold blanks, though not at its ends
    // (as the faces' "usemtl" names it).
    const std::string_view name = LX_Trim_Name(value);
    current = name.empty() ? nullptr : new_material(std::string(name), folder);
    return;
  }
  if (!current) return;
  WAVE_Material& m = *current;
  if (keyword(line, "ka ", &value)) {
    if (!read_colour(value, m.ka, &m.ka_given)) at.Parse_Error("Ambient colour ('Ka') requires 3 values");
    return;
  }
  if (keyword(line, "kd ", &value)) {
    if (!read_colour(value, m.kd, &m.kd_given)) at.Parse_Error("Diffuse colour ('Kd') requires 3 values");
    return;
  }
  if (keyword(line, "ks ", &value)) {
    if (!read_colour(value, m.ks, &m.ks_given)) at.Parse_Error("Specular colour ('Ks') requires 3 values");
    return;
  }
  if (keyword(line, "ns ", &value)) {
    if (read_integer(value, &m.shininess))
      m.shininess_given = true;
    else
      at.Parse_Error("Shininess ('Ns') requires a number");
    return;
  }
  if (keyword(line, "illum ", &value)) {
    if (read_integer(value, &m.illumination)) {
      m.illumination_given = true;
      if (m.illumination == 0) *illum_zero = true;
    } else {
      at.Parse_Error("Illumination model ('illum') requires a number");
    }
    return;
  }
  if (keyword(line, "d -halo ", &value)) {
    if (read_real(value, &m.halo_dissolve))
      m.halo_given = true;
    else
      at.Parse_Error("Halo dissolve ('d -halo') requires a number");
    return;
  }
  if (keyword(line, "d ", &value)) {
    if (read_real(value, &m.dissolve))
      m.dissolve_given = true;
    else
      at.Parse_Error("Dissolve ('d') requires a number");
    return;
  }
  for (const Map_Keyword& map : kMapKeywords) {
    if (keyword(line, map.keyword, &value)) {
      if (obj_read_mat_txtr_info) Parse_Material_Texture_Map(value, m, map.slot);
      return;
    }
  }
}

// --- map statements ---------------------------------------------------------------

// What an option of a map statement takes before the file name (the MTL
// description's forms): on or off, numbers, a channel letter, or a word.
enum class Map_Value { Switch, Number, Channel, Word };
struct Map_Option {
  const char* name;
  Map_Value value;
  int least, most;  // how many values it takes
};
constexpr Map_Option kMapOptions[] = {
    {"-blendu", Map_Value::Switch, 1, 1}, {"-blendv", Map_Value::Switch, 1, 1}, {"-cc", Map_Value::Switch, 1, 1},
    {"-clamp", Map_Value::Switch, 1, 1},  {"-bm", Map_Value::Number, 1, 1},     {"-boost", Map_Value::Number, 1, 1},
    {"-imfchan", Map_Value::Channel, 1, 1}, {"-mm", Map_Value::Number, 1, 2},   {"-o", Map_Value::Number, 1, 3},
    {"-s", Map_Value::Number, 1, 3},      {"-t", Map_Value::Number, 1, 3},      {"-texres", Map_Value::Number, 1, 1},
    {"-type", Map_Value::Word, 1, 1},
};

bool map_word_end(char c) { return !c || is_blank(c) || c == '\r' || c == '\n'; }

std::string_view map_word(const char* p) {
  const char* end = p;
  while (!map_word_end(*end)) ++end;
  return {p, static_cast<std::size_t>(end - p)};
}

const Map_Option* find_map_option(std::string_view word) {
  for (const Map_Option& o : kMapOptions)
    if (word.size() == std::strlen(o.name) && WAVE_Keyword_Match(word.data(), o.name, static_cast<int>(word.size())) == 0)
      return &o;
  return nullptr;
}

// Whether a word is a value the option takes; a number is stored.
bool option_value(Map_Value kind, std::string_view word, float* number) {
  switch (kind) {
    case Map_Value::Switch:
      return (word.size() == 2 && WAVE_Keyword_Match(word.data(), "on", 2) == 0) ||
             (word.size() == 3 && WAVE_Keyword_Match(word.data(), "off", 3) == 0);
    case Map_Value::Number: {
      // The whole word: a file named "2.tga" is no scale.
      const char* q = word.data();
      if (!wave_numbers::scan_real(q, *number, word.data() + word.size()) || q != word.data() + word.size())
        return false;
      check_library_held(word.data(), number, 1);
      return true;
    }
    case Map_Value::Channel:
      return word.size() == 1;
    case Map_Value::Word:
      return !word.empty();
  }
  return false;
}

// The option's values after it, as many as it takes and are there; *rest
// is where the statement goes on. Returns how many numbers were read.
int take_option_values(const Map_Option& option, const char* p, float* numbers, const char** rest) {
  int taken = 0;
  for (; taken < option.most; ++taken) {
    const char* at = skip_blanks(p);
    const std::string_view word = map_word(at);
    float number = 0.0f;
    if (word.empty() || !option_value(option.value, word, &number)) break;
    numbers[taken] = number;
    p = at + word.size();
  }
  *rest = p;
  return option.value == Map_Value::Number ? taken : 0;
}

// The options the surfaces use are kept; the others are read past.
void store_map_option(const Map_Option& option, const float* values, int n, WAVE_Texture_Map& map) {
  const std::string_view name = option.name;
  if (name == "-mm") {
    if (n > 0) map.base[0] = map.base[1] = map.base[2] = values[0];
    if (n > 1) map.gain[0] = map.gain[1] = map.gain[2] = values[1];
  } else if (name == "-o") {
    for (int i = 0; i < n; ++i) map.offset[i] = values[i];
  } else if (name == "-s") {
    for (int i = 0; i < n; ++i) map.scale[i] = values[i];
  } else if (name == "-bm") {
    if (n > 0) map.bump_multiplier = values[0];
  }
}

// --- surfaces -----------------------------------------------------------------------

void define_layer(const char* surface, const WAVE_Material& m, int slot, int* layer_number) {
  const WAVE_Texture_Map& map = m.maps[slot];
  const std::string texture = WAVE_Define_Image_Texture(map.file, m.folder, true);
  const std::string layer = LX_Format("layer %d", (*layer_number)++);
  const char* l = layer.c_str();
  const char* t = texture.c_str();

  const WAVE_Layer_Placement p = WAVE_Texture_Layer_Placement(map);
  const float bump = LX_Bump_From_File(map.bump_multiplier);
  Lx_Surface(surface, Lt_TEXTURE, l, Lt_TEXTURELINK, t, Lt_USCALE, &p.u_scale, Lt_VSCALE, &p.v_scale, Lt_UOFFSET,
             &p.u_offset, Lt_VOFFSET, &p.v_offset, Lt_CMDEND);
  if (slot == WAVE_MAP_BUMP)
    Lx_Surface(surface, Lt_TEXTURE, l, Lt_MULTIPLIER, Lt_BUMPU, &bump, Lt_MULTIPLIER, Lt_BUMPV, &bump, Lt_CMDEND);

  // Maps other than the diffuse one modulate their own attribute, not the colour.
  auto modulate = [&](LdToken target, const float* gain, const float* base) {
    Lx_Surface(surface, Lt_TEXTURE, l, Lt_TEXTURELINK, t, Lt_MODULATE, Lt_COLOR, Lt_ENABLED, Lt_OFF, Lt_MODULATE,
               target, Lt_ENABLED, Lt_ON, Lt_MULTIPLIER, target, gain, Lt_BIAS, target, base, Lt_CMDEND);
  };
  switch (slot) {
    case WAVE_MAP_KD:
      Lx_Surface(surface, Lt_TEXTURE, l, Lt_TEXTURELINK, t, Lt_MULTIPLIER, Lt_COLOR, map.gain, Lt_BIAS, Lt_COLOR,
                 map.base, Lt_CMDEND);
      break;
    case WAVE_MAP_KA:
      modulate(Lt_AMBIENTCOLOR, map.gain, map.base);
      break;
    case WAVE_MAP_KS:
      modulate(Lt_SPECULARCOLOR, map.gain, map.base);
      break;
    case WAVE_MAP_D:
      modulate(Lt_FACEOPACITY, &map.gain[0], &map.base[0]);
      break;
    case WAVE_MAP_NS:
      modulate(Lt_SPECULAR, &map.gain[0], &map.base[0]);
      break;
    case WAVE_MAP_BUMP:
      Lx_Surface(surface, Lt_TEXTURE, l, Lt_TEXTURELINK, t, Lt_MODULATE, Lt_COLOR, Lt_ENABLED, Lt_OFF, Lt_MODULATE,
                 Lt_BUMP, Lt_ENABLED, Lt_ON, Lt_MULTIPLIER, Lt_BUMPU, &bump, Lt_MULTIPLIER, Lt_BUMPV, &bump, Lt_BIAS,
                 Lt_BUMPU, &map.base[0], Lt_BIAS, Lt_BUMPV, &map.base[0], Lt_CMDEND);
      break;
    default:
      break;
  }
}

}  // namespace

int WAVE_Keyword_Match(const char* text, const char* word, int n) {
  if (n <= 0) return 1;
  for (int i = 0; i < n; ++i) {
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = static_cast<unsigned char>(word[i]);
    if (std::tolower(a) != std::tolower(b)) return 1;
    if (!a) return 1;
  }
  return 0;
}

const WAVE_Material* WAVE_Find_Material(const std::string& name) {
  auto found = materials.find(name);
  return found == materials.end() ? nullptr : found->second.get();
}

bool WAVE_Material_List_Empty() { return materials.empty(); }

void WAVE_Free_Material_List() {
  materials.clear();
  libraries_named.clear();
  textures_made.clear();
  undefined_materials.clear();
  undefined_seen.clear();
}

void WAVE_Report_Undefined_Materials() {
  const std::size_t n = undefined_materials.size();
  for (std::size_t i = 0; i < n && i < kUndefinedNamed; ++i)
    Import_IO_printf("Warning: no material library defines the material '%s'; its faces keep a plain surface.\n",
                     undefined_materials[i].c_str());
  if (n > kUndefinedNamed)
    Import_IO_printf("Warning: %zu more materials are defined in no material library.\n", n - kUndefinedNamed);
  undefined_materials.clear();
  undefined_seen.clear();
}

void Parse_Material_Library(const char* library, const char* obj_path) {
  if (!library || !*library || !libraries_named.insert(library).second) return;
  std::string opened, why;
  const std::unique_ptr<FILE, Stream_Closer> file = open_library(library, obj_path, &opened, &why);
  if (!file) {
    LX_Report_File_Not_Read(kReporter, "Wavefront material", library, why);
    return;
  }
  // The names the library holds are found from its own folder, whole as
  // it is now, wherever the program goes later.
  const std::string folder = LX_Folder_Of_File(opened);
  Wave_Line_Reader reader(file.get(), Wave_Line_Reader::kSmallBlock, kLibraryKind, opened.c_str());
  // Text it cannot read is said, and the import goes on without it.
  const std::string_view head = reader.Head(kLX_UTF16_Head);
  if (LX_Pass_Over_UTF16_Text(head, kReporter, kLibraryKind, opened.c_str())) return;
  WAVE_Material* current = nullptr;
  bool illum_zero = false;
  bool first_line = true;
  long long line_number = 0;
  library_materials.clear();
  try {
    while (char* line = reader.Next_Line()) {
      ++line_number;
      if (first_line) line += LX_Byte_Order_Mark_Length(line);
      first_line = false;
      if (Import_IO_Strip_Whitespace(line) == 0 || line[0] == '#') continue;
      library_statement(line, {opened.c_str(), line_number}, folder, current, &illum_zero);
    }
  } catch (const Number_Not_Held& refused) {
    for (const std::string& name : library_materials) materials.erase(name);
    library_materials.clear();
    LX_Report_File_Not_Read(kReporter, kLibraryKind, opened.c_str(),
                            LX_Number_Not_Held_Cause(line_number, refused.word));
    return;
  }
  library_materials.clear();
  if (illum_zero)
    Import_IO_printf(
        "Warning: Wavefront material file '%s' uses 'illum 0' which will cause all shading to be disabled. You may "
        "want to set these values to 2?\n",
        library);
}

void Parse_Material_Texture_Map(const char* text, WAVE_Material& material, int slot) {
  WAVE_Texture_Map& map = material.maps[slot];
  const char* p = text;
  for (;;) {
    p = skip_blanks(p);
    if (!*p || *p == '\r' || *p == '\n' || *p == '#' || *p == '!') return;
    const std::string_view word = map_word(p);
    const Map_Option* option = find_map_option(word);
    if (option) {
      float values[3];
      const int n = take_option_values(*option, p + word.size(), values, &p);
      store_map_option(*option, values, n, map);
      continue;
    }
    if (word.size() == 6 && WAVE_Keyword_Match(word.data(), "sphere", 6) == 0) {
      // The projection type written without its option word.
      p += word.size();
      continue;
    }
    if (word.size() > 1 && word[0] == '-' && !std::isdigit(static_cast<unsigned char>(word[1])) && word[1] != '.') {
      // An option this reader does not know: the word alone is passed over.
      p += word.size();
      continue;
    }
    // The file name: the rest of the statement, blanks included.
    const char* stop = p;
    while (*stop && *stop != '\r' && *stop != '\n' && *stop != '#' && *stop != '!') ++stop;
    map.file.assign(LX_Trim_Name(std::string_view(p, static_cast<std::size_t>(stop - p))));
    return;
  }
}

void WAVE_Split_Colour(const double* triple, float scale, float* colour, float* coefficient, float black) {
  const double m = std::max(triple[0], std::max(triple[1], triple[2]));
  const bool split = m > 0.001;
  *coefficient = split ? static_cast<float>(m) : black;
  for (int i = 0; i < 3; ++i) {
    float c = static_cast<float>(split ? triple[i] / m : triple[i]) * scale;
    colour[i] = c > 1.0f ? 1.0f : c;
  }
}


WAVE_Layer_Placement WAVE_Texture_Layer_Placement(const WAVE_Texture_Map& map) {
  auto inverse = [](float s) { return std::fabs(s) > 0.01f ? 1.0f / s : 1.0f; };
  return {inverse(map.scale[0]), inverse(map.scale[1]), map.offset[0], map.offset[1]};
}

const std::string* WAVE_Texture_File(const std::string& texture) {
  auto found = textures_made.find(texture);
  return found == textures_made.end() ? nullptr : &found->second.file;
}

std::string WAVE_Define_Image_Texture(const std::string& written, const std::string& folder, bool make_unique) {
  // The name as written, found from the library's own folder; the texture
  // keeps it as written.
  const std::string named = folder + '\0' + written;
  // Its type for the definition by the name; the image node takes what
  // the file found holds.
  const LX_Image_File_Kind named_kind = LX_Image_Bytes_Type({}, 0, written);
  const LdToken type = named_kind.type ? Convert_ImageFileType_To_LdToken(named_kind.type) : Lt_TIFF;

  std::string name = Import_IO_ExtractBaseFileName(written);
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) || name[0] == ' ') name.insert(0, "a_");
  // A first character no name may begin with (a control character, a
  // byte above ASCII) is replaced by the rule of every handle name.
  Import_IO_Validate_Handle_Name(name);
  int exists = 0;
  Lx_Handle_Name_Exists(name.c_str(), &exists, Lt_TEXTURE, Lt_CMDEND);
  if (exists) {
    auto made = textures_made.find(name);
    if (made != textures_made.end() && made->second.named == named && made->second.type == type) return name;
    if (make_unique) name = Import_IO_MakeAndSaveUniqueName(Lt_TEXTURE, name.c_str());
  } else {
    // Saved, so that a failed import removes it with the rest.
    Import_IO_SaveHandleName(Lt_TEXTURE, name.c_str());
  }
  // An image the texture code cannot read still names the texture's file,
  // so that exporters write the map; only its pixels will be missing.
  Lx_Texture(name.c_str(), Lt_IMAGE, Lt_TEXTUREIMAGE, type, written.c_str(), Lt_CMDSEP, Lt_FROM, folder.c_str(),
             Lt_CMDEND);
  // The one lookup the definition made says whether the image is there;
  // what it is, what the file found holds (else its name's extension).
  const char* found = LX_Texture_Found_File(name.c_str());
  const LX_Image_File_Kind kind = found ? LX_Image_File_Type(found) : named_kind;
  if (!kind.type)
    Lx_Report_Error(LX_WARNING, "WARN_TXTR_IMAGE_TYPE", "WAVE_Define_Image_Texture()", written.c_str(), name.c_str());
  else if (!found)
    Lx_Report_Error(LX_WARNING, "WARN_TXTR_IMAGE_MISSING", "WAVE_Define_Image_Texture()", written.c_str(),
                    name.c_str());
  textures_made[name] = {named, found ? std::string(found) : written, type};
  return name;
}

void WAVE_Define_Surface_From_Material(const char* material, const char* surface) {
  Lx_Surface(surface, Lt_CMDEND);
  const WAVE_Material* found = WAVE_Find_Material(material ? material : "");
  if (!found) {
    if (obj_read_mat_file && material && *material && undefined_seen.insert(material).second)
      undefined_materials.emplace_back(material);
    return;
  }
  const WAVE_Material& m = *found;
  float colour[3], coefficient = 1.0f;
  if (m.ka_given) {
    // A black Ka or Ks gives no ambient or specular light: formats that
    // write the coefficient alone would otherwise show it at full strength.
    WAVE_Split_Colour(m.ka, obj_mat_ambient_scale, colour, &coefficient, 0.0f);
    Lx_Surface(surface, Lt_AMBIENTCOLOR, Lt_COLOR, Lt_RGB, colour, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_SHADINGCOEFFS,
               Lt_AMBIENT, &coefficient, Lt_CMDEND);
  }
  if (m.kd_given) {
    // A black Kd keeps its coefficient: a diffuse map may give the colour.
    WAVE_Split_Colour(m.kd, obj_mat_diffuse_scale, colour, &coefficient, 1.0f);
    Lx_Surface(surface, Lt_COLOR, Lt_RGB, colour, Lt_CMDSEP, Lt_SHADINGCOEFFS, Lt_DIFFUSE, &coefficient, Lt_CMDEND);
  }
  if (m.ks_given) {
    WAVE_Split_Colour(m.ks, obj_mat_specular_scale, colour, &coefficient, 0.0f);
    Lx_Surface(surface, Lt_SPECULARCOLOR, Lt_ENABLED, Lt_ON, Lt_COLOR, Lt_RGB, colour, Lt_CMDSEP, Lt_SHADINGCOEFFS,
               Lt_SPECULAR, &coefficient, Lt_CMDEND);
  }
  if (m.shininess_given) {
    const auto shininess = static_cast<std::int32_t>(m.shininess);
    Lx_Surface(surface, Lt_MODEL, Lt_PHONG, Lt_SHININESS, &shininess, Lt_CMDEND);
  }
  if (m.illumination_given && m.illumination == 0) Lx_Surface(surface, Lt_SHADINGOVERRIDE, Lt_OFF, Lt_CMDEND);
  if (m.illumination_given && m.illumination == 1) {
    const float none = 0.0f;
    Lx_Surface(surface, Lt_SHADINGCOEFFS, Lt_SPECULAR, &none, Lt_CMDEND);
  }
  if (m.dissolve_given) {
    const auto dissolve = static_cast<float>(m.dissolve);
    Lx_Surface(surface, Lt_OPACITY, Lt_FACECOEFF, &dissolve, Lt_CMDEND);
  }
  if (!m.maps[WAVE_MAP_REFL].file.empty()) {
    const std::string texture = WAVE_Define_Image_Texture(m.maps[WAVE_MAP_REFL].file, m.folder, true);
    const float one = 1.0f;
    Lx_Surface(surface, Lt_SPHENVMAP, Lt_ENABLED, Lt_ON, Lt_REFLECTCOEFF, &one, Lt_TEXTURELINK, texture.c_str(),
               Lt_RESETMATRIX, Lt_CMDEND);
  }
  int layer_number = 0;
  for (int slot : {WAVE_MAP_KD, WAVE_MAP_KA, WAVE_MAP_KS, WAVE_MAP_BUMP, WAVE_MAP_D, WAVE_MAP_NS})
    if (!m.maps[slot].file.empty()) define_layer(surface, m, slot, &layer_number);
}
