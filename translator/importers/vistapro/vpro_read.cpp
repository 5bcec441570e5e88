// The VistaPro DEM file: the 2048-byte header (signature, the flag of the
// extended header, width and height), then one elevation line after the
// other, each a big-endian byte count and that many bytes of run-length
// coded deltas. Kept lines are decoded into the grid, the others read
// past; then the grid is cut into patches.
#include <algorithm>
#include <cstring>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/text_format.h"
#include "translator/importers/common/terrain.h"
#include "translator/importers/common/unavailable_calls.h"
#include "translator/importers/vistapro/vpro_import.h"

namespace {

// The most decoded bytes a line's run-length code can give per compressed
// byte: a repeat of 129 from two bytes.
constexpr std::uint64_t kMostExpansion = 65;

void fail(const std::string& why) {
  Import_IO_Report_Error(LX_RECOVERABLE, std::string(kVproReaderName) + ": " + why);
  Import_IO_Abort_Import("bad file");
}

// The file ends inside `where`: a terrain cut short is not read.
[[noreturn]] void cut_short(const LX_File_Reader& file, const std::string& where) {
  if (file.Error()) LX_Read_Failed("VistaPro", file.Path().c_str(), file.Error_Number());
  LX_Report_Cut_File(kVproReaderName, "VistaPro", file.Path().c_str(), LX_Byte_Place(file.Size()), where, "");
  Import_IO_Abort_Import("cut short");  // not reached: the report leaves
}

void check_abort(const LX_File_Reader& file, const VPro_Counters& counters) {
  auto clamp = [](std::uint64_t v) { return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : v); };
  Import_Progress_Record record{20, clamp(file.Position()), clamp(file.Size()), VPro_Clamp(counters.patches),
                                VPro_Clamp(counters.polygons)};
  if (Import_IO_Check_For_Abort(&record)) Import_IO_Abort_Import("user abort");
}

void read_header(LX_File_Reader& file, VPro_Terrain& t) {
  LX_Byte_Cursor header;
  if (!file.Read(kVproLinesStart, &header)) cut_short(file, "inside its 2048-byte header");
  // The signature must end with its zero byte.
  if (std::memcmp(header.Here(), kVproSignature, sizeof kVproSignature) != 0) {
    Import_IO_Report_Error(LX_RECOVERABLE, "It is not a valid Vistapro-DEM file.\n");
    Import_IO_Abort_Import("not a VistaPro file");
  }
  header.Skip(132);
  const std::int32_t extended = header.I32_BE();
  if (extended != 0) {
    t.width = header.I32_BE();
    t.height = header.I32_BE();
  }
}

// Width and height against the file: every line takes at least its two
// bytes of count, and the lines cannot decode to more samples than their
// bytes allow (a repeat gives at most 129 one-byte deltas from two bytes),
// which also bounds the grid by the file's size.
void check_size(const LX_File_Reader& file, const VPro_Terrain& t) {
  if (t.width <= 0 || t.height <= 0)
    fail(LX_Format("the header gives a width of %d and a height of %d samples.\n", t.width, t.height));
  const std::uint64_t body = file.Size() - kVproLinesStart;
  const std::uint64_t most_samples = body * kMostExpansion + 2;
  if (std::uint64_t(t.height) * 2 > body || std::uint64_t(t.width) > most_samples ||
      std::uint64_t(t.width) * std::uint64_t(t.height) > body * kMostExpansion + std::uint64_t(t.height))
    cut_short(file, LX_Format("inside its elevation lines: its header gives %d lines of %d samples, more than the "
                              "%llu bytes after it can hold",
                              t.height, t.width, static_cast<unsigned long long>(body)));
}

void check_options(const VPro_Terrain& t) {
  if (vpro_skip_factor < 1) {
    Import_IO_Report_Error(LX_WARNING, LX_Format("The skip factor must be at least 1 (%d). Defaulting it to 2.\n",
                                                 vpro_skip_factor));
    vpro_skip_factor = 2;
  }
  if (vpro_grid_size < 5 || vpro_grid_size > 100) {
    Import_IO_Report_Error(LX_RECOVERABLE,
                           LX_Format("The sub-grid size parameter is out of range (%d). It must lie in the range 5 "
                                     "to 100. Defaulting grid size to 30.\n",
                                     vpro_grid_size));
    vpro_grid_size = 30;
  }
  if (vpro_grid_size > t.width || vpro_grid_size > t.height) vpro_grid_size = std::min(t.width, t.height);
}

