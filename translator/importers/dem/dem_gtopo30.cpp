// The GTOPO30 grid: rows of big-endian samples, north to south, described
// by three text side files of the same base name (hdr: the layout, stx:
// the statistics, prj: the projection). Every n-th row and sample is kept
// in a sliding window of g + 3 rows, cut into square patches as it fills,
// laid flat or wrapped onto a sphere, with cells at or below the sea level
// marked as water.
#include <cmath>
#include <filesystem>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/dem/dem_input.h"
#include "translator/importers/dem/dem_import.h"

namespace {

// Turns a grid and its side files into terrain patches, a camera and a default surface.
// ConvertGTOPO30DEMfile reads the side files in turn, fills in units they leave out and holds the
// header against the grid's size; only then does it run parse. parse fixes the patch layout, then
// alternates between filling the window through read_row and handing it to CreateGTOPO30Mesh. Both
// work on one Gtopo_Run, whose row counter only moves forward, so a row has to be used before the
// window shifts past it.
struct Gtopo_Header {
  bool motorola = false;
  bool bil = false;
  long rows = 0, columns = 0, bands = 0, bits = 0;
  long band_row_bytes = 0, total_row_bytes = 0, band_gap_bytes = 0;
  long nodata = 0;
  double ulx = 0.0, uly = 0.0, xdim = 0.0, ydim = 0.0;
};

struct Gtopo_Projection {
  std::string projection;
  int zunits = 0;  // 2 METERS, 3 DD; 0 not given
  int units = 0;
};

void report(const std::string& text) { Import_IO_Report_Error(LX_RECOVERABLE, text); }

bool open_side(DEM_Input& in, const std::string& name, const char* kind) {
  if (!name.empty() && in.Open_Text(name.c_str(), (std::string("GTOPO30 ") + kind).c_str())) return true;
  if (!in.Was_UTF16()) report(LX_Format("Error encountered in USGS DEM %s file: Could not open file.\n", kind));
  return false;
}

// Takes exactly 14 key and value pairs in any order. A repeated key uses up one of the 14 turns
// and its last value stands; a file with fewer pairs fails when the next word is missing.
bool read_header(const std::string& name, Gtopo_Header* h) {
  DEM_Input in;
  if (!open_side(in, name, "Header")) return false;
  std::string word;
  for (int count = 0; count < 14; ++count) {
    if (!DEM_Read_Word(in, &word)) return false;
    bool got = true;
    if (word == "BYTEORDER") {
      // Get returns the raw next character, so the blanks after the key must go first. One
      // character is taken as the value; whatever followed it directly would be read as the next
      // key.
      DEM_Skip_Space(in);
      h->motorola = in.Get() == 'M';
    } else if (word == "LAYOUT") {
      std::string layout;
      got = DEM_Read_Word(in, &layout);
      h->bil = layout == "BIL";
    } else if (word == "NROWS") {
      got = DEM_Read_Integer(in, &h->rows);
    } else if (word == "NCOLS") {
      got = DEM_Read_Integer(in, &h->columns);
    } else if (word == "NBANDS") {
      got = DEM_Read_Integer(in, &h->bands);
    } else if (word == "NBITS") {
      got = DEM_Read_Integer(in, &h->bits);
    } else if (word == "BANDROWBYTES") {
      got = DEM_Read_Integer(in, &h->band_row_bytes);
    } else if (word == "TOTALROWBYTES") {
      got = DEM_Read_Integer(in, &h->total_row_bytes);
    } else if (word == "BANDGAPBYTES") {
      got = DEM_Read_Integer(in, &h->band_gap_bytes);
    } else if (word == "NODATA") {
      got = DEM_Read_Integer(in, &h->nodata);
    } else if (word == "ULXMAP") {
      got = DEM_Read_Real(in, &h->ulx);
    } else if (word == "ULYMAP") {
      got = DEM_Read_Real(in, &h->uly);
    } else if (word == "XDIM") {
      got = DEM_Read_Real(in, &h->xdim);
    } else if (word == "YDIM") {
      got = DEM_Read_Real(in, &h->ydim);
    } else {
      report("Error encountered in USGS DEM Header file: Invalid Header file\n");
      return false;
    }
    if (!got) return false;
  }
  return true;
}

bool read_statistics(const std::string& name, double* minimum, double* maximum) {
  DEM_Input in;
  if (!open_side(in, name, "Statistics")) return false;
  // The first number is read only to step over it; the minimum and maximum are the second and
  // third.
  double first = 0.0;
  if (!DEM_Read_Real(in, &first) || !DEM_Read_Real(in, minimum) || !DEM_Read_Real(in, maximum)) return false;
  if (LX_Number_Held(*minimum) && LX_Number_Held(*maximum)) return true;
  report(LX_Format("Error encountered in USGS DEM Statistics file '%s': an elevation that is not finite or lies "
                   "beyond single precision (3.4e38).\n",
                   name.c_str()));
  return false;
}

// Takes exactly 8 entries in any order. DEM_Read_Word returns upper case, so "Meters" and "METERS"
// compare alike. A unit that is absent stays 0, which the caller fills in.
bool read_projection(const std::string& name, Gtopo_Projection* p) {
  DEM_Input in;
  if (!open_side(in, name, "Project")) return false;
  std::string word, value;
  double number = 0.0;
  for (int count = 0; count < 8; ++count) {
    if (!DEM_Read_Word(in, &word)) return false;
    if (word == "PROJECTION") {
      if (!DEM_Read_Word(in, &p->projection)) return false;
    } else if (word == "DATUM") {
      if (!DEM_Read_Word(in, &value)) return false;
    } else if (word == "ZUNITS" || word == "UNITS") {
      if (!DEM_Read_Word(in, &value)) return false;
      // Code 0 means an unknown unit and is refused here, so a 0 left in the result can only mean
      // that the entry was absent.
      const int code = value == "METERS" ? 2 : value == "DD" ? 3 : 0;
      if (!code) {
        report(LX_Format("DEM_Project_Read(): Invalid %s %s\n", word == "ZUNITS" ? "Zunits" : "Units", value.c_str()));
        return false;
      }
      (word == "ZUNITS" ? p->zunits : p->units) = code;
    } else if (word == "SPHEROID") {
      // Only the first token goes. A number after the name, as in "CLARKE 1866", is dropped by the
      // next DEM_Read_Word, which skips leading digits.
      DEM_Skip_Token(in);
    } else if (word == "XSHIFT" || word == "YSHIFT") {
      if (!DEM_Read_Real(in, &number)) return false;
    } else if (word == "PARAMETERS") {
      DEM_Skip_To_New_Line(in);
    } else {
      report(LX_Format("Error encountered in USGS DEM Project file: Invalid Token %s\n", word.c_str()));
      return false;
    }
  }
  return true;
}

// The grid's layout as the reader needs it; false after reporting why not.
bool check_header(const Gtopo_Header& h, std::uint64_t file_size, const std::string& name) {
  // The order of the tests matters: the last one casts to unsigned and multiplies, which needs
  // positive counts and a known sample size. 6000 rows of 4800 samples at 16 bits need 9600 bytes
  // a row, 57,600,000 in all. Writing !(x > 0.0) also turns away a NaN.
  const char* why = nullptr;
  if (h.rows <= 0 || h.columns <= 0)
    why = "NROWS and NCOLS must be 1 or more";
  else if (h.bits != 8 && h.bits != 16)
    why = "NBITS must be 8 or 16";
  else if (!(h.xdim > 0.0) || !(h.ydim > 0.0))
    why = "XDIM and YDIM must be above 0";
  else if (!LX_Number_Held(h.xdim) || !LX_Number_Held(h.ydim) || !LX_Number_Held(h.ulx) || !LX_Number_Held(h.uly))
    why = "XDIM, YDIM, ULXMAP and ULYMAP must be finite numbers within single precision (3.4e38)";
  else if (!LX_Count_Fits(static_cast<std::uint64_t>(h.rows),
                          static_cast<std::uint64_t>(h.columns) * static_cast<std::uint64_t>(h.bits / 8), file_size))
    why = "the grid it describes is larger than the grid file";
  if (!why) return true;
  report(LX_Format("Error encountered in USGS DEM Header file '%s': %s.\n", name.c_str(), why));
  return false;
}

struct Gtopo_Run {
  DEM_Input in;
  Gtopo_Header header;
  std::int32_t skip = 3;
  // The 1-based number of the grid row last begun; asking for a row past the end leaves it at rows
  // + 1.
  std::int64_t counter = 0;
  // Samples in one window row, set by parse before the window is allocated.
  std::int64_t L = 0;
  DEM_Window window;
};

// Rows are read into window row `line` until a kept one has been; the
// last kept row is the grid's last row.
// True when a row was read into the window row.
bool read_row(Gtopo_Run& run, std::int32_t line) {
  const Gtopo_Header& h = run.header;
  std::int16_t* out = run.window.Line(line);
  const int bytes = static_cast<int>(h.bits / 8);
  const std::int64_t last = h.columns - 1;
  // Window place of the grid's last column, which is kept even when it falls between steps. With
  // 4800 columns and a skip of 3, columns 0 to 4797 land in 0 to 1599 and column 4799 in 1600.
  const std::int64_t last_index = run.skip >= 2 ? h.columns / run.skip : last;
  const auto sea = static_cast<std::int16_t>(dem_sea_level);
  bool filled = false;
  for (;;) {
    // At the end of the grid, rows read since the last kept one still count. With 6000 rows and a
    // skip of 3, row 5998 is the last regular one; the next call reads 5999, then 6000 over it,
    // and returns true here with row 6000 in place.
    if (++run.counter > h.rows) return filled;
    filled = true;
    DEM_Check_For_Abort(run.in.Position());
    for (std::int64_t i = 0; i < h.columns; ++i) {
      std::uint16_t value = 0;
      for (int b = 0; b < bytes; ++b) {
        const int c = run.in.Get();
        if (c < 0)
          DEM_Refuse(LX_Format("Error encountered in GTOPO30 grid: the data ends inside row %lld.\n",
                               static_cast<long long>(run.counter)));
        // The high byte comes first: 0x01 0x2C gives 300. An 8-bit sample passes once and stays
        // within 0 to 255.
        value = static_cast<std::uint16_t>((value << 8) | c);
      }
      // Skipped samples are still read byte by byte above, since that is what moves the file on to
      // the next one.
      if (i % run.skip != 0 && i != last) continue;
      // The cast restores the sign before the comparison with NODATA: 0xD8F1 is 55537 unsigned but
      // -9999 as a signed sample. A match becomes sea level, so it gets a height instead of
      // leaving a hole.
      auto sample = static_cast<std::int16_t>(value);
      if (sample == h.nodata) sample = sea;
      const std::int64_t at = i == last ? last_index : i / run.skip;
      if (at < run.L) out[at] = sample;
    }
    if ((run.counter - 1) % run.skip == 0) return true;
  }
}

// Runs inside Import_IO_Run_Import and returns 0 for success, 1 when the grid cannot be opened.
// Later failures leave through DEM_Refuse instead of a return value.
int parse(const char* path, const Gtopo_Header& header, const Gtopo_Projection& projection, double minimum,
          double maximum) {
  Gtopo_Run run;
  run.header = header;
  const Gtopo_Header& h = run.header;
  Import_IO_Display_Info_Text(kDemReadingText);
  if (!run.in.Open(path)) {
    report(LX_Format("ConvertGTOPO30DEMfile(): Could not open DEM file '%s'\n", path));
    return 1;
  }
  dem_counts.file_length = run.in.Size();
  std::string root;
  Import_IO_MakeSaveAndAttachRootInstance(path, &root);

  run.skip = dem_skip_factor;
  const bool meters = projection.units == 2 && projection.zunits == 2;
  // Scales ground distances, never heights. Degrees on the ground with heights in metres give
  // 1000, so a step of 0.01 degrees becomes 10 units; when both are degrees the factors cancel to
  // 1.
  double f = 1.0;
  if (!meters) {
    if (projection.units == 3) f *= 1000.0;
    if (projection.zunits == 3) f /= 1000.0;
  }
  const double west = h.ulx, east = h.ulx + h.columns * h.xdim, north = h.uly, south = h.uly - h.rows * h.ydim;
  const double centre_x = (west + east) / 2.0 * f, centre_y = (north + south) / 2.0 * f;
  // Counts kept rows or columns, adding one for a last one that is off the step. With a skip of 3,
  // 4800 gives 1600 + 1 = 1601, while 4801 gives 1600, as its last index, 4800, is itself a step.
  auto kept = [&](long count) {
    std::int64_t k = count / run.skip;
    if (run.skip >= 2 && count % run.skip != 1) ++k;
    return k;
  };
  const std::int64_t K = kept(h.columns);
  std::int64_t g = dem_grid_size;
  // For a single object the longer side of the grid sets the patch side, so that one patch can
  // span both directions.
  if (dem_output_one_object_only) g = h.rows < h.columns ? K : kept(h.rows);
  // A 1 by 1 grid with a skip of 3 counts 0 in the line above, and g is a divisor below.
  if (g < 1) g = 1;
  // Patches along a row, rounded up. 1601 kept columns at a patch side of 30 give 54 patches and a
  // window row of 54 * 30 + 2 = 1622 samples.
  const std::int64_t Q = K / g + (K % g ? 1 : 0);
  run.L = Q * g + 2;
  // Comes before Allocate, so that a window too large for the file is refused before memory is
  // taken for it.
  DEM_Check_Window_Size(g + 3, run.L, g, run.in.Size());

  DEM_Patch_Frame frame;
  frame.g = static_cast<std::int32_t>(g);
  // The distance between kept samples, not between those of the file; width and height below span
  // the full grid.
  frame.x_step = run.skip * h.xdim * f;
  frame.y_step = -(run.skip * h.ydim * f);
  frame.height_scale = dem_y_scaling_factor;
  frame.width = h.columns * h.xdim * f;
  frame.height = h.rows * h.ydim * f;
  if (dem_translate_data) {
    frame.x0 = -frame.width / 2.0;
    frame.y0 = frame.height / 2.0;
  } else {
    frame.x0 = h.ulx * f;
    frame.y0 = h.uly * f;
  }
  frame.root = root;
  frame.sphere = dem_map_to_sphere == 1;
  frame.skip = run.skip;
  frame.radius = dem_sphere_radius;
  if (projection.units == 3) {
    frame.first_longitude = h.ulx, frame.first_latitude = h.uly;
    frame.longitude_step = h.xdim, frame.latitude_step = h.ydim;
  } else {
    // Without degrees in the file, the grid is spread around the full circle and over latitudes
    // -60 down to -90. 3600 columns would then take 0.1 degrees each.
    frame.first_longitude = -180.0, frame.first_latitude = -60.0;
    frame.longitude_step = 360.0 / h.columns, frame.latitude_step = 30.0 / h.rows;
  }

  run.window.Allocate(static_cast<std::int32_t>(g + 3), static_cast<std::int32_t>(run.L));
  DEM_Patch patch;
  patch.index.resize(static_cast<std::size_t>((g + 1) * (g + 1)));
  // Patches start at window row 1. Row 0 is for the row north of them, which the first batch does
  // not have; later batches get it from Shift.
  read_row(run, 1);
  // Cells between window rows 1 and 2 are still to be made whenever row 2
  // holds a grid row, also once the grid has no more.
  bool pending = read_row(run, 2);

  // Made once, ahead of the patches, because they refer to it by the name returned here, which
  // need not be the plain "Blue Water".
  frame.blue_water = Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, "Blue Water");
  float blue[3] = {0.1f, 0.2f, 0.8f};
  Lx_Surface(frame.blue_water.c_str(), Lt_COLOR, Lt_RGB, blue, Lt_CMDEND);
  frame.water = dem_apply_water_surface != 0;

