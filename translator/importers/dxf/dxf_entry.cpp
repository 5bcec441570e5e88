// The DXF importer's entry: its options (defaults set once per process),
// the probe, the choice between ASCII and binary DXF, the debug file, the
// message callback and abort check every reader uses, and the option file
// pair.
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <string_view>

#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/text_rules.h"
#include "translator/frontend/converter_setting_values.h"
#include "translator/frontend/import_io_utils.h"
#include "translator/frontend/import_option_slots.h"
#include "translator/frontend/option_parser.h"
#include "translator/importers/dxf/dxf_import.h"

// Turns one import request into a call of the loader. ImportConverter_DXF takes name and value
// pairs, stores the options it knows in the globals below, then runs read_file, which sniffs the
// form, opens the file again and hands it to dxfLoad. A probe request ends before that with the
// answer of dxf_auto_detect_filetype. The globals are the shared state: defaults enter them once
// per process, so a value set for one import still holds in the next, except the scan file name,
// which is dropped when a request starts. A fatal message ends the import by an exception thrown
// from DXF_Message_Callback.
char* dxf_scan_filename = nullptr;
std::int16_t dxf_surface_creation_mode;
std::int16_t dxf_object_creation_mode;
std::int16_t dxf_verbose;
std::int16_t dxf_list_names;
std::int16_t dxf_list_parsing_stats;
std::int16_t dxf_ignore_off_layers;
std::int16_t dxf_ignore_frozen_layers;
std::int16_t dxf_print_warnings;
std::int16_t dxf_reverse_faces;
std::int16_t dxf_num_arc_segments;
std::int16_t dxf_add_end_faces;
std::int16_t dxf_unify_normals;
std::int16_t dxf_point_normals_outward;
std::int16_t dxf_point_normals_inward;
std::int16_t dxf_weld_vertices;
std::int16_t dxf_compute_normals;
std::int16_t dxf_read_camera_views;
float dxf_weld_vertices_threshold;
float dxf_smoothing_angle;
// Zero turns off the strips that dxfAdd3Dface puts in place of a face without area.
float dxf_line_arc_dummy_width;
std::int16_t dxf_curbs_enabled;
float dxf_curbs_width;
float dxf_curbs_height;
char* dxf_specific_layer_name = nullptr;
char* dxf_focus_in_prefix = nullptr;
char* dxf_focus_out_prefix = nullptr;
double dxfConversionFactor = 1.0;
// Set after the defaults are in place; while it is set, dxf_init_import_variables leaves the
// options alone.
std::uint8_t dxf_globals_initialized = 0;

// Null unless a verbose import has the file open; DXF_Debug and the message callback test it
// before each write.
FILE* dxf_debug_fp = nullptr;
std::int16_t dxf_file_is_binary = 0;
std::int16_t dxf_uses_2byte_group_codes = 0;
long long dxf_total_file_length = 0;

