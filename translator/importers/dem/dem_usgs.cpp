// The USGS Digital Elevation Model in its text form: record A (fixed
// fields at known offsets of the first 1024 bytes), then one record B per
// profile, a south-to-north column of elevations. Every n-th profile and
// every n-th elevation is kept in a sliding window of g + 3 profiles, cut
// into square patches as it fills.
#include <cmath>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/dem/dem_input.h"
#include "translator/importers/dem/dem_import.h"

namespace {

constexpr char kReader[] = "ConvertDEMfile()";
constexpr char kFileError[] = "Error encountered in USGS DEM file: ";

// Record A as read, and what follows from it.
struct Usgs_Header {
  std::string description;
  long planimetric = 0, ground_unit = 0, elevation_unit = 0;
  double corners[8] = {};
  double minimum = 0.0, maximum = 0.0;
  double x_resolution = 0.0, y_resolution = 0.0;
  long rows = 0, profiles = 0;
};

struct Usgs_Run {
  DEM_Input in;
  Usgs_Header header;
  std::int32_t skip = 3;
  double south = 0.0, north = 0.0, centre_x = 0.0, centre_y = 0.0;
  double divisor = 1.0;  // y resolution x skip, for the first kept index
  std::int64_t L = 0;
  std::int64_t counter = 0;
  DEM_Window window;
};

[[noreturn]] void refuse(const char* what) { DEM_Refuse(std::string(kFileError) + what + "\n"); }

void need(const DEM_Input& in, bool read, const char* where) {
  if (!read) DEM_Cut_Short(in, "USGS DEM", LX_Format("inside %s", where));
}

void read_record_a(Usgs_Run& run) {
  DEM_Input& in = run.in;
  Usgs_Header& h = run.header;
  in.Load_Head(1024);
  const char* where = "record A";
  need(in, in.Seek_Head(0) && DEM_Read_Line(in, 40, &h.description), where);
  need(in, in.Seek_Head(157) && DEM_Read_Integer(in, &h.planimetric), where);
  need(in, in.Seek_Head(529) && DEM_Read_Integer(in, &h.ground_unit), where);
  need(in, in.Seek_Head(535) && DEM_Read_Integer(in, &h.elevation_unit), where);
  need(in, in.Seek_Head(546), where);
  for (double& c : h.corners) need(in, DEM_Read_Fixed_Real(in, &c), where);
  need(in, DEM_Read_Fixed_Real(in, &h.minimum) && DEM_Read_Fixed_Real(in, &h.maximum), where);
  need(in, in.Seek_Head(816) && DEM_Read_Short_Real(in, &h.x_resolution), where);
  need(in, in.Seek_Head(828) && DEM_Read_Short_Real(in, &h.y_resolution), where);
  need(in, in.Seek_Head(852) && DEM_Read_Integer(in, &h.rows) && DEM_Read_Integer(in, &h.profiles), where);
  // Record B starts after the line end that closes record A, or where a
  // record A without one ends.
  for (int taken = 0; taken < 160; ++taken) {
    const int c = in.Get();
    if (c < 0 || c == '\r' || c == '\n') break;
  }
}

// Record A as the rest of the run needs it: resolutions above 0, north
// above south, profiles and rows the file can hold.
void check_record_a(Usgs_Run& run) {
  const Usgs_Header& h = run.header;
  // Numbers the scene cannot hold (LX_Number_Held) refuse the file.
  for (double c : h.corners)
    if (!LX_Number_Held(c))
      refuse("record A gives a corner that is not finite or lies beyond single precision (3.4e38).");
  if (!LX_Number_Held(h.minimum) || !LX_Number_Held(h.maximum))
    refuse("record A gives an elevation that is not finite or lies beyond single precision (3.4e38).");
  if (!(h.x_resolution > 0.0) || !(h.y_resolution > 0.0)) refuse("record A gives a resolution of 0 or less.");
  if (!LX_Number_Held(h.x_resolution) || !LX_Number_Held(h.y_resolution))
    refuse("record A gives a resolution that is not finite or lies beyond single precision (3.4e38).");
  run.south = std::min(h.corners[1], h.corners[7]);
  run.north = std::max(h.corners[3], h.corners[5]);
  if (!(run.north > run.south)) refuse("record A puts the north edge of the grid south of its south edge.");
  if (h.profiles <= 0) refuse("record A gives no profiles.");
  if (static_cast<std::uint64_t>(h.profiles) > run.in.Size())
    refuse("record A gives more profiles than the file can hold.");
}

// Profiles are read into `column` until a kept one has been: a column ends
// up holding profile 1, 1 + skip, 1 + 2 x skip, ..., the last column the
// file's last profile.
// True when a profile was read into the column.
bool read_profile(Usgs_Run& run, std::int32_t column) {
  const std::int64_t L = run.L;
  std::int16_t* line = run.window.Line(column);
  bool column_filled = false;
  for (;;) {
    if (++run.counter > run.header.profiles) return column_filled;
    column_filled = true;
    DEM_Check_For_Abort(run.in.Position());
    const std::string where = LX_Format("profile %lld", static_cast<long long>(run.counter));
    long row = 0, number = 0, m = 0, columns = 0;
    need(run.in, DEM_Read_Integer(run.in, &row) && DEM_Read_Integer(run.in, &number) && DEM_Read_Integer(run.in, &m) &&
             DEM_Read_Integer(run.in, &columns),
         where.c_str());
    if (number != run.counter) refuse("invalid profile number.");
    double x = 0.0, y = 0.0, datum = 0.0, low = 0.0, high = 0.0;
    need(run.in, DEM_Read_Fixed_Real(run.in, &x) && DEM_Read_Fixed_Real(run.in, &y), where.c_str());
    const double first = std::trunc(std::trunc(y - run.south) / run.divisor);
    if (!std::isfinite(first) || first < 0.0 || m < 0 || first + static_cast<double>(m / run.skip) > double(L))
      refuse("The index of a sampling point is outside of the grid's extent.");
    const auto c = static_cast<std::int64_t>(first);
    need(run.in, DEM_Read_Fixed_Real(run.in, &datum) && DEM_Read_Fixed_Real(run.in, &low) &&
             DEM_Read_Fixed_Real(run.in, &high),
         where.c_str());
    std::int64_t k = c;
    for (long e = 0; e < m; ++e) {
      long value = 0;
      need(run.in, DEM_Read_Integer(run.in, &value), where.c_str());
      if (e % run.skip != 0) continue;
      // A last kept sample past the column's end lies beyond the grid.
      if (k < L) line[k] = static_cast<std::int16_t>(value);
      ++k;
    }
    if ((run.counter - 1) % run.skip == 0) return true;
  }
}

int parse(const char* path) {
  Usgs_Run run;
  Import_IO_Display_Info_Text(kDemReadingText);
  if (!run.in.Open_Text(path, "USGS .DEM")) {
    if (!run.in.Was_UTF16()) Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kReader, "USGS .DEM", path);
    return 1;
  }
  dem_counts.file_length = run.in.Size();
  std::string root;
  Import_IO_MakeSaveAndAttachRootInstance(path, &root);
  read_record_a(run);
  check_record_a(run);