  patch.y = frame.y0;
  while (run.counter < h.rows || pending) {
    // Row 2 was filled before the loop or by the last Shift, so reading resumes at row 3.
    std::int32_t last = 2;
    for (std::int32_t line = 3; line <= g + 2 && run.counter < h.rows; ++line)
      if (read_row(run, line)) last = line;
    patch.x = frame.x0;
    for (std::int64_t p = 0; p < Q; ++p) {
      patch.piece = static_cast<std::int32_t>(p);
      // Neighbouring patches start g samples apart but have g + 1 vertices a side, so they share
      // the samples along their common edge.
      CreateGTOPO30Mesh(run.window, static_cast<std::int32_t>(p * g), frame, patch);
      patch.x += g * frame.x_step;
    }
    patch.y += g * frame.y_step;
    ++patch.batch;
    run.window.Shift(frame.g);
    // Shift has moved row g + 2 to row 2. If it held a grid row, the cells between rows 1 and 2
    // are not built yet and need another turn, even with the file used up. With g = 30, the first
    // batch reads 32 kept rows but builds only up to the 31st.
    pending = last == g + 2;
  }
  if (run.in.Read_Error()) DEM_Refuse("Error encountered in GTOPO30 grid: the file could not be read to its end.\n");

  DEM_Camera_Request camera;
  if (dem_map_to_sphere) {
    // The camera stands over the middle of the grid, two sphere radii from the centre. For the
    // substitute latitudes above, the middle is -60 - 15 = -75 degrees.
    const double lon = (frame.first_longitude + double(h.columns / 2) * frame.longitude_step) * 0.017453292519943295;
    const double lat = (frame.first_latitude - double(h.rows / 2) * frame.latitude_step) * 0.017453292519943295;
    const double r = 2.0 * dem_sphere_radius;
    camera.look_from = {float(r * std::cos(lat) * std::sin(lon)), float(r * std::sin(lat)),
                        float(r * std::cos(lat) * std::cos(lon))};
  } else {
    // The flat view looks from the south-west at the height of the lowest elevation. North is
    // negative z in the scene, hence -centre_y. A width of 1000 puts the camera 700 west, 700
    // south and 420 up.
    const double h0 = minimum * dem_y_scaling_factor, d = 0.7 * frame.width;
    if (dem_translate_data) {
      camera.look_at = {0.0f, float(h0), 0.0f};
      camera.look_from = {float(-d), float(h0 + 0.6 * d), float(d)};
    } else {
      camera.look_at = {float(centre_x), float(h0), float(-centre_y)};
      camera.look_from = {float(centre_x - d), float(h0 + 0.6 * d), float(-centre_y + d)};
    }
  }
  DEM_Add_Default_Camera(camera);
  DEM_Add_Default_Surface(root, minimum, maximum);

