// The Softimage importer's entry: its settings and their defaults, the
// option list it is handed, the probe, the option file pair, the debug
// listing, the message callback and the abort check of the walk.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_rules.h"
#include "translator/softimage/import_material.h"
#include "translator/softimage/soft_import.h"

// The importer's settings, read by the code that converts the scene. soft_init_import_variables
// fills in the defaults once; the option list of ImportConverter_SoftImage or a restored option
// file overwrites single ones, and the values then stay in force for later imports in the same
// process.
std::uint16_t soft_print_statistics;
std::uint16_t soft_output_debug_info;
std::uint16_t soft_strip_path_from_bitmaps;
std::uint16_t soft_list_unsupported_entities;
std::uint16_t soft_load_meshes;
std::uint16_t soft_load_cameras;
std::uint16_t soft_load_nurb_surfaces;
std::uint16_t soft_load_lights;
std::uint16_t soft_load_trim_curves;
std::uint16_t soft_load_materials;
std::uint16_t soft_load_patches;
std::uint16_t soft_load_faces;
std::uint16_t soft_load_2d_textures;
std::uint16_t soft_load_skeletons;
std::uint16_t soft_load_object_animation;
std::uint16_t soft_load_camera_animation;
float soft_bump_mapping_divisor;
std::string soft_resource_dir_path;

std::int16_t soft_reading_scene_file;
// Position and length of the walk in nodes, which soft_check_for_abort reports as progress.
std::uint32_t soft_curr_node_num;
std::int32_t soft_num_total_nodes;
// Null while no debug listing is open, so it has to be tested before each use.
std::FILE* soft_debug_fp;