// Reads every line; kept lines go to the grid.
void read_lines(LX_File_Reader& file, VPro_Terrain& t, const VPro_Counters& counters) {
  std::vector<unsigned char> decoded;
  // A line never needs more decoded bytes than a first sample and three
  // bytes for each later one.
  const std::size_t most = 3 * static_cast<std::size_t>(t.width) + 2;
  decoded.reserve(std::min<std::size_t>(most, std::size_t{1} << 20));
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < t.height; ++i) {
    LX_Byte_Cursor count_bytes, line;
    const std::uint64_t at = file.Position();
    if (!file.Read(2, &count_bytes) || !file.Read(count_bytes.U16_BE(), &line))
      cut_short(file, LX_Format("inside elevation line %d of %d at byte %llu", i + 1, t.height,
                                static_cast<unsigned long long>(at)));
    check_abort(file, counters);
    if (i % t.skip != 0) continue;
    VPro_Run_Length_Decode({line.Here(), line.Size()}, most, decoded);
    std::span<std::int16_t> row(t.grid.data() + static_cast<std::size_t>(kept) * static_cast<std::size_t>(t.cols),
                                static_cast<std::size_t>(t.cols));
    VPro_Delta_Decode(decoded, t.skip, row);
    ++kept;
  }
}

void print_statistics(const VPro_Terrain& t, const VPro_Counters& counters) {
  Import_IO_printf("\nVistapro DEM import parsing statistics:\n");
  Import_IO_printf("\tNumber of sub-objects created = %ld\n", static_cast<long>(std::max<std::int64_t>(counters.patches, 0)));
  Import_IO_printf("\tNumber of polygons created = %ld\n", static_cast<long>(std::max<std::int64_t>(counters.polygons, 0)));
  Import_IO_printf("\tMinimum elevation = %g\n", static_cast<double>(t.minimum));
  Import_IO_printf("\tMaximum elevation = %g\n", static_cast<double>(t.maximum));
}

int read_file(const char* path) {
  Import_IO_Display_Info_Text("Reading Vistapro Digital Elevation Model (DEM) Data");
  LX_File_Reader file;
  if (!file.Open(path)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kVproReaderName, "VistaPro .DEM", path);
    return 1;
  }
  VPro_Terrain t;
  VPro_Counters counters;
  read_header(file, t);
  std::string root;
  Import_IO_MakeSaveAndAttachRootInstance(path, &root);
  check_size(file, t);
  check_options(t);
  t.skip = vpro_skip_factor;
  t.scale = vpro_y_scaling_factor;
  t.cols = t.width / t.skip + (t.width % t.skip ? 1 : 0);
  t.rows = t.height / t.skip + (t.height % t.skip ? 1 : 0);
  t.spacing = static_cast<float>(t.skip) * 30.0f;
  t.grid.assign(static_cast<std::size_t>(t.cols) * static_cast<std::size_t>(t.rows), 0);
  read_lines(file, t, counters);
  if (file.Error()) LX_Read_Failed("VistaPro", path, file.Error_Number());
  file.Close();

  const std::int32_t px = vpro_output_one_object_only ? t.cols + 1 : vpro_grid_size;
  const std::int32_t py = vpro_output_one_object_only ? t.rows + 1 : vpro_grid_size;
  for (std::int32_t y0 = 0; y0 < t.rows; y0 += py)
    for (std::int32_t x0 = 0; x0 < t.cols; x0 += px) VproCreateMesh(t, {x0, y0, px, py}, root.c_str(), counters, file.Size());

  Import_Missing_Calls missing;
  if (vpro_default_camera) {
    Terrain_Camera camera;
    camera.name = "Vistapro DEM camera";
    const float d = static_cast<float>(std::max(t.cols, t.rows)) * 0.7f * t.spacing;
    const float h0 = static_cast<float>(t.grid[0]) * t.scale;
    camera.look_from = {-d, h0 + 0.65f * d, d};
    camera.look_at = {0.0f, h0, 0.0f};
    Terrain_Add_Camera(camera);
  }
  std::vector<std::int16_t>().swap(t.grid);
  Terrain_Surface_Request surface;
  surface.add_2d = vpro_add_default_2d_texture != 0;
  surface.add_3d = vpro_add_default_3d_texture != 0;
  surface.u_repeat = vpro_2d_texture_u_repeat;
  surface.v_repeat = vpro_2d_texture_v_repeat;
  surface.minimum = t.minimum;
  surface.maximum = t.maximum;
  Terrain_Add_Default_Surface(surface, root.c_str(), missing, kVproReaderName);
  if (vpro_print_statistics) print_statistics(t, counters);
  return 0;
}

void vpro_message_callback(LdErrorReport* report) { Import_IO_Standard_Message_Callback(report); }

}  // namespace

int ConvertVistaproFile(const char* path) {
  const int status = Import_IO_Run_Import(path, vpro_message_callback, [path] { return read_file(path); },
                                          [] { Import_IO_Free_Indexedpolygons(); });
  return status == 0 ? 1 : 0;
}
