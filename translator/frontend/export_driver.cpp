// The export driver and the polygon processing that runs before every
// export.
#include "translator/frontend/export_driver.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "toolkit/export/output_file.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/export_io.h"
#include "translator/frontend/export_option_globals.h"
#include "translator/frontend/export_option_lists.h"
#include "translator/frontend/export_toolkit_seams.h"
#include "translator/frontend/front_end_exit.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/import_io_utils.h"

namespace {

const char* const kCaller = "SetupAndCallExportConverter()";

const char* export_keyword(Format_Code code) {
  for (const Format_Keyword& row : kExportFormatKeywords)
    if (row.code == code) return row.keyword;
  return "unknown";
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// --- polygon processing -----------------------------------------------------

int collect_object_name(LX_Enum_Info_Struct* info) {
  if (info->count > 0 && info->name)
    static_cast<std::vector<std::string>*>(info->client_data)->emplace_back(info->name);
  return 0;
}

// What an operation's result means for the rest of the processing.
enum class Step { next_operation, next_object, stop_all };

Step count_result(int result, std::int32_t& counter) {
  if (result == -1) return Step::next_object;  // not a mesh (reported by the toolkit)
  if (result < 0) {
    counter = 0;
    return Step::stop_all;
  }
  counter += result;
  return Step::next_operation;
}

// The enabled operations on the object's first primitive, in their fixed
// order. False when the processing of every further object must stop.
bool process_object_polygons(const std::string& object, Polygon_Processing_Stats& stats) {
  if (Export_Object_Primitive_Count(object.c_str()) <= 0) return true;
  const char* name = object.c_str();
  Step step = Step::next_operation;
  auto run = [&](bool enabled, std::int32_t& counter, auto... operation) {
    if (step != Step::next_operation || !enabled) return;
    step = count_result(Lx_Manipulate_IndexedPolygons(name, 0, operation..., Lt_CMDEND), counter);
  };
  float weld = poly_process_weld_threshold;
  float angle = poly_process_smoothing_angle;
  float combine = poly_process_combine_threshold;
  float double_sided = poly_process_removedblsided_threshold;
  run(weld >= 0.0f, stats.welded, Lt_COMBINE, Lt_VERTEX, &weld);
  run(poly_process_unify_normals != 0, stats.reoriented, Lt_UNIFYORIENTATION);
  run(poly_process_flip_normals != 2, stats.flipped,
      poly_process_flip_normals == 1 ? Lt_FLIPNORMALSOUTWARD : Lt_FLIPNORMALSINWARD);
  run(angle > 0.0f, stats.smoothed_normals, Lt_CALCNORMALS, Lt_ANGLE, &angle);
  for (LdToken kind : {Lt_NORMAL, Lt_COLOR, Lt_TEXTURE, Lt_UTANGENT, Lt_VTANGENT})
    run(combine >= 0.0f, stats.combined, Lt_COMBINE, kind, &combine);
  run(poly_process_flipallnormals != 0, stats.flipped, Lt_FLIPALLNORMALS);
  run(double_sided >= 0.0f, stats.double_sided, Lt_REMOVEDBLSIDED, &double_sided);
  return step != Step::stop_all;
}

bool any_processing_enabled() {
  return poly_process_weld_threshold >= 0.0f || poly_process_unify_normals != 0 || poly_process_flip_normals != 2 ||
         poly_process_smoothing_angle > 0.0f || poly_process_combine_threshold >= 0.0f ||
         poly_process_flipallnormals != 0 || poly_process_removedblsided_threshold >= 0.0f;
}

void print_processing_stats(const Polygon_Processing_Stats& s) {
  if (quiet) return;
  if (!s.welded && !s.reoriented && !s.flipped && !s.smoothed_normals && !s.combined && !s.double_sided) return;
  std::printf("\nPolygon processing statistics:\n");
  std::printf(
      "\t%ld vertices welded.\n\t%ld polygons re-oriented.\n\t%ld polygons flipped.\n\t%ld unique normals created "
      "by auto-smoothing.\n\t%ld other coordinates deleted.\n\t%ld double sided polygons removed.",
      static_cast<long>(s.welded), static_cast<long>(s.reoriented), static_cast<long>(s.flipped),
      static_cast<long>(s.smoothed_normals), static_cast<long>(s.combined), static_cast<long>(s.double_sided));
  std::fflush(stdout);
}

// --- output path --------------------------------------------------------------

// The binary scene file goes through its own writer.
// True when an object of the scene holds a primitive (the binary scene file
// keeps primitives as they are, not as polygons).
bool scene_holds_geometry() {
  std::vector<std::string> objects;
  int count = 0;
  Lx_Enumerate(&count, "*", 0, 0, &objects, collect_object_name, Lt_OBJECT, Lt_CMDEND);
  for (const std::string& object : objects)
    if (Export_Object_Primitive_Count(object.c_str()) > 0) return true;
  return false;
}

int write_bdf_file(const std::string& path) {
  std::string forced;
  Lx_Check_File_Extension(path.c_str(), forced, ".bdf");
  if (!quiet) std::printf("Writing database to BDF scene file '%s'\n", forced.c_str());
  if (Export_Write_BDF_File(forced.c_str()) != 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "Error writing to Lumora BDF file '%s'.\n", forced.c_str());
    Front_End_Exit(1);
  }
  if (!quiet) std::printf("Lumora BDF scene file '%s' written successfully\n", forced.c_str());
  if (!scene_holds_geometry()) Export_IO_Report_No_Polygons(kCaller, forced);
  return 0;
}

}  // namespace