  const Usgs_Header& h = run.header;
  run.skip = dem_skip_factor;
  const double arc = h.ground_unit == 3 ? 27.0 : 1.0;
  const double product = h.y_resolution * run.skip;
  // Steps under 1 would be cut to 0 as a whole-number divisor.
  run.divisor = product >= 1.0 ? std::trunc(product) : product;
  const double steps = std::trunc((run.north - run.south) / product);
  if (!(steps <= static_cast<double>(run.in.Size())))
    refuse("record A gives more samples per profile than the file can hold.");
  const auto R = static_cast<std::int64_t>(steps);
  const std::int64_t n = h.profiles;
  std::int64_t g = dem_grid_size;
  if (dem_output_one_object_only) g = n / run.skip < R ? R : n / run.skip;
  if (g < 1) g = 1;
  const std::int64_t P = R / g + (R % g ? 1 : 0);
  run.L = P * g + 2;
  DEM_Check_Window_Size(g + 3, run.L, g, run.in.Size());

  DEM_Patch_Frame frame;
  frame.g = static_cast<std::int32_t>(g);
  frame.x_step = run.skip * h.x_resolution * arc;
  frame.y_step = run.skip * h.y_resolution * arc;
  frame.height_scale = dem_y_scaling_factor;
  frame.width = static_cast<double>(n) * h.x_resolution * arc;
  frame.height = static_cast<double>(run.L) * frame.y_step;
  frame.x0 = -frame.width / 2.0;
  // Centred on the samples' own extent: the extended height reaches past
  // the north edge by up to a patch.
  frame.y0 = -static_cast<double>(R) * frame.y_step / 2.0;
  run.centre_x = (h.corners[0] + h.corners[2] + h.corners[4] + h.corners[6]) / 4.0;
  run.centre_y = (h.corners[1] + h.corners[3] + h.corners[5] + h.corners[7]) / 4.0;
  const bool at_map_place = !dem_translate_data && h.planimetric == 1;
  if (at_map_place) {
    frame.x0 += run.centre_x;
    frame.y0 += run.centre_y;
  }
  frame.root = root;

