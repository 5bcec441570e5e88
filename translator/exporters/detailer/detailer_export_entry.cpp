// The Detailer exporter's entry: its options, the walk that fills the
// object slots and the shared mesh, the merge of equal coordinates over the
// whole mesh, the file with its optional MacBinary envelope, and the
// conversion of the texture images.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "toolkit/export/exporter_entries.h"
#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/value_grid.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/walk.h"
#include "translator/exporters/detailer/detailer_export.h"
#include "translator/frontend/export_io_file.h"
#include "translator/frontend/export_io_macbinary.h"

// One export runs through this global state: options are read into it, the scene walk's callback
// fills its slots and mesh arrays, the merge shrinks those arrays, and the table and mesh writers
// take their data from it. The order matters, since the merge needs the complete mesh and the
// writers need the renumbered indices. The state is reset before and after each run with the
// options carried over, so one export's geometry does not reach the next.
Detailer_Export_State detailer;

namespace {

enum class Kind { Byte, Short, Text };
// The kind must match the real type behind the untyped field pointer, because the option reader
// casts by it without a check.
struct Option {
  const char* name;
  Kind kind;
  void* field;
};

// Stays valid across resets, because detailer is assigned to and never replaced; the field
// addresses in kOptions depend on this too.
Detailer_Options& opt = detailer.options;

const Option kOptions[] = {
    {"filename", Kind::Text, &opt.filename},
    {"auto_convert_bitmaps", Kind::Byte, &opt.auto_convert_bitmaps},
    {"confirm_bitmap_overwrites", Kind::Byte, &opt.confirm_bitmap_overwrites},
    {"convert_bitmap_file_extensions", Kind::Byte, &opt.convert_bitmap_file_extensions},
    {"texture_bitmap_depth", Kind::Byte, &opt.texture_bitmap_depth},
    {"texture_x_res", Kind::Short, &opt.texture_x_res},
    {"texture_y_res", Kind::Short, &opt.texture_y_res},
    {"enable_txtr_coords", Kind::Byte, &opt.enable_txtr_coords},
    {"enable_bitmap_references", Kind::Byte, &opt.enable_bitmap_references},
    {"ena_materials", Kind::Byte, &opt.ena_materials},
    {"truncate_to_83", Kind::Byte, &opt.truncate_to_83},
    {"add_macbin_header", Kind::Byte, &opt.add_macbin_header},
    {"autoconvert_bitmap_format_string", Kind::Text, &opt.autoconvert_bitmap_format_string},
    {"convert_file_extension_string", Kind::Text, &opt.convert_file_extension_string},
};

// Puts the object counter back to 1 and supplies 240 empty slots, so slots can be indexed without
// growing the vector.
void reset_run_state() {
  // Copied first, because the next assignment clears the options along with everything else.
  Detailer_Options kept = detailer.options;
  detailer = {};
  detailer.options = kept;
  detailer.slots.assign(kDetailerSlots, {});
}

// Merges the values of one shared array within 1e-5 (first value of each
// group kept) and renumbers the indices that name them.
template <typename Indices>
void merge(std::vector<LdVector>& values, Indices indices_of) {
  const auto n = static_cast<std::int32_t>(values.size());
  if (n < 2) return;
  constexpr float kTolerance = 1e-5f;
  // Maps each old index to its position among the kept values.
  std::vector<std::int32_t> group(static_cast<std::size_t>(n));
  std::vector<LdVector> kept;
  kept.reserve(values.size());
  // The grid is built over the original array, so values must stay unchanged until the swap at the
  // end.
  LX_Value_Grid grid(values.data(), kTolerance, static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    const LdVector& v = values[static_cast<std::size_t>(i)];
    std::int32_t best = -1;
    grid.candidates(v, [&](std::int32_t id) {
      const LdVector& w = values[static_cast<std::size_t>(id)];
      const std::int32_t g = group[static_cast<std::size_t>(id)];
      // Taking the lowest matching group makes the result independent of the order in which the
      // grid offers candidates.
      if ((best < 0 || g < best) && std::fabs(w.x - v.x) <= kTolerance && std::fabs(w.y - v.y) <= kTolerance &&
          std::fabs(w.z - v.z) <= kTolerance)
        best = g;
      return true;
    });
    if (best >= 0) {
      group[static_cast<std::size_t>(i)] = best;
    } else {
      group[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(kept.size());
      kept.push_back(v);
      // Only kept values enter the grid, so matches do not chain: with x at 0, 0.000008 and
      // 0.000016, the second joins the first, but the third is too far from it and starts its own
      // group.
      grid.insert(i);
    }
  }
  // Values A, B, A give groups 0, 1, 0, so an index of 2 becomes 0. Indices outside the old array,
  // such as -1, are left alone.
  for (Detailer_Triangle& t : detailer.triangles)
    for (std::int32_t& index : indices_of(t))
      if (index >= 0 && index < n) index = group[static_cast<std::size_t>(index)];
  values.swap(kept);
}

}  // namespace

// Each array is merged separately because a triangle has its own indices for vertices, normals and
// texture coordinates. The lambdas return the index array by reference, so merge renumbers the
// triangles in place.
void LX_Detailer_Merge_Coordinates() {
  merge(detailer.vertices, [](Detailer_Triangle& t) -> std::int32_t(&)[3] { return t.vertex; });
  merge(detailer.normals, [](Detailer_Triangle& t) -> std::int32_t(&)[3] { return t.normal; });
  merge(detailer.textures, [](Detailer_Triangle& t) -> std::int32_t(&)[3] { return t.texture; });
}

// Starts from the defaults, so an option not named here does not keep its value from an earlier
// call. The name list ends at a null entry, and a repeated name takes its last value.
void LX_Detailer_Read_Options(const char** names, void** values) {
  opt = {};
  for (int i = 0; names && values && names[i]; ++i) {
    const Option* option = nullptr;
    for (const Option& candidate : kOptions)
      if (std::strcmp(candidate.name, names[i]) == 0) option = &candidate;
    // An unknown name is reported and skipped, and the remaining options are still read.
    if (!option) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_GEOM_EXPORT_BAD_TOKEN", kDetailerEntry, names[i]);
      continue;
    }
    // Numeric options travel in the pointer itself: a depth of 24 arrives as the pointer value 24,
    // not as the address of a number.
    const auto word = reinterpret_cast<std::intptr_t>(values[i]);
    switch (option->kind) {
      case Kind::Byte:
        *static_cast<std::uint8_t*>(option->field) = static_cast<std::uint8_t>(word & 0xFF);
        break;
      case Kind::Short:
        *static_cast<std::int16_t*>(option->field) = static_cast<std::int16_t>(word & 0xFFFF);
        break;
      case Kind::Text:
        // A null text pointer keeps the default string.
        if (values[i]) *static_cast<std::string*>(option->field) = static_cast<const char*>(values[i]);
        break;
    }
  }
  // Converting the images takes precedence over merely changing the extensions in their names.
  if (opt.auto_convert_bitmaps) opt.convert_bitmap_file_extensions = 0;
}

