// The Strata StudioPro importer's entry: its options and their defaults,
// the option file pair, the probe, the debug listing, the message
// callback, and the driver that reads the header, the class dictionary,
// every object record and the trailer, then builds the scene.
#include <cstring>

#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_format.h"
#include "translator/importers/strata/strata_import.h"

// Carries one import from a converter request to the built scene. ImportConverter_Strata sets the
// option globals, then either answers a probe or runs ConvertStrataFile, which opens the file and
// passes read_file to Import_IO_Run_Import together with the message handler. The record readers
// share their state through `stra` and the option globals rather than through arguments, so two
// imports cannot overlap. The defaults have to be in place before options are read, saved or
// restored, and the debug listing is opened before the conversion and closed after it.
std::int16_t strata_bezier_subdiv_type;
std::int32_t strata_bezier_subdiv;
std::int16_t strata_display_textures;
std::int16_t strata_confirm_txtr_overwrites;
std::int16_t strata_report_stats;
std::int16_t strata_output_debug_info;
std::int32_t strata_import_select_flag;
std::int16_t strata_texture_directory_dst;
char* strata_textures_directory;

// State of the current run. ConvertStrataFile resets the counts and the table and read_file resets
// the progress record, but `debug` belongs to open_debug_file and close_debug_file, so the
// conversion must not clear it.
Strata_Run stra;