namespace {

constexpr Format_Code kDxfFormat = 2;
constexpr char kCurbsEnabled[] = "curbs_enabled";

// The option file's order.
constexpr Converter_Setting kSettings[] = {
    Setting_State("surface_creation_mode", &dxf_surface_creation_mode, kDxfSurfaceModes, DXF_SURFACES_BY_LAYER),
    Setting_State("object_creation_mode", &dxf_object_creation_mode, kDxfObjectModes, DXF_OBJECTS_BY_LAYER),
    Setting_Switch("verbose", &dxf_verbose, 0),
    Setting_Switch("list_names", &dxf_list_names, 0),
    Setting_Switch("list_parsing_stats", &dxf_list_parsing_stats, 1),
    Setting_Switch("ignore_off_layers", &dxf_ignore_off_layers, 1),
    Setting_Switch("ignore_frozen_layers", &dxf_ignore_frozen_layers, 1),
    Setting_Switch("print_warnings", &dxf_print_warnings, 0),
    Setting_Switch("reverse_faces", &dxf_reverse_faces, 0),
    Setting_Switch("num_arc_segments", &dxf_num_arc_segments, 30),
    Setting_Switch("add_end_faces", &dxf_add_end_faces, 0),
    Setting_Switch("unify_normals", &dxf_unify_normals, 1),
    Setting_Switch("orient_normals_outward", &dxf_point_normals_outward, 1),
    Setting_Switch("orient_normals_inward", &dxf_point_normals_inward, 0),
    Setting_Switch("weld_vertices", &dxf_weld_vertices, 1),
    Setting_Switch("compute_normals", &dxf_compute_normals, 1),
    Setting_Switch("read_camera_views", &dxf_read_camera_views, 1),
    Setting_Number("weld_vertices_threshold", &dxf_weld_vertices_threshold, 0.001),
    Setting_Number("smoothing_angle", &dxf_smoothing_angle, 45.0),
    Setting_Number("line_arc_dummy_width", &dxf_line_arc_dummy_width, 0.1),
    Setting_Switch(kCurbsEnabled, &dxf_curbs_enabled, 0),
    Setting_Number("curbs_width", &dxf_curbs_width, 0.05),
    Setting_Number("curbs_height", &dxf_curbs_height, 0.05),
    Setting_Text("specific_layer_name", &dxf_specific_layer_name, nullptr),
    Setting_Text("focus_in_prefix", &dxf_focus_in_prefix, "foc_in"),
    Setting_Text("focus_out_prefix", &dxf_focus_out_prefix, "foc_out"),
};

// The match is exact and respects case. The pointer leads into the static table, so it stays
// valid; an unknown name gives null, which the caller must test.
const Converter_Setting* find_setting(const char* name) {
  for (const Converter_Setting& s : kSettings)
    if (std::strcmp(s.key, name) == 0) return &s;
  return nullptr;
}

// A text option: a missing, empty or blank value leaves it as it is.
void store_text(char** slot, const char* value) {
  // Because nothing is stored here, an option set earlier cannot be cleared by passing an empty
  // value.
  if (!value) return;
  std::string text(value);
  if (Import_IO_Strip_Whitespace(text) == 0) return;
  Import_IO_Copy_String(slot, text.c_str());
}

// Tries the two names that need their own treatment first, then lets the table entry decide: a
// text target, a float target, a named state, and an integer for what is left. The order matters,
// since the integer branch takes whatever the earlier tests did not claim.
void store_option(const char* name, const void* value) {
  const char* text = Converter_Option_Text(value);
  // The scan file is not in the settings table, so it would be reported as an unknown name below,
  // and it is not written to the option file.
  if (std::strcmp(name, "scan_file") == 0) {
    store_text(&dxf_scan_filename, text);
    return;
  }
  if (std::strcmp(name, kCurbsEnabled) == 0) {
    // Given as text, as the option file gives it.
    dxf_curbs_enabled = static_cast<std::int16_t>(Leading_Integer(text ? text : ""));
    return;
  }
  const Converter_Setting* setting = find_setting(name);
  if (!setting) {
    // An unknown name is reported and passed over; the options after it are still stored.
    Lx_Report_Error(LX_RECOVERABLE, "ERR_GEOM_IMPORT_BAD_TOKEN", kDxfEntryName, name);
    return;
  }
  const Option_Target& t = setting->target;
  if (t.text) {
    store_text(t.text, text);
  } else if (t.f) {
    *t.f = Narrow_To_Float(Read_Leading_Number(text ? text : ""));
  } else if (!setting->states.empty()) {
    if (!text || !Store_Setting_State(*setting, text))
      Lx_Report_Error(LX_RECOVERABLE, "ERR_GEOM_IMPORT_BAD_DATA", kDxfEntryName, text ? text : "", name);
  } else {
    Store_Setting_Integer(*setting, Converter_Option_Integer(value));
  }
}

// The debug file, opened without following a symbolic link planted in its
// place.
FILE* open_debug_file(std::string* path) {
  // With LM_WORKING_DIR set to /tmp the path is /tmp/debugdxf.txt; unset or empty, the file goes
  // into the current directory. The path is filled in before the open, so the caller can name it
  // in its warning when the open fails.
  const char* directory = nullptr;
  Lx_Inquire_Environment("LM_WORKING_DIR", &directory);
  *path = directory && *directory ? std::string(directory) + "/debugdxf.txt" : std::string("debugdxf.txt");
  const int descriptor = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (descriptor < 0) return nullptr;
  return LX_Open_Descriptor_Stream(descriptor, "w");
}

// Clearing the pointer makes a second call harmless, which matters because one import calls this
// at its start, in its cleanup and at its end.
void close_debug_file() {
  if (dxf_debug_fp) std::fclose(dxf_debug_fp);
  dxf_debug_fp = nullptr;
}

// What the first bytes tell. With opened false the other two mean nothing, and two_byte is set
// only together with binary.
struct Sniff {
  bool opened = false;
  bool binary = false;
  bool two_byte = false;
};

// Looks at 24 bytes: the 18 letters of the sentinel, its 4 closing bytes and the first 2 bytes of
// data. The reader is local, so read_file has to open the file again and starts at byte 0.
Sniff sniff(const char* path) {
  Sniff s;
  LX_File_Reader file;
  if (!file.Open(path)) return s;
  s.opened = true;
  const std::span<const unsigned char> head = file.Peek(24);
  // A read that fails tells nothing of the form.
  if (file.Error()) LX_Read_Failed("DXF", path, file.Error_Number());
  if (head.size() >= 18 && std::memcmp(head.data(), "AutoCAD Binary DXF", 18) == 0) {
    auto byte = [&](std::size_t i) { return i < head.size() ? head[i] : 0xFFu; };
    // A file that ends inside the sentinel is a binary drawing cut short.
    s.binary = head.size() < 22 || byte(18) == 13 || byte(19) == 10 || byte(20) == 26 || byte(21) == 0;
    // The first group code of a drawing is 0. Stored in two bytes it gives 0, 0; stored in one
    // byte it is followed at once by the S of SECTION, so the second byte is not zero.
    s.two_byte = s.binary && head.size() >= 24 && byte(22) == 0 && byte(23) == 0;
  }
  return s;
}

// Depends on dxf_scan_filename, so the options must be stored before it is called.
const char* progress_text(bool binary, bool two_byte) {
  if (dxf_scan_mode()) {
    if (!binary) return "Scanning ASCII DXF File for Names";
    return two_byte ? "Scanning AutoCAD R13 Binary DXF File for Names" : "Scanning Binary DXF File for Names";
  }
  if (!binary) return "Reading ASCII DXF Data";
  return two_byte ? "Reading AutoCAD R13 Binary DXF Data" : "Reading Binary DXF Data";
}

// Returns 0 when dxfLoad answers 1, and 1 for any other answer or when the file cannot be opened.
// The form flags and the file length are set before dxfLoad is called.
int read_file(const char* path) {
  const Sniff s = sniff(path);
  if (!s.opened) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kDxfEntryName, "DXF", path);
    return 1;
  }
  dxf_file_is_binary = s.binary;
  dxf_uses_2byte_group_codes = s.two_byte;
  Import_IO_Display_Info_Text(progress_text(s.binary, s.two_byte));

  LX_File_Reader file;
  if (!file.Open(path)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kDxfEntryName, "DXF", path);
    return 1;
  }
  if (dxf_verbose) {
    std::string debug_path;
    dxf_debug_fp = open_debug_file(&debug_path);
    if (!dxf_debug_fp) {
      DXF_Report(LX_WARNING,
                 LX_Format("Could not open verbose information output file '%s' for writing.", debug_path.c_str()));
      // The import goes on without the file. Verbose stays off for later imports too, until it is
      // set again, as the defaults are not reapplied.
      dxf_verbose = 0;
    }
  }
  dxf_total_file_length = static_cast<long long>(file.Size());
  if (!s.binary) LX_Start_Text(file, "DXF");
  if (s.binary) {
    // Past the sentinel; a file too short to hold it has nothing after it.
    LX_Byte_Cursor sentinel;
    if (!file.Read(22, &sentinel))
      while (file.Read_Some(LX_File_Reader::kBlockSize, &sentinel)) {
      }
  }
  const int loaded = dxfLoad(&file, path);
  if (file.Error()) LX_Read_Failed("DXF", path, file.Error_Number());
  return loaded == 1 ? 0 : 1;
}

}  // namespace

