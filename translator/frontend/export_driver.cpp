// The export driver and the polygon processing that runs before every
// export.
#include "translator/frontend/export_driver.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/replaced_files.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/runtime/string_utils.h"
#include "translator/frontend/export_converters.h"
#include "translator/frontend/export_io.h"
#include "translator/frontend/export_option_globals.h"
#include "translator/frontend/export_option_lists.h"
#include "translator/frontend/export_toolkit_seams.h"
#include "translator/frontend/front_end_exit.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/import_io_utils.h"

namespace fs = std::filesystem;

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

// True when an object of the scene holds a primitive that gives polygons.
bool scene_holds_polygons() {
  std::vector<std::string> objects;
  int count = 0;
  Lx_Enumerate(&count, "*", 0, 0, &objects, collect_object_name, Lt_OBJECT, Lt_CMDEND);
  for (const std::string& object : objects)
    if (Export_Object_Holds_Polygons(object.c_str())) return true;
  return false;
}

// The path without its extension.
std::string stem_of(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  return dot == std::string::npos || path.find('/', dot) != std::string::npos ? path : path.substr(0, dot);
}

// Says once, for every format, that an export of a scene without polygons
// gave a file without any (a valid one of its format), naming the file
// asked for; where the exporter names its files itself (LightWave), the
// last of that name it wrote (its scene), else the first it wrote.
void report_no_polygons(const std::string& output, std::size_t first_output) {
  if (scene_holds_polygons()) return;
  std::string shown = output;
  const std::vector<std::string> written = LX_Run_Outputs_Since(first_output);
  if (!written.empty() && std::find(written.begin(), written.end(), output) == written.end()) {
    shown = written.front();
    for (auto it = written.rbegin(); it != written.rend(); ++it)
      if (stem_of(*it) == stem_of(output)) {
        shown = *it;
        break;
      }
  }
  Export_IO_Report_No_Polygons(kCaller, shown);
}

// The binary scene file goes through its own writer.
void write_bdf_file(const std::string& path) {
  if (!quiet) std::printf("Writing database to BDF scene file '%s'\n", LX_Shown_Text(path).c_str());
  if (Export_Write_BDF_File(path.c_str()) != 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "Error writing to Lumora BDF file '%s'.\n", LX_Shown_Text(path).c_str());
    Front_End_Exit(1);
  }
  if (!quiet) std::printf("Lumora BDF scene file '%s' written successfully\n", LX_Shown_Text(path).c_str());
}

// Two inputs of one base name would write one output: the later export is
// refused rather than replace what the earlier one wrote.
bool refuse_written_output(const std::string& output, const char* source) {
  std::string earlier;
  if (!LX_Run_Output_Source(output, &earlier)) return false;
  // An exporter that names its files itself (LightWave's scene) never made
  // the name asked for: the message names the file of that stem it wrote.
  std::string shown = output;
  std::error_code ec;
  if (!std::filesystem::exists(output, ec))
    for (const std::string& written : LX_Run_Outputs_Since(0))
      if (written != output && stem_of(written) == stem_of(output)) shown = written;
  Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_WRITTEN_IN_RUN", kCaller, shown.c_str(), source, earlier.c_str());
  LX_Count_Refused_Output();
  return true;
}

// Where an output goes, before its name is joined.
struct Output_Folder {
  std::string path;   // with its trailing '/'; empty: no folder is known
  bool named = false; // named by the user ("-od", a "-of" folder): made when missing
};

// The output directory when one is given, else the starting directory; a
// "-of" name's own folder is joined to that, or stands alone when absolute.
Output_Folder output_folder(const char* source, bool of_name, bool ignore_directory) {
  std::string own;
  if (of_name && !ignore_directory) {
    own = Import_IO_ExtractBaseFilePath(source);
    if (!own.empty()) Lx_Convert_Pathname(own);
    if (!own.empty() && own[0] == '/') return {own, true};
  }
  if (output_directory && !ignore_directory) {
    std::string folder;
    Lx_AppendPathSeparator(0, output_directory, folder);
    return {folder + own, true};
  }
  if (cwd_directory && *cwd_directory) {
    std::string folder = cwd_directory;
    if (!is_separator(folder.back())) folder += '/';
    return {folder + own, !own.empty()};
  }
  return {own, !own.empty()};
}

}  // namespace