namespace {

// Nonzero once the defaults have been set; later calls then leave the option values as earlier
// requests or a restored option file left them.
std::uint8_t strata_globals_initialized;

// The order matters: subdivisions() tests the stored value by number, 0, 1 and 2 for the fixed
// counts and any other value for the custom one.
constexpr const char* kSubdivisionTypes[] = {"low", "medium", "high", "custom"};
constexpr const char* kDirectoryTypes[] = {"use_execution_directory", "use_input_file_directory",
                                           "use_specific_directory"};

// The entry's options, which are also the option file's keys, in the
// file's order.
constexpr Converter_Setting kSettings[] = {
    Setting_State("bezier_subdiv_type", &strata_bezier_subdiv_type, kSubdivisionTypes, 0),
    Setting_Integer("bezier_subdivisions", &strata_bezier_subdiv, 6),
    Setting_Switch("display_textures_during_loading", &strata_display_textures, 1),
    Setting_Switch("confirm_txtr_overwrites", &strata_confirm_txtr_overwrites, 1),
    Setting_Switch("output_debug_info", &strata_output_debug_info, 0),
    Setting_Switch("report_stats", &strata_report_stats, 1),
    Setting_Integer("select_flags", &strata_import_select_flag, kStrataDefaultSelect),
    Setting_State("texture_dest_directory_type", &strata_texture_directory_dst, kDirectoryTypes, 1),
    Setting_Text("texture_dest_directory", &strata_textures_directory, nullptr),
};

constexpr char kDebugFileName[] = "debugstr.txt";
constexpr char kNotStrata[] = "File must be in Strata StudioPro format. Aborting.\n";
constexpr char kUnknownClass[] = "Bad file format (encountered object record of unexpected length). Aborting.\n";

// Classes read in full by the image-map reader.
bool image_map_record(Strata_Stream& s, const std::string& name, const char* path) {
  // The two output calls take no arguments and work from what the parse left behind, so the parse
  // has to come first.
  if (name == "TIMAGEMAP") {
    Parse_TImagemap(s, path);
    Output_TSurfacemap();
    Output_TImagemap();
    return true;
  }
  // A skipped record still counts as handled: returning false here would pass the name on to the
  // next reader.
  if (name == "TRGBIMAGEMAP") {
    Skip_TRGBImageMap(s, path);
    return true;
  }
  return false;
}

// Reports below LX_FATAL are printed and reading goes on; from LX_FATAL upward the exception
// unwinds out of the record readers, so code after a fatal report does not run.
void strata_import_message_handler(LdErrorReport* report) {
  Import_IO_printf("%s", report->text ? report->text : "");
  if (report->type >= LX_FATAL) throw Import_IO_Abort(report->label ? report->label : "", report->text);
}

// LM_WORKING_DIR, "/", the file name; the name alone without the variable.
std::string working_path(const char* file) {
  const char* directory = nullptr;
  Lx_Inquire_Environment("LM_WORKING_DIR", &directory);
  std::string path;
  if (directory && *directory) {
    path = directory;
    // Both "/tmp" and "/tmp/" give "/tmp/debugstr.txt".
    if (path.back() != '/') path += '/';
  }
  return path + file;
}

// A listing that cannot be opened costs only a warning: `stra.debug` stays null, and the listing
// blocks in read_file test it before they print.
void open_debug_file() {
  if (!strata_output_debug_info) return;
  const std::string path = working_path(kDebugFileName);
  stra.debug = REMOTE_FOPEN(path.c_str(), "w");
  if (!stra.debug)
    Import_IO_Report_Error(LX_WARNING, LX_Format("Could not open output debug file '%s' for writing.", path.c_str()));
}

// The pointer is cleared because `stra` outlives the run; a later import with the option off would
// otherwise find a closed file in it.
void close_debug_file() {
  if (stra.debug) REMOTE_FCLOSE(stra.debug);
  stra.debug = nullptr;
}

// Turns the option into the count used for both patch directions. The floor of 2 matters for the
// custom type, where the number is the user's: 12 stays 12, while 1 or -5 becomes 2.
std::int32_t subdivisions() {
  std::int32_t count = strata_bezier_subdiv_type == 0   ? 6
                       : strata_bezier_subdiv_type == 1 ? 20
                       : strata_bezier_subdiv_type == 2 ? 50
                                                        : strata_bezier_subdiv;
  return count < 2 ? 2 : count;
}

void print_statistics() {
  Import_IO_printf("Strata StudioPro import parsing statistics:\n");
  Import_IO_printf("\tNumber of objects created = %ld\n", static_cast<long>(stra.object_count));
  Import_IO_printf("\tNumber of polygons output = %ld\n", static_cast<long>(stra.progress.count2));
  Import_IO_printf("\tNumber of cameras created = %ld\n", stra.cameras);
  Import_IO_printf("\tNumber of lights created = %ld\n", stra.lights);
  Import_IO_printf("\tNumber of surfaces created = %ld\n", stra.surfaces);
}

// Fewer than four bytes give 0, so callers can pass a short peek without checking its length
// first.
std::uint32_t magic_of(std::span<const unsigned char> bytes) {
  return bytes.size() < 4 ? 0 : LX_Byte_Cursor(bytes.first(4)).U32_BE();
}

// The file after its header: dictionary, object records, trailer.
int read_file(Strata_Stream& s, const char* path) {
  Import_IO_Display_Info_Text("Reading Strata StudioPro Data");
  const std::uint64_t length = s.file.Size();
  stra.progress = {20, 0, static_cast<std::int32_t>(length), 0, 0};
  Strata_Debug("Parsing %s.\n", path);
  bool macbinary = false;
  // Peek does not consume, so a file that starts with the magic number still has it ahead for the
  // later test and read. Otherwise 128 bytes are taken as a MacBinary header and the magic number
  // is looked for again behind them.
  if (magic_of(s.file.Peek(4)) != kStrataMagic) {
    LX_Byte_Cursor header;
    if (s.file.Read(128, &header)) {
      macbinary = true;
      parse_macbin_header(header, &macbin);
      if (stra.debug) print_macbin_header(stra.debug, &macbin);
    }
  }
  Strata_Debug("Beginning of file offset: %d\n",
               macbinary ? 8192 : static_cast<int>(length < 8192 ? length : 8192));
  if (magic_of(s.file.Peek(4)) != kStrataMagic) {
    Import_IO_Report_Error(LX_RECOVERABLE, kNotStrata);
    return 1;
  }
  // Steps over the magic number that was only peeked at. The root instance is made after that
  // test, so a refused file returns before one is attached.
  s.Bytes(4);
  Import_IO_MakeSaveAndAttachRootInstance(path, nullptr);

  const std::uint16_t major = s.U16();
  const std::uint16_t minor = s.U16();
  const std::uint16_t class_count = s.U16();
  // Each dictionary entry takes at least its length byte, so the count is held against that
  // minimum before it sizes the vector.
  s.Need(class_count, 1);
  // Class ids start at 1, so slot 0 stays unused: three classes make four slots, with ids 1 to 3
  // valid.
  std::vector<std::string> dictionary(std::size_t{class_count} + 1);
  for (std::size_t id = 1; id <= class_count; ++id) dictionary[id] = s.Characters(s.U8());
  const std::uint32_t objects = s.U32();
  // Every record takes at least its two-byte class id.
  s.Need(objects, 2);
  stra.total_num_obj = static_cast<std::int32_t>(objects);
  stra.object_count = 0;
  Init_hierarchy();

  if (stra.debug) {
    Strata_Debug("-File Header:\n");
    Strata_Debug("Magic number : %d\n", static_cast<int>(kStrataMagic));
    Strata_Debug("Major version number: %d\n", major);
    Strata_Debug("Minor version number: %d\n", minor);
    Strata_Debug("-Class Dictionary:\n");
    Strata_Debug("Number of classes: %d\n", class_count);
    for (std::size_t id = class_count; id >= 1; --id)
      Strata_Debug("Class: %s\tObject id:%d\n", dictionary[id].c_str(), static_cast<int>(id));
    Strata_Debug("Total number of objects: %d\n", stra.total_num_obj);
    Strata_Debug("-Object Records:\n");
  }

  for (std::int32_t n = 1; n <= stra.total_num_obj; ++n) {
    // Set before the record is read, so that it names the current object while the readers run;
    // the exit for an unknown class takes it back by one.
    stra.object_count = n;
    stra.progress.count1 = n + 1;
    if (n % 2000 == 0) Strata_Check_Abort();
    LX_Byte_Cursor id_bytes;
    if (!s.file.Read(2, &id_bytes)) Strata_Early_End();
    const std::uint16_t id = id_bytes.U16_BE();
    // Id 0 and ids above the class count have no dictionary entry and give null, which aborts the
    // import below. That differs from a valid id whose class name no reader takes, which only ends
    // the loop.
    const char* class_name = id >= 1 && id <= class_count ? dictionary[id].c_str() : nullptr;
    if (stra.debug) {
      Strata_Debug("object #%d ID#%d %s\n", n, id, class_name ? class_name : "(null)");
      Strata_Debug("Attempting to read %s at %d.\n", class_name ? class_name : "(null)",
                   static_cast<int>(s.Offset()));
    }
    if (!class_name) {
      Import_IO_Report_Error(LX_RECOVERABLE, kUnknownClass);
      Import_IO_printf("Occurred at object #%d", n);
      Import_IO_Abort_Import("unknown class id");
    }
    const std::string name = class_name;
    // The readers are tried in turn and the first to return true ends the search, so a name
    // accepted by an earlier one never reaches Strata_Skip_Record.
    if (!Strata_Geometry_Record(s, name) && !Strata_Scene_Record(s, name) && !image_map_record(s, name, path) &&
        !Strata_Skip_Record(s, name)) {
      // A class the importer does not know ends the object list.
      stra.object_count = n - 1;
      break;
    }
    // Sets the progress from the real file offset, replacing whatever Strata_Progress_Add summed
    // up during the record.
    stra.progress.bytes_read = static_cast<std::int32_t>(s.Offset());
  }

  // The trailer is a two-byte version and four four-byte indices, 2 + 4 * 4 = 18 bytes.
  LX_Byte_Cursor t = s.Bytes(18);
  const std::uint16_t root_version = t.U16_BE();
  // Declarators are initialized from left to right, so these reads follow the file's order;
  // reordering the names would change which index each receives.
  const std::int32_t model_index = t.I32_BE(), lighting = t.I32_BE(), background = t.I32_BE(),
                     reflective = t.I32_BE();
  if (stra.debug) {
    Strata_Debug("Trailer:\n");
    Strata_Debug("rootObjectsVersion: %d\n", root_version);
    Strata_Debug("modelIndex: %d\n", model_index);
    Strata_Debug("globalLightingIndex: %d\n", lighting);
    Strata_Debug("backgroundEnviron: %d\n", background);
    Strata_Debug("reflectiveEnviron: %d\n", reflective);
  }
  // The hierarchy is built only after the record loop, from Init_hierarchy's fresh start, and not
  // at all for a file that announces no objects.
  if (stra.total_num_obj > 0) Create_hierarchy();
  Strata_Debug("Done.\n");
  s.file.Close();
  std::int32_t count = subdivisions();
  Lx_Option(Lt_SUBDIVISIONS, Lt_PATCH, Lt_USUBDIV, &count, Lt_VSUBDIV, &count, Lt_CMDEND);
  if (strata_report_stats) print_statistics();
  return 0;
}

}  // namespace

