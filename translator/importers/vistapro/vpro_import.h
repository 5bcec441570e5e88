// The VistaPro DEM importer's own declarations: its options, the header
// and elevation grid of one file, the line decoder, the patch builder and
// the reader the entry hands the path to.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_converter.h"
#include "translator/frontend/import_io.h"

// Options; defaults are set on the first call of the process only.
extern std::uint8_t vpro_print_statistics;
extern std::uint8_t vpro_default_camera;
extern std::int32_t vpro_skip_factor;
extern std::int32_t vpro_grid_size;
extern float vpro_y_scaling_factor;
extern std::uint8_t vpro_add_2d_txtr_coords;
extern std::uint8_t vpro_add_default_3d_texture;
extern std::uint8_t vpro_output_one_object_only;
extern std::uint8_t vpro_add_default_2d_texture;
extern float vpro_2d_texture_u_repeat;
extern float vpro_2d_texture_v_repeat;
extern std::uint8_t vpro_triangulate_data;

void vpro_init_import_variables();

inline constexpr char kVproEntryName[] = "ImportConverter_VistaPro_DEM()";
inline constexpr char kVproReaderName[] = "ConvertVistaProfile()";
inline constexpr char kVproSignature[] = "Vista DEM File";
// The elevation lines start here, after the header.
inline constexpr std::uint64_t kVproLinesStart = 2048;

// The probe: -1 the file cannot be opened, 1 its first 14 bytes are the
// signature, -2 they are not.
int vpro_auto_detect_filetype(const char* path);

// The header and the kept elevations of one file. Kept line r holds its
// kept samples at r x cols .. r x cols + cols - 1.
struct VPro_Terrain {
  std::int32_t width = 258;   // samples per line in the file
  std::int32_t height = 258;  // lines in the file
  std::int32_t skip = 2;      // every skip-th line and sample is kept
  std::int32_t cols = 0;      // kept samples per line
  std::int32_t rows = 0;      // kept lines
  float spacing = 60.0f;      // between kept samples
  float scale = 1.0f;         // elevation multiplier
  float minimum = 9999999.0f;
  float maximum = -9999999.0f;
  std::vector<std::int16_t> grid;

  // The sample of grid column c and kept line r; the lattice's far edges
  // (column cols, line rows) repeat the last stored samples, and so do the
  // near ones for a neighbour before the first.
  std::int16_t Sample(std::int32_t c, std::int32_t r) const {
    c = c < 0 ? 0 : c >= cols ? cols - 1 : c;
    r = r < 0 ? 0 : r >= rows ? rows - 1 : r;
    return grid[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(c)];
  }
};

// Run-length decoding of one line's compressed bytes into `decoded`
// (cleared first): a control byte c >= 0 copies the next c + 1 bytes, c < 0
// repeats the next byte 1 - c times. Never reads past the line's bytes, and
// stops once `most` bytes are decoded.
void VPro_Run_Length_Decode(std::span<const unsigned char> line, std::size_t most,
                            std::vector<unsigned char>& decoded);

// Delta decoding of a decoded line into the kept samples `out` (at most
// out.size() of them): the first sample as a big-endian int16, then each
// byte adds to the last sample, or 0x80 sets it from the next two bytes.
// Every skip-th sample is kept, from the first. The number kept.
std::size_t VPro_Delta_Decode(std::span<const unsigned char> decoded, std::int32_t skip,
                              std::span<std::int16_t> out);

// The patch counters shared by the reader and the patch builder: -1 until
// the first patch is made. Wide enough for any file the reader accepts;
// progress records get them clamped to 32 bits.
struct VPro_Counters {
  std::int64_t patches = -1;
  std::int64_t polygons = -1;
};

inline std::int32_t VPro_Clamp(std::int64_t v) {
  return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

// One patch: first grid column and kept line, and its nominal size.
struct VPro_Patch {
  std::int32_t x0, y0, sx, sy;
};

// Makes the patch as one object with one indexed-polygon primitive and an
// instance of it under `root`; aborts the import when the polygon record
// cannot be had.
void VproCreateMesh(VPro_Terrain& terrain, const VPro_Patch& patch, const char* root, VPro_Counters& counters,
                    std::uint64_t file_length);

// Reads the file and builds its terrain: 1 for success, 0 for failure (then
// nothing of the import stays).
int ConvertVistaproFile(const char* path);