  DEM_Listing listing;
  listing.path = path;
  listing.description = projection.projection;
  listing.profiles = static_cast<std::int32_t>(h.rows);
  // The grid names no planimetric system: geographic when its ground
  // units are degrees, else UTM.
  listing.planimetric_code = projection.units == 3 ? 0 : 1;
  listing.ground_unit_code = projection.units == 3 ? 3 : 2;
  // In the header's own map units, unlike the camera's centre, which is multiplied by f.
  const double corners[8] = {west, south, west, north, east, north, east, south};
  std::copy(std::begin(corners), std::end(corners), listing.corners);
  listing.minimum = minimum;
  listing.maximum = maximum;
  DEM_Print_Listing_And_Statistics(listing);
  return 0;
}

}  // namespace

// One capital among the last three characters makes the whole new extension upper case:
// "W020N40.DEM" looks for "W020N40.HDR" first. If neither case exists, the first choice is
// returned, so that error messages name it. A path under three characters gives an empty name,
// which open_side reports as a file it could not open.
std::string DEM_Side_File(const std::string& path, const char* lower) {
  if (path.size() < 3) return {};
  std::string tail = path.substr(path.size() - 3);
  bool upper = false;
  for (char c : tail)
    if (c >= 'A' && c <= 'Z') upper = true;
  auto with_case = [&](bool up) {
    std::string name = path.substr(0, path.size() - 3);
    // Plain letter arithmetic, so `lower` may hold only a to z.
    for (const char* c = lower; *c; ++c) name.push_back(up ? static_cast<char>(*c - 'a' + 'A') : *c);
    return name;
  };
  std::string name = with_case(upper);
  // The error code form of exists reports trouble through ec instead of throwing.
  std::error_code ec;
  if (!std::filesystem::exists(name, ec)) {
    std::string other = with_case(!upper);
    if (std::filesystem::exists(other, ec)) return other;
  }
  return name;
}

