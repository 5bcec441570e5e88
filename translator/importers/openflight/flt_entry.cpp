// The OpenFlight importer's entry: its options and their defaults, the
// option file pair, the debug file, the message callback, the walk driver
// and the statistics.
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_format.h"
#include "translator/importers/openflight/flt_import.h"

// Runs one OpenFlight import: the caller's name and value pairs set process-wide switches, the
// file is opened once to learn its length, and read_database opens it as a database, walks it and
// tells how it ended. The walk hands nodes to openflight_visit_node, and what comes of them is
// counted in openflight_stats, from which the cut report judges whether a truncated file gave
// anything. Defaults are set once, before options are read, saved or restored. Fatal messages
// leave by exception from the message callback, so the database and the debug file need closing on
// that way too.
std::int16_t openflight_tag_special_nodes;
std::int16_t openflight_import_polymesh;
std::int16_t openflight_import_lights;
std::int16_t openflight_import_surfaces;
std::int16_t openflight_import_textures;
std::int16_t openflight_import_cameras;
std::int16_t openflight_import_vertex_colors;
std::int16_t openflight_report_stats;
std::int16_t openflight_write_debug;
std::int16_t openflight_strip_filepaths;
std::int16_t openflight_set_textured_objects_fully_diffuse;

Openflight_Stats openflight_stats;
std::FILE* openflight_debug_file;
Import_Progress_Record openflight_abort_data;

// With row vectors the file point (1, 2, 3) becomes (1, 3, -2): file z turns into y, and file y
// into minus z. The matrix below undoes exactly this, so the two must be changed together.
const LdMatrix openflight_zup_to_yup{{{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}};
const LdMatrix openflight_yup_to_zup{{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}}};

