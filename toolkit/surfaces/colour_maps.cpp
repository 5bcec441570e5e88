// Colour maps: the ".cmp" reader, the scene's shared map nodes and the
// reference-counted binding every holder goes through.
#include "toolkit/surfaces/colour_maps.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/text_rules.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Turns a text table of colours into one shared map per name in the current scene. init_colormap
// asks LX_Load_Colormap for the map, which returns a listed one or opens the file, has
// LX_Parse_Colormap_Text check it, and only then builds the payload and its list node. Loading
// leaves the count alone; init_colormap and LX_Add_Colormap_Reference raise it,
// LX_Release_Colormap lowers it, and the last release deletes map and node. curr_scene must be set
// before a map is loaded or deleted.
constexpr const char* kLoader = "LX_Load_Colormap()";
constexpr int kLineBytes = 120;  // a longer line is read as several

// The ending is compared with case: "sky" becomes "sky.cmp", "sky.cmp" stays, and "sky.CMP"
// becomes "sky.CMP.cmp". A null name gives ".cmp".
std::string cmap_file_name(const char* name) {
  std::string n = name ? name : "";
  if (n.size() < 4 || n.compare(n.size() - 4, 4, ".cmp") != 0) n += ".cmp";
  return n;
}

// A value in [0, 1]; NaN is not.
bool cmap_in_unit(float v) { return v >= 0.0f && v <= 1.0f; }

std::string cmap_line_text(const char* line) {
  std::string s(line);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

const char* LX_Colormap_Name(const LdColorMap* map) { return map && map->node ? map->node->name : nullptr; }

// Each line is tried as an entry, then as interpolation, then as cmaplength. A line that fits none
// is reported and skipped, while a table that cannot be completed returns 1. The caller keeps
// ownership of file and closes it.
int LX_Parse_Colormap_Text(std::FILE* file, const char* path, LX_Colormap_Text* out) {
  out->kind = LX_CMAP_LINEAR;
  out->entries.clear();
  int length = 0;
  bool have_length = false;
  int line_number = 0;
  char line[kLineBytes];
  char word[kLineBytes];
  char second[kLineBytes];
  while (std::fgets(line, sizeof line, file)) {
    if (++line_number == 1) {
      // Only the first read can begin with a mark. The + 1 moves the terminator along with the
      // text.
      const std::size_t mark = LX_Byte_Order_Mark_Length(line);
      std::memmove(line, line + mark, std::strlen(line) + 1 - mark);
    }
    if (line[0] == '#' || std::strlen(line) < 2) continue;
    float r = 0, g = 0, b = 0, a = 1.0f;
    // fgets stores at most 119 characters, so the %119s widths fit word and second; change them
    // together with kLineBytes.
    int fields = std::sscanf(line, "%119s %f %f %f %f", word, &r, &g, &b, &a);
    bool alpha_given = fields == 5;
    if (fields != 5) {
      a = 1.0f;
      fields = std::sscanf(line, "%119s %f %f %f", word, &r, &g, &b);
    }
    if (fields == 4 || alpha_given) {
      const bool scaled = std::strcmp(word, "entry") == 0;
      if (!scaled && std::strcmp(word, "normentry") != 0) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_CMAP_ERR1", kLoader, path, line_number, cmap_line_text(line).c_str());
        continue;
      }
      // The length must come before the first entry, because each entry is checked against it.
      if (!have_length) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_CMAP_ERR4", kLoader, path);
        return 1;
      }
      // "entry 255 51 0" becomes 1.0, 0.2, 0.0 with alpha 1.0. The default alpha is already in
      // range, so only a given one is divided.
      if (scaled) {
        r /= 255.0f;
        g /= 255.0f;
        b /= 255.0f;
        if (alpha_given) a /= 255.0f;
      }
      if (!cmap_in_unit(r) || !cmap_in_unit(g) || !cmap_in_unit(b) || !cmap_in_unit(a)) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_CMAP_ERR2", kLoader, path, line_number);
        continue;
      }
      // With a length of 2 and two entries stored, a third gives 2 + 1 > 2 and fails the whole
      // file.
      if (static_cast<int>(out->entries.size() / 4) + 1 > length) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_CMAP_ERR5", kLoader, path, length);
        return 1;
      }
      out->entries.insert(out->entries.end(), {r, g, b, a});
      continue;
    }
    if (std::sscanf(line, "%119s %119s", word, second) == 2 && std::strcmp(word, "interpolation") == 0) {
      if (std::strcmp(second, "linear") == 0)
        out->kind = LX_CMAP_LINEAR;
      else if (std::strcmp(second, "cardinal") == 0)
        out->kind = LX_CMAP_CARDINAL;
      else
        Lx_Report_Error(LX_RECOVERABLE, "ERR_CMAP_ERR1", kLoader, path, line_number, cmap_line_text(line).c_str());
      continue;
    }
    long n = 0;
    if (std::sscanf(line, "%119s %ld", word, &n) == 2 && std::strcmp(word, "cmaplength") == 0) {
      // One length per file: a second one would leave the entries read so
      // far without a table to belong to. The length is a 16-bit count.
      if (have_length || n > 32767) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_CMAP_ERR1", kLoader, path, line_number, cmap_line_text(line).c_str());
        continue;
      }
      if (n < 2) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_CMAP_ERR3", kLoader, path);
        return 1;
      }
      length = static_cast<int>(n);
      have_length = true;
      out->entries.reserve(static_cast<std::size_t>(length) * 4);
      continue;
    }
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CMAP_ERR1", kLoader, path, line_number, cmap_line_text(line).c_str());
  }
  const int count = static_cast<int>(out->entries.size() / 4);
  // A file without a length has no table at all, even without entries.
  if (!have_length || count != length) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CMAP_ERR6", kLoader, path, length, count);
    return 1;
  }
  // Tested after the loop, because the interpolation line may follow the entries.
  if (out->kind == LX_CMAP_CARDINAL && length < 4) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CMAP_ERR8", kLoader, path);
    return 1;
  }
  return 0;
}