std::span<const Converter_Setting> DXF_Option_Settings() { return kSettings; }

// Must run before any option is stored, since the first run overwrites every setting in the table.
// Later calls return at once and so keep what the user has set.
void dxf_init_import_variables() {
  if (dxf_globals_initialized) return;
  Reset_Converter_Settings(kSettings);
  dxfConversionFactor = 1.0;
  dxf_globals_initialized = 1;
}

bool dxf_scan_mode() { return dxf_scan_filename != nullptr; }

void DXF_Report(int severity, const std::string& text) { Import_IO_Report_Error(severity, text); }

void DXF_Debug(const char* format, ...) {
  // Both conditions must hold: printInput on and the debug file open. Otherwise the arguments are
  // not formatted at all.
  if (!printInput || !dxf_debug_fp) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(dxf_debug_fp, format, args);
  va_end(args);
}

// Prints the message, copies it to the debug file, and only then throws if it is fatal, so the
// last message is not lost. A warning hidden by dxf_print_warnings still reaches the debug file.
void DXF_Message_Callback(LdErrorReport* report) {
  const char* text = report->text ? report->text : "";
  if (!(report->type == LX_WARNING && !dxf_print_warnings)) {
    const std::size_t length = std::strlen(text);
    // Keeps each message on its own line without doubling the break: "abc" gets a newline added,
    // "abc\n" is printed as it is.
    Import_IO_printf(length && text[length - 1] == '\n' ? "%s" : "%s\n", text);
  }
  if (dxf_debug_fp) {
    std::fprintf(dxf_debug_fp, "%s\n", text);
    // Flushed at once so that the text is on its way to the file before a fatal message unwinds
    // the import.
    std::fflush(dxf_debug_fp);
  }
  if (report->type == LX_FATAL) throw Import_IO_Abort(report->label ? report->label : "", text);
}