namespace {

// Set after the first initialisation, so that later imports keep the settings made since.
bool initialized = false;

// Ties an option name to the global it sets. The initial value is read from kFileSwitches alone,
// in soft_init_import_variables, so a new switch needs its row there to receive a default.
struct Switch_Row {
  const char* name;
  std::uint16_t* global;
  std::uint16_t initial;
};

// The switches that travel as integers, in no particular order.
const Switch_Row kIntegerSwitches[] = {
    {"print_statistics", &soft_print_statistics, 0},
    {"strip_path_from_bitmaps", &soft_strip_path_from_bitmaps, 0},
    {"list_unsupported_entities", &soft_list_unsupported_entities, 0},
    {"load_meshes", &soft_load_meshes, 1},
    {"load_cameras", &soft_load_cameras, 1},
    {"load_nurb_surfaces", &soft_load_nurb_surfaces, 1},
    {"load_lights", &soft_load_lights, 1},
    {"load_trim_curves", &soft_load_trim_curves, 1},
    {"load_materials", &soft_load_materials, 1},
    {"load_patches", &soft_load_patches, 1},
    {"load_faces", &soft_load_faces, 1},
    {"load_2d_textures", &soft_load_2d_textures, 1},
};

// The switches that travel as decimal texts.
const Switch_Row kTextSwitches[] = {
    {"load_camera_animation", &soft_load_camera_animation, 0},
    {"load_object_animation", &soft_load_object_animation, 0},
    {"load_skeletons", &soft_load_skeletons, 0},
};

// The option file's switches, in the file's order.
const Switch_Row kFileSwitches[] = {
    {"print_statistics", &soft_print_statistics, 0},
    {"output_debug_info", &soft_output_debug_info, 0},
    {"strip_path_from_bitmaps", &soft_strip_path_from_bitmaps, 0},
    {"list_unsupported_entities", &soft_list_unsupported_entities, 0},
    {"load_meshes", &soft_load_meshes, 1},
    {"load_cameras", &soft_load_cameras, 1},
    {"load_object_animation", &soft_load_object_animation, 0},
    {"load_camera_animation", &soft_load_camera_animation, 0},
    {"load_skeletons", &soft_load_skeletons, 0},
    {"load_nurb_surfaces", &soft_load_nurb_surfaces, 1},
    {"load_lights", &soft_load_lights, 1},
    {"load_trim_curves", &soft_load_trim_curves, 1},
    {"load_materials", &soft_load_materials, 1},
    {"load_patches", &soft_load_patches, 1},
    {"load_faces", &soft_load_faces, 1},
    {"load_2d_textures", &soft_load_2d_textures, 1},
};

// Exact, case-sensitive match. Null for an unknown name lets ImportConverter_SoftImage try one
// table after the other.
template <std::size_t N>
const Switch_Row* find_row(const Switch_Row (&rows)[N], const char* name) {
  for (const Switch_Row& row : rows)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

// A decimal text truncated toward zero, kept to its low 16 bits: "-1" is
// all bits set (on). Through a 64-bit integer so that no value is undefined.
std::uint16_t text_switch_value(const char* text) {
  if (!text) return 0;
  const double value = std::strtod(text, nullptr);
  // Converting a double outside the 64-bit range is undefined, so such values, infinities and NaN
  // read as 0. Within the range "2.9" gives 2, and "65536" gives 0 because its low 16 bits are
  // clear.
  if (!std::isfinite(value) || std::fabs(value) >= 9.0e18) return 0;
  return static_cast<std::uint16_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
}

// One quote is taken off each end, so the quoted form that SaveImportConvertOptions_SoftImage
// writes comes back as the bare path. A null or empty text, or an empty pair of quotes, leaves the
// present directory as it is.
void store_resource_dir(const char* text) {
  if (!text || !*text) return;
  std::string value = text;
  Import_IO_Strip_Whitespace(value);
  if (!value.empty() && value.front() == '"') value.erase(0, 1);
  if (!value.empty() && value.back() == '"') value.pop_back();
  if (!value.empty()) soft_resource_dir_path = value;
}

void soft_message_callback(LdErrorReport* report) {
  const char* text = report->text ? report->text : "";
  Import_IO_printf("%s\n", text);
  // Other report types are just printed. A fatal one leaves by exception, so the code after the
  // reporting call does not run.
  if (report->type != LX_FATAL) return;
  // Flushed before the throw, so the message reaches the file whatever happens before it is
  // closed.
  if (soft_debug_fp) {
    std::fprintf(soft_debug_fp, "%s\n", text);
    std::fflush(soft_debug_fp);
  }
  throw Import_IO_Abort(report->label ? report->label : "", text);
}

// Clearing the pointer makes a second call harmless, which is needed because the cleanup in
// convert_softimage_file and ImportConverter_SoftImage both call this.
void close_debug_listing() {
  if (soft_debug_fp) std::fclose(soft_debug_fp);
  soft_debug_fp = nullptr;
}

void open_debug_listing() {
  if (!soft_output_debug_info) return;
  std::string name;
  const char* dir = nullptr;
  // Without a working directory the bare file name is used, which puts the listing in the
  // process's current directory.
  if (Lx_Inquire_Environment("LM_WORKING_DIR", &dir) == 0 && dir && *dir) {
    name = dir;
    if (name.back() != '/') name += '/';
  }
  name += "debugsft.txt";
  soft_debug_fp = LX_Stream_Or_Shortage(std::fopen(name.c_str(), "w"));
  // A listing that cannot be opened costs a warning; the pointer stays null and the import goes on
  // without it.
  if (!soft_debug_fp)
    Import_IO_Report_Error(LX_WARNING, LX_Format("Could not open output debug file '%s' for writing.", name.c_str()));
}

// Case does not matter, so "scene.DSC" counts. Shorter paths are turned down first because size()
// - 4 would wrap around.
bool ends_with_dsc(const std::string& path) {
  if (path.size() < 4) return false;
  const std::string tail = path.substr(path.size() - 4);
  return tail[0] == '.' && std::tolower(static_cast<unsigned char>(tail[1])) == 'd' &&
         std::tolower(static_cast<unsigned char>(tail[2])) == 's' &&
         std::tolower(static_cast<unsigned char>(tail[3])) == 'c';
}

int convert_softimage_file(const char* path) {
  // The runner gets the message callback, the reading step and a cleanup step that closes the
  // listing and frees the handle cache.
  return Import_IO_Run_Import(
      path, soft_message_callback,
      [path] {
        Import_IO_Display_Info_Text("Reading SoftImage .hrc File");
        return softimage_read_file(path);
      },
      [] {
        close_debug_listing();
        soft_free_handle_cache();
      });
}

}  // namespace

void soft_init_import_variables() {
  if (initialized) return;
  // kFileSwitches holds the switches of both other tables as well as output_debug_info, so this
  // one loop sets them all.
  for (const Switch_Row& row : kFileSwitches) *row.global = row.initial;
  soft_bump_mapping_divisor = 100.0f;
  soft_resource_dir_path.clear();
  initialized = true;
}

// Drops the once-only guard, so that settings changed earlier return to their defaults.
void soft_reset_import_variables_for_tests() {
  initialized = false;
  soft_init_import_variables();
}

int soft_auto_detect_filetype(const char* path) {
  // -1 means the file could not be opened, -2 that it was read but matches neither form.
  std::FILE* file = path ? LX_Stream_Or_Shortage(std::fopen(path, "rb")) : nullptr;
  if (!file) return -1;
  unsigned char head[8];
  // Bytes beyond the end of a short file become 0xFF, which occurs in neither signature, so a
  // truncated signature cannot match. Eight bytes leave room for "HRC" after a three-byte mark.
  for (unsigned char& byte : head) {
    const int c = std::fgetc(file);
    byte = c == EOF ? 0xFF : static_cast<unsigned char>(c);
  }
  std::fclose(file);
  static const unsigned char kBinary[5] = {0x53, 0x80, 0xF6, 0x34, 0x40};
  if (std::memcmp(head, kBinary, 5) == 0) return 1;
  // The ASCII form, after a byte-order mark.
  if (std::memcmp(head + LX_Byte_Order_Mark_Length(head), "HRC", 3) == 0) return 1;
  return -2;
}

int soft_check_for_abort(int return_flag) {
  Import_Progress_Record record{};
  // Progress is counted in nodes here: bytes_read and file_length carry the current node number
  // and the total.
  record.kind = 20;
  record.bytes_read = static_cast<std::int32_t>(soft_curr_node_num);
  record.file_length = soft_num_total_nodes;
  if (Import_IO_Check_For_Abort(&record) == 0) return 0;
  // A nonzero flag hands the stop to the caller as 1; otherwise Import_IO_Abort_Import must not
  // return, as no value follows it. The cast keeps the low 16 bits, so a flag of 65536 acts as
  // zero.
  if (static_cast<std::uint16_t>(return_flag)) return 1;
  Import_IO_Abort_Import("stop asked");
}

void ImportConverter_SoftImage(const char* const* names, const void* const* values, std::int32_t* status, void*) {
  soft_curr_node_num = 0;
  soft_init_import_variables();
  std::string path;
  for (int i = 0; names && names[i]; ++i) {
    const char* name = names[i];
    const void* value = values ? values[i] : nullptr;
    // The probe ends the call: it answers through status and no import runs, though options listed
    // before it have already been stored.
    if (std::strcmp(name, kProbeOptionName) == 0) {
      if (status) *status = soft_auto_detect_filetype(Converter_Option_Text(value));
      return;
    }
    if (std::strcmp(name, "filename") == 0) {
      path = Converter_Option_Text(value) ? Converter_Option_Text(value) : "";
    } else if (const Switch_Row* row = find_row(kIntegerSwitches, name)) {
      *row->global = static_cast<std::uint16_t>(Converter_Option_Integer(value));
    } else if (const Switch_Row* text_row = find_row(kTextSwitches, name)) {
      *text_row->global = text_switch_value(Converter_Option_Text(value));
    } else if (std::strcmp(name, "bump_mapping_divisor") == 0) {
      // A missing text keeps the present divisor.
      if (const char* text = Converter_Option_Text(value)) soft_bump_mapping_divisor = std::strtof(text, nullptr);
    } else if (std::strcmp(name, "resource_dir_path") == 0) {
      store_resource_dir(Converter_Option_Text(value));
    } else {
      // An unknown name is reported as recoverable, and the loop goes on with the next option.
      Lx_Report_Error(LX_RECOVERABLE, "ERR_GEOM_IMPORT_BAD_TOKEN", kSoftEntryName, name);
    }
  }
  // Opened just to see whether it can be read, so a missing file gives status 1 before any debug
  // listing is created. The conversion gets the path, not this handle.
  std::FILE* input = LX_Stream_Or_Shortage(std::fopen(path.c_str(), "r"));
  if (!input) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kSoftEntryName, "SoftImage", path.c_str());
    if (status) *status = 1;
    return;
  }
  std::fclose(input);
  open_debug_listing();
  soft_reading_scene_file = ends_with_dsc(path) ? 1 : 0;
  const int result = convert_softimage_file(path.c_str());
  close_debug_listing();
  if (status) *status = result;
}