int ConvertGTOPO30DEMfile(const char* path) {
  dem_counts = {};
  // A null path becomes an empty one and fails at the header file, so the raw pointer passed on to
  // the run below is never null.
  const std::string grid = path ? path : "";
  const std::string header_name = DEM_Side_File(grid, "hdr");
  Gtopo_Header header;
  if (!read_header(header_name, &header)) {
    report(LX_Format("ConvertNewDEMFile(): Invalid header file '%s'\n", header_name.c_str()));
    return 0;
  }
  const std::string statistics_name = DEM_Side_File(grid, "stx");
  double minimum = 0.0, maximum = 0.0;
  if (!read_statistics(statistics_name, &minimum, &maximum)) {
    report(LX_Format("ConvertNewDEMFile(): Invalid statistics file '%s'\n", statistics_name.c_str()));
    return 0;
  }
  const std::string projection_name = DEM_Side_File(grid, "prj");
  Gtopo_Projection projection;
  if (!read_projection(projection_name, &projection)) {
    report(LX_Format("ConvertNewDEMFile(): Invalid project file '%s'\n", projection_name.c_str()));
    return 0;
  }
  // Must precede parse, which scales by these codes. A missing height unit beside ground units of
  // degrees thus still gives the factor 1000.
  for (int* unit : {&projection.units, &projection.zunits}) {
    if (*unit) continue;
    Import_IO_Report_Error(LX_WARNING,
                           LX_Format("DEM_Project_Read(): '%s' gives no %s; taking METERS.\n", projection_name.c_str(),
                                     unit == &projection.units ? "Units" : "Zunits"));
    *unit = 2;
  }
  // Opened only for the size that check_header needs; parse opens the grid again for itself.
  LX_File_Reader probe;
  if (!probe.Open(grid.c_str())) {
    report(LX_Format("ConvertGTOPO30DEMfile(): Could not open DEM file '%s'\n", grid.c_str()));
    return 0;
  }
  if (!check_header(header, probe.Size(), header_name)) return 0;
  probe.Close();
  const int status = Import_IO_Run_Import(
      path, Import_IO_Standard_Message_Callback,
      [&] { return parse(path, header, projection, minimum, maximum); }, [] { Import_IO_Free_Indexedpolygons(); });
  // parse counts 0 as success, while callers of the readers expect 1.
  return status == 0 ? 1 : 0;
}