namespace {

constexpr char kEntryName[] = "ImportConverter_OpenFlight()";
constexpr Format_Code kOpenFlightFormat = 27;

// Set by the first call of openflight_init_import_variables and never cleared, so the defaults are
// applied once per process.
std::int16_t openflight_globals_initialized;
std::int16_t openflight_api_initialized;

// The option file's keys, in its order; only the last differs from the
// entry's option name.
constexpr Converter_Setting kFileSettings[] = {
    Setting_Switch("tag_special_nodes", &openflight_tag_special_nodes, 1),
    Setting_Switch("import_lights", &openflight_import_lights, 1),
    Setting_Switch("import_surfaces", &openflight_import_surfaces, 1),
    Setting_Switch("import_textures", &openflight_import_textures, 1),
    Setting_Switch("import_polymesh", &openflight_import_polymesh, 1),
    Setting_Switch("import_cameras", &openflight_import_cameras, 1),
    Setting_Switch("import_vertex_colors", &openflight_import_vertex_colors, 1),
    Setting_Switch("report_stats", &openflight_report_stats, 1),
    Setting_Switch("write_debug", &openflight_write_debug, 0),
    Setting_Switch("strip_filepaths", &openflight_strip_filepaths, 0),
    Setting_Switch("set_txtrd_fully_diffuse", &openflight_set_textured_objects_fully_diffuse, 1),
};

struct Option_Name {
  const char* name;
  std::int16_t* global;
};
// A switch needs an entry here and one in kFileSettings: without this one its name is refused as a
// bad token, without the other it gets no default and is neither saved nor restored.
constexpr Option_Name kOptions[] = {
    {"tag_special_nodes", &openflight_tag_special_nodes},
    {"import_polymesh", &openflight_import_polymesh},
    {"import_lights", &openflight_import_lights},
    {"import_surfaces", &openflight_import_surfaces},
    {"import_textures", &openflight_import_textures},
    {"import_cameras", &openflight_import_cameras},
    {"import_vertex_colors", &openflight_import_vertex_colors},
    {"report_stats", &openflight_report_stats},
    {"write_debug", &openflight_write_debug},
    {"strip_filepaths", &openflight_strip_filepaths},
    {"set_textured_objects_fully_diffuse", &openflight_set_textured_objects_fully_diffuse},
};

// Later calls do nothing, so a value set by an option or a restored file stays in force for the
// next imports until something sets it again.
void openflight_init_import_variables() {
  if (openflight_globals_initialized) return;
  Reset_Converter_Settings(kFileSettings);
  openflight_globals_initialized = 1;
}

// LM_WORKING_DIR, "/", the file name; never through a symbolic link, so
// the listing cannot be made to overwrite another file.
std::FILE* open_debug_file() {
  // Without a working directory, or with an empty one, the listing goes to the current directory.
  std::string path = "debugflt.txt";
  const char* dir = nullptr;
  if (Lx_Inquire_Environment("LM_WORKING_DIR", &dir) == 0 && dir && *dir) path = std::string(dir) + "/debugflt.txt";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  std::FILE* f = fd >= 0 ? LX_Open_Descriptor_Stream(fd, "w") : nullptr;
  if (!f) {
    // Only a warning: the null stream returned makes openflight_debug do nothing, and the import
    // goes on.
    Import_IO_Report_Error(LX_WARNING, LX_Format("Could not open output debug file '%s' for writing.", path.c_str()));
  }
  return f;
}

// Clearing the pointer lets this be called twice, as happens when the cleanup function has already
// closed the file before the entry does.
void close_debug_file() {
  if (openflight_debug_file) std::fclose(openflight_debug_file);
  openflight_debug_file = nullptr;
}

// Prints each message as data, through "%s", so a percent sign in it is not taken as a format. A
// fatal one is also written to the debug file and then thrown, which unwinds out of the walk;
// lesser ones return and the import continues.
void openflight_message_callback(LdErrorReport* report) {
  const char* text = report && report->text ? report->text : "";
  Import_IO_printf("%s", text);
  if (report && report->type >= LX_FATAL) {
    openflight_debug("%s\n", text);
    throw Import_IO_Abort(report->label ? report->label : "", text);
  }
}

void print_statistics() {
  if (!openflight_report_stats) return;
  const Openflight_Stats& s = openflight_stats;
  Import_IO_printf("Database statistics:\n");
  Import_IO_printf("\t vertices = %d\n", s.vertices);
  Import_IO_printf("\t polygons = %d\n", s.polygons);
  Import_IO_printf("\t  objects = %d\n", s.objects);
  Import_IO_printf("\t surfaces = %d\n", s.surfaces);
  Import_IO_printf("\t textures = %d\n", s.textures);
  Import_IO_printf("\t   lights = %d\n", s.lights);
}

int openflight_walk_database(mgrec* db) {
  Import_IO_Display_Info_Text("Converting Geometry Database");
  openflight_abort_data.count1 = 0;
  openflight_abort_data.count2 = 0;
  // The scene names kept per node belong to the database walked before, so they must be gone
  // before the first node of this one is visited.
  openflight_walk_reset();
  openflight_surfaces_reset();
  if (!openflight_import_polymesh)
    Import_IO_Report_Error(LX_WARNING,
                           "\"import_polymesh\" is off: no instances or meshes are made, at most the surfaces of "
                           "the polygons.\n");
  // The walk gives 0 only when the visitor returned 0, and that is taken as the user's wish to
  // stop.
  if (!mgWalk(db, openflight_visit_node, nullptr, nullptr, MWALK_NEXT | MWALK_MASTER | MWALK_NORDONLY))
    Import_IO_Abort_Import("user abort");
  return 0;
}

// Each record passed over is said.
void report_passed_over(const char* path) {
  for (const FltPassedOver& p : mgPassedOver())
    LX_Report_Record_Passed_Over(kEntryName, "OpenFlight", path, LX_Byte_Place(p.offset), p.what);
}

// A file cut short is read up to the cut, and said; one with nothing whole
// before the cut, or of which the walk kept nothing (a cut right after a
// face, before its vertex list), is not read (LX_Abort).
void report_cut(const char* path, const FltFileEnd& end, std::uint64_t size, bool nothing_kept) {
  if (!end.Cut()) return;
  std::string where;
  // The first place that fits is the one told, so a file cut inside its palette is not also
  // reported for its open levels. The last wording follows the count: 1 gives "inside 1 push
  // level, without its pop record", 3 gives "inside 3 push levels, without their pop records".
  if (end.cut_palette >= 0)
    where = LX_Format("inside its vertex palette, which the palette record at byte %lld says runs to byte %llu",
                      static_cast<long long>(end.cut_palette), static_cast<unsigned long long>(end.palette_end));
  else if (end.cut_record >= 0)
    where = LX_Format("inside the record at byte %lld", static_cast<long long>(end.cut_record));
  else if (end.cut_hierarchy >= 0)
    where = "after its vertex palette, before any push record of the hierarchy its vertices are for";
  else
    where = LX_Format("inside %u push level%s, without %s pop record%s", end.open_levels,
                      end.open_levels == 1 ? "" : "s", end.open_levels == 1 ? "its" : "their",
                      end.open_levels == 1 ? "" : "s");
  LX_Report_Cut_File(kEntryName, "OpenFlight", path, LX_Byte_Place(size), where,
                     end.nothing_whole || nothing_kept ? "" : "the records before it are read");
}

// Whether the walk made nothing of the file: no polygon and no light (nor
// a surface, when polygons are not imported).
bool walk_kept_nothing() {
  // Surfaces alone count as a result only with import_polymesh off: 0 polygons, 0 lights and 5
  // surfaces is nothing when meshes were wanted, but something when they were not.
  const Openflight_Stats& s = openflight_stats;
  return s.polygons == 0 && s.lights == 0 && (openflight_import_polymesh || s.surfaces == 0);
}

int read_database(const char* path, std::uint64_t length) {
  Import_IO_Display_Info_Text("Reading OpenFlight Geometry Data Into Memory");
  // The progress record holds 32-bit counts, so a length of 3000000000 bytes is entered as
  // 2147483647.
  openflight_abort_data = {20, 0, static_cast<std::int32_t>(length > INT32_MAX ? INT32_MAX : length), -1, -1};
  Import_IO_Check_For_Abort(&openflight_abort_data);
  if (!openflight_api_initialized) {
    mgInit(nullptr, nullptr);
    openflight_api_initialized = 1;
  }
  std::string why;
  mgrec* db = mgOpenDb(path, &why);
  // Stays 1, failure, unless the walk finishes and replaces it with 0.
  int status = 1;
  // A database that memory could not hold was not misread.
  if (!db && Import_IO_Ran_Short()) Import_IO_Report_Shortage("mgOpenDb()");
  if (!db) {
    openflight_debug("Error reading file %s.\n", path);
    // A file cut inside its header record yields no database, yet mgFileEnd still describes the
    // cut, so the precise reason is told before the general one.
    if (mgFileEnd().Cut()) {
      report_passed_over(path);
      report_cut(path, mgFileEnd(), length, true);
    }
    Import_IO_printf("Error reading file %s.\n", path);
    if (!why.empty()) Import_IO_printf("\t(%s)\n", why.c_str());
  } else {
    // What the walk keeps of a cut file decides whether it is read.
    try {
      report_passed_over(path);
      // Told before the walk because no node lies before the cut; other cuts wait until the walk
      // has shown what it kept.
      if (mgFileEnd().nothing_whole) report_cut(path, mgFileEnd(), length, true);
      status = openflight_walk_database(db);
      report_cut(path, mgFileEnd(), length, walk_kept_nothing());
    } catch (...) {
      // Aborts and fatal messages pass through here as exceptions; the database is closed and the
      // exception goes on to Import_IO_Run_Import.
      mgCloseDb(db);
      throw;
    }
    mgCloseDb(db);
  }
  print_statistics();
  return status;
}

}  // namespace