int SaveImportConvertOptions_SoftImage(std::string& path, void*) {
  Lx_Convert_Pathname(path);
  std::FILE* file = LX_Stream_Or_Shortage(std::fopen(path.c_str(), "w"));
  if (!file) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", "SaveImportConvertOptions_SoftImage()",
                    "SoftImage .INI", path.c_str());
    return 1;
  }
  std::fputs("# Default options for the SoftImage geometry import converter.\n", file);
  std::fputs("# !! Do not modify this file. It is written by the converter.\n", file);
  std::fputs("[Preferences]\n", file);
  // Written as unsigned numbers: a switch set from "-1" appears as 65535, and the 16-bit cast on
  // restoring yields the same value.
  for (const Switch_Row& row : kFileSwitches) std::fprintf(file, "%s = %u\n", row.name, unsigned{*row.global});
  std::fprintf(file, "bump_mapping_divisor = %g\n", double{soft_bump_mapping_divisor});
  std::fprintf(file, "resource_dir_path = \"%s\"\n", soft_resource_dir_path.c_str());
  // Buffered text can fail to be written as late as the flush or the close, so both results count.
  // fclose stands first in the condition, which closes the file even after a failed flush.
  const bool ok = std::fflush(file) == 0;
  return (std::fclose(file) == 0 && ok) ? 0 : 1;
}