const Export_Format* Find_Export_Format(Format_Code code) {
  for (const Export_Format& format : kExportFormats)
    if (format.code == code) return &format;
  return nullptr;
}

const char* Export_Format_Extension(const Export_Format& format) {
  if (format.code == 19) return export_truespace_file_format ? ".scn" : ".cob";
  return format.extension;
}

bool Create_Output_Directory(const std::string& directory) {
  std::string path = directory;
  while (path.size() > 1 && is_separator(path.back())) path.pop_back();
  // Each level from the left; the root and levels that exist are passed by.
  for (std::size_t end = 1; end <= path.size(); ++end) {
    if (end < path.size() && !is_separator(path[end])) continue;
    const std::string level = path.substr(0, end);
    if (::mkdir(level.c_str(), 0755) == 0) continue;
    const int error = errno;
    std::error_code ec;
    if (error == EEXIST && std::filesystem::is_directory(level, ec)) continue;
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CREATE_OUTPUT_DIRECTORY", kCaller, level.c_str(),
                    std::strerror(error == EEXIST ? ENOTDIR : error));
    return false;
  }
  return true;
}

bool Build_Export_Path(const char* source, Format_Code format, std::string& path) {
  const std::string base = Import_IO_ExtractBaseFileName(source ? source : "");
  const bool ignore_directory = format == 25 && export_si_output_scene_file;
  if (!output_directory || ignore_directory) {
    if (cwd_directory && *cwd_directory) {
      path = cwd_directory;
      if (!is_separator(path.back())) path += '/';
      path += base;
    } else {
      path = source ? source : "";
    }
  } else {
    std::string directory;
    Lx_AppendPathSeparator(0, output_directory, directory);
    Lx_Convert_Pathname(directory);
    if (!Lx_File_Exists(directory.c_str(), nullptr) && !Create_Output_Directory(directory)) return false;
    Lx_ConcatenatePathAndFilename(1, directory.c_str(), base.c_str(), path);
  }
  if (!path.empty()) Lx_Convert_Pathname(path);
  return true;
}

int SetupAndCallExportConverter(const char* source) {
  const Export_Format* format = Find_Export_Format(out_file_format);
  if (!format) {
    // No export entry takes this code: nothing is written.
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CONVERTER_NOT_AVAILABLE", kCaller, export_keyword(out_file_format),
                    "exporter");
    return 1;
  }
  Process_Polygons_Before_Export();

  std::array<const char*, EXPORT_OPTION_SLOTS> names{};
  std::array<void*, EXPORT_OPTION_SLOTS> values{};
  names[0] = "filename";
  SetupExportConverterOptions(out_file_format, names.data(), values.data());

  std::string path;
  if (!Build_Export_Path(source, out_file_format, path)) return 1;
  if (!format->token) return write_bdf_file(path);

  std::string output;
  Lx_Check_File_Extension(path.c_str(), output, Export_Format_Extension(*format));
  if (export_backup_files) Lx_Handle_File_Backup(output.c_str(), "LM_WORKING_DIR", nullptr);
  values[0] = output.data();

  // Ctrl-C during the export removes the file being written.
  LX_Output_Interrupt_Guard guard;
  int status = 1;
  Lx_Export(&status, Lx_Inquire_Token(format->token), Lt_PARAMS, names.data(), values.data(), Lt_CMDEND);
  return status == 0 ? 0 : 1;
}

Polygon_Processing_Stats Process_Polygons_Before_Export() {
  Polygon_Processing_Stats stats{};
  if (!any_processing_enabled()) return stats;
  // The names first: an operation may remove an object (all its polygons
  // welded away), which must not disturb the walk over the objects.
  std::vector<std::string> objects;
  int count = 0;
  Lx_Enumerate(&count, "*", 0, 0, &objects, collect_object_name, Lt_OBJECT, Lt_CMDEND);
  for (const std::string& object : objects)
    if (!process_object_polygons(object, stats)) break;
  for (std::int32_t* counter : {&stats.welded, &stats.reoriented, &stats.flipped, &stats.smoothed_normals,
                                &stats.combined, &stats.double_sided})
    if (*counter < 0) *counter = 0;
  print_processing_stats(stats);
  return stats;
}

bool Export_Reads_Vertex_Normals() {
  constexpr Format_Code kStl = Find_Format_Keyword(kExportFormatKeywords, "stl");
  return out_file_format != kStl || output_filename != nullptr || any_processing_enabled();
}