// The list is searched by the completed name alone, so folder matters only when the file has to be
// read.
int LX_Load_Colormap(const char* name, LdColorMap** out, const std::string& folder) {
  *out = nullptr;
  const std::string n = cmap_file_name(name);
  if (Comm_Type* node = lookup_name(&curr_scene->colormaps, n.c_str())) {
    *out = static_cast<LdColorMap*>(node->payload);
    return 0;
  }
  std::string path;
  std::FILE* file = folder.empty()
                        ? LX_Search_Open_File(n.c_str(), "r", 0, "LM_SEARCHPATH_COLORMAPS", &path)
                        : LX_Search_Open_File_From(folder, n.c_str(), "r", "LM_SEARCHPATH_COLORMAPS", &path);
  if (!file) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CMAP_NOFILE", kLoader, n.c_str());
    return 1;
  }
  LX_Colormap_Text text;
  // Parsed into a temporary first, so that a bad file leaves the scene's list untouched.
  const int failed = LX_Parse_Colormap_Text(file, path.c_str(), &text);
  std::fclose(file);
  if (failed) return 1;

  // The node and its entries in one block, which the scene frees whole.
  const std::size_t bytes = sizeof(LdColorMap) + text.entries.size() * sizeof(float);
  void* block = LX_Alloc_Mem(kLoader, 1, 0, static_cast<std::int64_t>(bytes));
  auto* map = new (block) LdColorMap{};
  // Points into the same block, so entries must not be freed by itself.
  map->entries = reinterpret_cast<float*>(static_cast<char*>(block) + sizeof(LdColorMap));
  std::memcpy(map->entries, text.entries.data(), text.entries.size() * sizeof(float));
  map->kind = text.kind;
  // Fits in 16 bits, since the parser refuses a length above 32767 and requires the entry count to
  // equal it.
  map->length = static_cast<std::int16_t>(text.entries.size() / 4);
  // Nobody holds the map yet; whoever keeps it adds the reference.
  map->references = 0;
  Comm_Type* node = alloc_node(&curr_scene->colormaps, n.c_str(), false);
  node->payload = map;
  map->node = node;
  Lx_Report_Error(LX_INFO, "ERR_CMAP_ERR7", kLoader, path.c_str());
  *out = map;
  return 0;
}

// The node is fetched from the map before the map is freed. Any pointer still held to the map
// dangles afterwards.
void delete_colormap_node(LdColorMap* map) {
  Comm_Type* node = map->node;
  LX_Free_String(&node->name);
  delete_node(node, &curr_scene->colormaps);
  std::free(map);
}

void LX_Release_Colormap(LdColorMap* map) {
  if (!map) return;
  // A map with a count of 0, as after a bare load, is deleted here too instead of going negative.
  if (map->references <= 1)
    delete_colormap_node(map);
  else
    map->references -= 1;
}

void LX_Add_Colormap_Reference(LdColorMap* map) {
  if (map) map->references += 1;
}

LdColorMap* init_colormap(const char* name, LdColorMap* current, const std::string& folder) {
  if (name && std::strcmp(name, "none") == 0) {
    LX_Release_Colormap(current);
    return nullptr;
  }
  // Compares with the full stored name, so "sky" against "sky.cmp" goes on to the load, which
  // finds the same map in the list.
  if (current && name && std::strcmp(name, LX_Colormap_Name(current)) == 0) return current;
  LdColorMap* map = nullptr;
  if (LX_Load_Colormap(name, &map, folder)) return current;
  // The new reference must come before the release. When map and current are the same with a count
  // of 1, it goes 1, 2, 1; the other order would delete the map about to be returned.
  map->references += 1;
  LX_Release_Colormap(current);
  return map;
}