// Returns 0 on success and 1 on failure.
int LX_Export_Detailer_File(const char** names, void** values, Export_Stats*) {
  if (curr_scene->active_camera) setup_eye(LX_Camera_Of(curr_scene->active_camera), LX_PLACE_HIERARCHY, 1, 1, 1);
  LX_Detailer_Read_Options(names, values);
  // Comes after the options are read, as the reset carries them over into the new run.
  reset_run_state();
  if (opt.filename.empty()) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", kDetailerEntry, "", "no file name");
    return 1;
  }
  LX_Walk_State* walk = nullptr;
  const LX_Walk_Finisher finisher{walk};
  if (setup_walk_tree(&walk) != 0) return 1;
  Export_IO_File out;
  if (!out.Open(opt.filename, kDetailerEntry, std::string(), opt.add_macbin_header != 0)) {  // fork lengths are filled in
    finish_walk_tree(&walk);
    reset_run_state();
    return 1;
  }

  // Gives the walk a defined current surface to start from.
  curr_scene->curr_surface = LX_Default_Surface();
  num_tesselator_errors = 0;
  walk_tree(walk, 1, curr_scene->world, 0, nullptr, 0, Detailer_Database_Callback);
  finish_walk_tree(&walk);
  LX_Detailer_Merge_Coordinates();

  Export_IO_MacBinary_Header header{};
  std::snprintf(header.name, sizeof header.name, "%s", "Detailer File");
  std::memcpy(header.file_type, "MODL", 4);
  std::memcpy(header.creator, "FSVO", 4);
  // Written before the data to hold its place at the front; the fork lengths are filled in once
  // the data has been written.
  if (opt.add_macbin_header) Export_IO_Output_Macbinary_Header(out, &header);
  LX_Detailer_Write_Tables(out);
  LX_Detailer_Write_Mesh(out);
  if (opt.add_macbin_header) {
    // Measured before padding, so the data fork length excludes the filler: a position of 1128
    // less the 128-byte header gives 1000.
    const long long length = out.Tell() - kMacBinaryHeaderSize;
    Export_IO_Pad_MacBinary(out);
    Export_IO_Output_Empty_Resource_Fork(out);
    Export_IO_Set_macBinary_Fork_Lengths(out, &header, static_cast<std::uint32_t>(length < 0 ? 0 : length));
    // Has to come last, because the checksum covers header bytes that include the fork lengths.
    Export_IO_Set_Header_CRC(out, &header);
  }
  // A failed write leaves no file and fails the export; so does an image
  // the model names that could not be written.
  bool ok = out.Commit();
  const std::string written = opt.filename;
  // Images are converted only once the model file itself has been committed.
  if (ok) ok = LX_Detailer_Convert_Bitmaps(written);
  reset_run_state();
  // The reset has just refilled the 240 slots, so they are emptied again to leave no slots between
  // exports.
  detailer.slots.clear();
  return ok ? 0 : 1;
}
