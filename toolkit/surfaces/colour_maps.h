// Colour maps: short tables of RGBA entries read from ".cmp" text files,
// shared by name in the scene's colour-map list and reference counted. A
// procedural texture, a surface's solarize setting and the background hold
// one reference each and change maps only through init_colormap.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct Comm_Type;

// Interpolation kinds (token codes of "linear" and "cardinal").
inline constexpr std::int16_t LX_CMAP_LINEAR = 565;
inline constexpr std::int16_t LX_CMAP_CARDINAL = 384;

// The payload of a colour-map node, one block with its entries.
struct LdColorMap {
  Comm_Type* node;  // name: the file name as bound, ending in ".cmp"
  std::int16_t kind;
  std::int16_t length;
  std::int16_t references;
  float* entries;  // length x (r, g, b, a), each in [0, 1]
};

// The map's name.
const char* LX_Colormap_Name(const LdColorMap* map);

// What a ".cmp" text gives: kind and entries, or a failure (reported with
// path as the file's name in messages).
struct LX_Colormap_Text {
  std::int16_t kind = LX_CMAP_LINEAR;
  std::vector<float> entries;  // 4 floats per entry
};
// Reads the text of a ".cmp" file: 0 with the result filled, 1 after the
// message that failed it.
int LX_Parse_Colormap_Text(std::FILE* file, const char* path, LX_Colormap_Text* out);

// The map of that name (".cmp" added when missing), from the list or read
// along LM_SEARCHPATH_COLORMAPS, a relative name from `folder` (that of the
// file naming it; empty: where the program stands): 0 with *out set, 1
// after a message (*out null). References are not changed.
int LX_Load_Colormap(const char* name, LdColorMap** out, const std::string& folder = {});
// The map a user is to hold after binding name ("none": no map) while it
// holds current; a failed load keeps current.
LdColorMap* init_colormap(const char* name, LdColorMap* current, const std::string& folder = {});
// One reference fewer; the last deletes the map. Null is ignored.
void LX_Release_Colormap(LdColorMap* map);
// One reference more, for a holder that copies another's map. Null is ignored.
void LX_Add_Colormap_Reference(LdColorMap* map);
// Frees the map and unlinks its node, whatever its references.
void delete_colormap_node(LdColorMap* map);
