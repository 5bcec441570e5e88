// The elevation-model importer's entry: its options and their range
// checks, the option file pair, the choice between the USGS text reader
// and the GTOPO30 grid reader, and the header listing and statistics both
// readers print.
#include <cinttypes>
#include <cstring>
#include <filesystem>

#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/text_rules.h"
#include "translator/frontend/converter_setting_values.h"
#include "translator/importers/dem/dem_import.h"
#include "translator/importers/dem/dem_input.h"

std::uint8_t dem_translate_data;
std::uint8_t dem_print_statistics;
std::uint8_t dem_default_camera;
std::int32_t dem_skip_factor;
std::int32_t dem_grid_size;
float dem_y_scaling_factor;
std::uint8_t dem_list_header_info;
std::uint8_t dem_add_2d_txtr_coords;
std::uint8_t dem_add_default_3d_texture;
std::uint8_t dem_add_default_2d_texture;
std::uint8_t dem_output_one_object_only;
float dem_2d_texture_u_repeat;
float dem_2d_texture_v_repeat;
std::uint8_t dem_triangulate_data;
std::int32_t dem_sea_level;
std::int16_t dem_map_to_sphere;
std::int32_t dem_sphere_radius;
std::int16_t dem_apply_water_surface;
std::uint8_t dem_globals_initialized;

DEM_Counters dem_counts;

namespace {

constexpr Format_Code kDemFormat = 13;

// The options the entry takes as integers or numbers (the front end's
// slots), in the entry's order.
constexpr Converter_Setting kOptions[] = {
    Setting_Byte("center_at_origin", &dem_translate_data, 1),
    Setting_Byte("print_statistics", &dem_print_statistics, 1),
    Setting_Byte("add_default_camera", &dem_default_camera, 1),
    Setting_Integer("skip_factor", &dem_skip_factor, 3),
    Setting_Integer("sub_grid_size", &dem_grid_size, 30),
    Setting_Number("height_scaling_factor", &dem_y_scaling_factor, 1.0),
    Setting_Byte("list_header_info", &dem_list_header_info, 1),
    Setting_Byte("add_2d_txtr_coords", &dem_add_2d_txtr_coords, 1),
    Setting_Byte("add_default_3d_texture", &dem_add_default_3d_texture, 0),
    Setting_Byte("add_default_2d_texture", &dem_add_default_2d_texture, 1),
    Setting_Byte("create_one_object", &dem_output_one_object_only, 0),
    Setting_Number("texture_2d_u_repeat", &dem_2d_texture_u_repeat, 5.0),
    Setting_Number("texture_2d_v_repeat", &dem_2d_texture_v_repeat, 5.0),
    Setting_Byte("triangulate_data", &dem_triangulate_data, 0),
};

// The GTOPO30 options arrive as text and are read as atoi reads them.
struct Text_Integer {
  const char* key;
  std::int32_t* i32;
  std::int16_t* i16;
  int value;
};
constexpr Text_Integer kTextOptions[] = {
    {"sea_level", &dem_sea_level, nullptr, 0},
    {"map_to_sphere", nullptr, &dem_map_to_sphere, 1},
    {"sphere_radius", &dem_sphere_radius, nullptr, 60000},
    {"apply_water", nullptr, &dem_apply_water_surface, 1},
};

constexpr Converter_Setting kFileKeys[] = {
    Setting_Byte("center_at_origin", &dem_translate_data, 1),
    Setting_Byte("print_statistics", &dem_print_statistics, 1),
    Setting_Byte("add_default_camera", &dem_default_camera, 1),
    Setting_Integer("skip_factor", &dem_skip_factor, 3),
    Setting_Integer("sub_grid_size", &dem_grid_size, 30),
    Setting_Number("height_scaling_factor", &dem_y_scaling_factor, 1.0),
    Setting_Byte("list_header_info", &dem_list_header_info, 1),
    Setting_Byte("create_one_object", &dem_output_one_object_only, 0),
    Setting_Byte("add_default_3d_texture", &dem_add_default_3d_texture, 0),
    Setting_Byte("add_default_2d_texture", &dem_add_default_2d_texture, 1),
    Setting_Byte("add_2d_txtr_coords", &dem_add_2d_txtr_coords, 1),
    Setting_Number("texture_2d_u_repeat", &dem_2d_texture_u_repeat, 5.0),
    Setting_Number("texture_2d_v_repeat", &dem_2d_texture_v_repeat, 5.0),
    Setting_Byte("triangulate_data", &dem_triangulate_data, 0),
    Setting_Integer("sea_level", &dem_sea_level, 0),
    Setting_Switch("map_to_sphere", &dem_map_to_sphere, 1),
    Setting_Integer("sphere_radius", &dem_sphere_radius, 60000),
    Setting_Switch("apply_water", &dem_apply_water_surface, 1),
};

struct Range_Check {
  std::int32_t* global;
  std::int32_t low, high, replacement;
  const char* text;
};
constexpr Range_Check kRangeChecks[] = {
    {&dem_grid_size, 5, 100, 30,
     "The sub-grid size parameter is out of range (%d). It must lie in the range 5 to 100. Defaulting grid size to "
     "30.\n"},
    {&dem_sphere_radius, 1000, 1000000, 60000,
     "The sphere radius parameter is out range (%d).  It must lie in the range 1000 to 1000000. Defaulting to "
     "60000.\n"},
    {&dem_sea_level, -10000, 10000, 0,
     "The sea level parameter is out range (%d).  It must lie in the range -10000 to 10000. Defaulting to 0.\n"},
};

// The path to import, or null after a probe (status already set).
const char* read_options(const char* const* names, const void* const* values, std::int32_t* status) {
  // The text-valued integers are taken here; the others by the shared
  // option reader, which reports names that are neither.
  std::vector<const char*> rest_names;
  std::vector<const void*> rest_values;
  for (int i = 0; i < Converter_Options::kSlots && names && names[i]; ++i) {
    if (std::strcmp(names[i], kProbeOptionName) == 0) {
      if (status) *status = 0;
      return nullptr;
    }
    bool taken = false;
    for (const Text_Integer& t : kTextOptions) {
      if (std::strcmp(names[i], t.key) != 0) continue;
      const char* text = Converter_Option_Text(values[i]);
      const std::int32_t v = Leading_Integer(text ? text : "");
      if (t.i32) *t.i32 = v;
      if (t.i16) *t.i16 = static_cast<std::int16_t>(v);
      taken = true;
    }
    if (taken) continue;
    rest_names.push_back(names[i]);
    rest_values.push_back(values[i]);
  }
  rest_names.push_back(nullptr);
  rest_values.push_back(nullptr);
  const Converter_Request request =
      Read_Converter_Options(rest_names.data(), rest_values.data(), kOptions, kDemEntryName);
  // The two small integers travel in the low 16 bits of their word.
  dem_skip_factor = static_cast<std::int16_t>(dem_skip_factor & 0xFFFF);
  dem_grid_size = static_cast<std::int16_t>(dem_grid_size & 0xFFFF);
  return request.filename ? request.filename : "";
}

}  // namespace