  run.window.Allocate(static_cast<std::int32_t>(g + 3), static_cast<std::int32_t>(run.L));
  DEM_Patch patch;
  patch.index.resize(static_cast<std::size_t>((g + 1) * (g + 1)));
  read_profile(run, 1);
  // Cells between window columns 1 and 2 are still to be made whenever
  // column 2 holds a profile, also once the file has no more.
  bool pending = read_profile(run, 2);
  patch.x = frame.x0;
  while (run.counter < n || pending) {
    std::int32_t last = 2;
    for (std::int32_t column = 3; column <= g + 2 && run.counter < n; ++column)
      if (read_profile(run, column)) last = column;
    patch.y = frame.y0;
    for (std::int64_t r = 0; r < P; ++r) {
      patch.piece = static_cast<std::int32_t>(r);
      CreateMesh(run.window, static_cast<std::int32_t>(r * g), frame, patch);
      patch.y += g * frame.y_step;
    }
    run.window.Shift(frame.g);
    pending = last == g + 2;
    patch.x += g * frame.x_step;
    ++patch.batch;
  }
  if (run.in.Read_Error()) refuse("the file could not be read to its end.");

  const double h0 = h.minimum * dem_y_scaling_factor;
  const double d = 0.7 * frame.width;
  DEM_Camera_Request camera;
  if (at_map_place) {
    camera.look_at = {float(run.centre_x), float(h0), float(-run.centre_y)};
    camera.look_from = {float(run.centre_x - d), float(h0 + 0.6 * d), float(-run.centre_y + d)};
  } else {
    camera.look_at = {0.0f, float(h0), 0.0f};
    camera.look_from = {float(-d), float(h0 + 0.6 * d), float(d)};
  }
  DEM_Add_Default_Camera(camera);
  DEM_Add_Default_Surface(root, h.minimum, h.maximum);

  DEM_Listing listing;
  listing.path = path;
  listing.description = h.description;
  listing.profiles = static_cast<std::int32_t>(h.profiles);
  listing.planimetric_code = static_cast<std::int32_t>(h.planimetric);
  listing.ground_unit_code = static_cast<std::int32_t>(h.ground_unit);
  std::copy(std::begin(h.corners), std::end(h.corners), listing.corners);
  listing.minimum = h.minimum;
  listing.maximum = h.maximum;
  DEM_Print_Listing_And_Statistics(listing);
  return 0;
}

}  // namespace

int ConvertDEMfile(const char* path) {
  dem_counts = {};
  {
    // Refused before the import starts, as the other readers are.
    LX_File_Reader probe;
    if (!probe.Open(path)) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kReader, "USGS .DEM", path);
      return 0;
    }
  }
  const int status = Import_IO_Run_Import(path, Import_IO_Standard_Message_Callback, [path] { return parse(path); },
                                          [] { Import_IO_Free_Indexedpolygons(); });
  return status == 0 ? 1 : 0;
}