std::span<const Converter_Setting> Strata_Settings() { return kSettings; }

void strata_init_import_variables() {
  if (strata_globals_initialized) return;
  Reset_Converter_Settings(kSettings);
  strata_globals_initialized = 1;
}

void Strata_Check_Abort() {
  if (Import_IO_Check_For_Abort(&stra.progress)) Import_IO_Abort_Import("user abort");
}

// Lets a reader advance the progress within a long record; the sum is made in 64 bits before it is
// narrowed.
void Strata_Progress_Add(std::int64_t bytes) {
  stra.progress.bytes_read = static_cast<std::int32_t>(stra.progress.bytes_read + bytes);
}

// Returns 1 for a match, -1 for a null path or a file that does not open, and -2 for anything
// else. The 132 bytes are a 128-byte MacBinary header plus the four-byte magic number, so a
// shorter file can match only at its start.
int strata_auto_detect_filetype(const char* path) {
  LX_File_Reader file;
  if (!path || !file.Open(path)) return -1;
  const std::span<const unsigned char> head = file.Peek(132);
  if (magic_of(head) == kStrataMagic) return 1;
  return head.size() >= 132 && magic_of(head.subspan(128)) == kStrataMagic ? 1 : -2;
}

int ConvertStrataFile(const char* path) {
  stra.cameras = stra.lights = stra.surfaces = 0;
  stra.input_path = path;
  stra.table.clear();
  stra.total_num_obj = stra.object_count = 0;
  Strata_Stream s;
  if (!s.file.Open(path)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kStrataEntryName, "Strata", path);
    return 1;
  }
  // A float the scene cannot hold refuses the file, naming its byte.
  s.file.Refuse_Numbers_Not_Held("Strata");
  const int result = Import_IO_Run_Import(path, strata_import_message_handler, [&] { return read_file(s, path); });
  // The records still held by the table go with it.
  stra.table.clear();
  // Clearing alone keeps the vector's capacity, and `stra` lives on between imports.
  stra.table.shrink_to_fit();
  // Also covers the runs in which read_file did not get as far as its own close.
  s.file.Close();
  return result;
}