void DXF_Check_For_Abort(long long position, long long total, long long count1, long long count2) {
  // The progress record holds 32-bit numbers, so larger ones are clamped, not wrapped: a position
  // of 3000000000 becomes 2147483647 and does not turn negative.
  auto narrow = [](long long v) {
    return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
  };
  Import_Progress_Record record{20, narrow(position), narrow(total), narrow(count1), narrow(count2)};
  if (Import_IO_Check_For_Abort(&record)) Import_IO_Abort_Import("The DXF import was stopped.");
}

namespace {

// An ASCII drawing by its first group: "0" "SECTION", "2" and a section
// name, after a byte-order mark and "999" comments, whatever blanks lead
// the group codes and whether lines end in LF or CR LF.
bool starts_like_ascii_dxf(std::string_view data) {
  data.remove_prefix(LX_Byte_Order_Mark_Length(data));
  auto next_line = [&data](std::string_view* line) {
    if (data.empty()) return false;
    const std::size_t end = data.find_first_of("\r\n");
    *line = data.substr(0, end);
    // The line end is left in place first, then removed as one unit, so CR LF does not count as an
    // extra empty line. A lone CR or a lone LF also ends a line.
    data.remove_prefix(end == std::string_view::npos ? data.size() : end);
    if (data.substr(0, 2) == "\r\n")
      data.remove_prefix(2);
    else if (!data.empty())
      data.remove_prefix(1);
    const std::size_t first = line->find_first_not_of(" \t");
    if (first == std::string_view::npos) {
      *line = {};
    } else {
      *line = line->substr(first, line->find_last_not_of(" \t") - first + 1);
    }
    return true;
  };
  // Skips comment pairs whole, code and value together, so a comment whose text is "0" is not
  // taken for a group code. Answers false when the data end in the middle of a pair.
  auto next_pair = [&](std::string_view* code, std::string_view* value) {
    do {
      if (!next_line(code) || !next_line(value)) return false;
    } while (*code == "999");
    return true;
  };
  static constexpr std::string_view kSections[] = {"HEADER",  "CLASSES", "TABLES",         "BLOCKS",
                                                   "ENTITIES", "OBJECTS", "THUMBNAILIMAGE", "ACDSDATA"};
  std::string_view code, value;
  // For example "  0", "SECTION", "  2", "HEADER" passes: the blanks are trimmed, both pairs match
  // and HEADER is in the list.
  if (!next_pair(&code, &value) || code != "0" || value != "SECTION") return false;
  if (!next_pair(&code, &value) || code != "2") return false;
  for (std::string_view section : kSections)
    if (value == section) return true;
  return false;
}

}  // namespace