std::span<const Converter_Setting> DEM_File_Settings() { return kFileKeys; }

void dem_init_import_variables() {
  if (dem_globals_initialized) return;
  Reset_Converter_Settings(kFileKeys);
  dem_globals_initialized = 1;
}

void DEM_validate_global_variables() {
  for (const Range_Check& check : kRangeChecks) {
    if (*check.global >= check.low && *check.global <= check.high) continue;
    Import_IO_Report_Error(LX_RECOVERABLE, LX_Format(check.text, *check.global));
    *check.global = check.replacement;
  }
  // Row and column counts are divided by the skip factor.
  if (dem_skip_factor < 1) {
    Import_IO_Report_Error(LX_RECOVERABLE, LX_Format("The skip factor parameter is out of range (%d). It must be 1 "
                                                     "or more. Defaulting to 3.\n",
                                                     dem_skip_factor));
    dem_skip_factor = 3;
  }
}

int DEM_is_GTOPO30(const char* path) {
  LX_File_Reader file;
  if (!path || !file.Open(path)) return 0;
  // A USGS DEM is text, which may begin with a byte-order mark; saved as
  // UTF-16 it is no grid either (the USGS reader says why it is not read).
  // A grid with its header beside it is one, whatever its first samples.
  std::error_code ec;
  const bool grid_header = std::filesystem::exists(DEM_Side_File(path, "hdr"), ec);
  constexpr std::size_t kSampleBytes = 2;
  if (!grid_header && LX_Is_UTF16_Text(file.Peek(kLX_UTF16_Head), kSampleBytes)) return 0;
  LX_Skip_Byte_Order_Mark(file);
  const auto head = file.Peek(900);
  int zeros = 0;
  for (unsigned char c : head) {
    if (c == '0' && ++zeros >= 150) return 0;
    if (c >= 0x80) return 1;
  }
  // The end of the file counts as a binary byte; so do 900 bytes without
  // a decision.
  return 1;
}

