// The elevation-model importer's own declarations: its option globals, the
// state one import shares between the readers and the patch builder, the
// header values the listing prints, the two readers, the patch builder and
// the default camera and surface.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_converter.h"
#include "translator/frontend/import_io.h"

// Options; defaults are set on the first call of the process only.
extern std::uint8_t dem_translate_data;
extern std::uint8_t dem_print_statistics;
extern std::uint8_t dem_default_camera;
extern std::int32_t dem_skip_factor;
extern std::int32_t dem_grid_size;
extern float dem_y_scaling_factor;
extern std::uint8_t dem_list_header_info;
extern std::uint8_t dem_add_2d_txtr_coords;
extern std::uint8_t dem_add_default_3d_texture;
extern std::uint8_t dem_add_default_2d_texture;
extern std::uint8_t dem_output_one_object_only;
extern float dem_2d_texture_u_repeat;
extern float dem_2d_texture_v_repeat;
extern std::uint8_t dem_triangulate_data;
extern std::int32_t dem_sea_level;
extern std::int16_t dem_map_to_sphere;
extern std::int32_t dem_sphere_radius;
extern std::int16_t dem_apply_water_surface;
extern std::uint8_t dem_globals_initialized;

void dem_init_import_variables();
// Range checks of the options: an out-of-range value is reported and
// replaced, and stays replaced for later imports.
void DEM_validate_global_variables();
// The option file's keys, in the file's order.
std::span<const Converter_Setting> DEM_File_Settings();

// 1 when the file is taken for a GTOPO30 grid (binary bytes early on),
// 0 for a USGS text DEM (its fixed-width numbers are full of zeros).
int DEM_is_GTOPO30(const char* path);
// A GTOPO30 grid's side file: the last three characters of the path
// replaced by `lower` ("hdr"), in the case of the grid's own extension; the
// other case when no such file exists.
std::string DEM_Side_File(const std::string& path, const char* lower);

// The readers: 1 for success, 0 for failure (reported; nothing of the
// file is left in the scene).
int ConvertDEMfile(const char* path);
int ConvertGTOPO30DEMfile(const char* path);

inline constexpr char kDemEntryName[] = "ImportConverter_USGS_DEM()";
inline constexpr char kDemReadingText[] = "Reading USGS Digital Elevation Model (DEM) Data";
// A sample below this is no data.
inline constexpr std::int16_t kDemNoData = -32767;
inline bool DEM_Has_Data(std::int16_t sample) { return sample >= -32766; }

// Counters of one run: both start at -1 ("none made yet").
struct DEM_Counters {
  std::int32_t patches = -1;
  std::int32_t polygons = -1;
  std::uint64_t file_length = 0;
};
extern DEM_Counters dem_counts;

// What the header listing prints, filled by either reader.
struct DEM_Listing {
  std::string path;
  std::string description;
  std::int32_t profiles = 0;
  std::int32_t planimetric_code = 0;
  std::int32_t ground_unit_code = 0;
  double corners[8] = {};  // x, y of south-west, north-west, north-east, south-east
  double minimum = 0.0;
  double maximum = 0.0;
};
void DEM_Print_Listing_And_Statistics(const DEM_Listing& listing);

// The progress question of both readers; leaves the import on a yes.
void DEM_Check_For_Abort(std::uint64_t position);

// Refuses the file: the text is reported and the import left, so that
// nothing of it stays in the scene.
[[noreturn]] void DEM_Refuse(const std::string& text);

// --- patches ---------------------------------------------------------------

// The window of kept lines (profiles or rows): `lines` lines of `length`
// samples each.
struct DEM_Window {
  std::vector<std::int16_t> samples;
  std::int32_t length = 0;  // L
  std::int32_t lines = 0;   // g + 3
  void Allocate(std::int32_t line_count, std::int32_t line_length);
  std::int16_t* Line(std::int32_t k) { return samples.data() + std::size_t(k) * std::size_t(length); }
  void Clear_From(std::int32_t first_line);
  // Lines g, g + 1, g + 2 become 0, 1, 2; the rest is emptied.
  void Shift(std::int32_t g);
};

// What the patch builder needs of the reader.
struct DEM_Patch_Frame {
  std::int32_t g = 30;
  double x_step = 1.0;
  double y_step = 1.0;  // negative for GTOPO30: rows run south
  double height_scale = 1.0;
  double x0 = 0.0, y0 = 0.0;  // origin of the whole terrain
  double width = 1.0;         // W
  double height = 1.0;        // H' of the texture coordinates
  std::string root;
  // GTOPO30 only.
  bool sphere = false;
  double first_longitude = 0.0, first_latitude = 0.0;
  double longitude_step = 0.0, latitude_step = 0.0;
  std::int32_t skip = 1;
  double radius = 60000.0;
  bool water = false;       // mark cells at or below the sea level
  std::string blue_water;   // the unique name of "Blue Water"
};

// One patch in the making: its place in the grid and its reused tables.
struct DEM_Patch {
  std::int32_t batch = 0;  // outer loop over groups of kept lines
  std::int32_t piece = 0;  // along the lines
  double x = 0.0, y = 0.0;  // patch origin
  std::vector<std::int32_t> index;      // (g + 1)^2 vertex numbers, 0 for no data
  std::vector<std::uint8_t> water;      // per cell (two per cell when triangulating)
};

// A USGS patch (lines are profiles, east; samples run north) and a
// GTOPO30 patch (lines are rows, south; samples run east), from line 1 of
// the window and sample `offset` on. A patch without a polygon makes
// nothing.
void CreateMesh(DEM_Window& window, std::int32_t offset, const DEM_Patch_Frame& frame, DEM_Patch& patch);
void CreateGTOPO30Mesh(DEM_Window& window, std::int32_t offset, const DEM_Patch_Frame& frame, DEM_Patch& patch);

// The water test of a GTOPO30 patch: fills patch.water, tells whether
// the patch has water and land cells.
void ClassifyGTOPO30Water(DEM_Window& window, std::int32_t offset, const DEM_Patch_Frame& frame, DEM_Patch& patch,
                          bool* some_water, bool* some_land);


// --- camera and surfaces ------------------------------------------------

struct DEM_Camera_Request {
  LdVector look_from{};
  LdVector look_at{};
};
// The default camera "DEM camera" (when the option asks for it).
void DEM_Add_Default_Camera(const DEM_Camera_Request& camera);
// The default 2D or 3D textured surface linked to the root instance.
// minimum and maximum are the header's elevations.
void DEM_Add_Default_Surface(const std::string& root, double minimum, double maximum);

// Largest grid a run accepts, whatever the file holds: the polygon record
// of one patch must be countable in 32 bits.
inline constexpr std::int64_t kDemMaxPatchSide = 18000;
// Refuses a window larger than the file could ever fill (memory stays
// proportional to the file).
void DEM_Check_Window_Size(std::int64_t lines, std::int64_t length, std::int64_t g, std::uint64_t file_size);