void openflight_debug(const char* format, ...) {
  if (!openflight_debug_file) return;
  va_list ap;
  va_start(ap, format);
  std::vfprintf(openflight_debug_file, format, ap);
  va_end(ap);
  // Flushed at each call, so the lines written so far are in the file even if the process ends
  // abruptly.
  std::fflush(openflight_debug_file);
}

// Works from right to left of the file's view: a toolkit point is taken back to file axes, moved
// by the file matrix, then turned to toolkit axes again. A file translation of (0, 0, 5), up along
// z, thus comes out as (0, 5, 0), up along y.
void openflight_converted_matrix(const double* m, LdMatrix* out) {
  LdMatrix single;
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) single.m[r][k] = static_cast<float>(m[4 * r + k]);
  LdMatrix left;
  Lx_Matrix_Multiply(1, &openflight_yup_to_zup, &single, &left);
  Lx_Matrix_Multiply(1, &left, &openflight_zup_to_yup, out);
}

std::string openflight_cut(std::string name) {
  if (name.size() > 255) name.resize(255);
  return name;
}

// Status becomes 0 for a probe, 1 when the file cannot be opened, and otherwise the result of the
// import. The two arrays run in parallel, and a null name ends them.
void ImportConverter_OpenFlight(const char* const* names, const void* const* values, std::int32_t* status, void*) {
  openflight_debug_file = nullptr;
  openflight_init_import_variables();
  // Must be zeroed for each import, since walk_kept_nothing reads these counters to judge this
  // file alone.
  openflight_stats = {};
  const char* path = nullptr;
  for (int i = 0; names && names[i]; ++i) {
    const char* name = names[i];
    if (std::strcmp(name, kProbeOptionName) == 0) {
      // The extension decides: the importer claims no file when probed.
      if (status) *status = 0;
      return;
    }
    if (std::strcmp(name, "filename") == 0) {
      path = Converter_Option_Text(values[i]);
      continue;
    }
    bool known = false;
    for (const Option_Name& o : kOptions) {
      // Only the low 16 bits of the value are kept: 65537 is stored as 1.
      if (std::strcmp(name, o.name) != 0) continue;
      *o.global = static_cast<std::int16_t>(Converter_Option_Integer(values[i]) & 0xFFFF);
      known = true;
      break;
    }
    // An unknown name is reported and skipped; the options after it still apply.
    if (!known) Lx_Report_Error(LX_RECOVERABLE, "ERR_GEOM_IMPORT_BAD_TOKEN", kEntryName, name);
  }
  if (!path) path = "";
  std::FILE* probe = LX_Stream_Or_Shortage(std::fopen(path, "r"));
  if (!probe) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kEntryName, "OpenFlight", path);
    if (status) *status = 1;
    return;
  }
  std::uint64_t length = 0;
  // If the seek or the tell fails, the length stays 0; it serves the progress record and the cut
  // messages, not the reading itself.
  if (std::fseek(probe, 0, SEEK_END) == 0) {
    const long end = std::ftell(probe);
    if (end > 0) length = static_cast<std::uint64_t>(end);
  }
  std::fclose(probe);
  const int result = Import_IO_Run_Import(
      path, openflight_message_callback,
      [&] {
        // Opened once the import runs, so that a failure is told through
        // the importer's messages.
        if (openflight_write_debug) openflight_debug_file = open_debug_file();
        return read_database(path, length);
      },
      [] {
        // Repeats what an exception skips in read_database and below: closing, and printing the
        // counts reached so far.
        mgCloseDb(nullptr);
        close_debug_file();
        print_statistics();
      });
  close_debug_file();
  if (status) *status = result;
}

int SaveImportConvertOptions_OpenFlight(std::string& path, void*) {
  // Without this, saving before any import would write zeros instead of the defaults.
  openflight_init_import_variables();
  return Save_Converter_Options_File(kOpenFlightFormat, path, kFileSettings);
}

int RestoreImportConvertOptions_OpenFlight(std::string& path, void*) {
  // Must come before the restore: otherwise the first import afterwards would apply the defaults
  // over the restored values.
  openflight_init_import_variables();
  return Restore_Converter_Options_File(path, kFileSettings);
}