void DEM_Check_For_Abort(std::uint64_t position) {
  auto clamp = [](std::uint64_t v) { return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : v); };
  Import_Progress_Record record{20, clamp(position), clamp(dem_counts.file_length), dem_counts.patches,
                                dem_counts.polygons};
  if (Import_IO_Check_For_Abort(&record)) Import_IO_Abort_Import("user abort");
}

void DEM_Refuse(const std::string& text) {
  Import_IO_Report_Error(LX_RECOVERABLE, text);
  Import_IO_Abort_Import("file refused");
}

void DEM_Cut_Short(const DEM_Input& in, const char* kind, const std::string& where) {
  LX_Report_Cut_File(kDemEntryName, kind, in.Path().c_str(), LX_Byte_Place(in.Size()), where, "");
  Import_IO_Abort_Import("cut short");  // not reached: the report leaves
}

void DEM_Check_Window_Size(std::int64_t lines, std::int64_t length, std::int64_t g, std::uint64_t file_size) {
  // A sample of a real file takes at least a byte of it: the window of
  // g + 3 lines and the (g + 1)^2 points of one patch stay within a few
  // times the file, so a header cannot make the reader size more than the
  // file could fill.
  const std::uint64_t window_limit = 128 * file_size + (std::uint64_t{1} << 22);
  const std::uint64_t patch_limit = 4 * file_size + (std::uint64_t{1} << 20);
  if (lines <= 0 || length <= 0 || g > kDemMaxPatchSide || length > INT32_MAX ||
      static_cast<std::uint64_t>(lines) > window_limit / static_cast<std::uint64_t>(length) ||
      static_cast<std::uint64_t>((g + 1) * (g + 1)) > patch_limit)
    DEM_Refuse(LX_Format("%s: the grid (%lld lines of %lld samples, patches of %lld) is larger than the file can "
                         "hold.\n",
                         kDemEntryName, static_cast<long long>(lines), static_cast<long long>(length),
                         static_cast<long long>(g)));
}

void DEM_Print_Listing_And_Statistics(const DEM_Listing& l) {
  if (dem_list_header_info) {
    Import_IO_printf("USGS DEM header file information extracted from file '%s':\n", l.path.c_str());
    if (!l.description.empty()) Import_IO_printf("\tDEM data description: %s\n", l.description.c_str());
    Import_IO_printf("\tNumber of profiles = %d\n", l.profiles);
    Import_IO_printf("\tGround planimetric system: ");
    if (l.planimetric_code == 0) Import_IO_printf(" Geographic\n");
    if (l.planimetric_code == 1) Import_IO_printf(" Universal Transverse Mercator (UTM)\n");
    if (l.planimetric_code == 2) Import_IO_printf(" State plane\n");
    if (l.ground_unit_code == 3)
      Import_IO_printf("\tGeographic coordinates of the quadliteral:\n");
    else
      Import_IO_printf("\tUTM coordinates of the quadrangle:\n");
    Import_IO_printf("\t  south west = [%g, %g]\n", l.corners[0], l.corners[1]);
    Import_IO_printf("\t  north west = [%g, %g]\n", l.corners[2], l.corners[3]);
    Import_IO_printf("\t  north east = [%g, %g]\n", l.corners[4], l.corners[5]);
    Import_IO_printf("\t  south east = [%g, %g]\n", l.corners[6], l.corners[7]);
    Import_IO_printf("\tMinimum elevation = %g meters\n", l.minimum);
    Import_IO_printf("\tMaximum elevation = %g meters\n", l.maximum);
  }
  if (dem_print_statistics) {
    Import_IO_printf("\nUSGS DEM import parsing statistics:\n");
    Import_IO_printf("\tNumber of sub-objects created = %ld\n",
                     static_cast<long>(dem_counts.patches < 0 ? 0 : dem_counts.patches));
    Import_IO_printf("\tNumber of polygons created = %ld\n",
                     static_cast<long>(dem_counts.polygons < 0 ? 0 : dem_counts.polygons));
  }
}

void ImportConverter_USGS_DEM(const char* const* names, const void* const* values, std::int32_t* status, void*) {
  dem_init_import_variables();
  const char* path = read_options(names, values, status);
  if (!path) return;
  DEM_validate_global_variables();
  const int result = DEM_is_GTOPO30(path) ? ConvertGTOPO30DEMfile(path) : ConvertDEMfile(path);
  if (status) *status = result ? 0 : 1;
}

int SaveImportConvertOptions_USGS_DEM(std::string& path, void*) {
  dem_init_import_variables();
  return Save_Converter_Options_File(kDemFormat, path, kFileKeys);
}

int RestoreImportConvertOptions_USGS_DEM(std::string& path, void*) {
  dem_init_import_variables();
  return Restore_Converter_Options_File(path, kFileKeys);
}