void ImportConverter_Strata(const char* const* names, const void* const* values, std::int32_t* status, void*) {
  strata_init_import_variables();
  // A directory of blanks only leaves the one in force.
  const std::string previous_directory = strata_textures_directory ? strata_textures_directory : "";
  // Kept apart from the copied text because a null directory and an empty one both copy as "", and
  // the restore below has to give back null where there was none.
  const bool had_directory = strata_textures_directory != nullptr;
  const Converter_Request request = Read_Converter_Options(names, values, kSettings, kStrataEntryName);
  if (strata_textures_directory) {
    std::string given = strata_textures_directory;
    if (Import_IO_Strip_Whitespace(given) == 0)
      Import_IO_Copy_String(&strata_textures_directory, had_directory ? previous_directory.c_str() : nullptr);
    else
      Import_IO_Copy_String(&strata_textures_directory, given.c_str());
  }
  // The count is a 16-bit option of the format.
  strata_bezier_subdiv = static_cast<std::int16_t>(strata_bezier_subdiv & 0xFFFF);
  // A probe returns before the debug file is opened, so it leaves an existing listing alone.
  if (request.probe) {
    if (status) *status = strata_auto_detect_filetype(request.filename);
    return;
  }
  const char* path = request.filename ? request.filename : "";
  open_debug_file();
  const int result = ConvertStrataFile(path);
  close_debug_file();
  if (status) *status = result;
}

int SaveImportConvertOptions_Strata(std::string& path, void*) {
  strata_init_import_variables();
  return Save_Converter_Options_File(kStrataFormat, path, kSettings);
}

// Setting the defaults first also sets the flag; otherwise the next import would do it and
// overwrite the restored values.
int RestoreImportConvertOptions_Strata(std::string& path, void*) {
  strata_init_import_variables();
  return Restore_Converter_Options_File(path, kSettings);
}