int RestoreImportConvertOptions_SoftImage(std::string& path, void*) {
  Lx_Convert_Pathname(path);
  std::ifstream file(path);
  if (!file) return 1;
  std::string line;
  for (bool first = true; std::getline(file, line); first = false) {
    // A byte-order mark can stand just at the start of the file, where it would hide the # or [ of
    // the first line from the test below.
    if (first) line.erase(0, LX_Byte_Order_Mark_Length(line));
    Import_IO_Strip_Whitespace(line);
    if (line.size() < 2 || line[0] == '#' || line[0] == '[') continue;
    const std::size_t eq = line.find('=');
    // A line without an equals sign, a key or a value ends the reading. Settings from the lines
    // above it stay, and the result is still 0.
    if (eq == std::string::npos || eq == 0 || eq + 1 >= line.size()) break;
    std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    Import_IO_Strip_Whitespace(key);
    Import_IO_Strip_Whitespace(value);
    // A key that matches no branch is passed over silently.
    if (const Switch_Row* row = find_row(kFileSwitches, key.c_str())) {
      *row->global = static_cast<std::uint16_t>(std::atoi(value.c_str()));
    } else if (key == "bump_mapping_divisor") {
      const double divisor = std::atof(value.c_str());
      // atof gives 0 for text that is not a number, so "abc" ends up as 200 just like zero,
      // near-zero and non-finite values.
      soft_bump_mapping_divisor = std::fabs(divisor) < 1e-4 || !std::isfinite(divisor) ? 200.0f : float(divisor);
    } else if (key == "resource_dir_path") {
      // Cleared first because store_resource_dir ignores empty values: a saved pair of empty
      // quotes has to restore an empty directory.
      soft_resource_dir_path.clear();
      store_resource_dir(value.c_str());
    }
  }
  return 0;
}