const Export_Format* Find_Export_Format(Format_Code code) {
  for (const Export_Format& format : kExportFormats)
    if (format.code == code) return &format;
  return nullptr;
}

bool Export_Format_In_Build(Format_Code code) {
  const Export_Format* format = Find_Export_Format(code);
  return format && (!format->token || Export_Converter_Named(format->token));
}

const char* Export_Format_Extension(const Export_Format& format) {
  if (format.code == 19) return export_truespace_file_format ? ".scn" : ".cob";
  return format.extension;
}

std::vector<const char*> Export_Written_Extensions(const Export_Format& format) {
  std::vector<const char*> written;
  if (!format.names_its_files) written.push_back(Export_Format_Extension(format));
  for (const char* extension : format.beside)
    if (extension) written.push_back(extension);
  return written;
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
  if (!source) source = "";
  const std::string base = Import_IO_ExtractBaseFileName(source);
  const bool ignore_directory = format == 25 && export_si_output_scene_file;
  // With "-of" its one export is named by it; every other export by its input.
  const bool of_name = output_filename != nullptr && std::strcmp(source, output_filename) == 0;
  Output_Folder folder = output_folder(source, of_name, ignore_directory);
  if (folder.path.empty()) {
    path = source;  // no folder known: the name as it stands
  } else {
    Lx_Convert_Pathname(folder.path);
    if (folder.named && !Lx_File_Exists(folder.path.c_str(), nullptr) && !Create_Output_Directory(folder.path))
      return false;
    Lx_ConcatenatePathAndFilename(1, folder.path.c_str(), base.c_str(), path);
  }
  if (!path.empty()) Lx_Convert_Pathname(path);
  return true;
}

bool Export_Output_Folder(std::string* folder) {
  const bool ignore_directory = out_file_format == 25 && export_si_output_scene_file;
  const bool of_name = output_filename != nullptr;
  Output_Folder where = output_folder(of_name ? output_filename : "", of_name, ignore_directory);
  if (where.path.empty()) {
    folder->clear();
    return true;
  }
  Lx_Convert_Pathname(where.path);
  if (where.named && !Lx_File_Exists(where.path.c_str(), nullptr) && !Create_Output_Directory(where.path))
    return false;
  *folder = where.path;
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
  std::string output;
  Lx_Check_File_Extension(path.c_str(), output, Export_Format_Extension(*format));
  if (refuse_written_output(output, source)) return 1;
  const std::size_t first_output = LX_Run_Output_Count();
  if (!format->token) {
    write_bdf_file(output);
    LX_Note_Run_Outputs_Source(first_output, source);
    report_no_polygons(output, first_output);
    return 0;
  }
  // Every file the export replaces (the model, and what it names: a
  // material library, objects, images) goes to its backup name only as
  // the new one takes its place: a failed export leaves it where it was.
  std::optional<LX_Backup_When_Replaced> backup;
  if (export_backup_files) backup.emplace();
  values[0] = output.data();

  int status = 1;
  Lx_Export(&status, Lx_Inquire_Token(format->token), Lt_PARAMS, names.data(), values.data(), Lt_CMDEND);
  if (status == 0) report_no_polygons(output, first_output);
  // An exporter that names its files itself (LightWave) has written this
  // name all the same: a later export of it is refused too.
  if (status == 0 && !LX_Is_Run_Output(output)) LX_Note_Run_Output(output);
  // What a failed export left in place it has written all the same.
  LX_Note_Run_Outputs_Source(first_output, source);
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