// Answers 1 for a DXF file, -1 when the file cannot be opened or gives no bytes, and -2 when its
// start does not look like DXF. Only the first 8190 bytes are examined, which leaves room in the
// buffer for the closing zero.
int dxf_auto_detect_filetype(const char* path) {
  FILE* file = path && *path ? REMOTE_FOPEN(path, "rb") : nullptr;
  if (!file) return -1;
  char data[8191];
  const std::size_t got = REMOTE_FREAD(data, 1, 8190, file);
  REMOTE_FCLOSE(file);
  if (got == 0) return -1;
  // Tested on the raw bytes, before the data are cut at the first zero byte.
  if (got >= 18 && std::memcmp(data, "AutoCAD Binary DXF", 18) == 0) return 1;
  data[got] = '\0';
  const std::string_view text(data);  // up to the first zero byte
  static constexpr const char* kGroups[][4] = {
      {"SECTION", "TABLES", "TABLE", "ENDTAB"}, {"SECTION", "ENTITIES", "3DFACE", nullptr},
      {"TABLE", "LAYER", "ENDSEC", nullptr},    {"SECTION", "ENTITIES", "BLOCKS", nullptr},
      {"POLYLINE", "VERTEX", "SEQEND", nullptr},
  };
  // One group whose words all occur is enough. Order and position do not matter, and a word may
  // sit inside a longer one, as TABLE does in TABLES.
  for (const auto& group : kGroups) {
    bool all = true;
    for (const char* word : group)
      if (word && text.find(word) == std::string_view::npos) all = false;
    if (all) return 1;
  }
  return starts_like_ascii_dxf(text) ? 1 : -2;
}

void ImportConverter_DXF(const char* const* names, const void* const* values, std::int32_t* status, void*) {
  close_debug_file();
  dxf_init_import_variables();
  Import_IO_Copy_String(&dxf_scan_filename, nullptr);
  const char* path = nullptr;
  // The list ends at the first null name or after kSlots entries, whichever comes first.
  for (int i = 0; names && values && i < Converter_Options::kSlots && names[i]; ++i) {
    if (std::strcmp(names[i], kProbeOptionName) == 0) {
      // Answers at once: nothing is imported, and options listed after the probe are not stored,
      // while those before it already are.
      const int answer = dxf_auto_detect_filetype(Converter_Option_Text(values[i]));
      if (status) *status = answer;
      return;
    }
    if (std::strcmp(names[i], "filename") == 0)
      path = Converter_Option_Text(values[i]);
    else
      store_option(names[i], values[i]);
  }
  // An empty path fails to open in read_file and is reported there like any other file that cannot
  // be read.
  if (!path) path = "";
  const int result = Import_IO_Run_Import(
      path, DXF_Message_Callback,
      [path] {
        try {
          return read_file(path);
        } catch (const LX_Abort&) {
          // These two are passed on unchanged and must stand before the std::exception handler,
          // which would otherwise catch bad_alloc, and an abort derived from std::exception, and
          // report it as a fatal read error.
          throw;
        } catch (const std::bad_alloc&) {
          throw;
        } catch (const std::exception& e) {
          DXF_Report(LX_FATAL, LX_Format("Fatal error: %s while reading the DXF file.\n", e.what()));
          return 1;
        }
      },
      [] {
        Import_IO_Free_Indexedpolygons();
        close_debug_file();
      });
  close_debug_file();
  if (status) *status = result;
}

int SaveImportConvertOptions_DXF(std::string& path, void*) {
  // Without this, a save made before the first import would write values that never received their
  // defaults.
  dxf_init_import_variables();
  return Save_Converter_Options_File(kDxfFormat, path, kSettings);
}

int RestoreImportConvertOptions_DXF(std::string& path, void*) {
  // The defaults must go in first; otherwise the first import after this would apply them over the
  // values just restored.
  dxf_init_import_variables();
  return Restore_Converter_Options_File(path, kSettings);
}
