// The 3DMF importer's entry: its options and their defaults, the option
// file pair, the probe, the debug file, the message callback, and the
// object loop that reads the metafile and hands every object to the
// dispatcher.
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "metafile3d/importer/attributes.h"
#include "metafile3d/importer/hierarchy.h"
#include "metafile3d/importer/qd3d_import.h"
#include "metafile3d/reader/file_access.h"
#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/text_rules.h"
#include "translator/frontend/import_converter.h"

char* qd3d_curr_input_filename;
std::int16_t qd3d_print_statistics;
std::int16_t qd3d_print_warnings;
std::int16_t qd3d_ignore_transparency;
std::int16_t qd3d_output_debug_info;
std::int32_t qd3d_import_select_flag;
std::int16_t qd3d_display_textures;
std::int16_t qd3d_confirm_txtr_overwrites;
char* qd3d_textures_directory;
std::int16_t qd3d_texture_directory_dst;

std::FILE* qd3d_debug_fp;
Import_Progress_Record qd3d_abort_data;
std::int32_t qd3d_num_polygons;
std::int32_t qd3d_num_vertices;
std::int32_t qd3d_num_normals;
std::int32_t qd3d_num_uv_texture_coords;
std::int16_t qd3d_dont_dispose_pointer;
std::int16_t qd3d_override_default_surface;

namespace {

constexpr char kEntryName[] = "ImportConverter_QD3D()";
// The file's format, as messages name it.
constexpr char kQd3dKind[] = "QD3D";
constexpr Format_Code kQD3DFormat = 23;
constexpr char kDebugFileName[] = "debug_qd.txt";

std::uint8_t qd3d_globals_initialized;

constexpr const char* kDirectoryTypes[] = {"use_execution_directory", "use_input_file_directory",
                                           "use_specific_directory"};

// The entry's options, which are also the option file's keys, in the
// file's order.
constexpr Converter_Setting kSettings[] = {
    Setting_Switch("output_debug_info", &qd3d_output_debug_info, 0),
    Setting_Switch("print_statistics", &qd3d_print_statistics, 1),
    Setting_Switch("print_warnings", &qd3d_print_warnings, 0),
    Setting_Switch("ignore_transparency", &qd3d_ignore_transparency, 1),
    Setting_Switch("display_textures_during_loading", &qd3d_display_textures, 1),
    Setting_Switch("confirm_txtr_overwrites", &qd3d_confirm_txtr_overwrites, 1),
    Setting_Integer("select_flags", &qd3d_import_select_flag, 210),
    Setting_State("texture_dest_directory_type", &qd3d_texture_directory_dst, kDirectoryTypes, 1),
    Setting_Text("texture_dest_directory", &qd3d_textures_directory, nullptr),
};

// The open stream of the import, closed on every way out.
MF3DFile* qd3d_stream;
// The object the loop is handling, disposed by an abort unless a slot
// holds it.
MF3DObjHeader* qd3d_current_object;

// LM_WORKING_DIR, "/", the file name; the name alone without the variable.
std::string working_path(const char* file) {
  const char* directory = nullptr;
  Lx_Inquire_Environment("LM_WORKING_DIR", &directory);
  std::string path;
  if (directory && *directory) {
    path = directory;
    if (path.back() != '/') path += '/';
  }
  return path + file;
}

void open_debug_file() {
  if (!qd3d_output_debug_info) return;
  const std::string path = working_path(kDebugFileName);
  qd3d_debug_fp = REMOTE_FOPEN(path.c_str(), "w");
  if (!qd3d_debug_fp)
    Import_IO_Report_Error(LX_WARNING, LX_Format("Could not open output debug file '%s' for writing.", path.c_str()));
}

void close_debug_file() {
  if (qd3d_debug_fp) REMOTE_FCLOSE(qd3d_debug_fp);
  qd3d_debug_fp = nullptr;
}

std::int32_t close_stream() {
  std::int32_t code = 0;
  if (qd3d_stream) code = MF3DClose(qd3d_stream);
  qd3d_stream = nullptr;
  return code;
}

void check_for_abort(std::int32_t count, std::int32_t file_length) {
  MF3DPosition at{};
  if (qd3d_stream && qd3d_stream->hooks.tell) qd3d_stream->hooks.tell(qd3d_stream->handle, &at);
  qd3d_abort_data = {20, static_cast<std::int32_t>(at.low), file_length, count + 1, qd3d_num_polygons};
  if (Import_IO_Check_For_Abort(&qd3d_abort_data)) Import_IO_Abort_Import("user abort");
}

// The word a text read stopped at, and its line (0 when it cannot be
// found again).
long long refused_word(std::string* word) {
  std::uint64_t line = 0;
  if (MF3DNumberNotHeld(qd3d_stream, word, &line) != 0) line = 0;
  return static_cast<long long>(line);
}

// A number the scene cannot hold refuses the file, naming its line (text)
// or its byte (binary).
[[noreturn]] void refuse_number() {
  const char* path = qd3d_curr_input_filename ? qd3d_curr_input_filename : "";
  double value = 0.0;
  std::uint64_t byte = 0;
  if (MF3DNumberNotHeldAt(qd3d_stream, &value, &byte) == 0) LX_Refuse_Number_At_Byte(kQd3dKind, path, byte, value);
  std::string word;
  const long long line = refused_word(&word);
  LX_Refuse_Number(kQd3dKind, path, line, word);
}

// So does a word that begins as a number and is none.
[[noreturn]] void refuse_malformed_number() {
  std::string word;
  const long long line = refused_word(&word);
  LX_Refuse_Malformed_Number(kQd3dKind, qd3d_curr_input_filename ? qd3d_curr_input_filename : "", line, word);
}

// Where a stream cut short ends: inside which of its objects (from 1); 0
// for a stream that is whole.
struct Stream_Cut {
  std::int32_t inside = 0;
};

// Reads every object of the stream; the code that ended the loop (12000 at
// the clean end, or at a cut, which is noted in *cut for the entry to say
// once the objects before it are out).
std::int32_t object_loop(std::int32_t file_length, Stream_Cut* cut) {
  std::int32_t code = 0;
  std::int32_t count = 0;
  bool after_container = false;
  while (code == 0) {
    if (count % 200 == 0) check_for_abort(count, file_length);
    MF3DObjHeader* object = nullptr;
    code = MF3DReadAnObject(qd3d_stream, &object);
    ++count;
    qd3d_leave_if_short(code, "MF3DReadAnObject()");
    if (code != 0) {
      if (code == kMF3D_NumberNotHeld) refuse_number();
      if (code == kMF3D_MalformedNumber) refuse_malformed_number();
      if (code == kMF3D_EndOfFile) {
        cut->inside = count;
        return kMF3D_NoMoreObjects;
      }
      if (code != kMF3D_NoMoreObjects) {
        Import_IO_printf("Read failed for object #%d. Error = %ld.\n", count, static_cast<long>(code));
        qd3d_print_reader_error(code);
      }
      break;
    }
    qd3d_current_object = object;
    const std::uint32_t tag = object->objectType;
    if (tag != MF3D_Tag("rfrn")) {
      QD3D_Handle_Object(object, tag, 0, 0);
    } else {
      MF3DObjHeader* storage = nullptr;
      if (after_container) {
        // An external reference: its storage is the next object.
        if (count % 40 == 0) check_for_abort(count, file_length);
        code = MF3DReadAnObject(qd3d_stream, &storage);
        ++count;
        qd3d_leave_if_short(code, "MF3DReadAnObject()");
        if (code != 0) {
          Import_IO_printf("Read failed for object #%d. Error %ld.\n", count, static_cast<long>(code));
        } else if (storage->objectType != MF3D_Tag("alis")) {
          Import_IO_printf("Resolve external reference failed because external storage is not a Macintosh path.\n");
          code = -2;
        }
      }
      std::int32_t resolved = 0;
      if (code == 0) {
        resolved = MF3DResolveReference(qd3d_stream, object, storage);
        if (resolved != 0 && resolved != kMF3D_OutOfMemory) {
          Import_IO_printf("Could not resolve QD3D reference. Skipping. Error number = %ld.\n",
                           static_cast<long>(resolved));
          qd3d_print_reader_error(resolved);
        }
      }
      MF3DDisposeObject(storage);
      qd3d_leave_if_short(resolved, "MF3DResolveReference()");
    }
    after_container = code == 0 && tag == MF3D_Tag("cntr");
    if (!qd3d_dont_dispose_pointer) {
      // After a failed storage read the reference still goes.
      const std::int32_t disposed = MF3DDisposeObject(object);
      if (disposed != 0 && code == 0) {
        char name[5];
        for (int i = 0; i < 4; ++i) name[i] = static_cast<char>(tag >> (24 - 8 * i));
        name[4] = 0;
        Import_IO_printf("Dispose failed for object #%d (%.4s). Error %ld.\n", count, name,
                         static_cast<long>(disposed));
        code = disposed;
      }
    }
    qd3d_current_object = nullptr;
    qd3d_dont_dispose_pointer = 0;
  }
  return code;
}

// What a file that ends before its first object ends inside: the binary
// form's 24-byte header (after a MacBinary header, when one is there), or
// a table of contents that header names; the text form's header.
std::string cut_before_objects(const char* path, std::int32_t file_length) {
  LX_File_Reader file;
  if (!file.Open(path)) return "before its first object";
  const std::span<const unsigned char> head = file.Peek(132);
  for (std::size_t at : {std::size_t{0}, std::size_t{128}}) {
    if (head.size() < at + 4) break;
    const std::uint32_t word = LX_Byte_Cursor(head.subspan(at, 4)).U32_BE();
    if (word != MF3D_Tag("3DMF") && word != MF3D_Tag("FMD3")) continue;
    if (file_length < static_cast<std::int32_t>(at + 24)) return "inside its 24-byte header";
    // A table the header names beyond the end: the file ends before it.
    if (head.size() >= at + 24) {
      LX_Byte_Cursor place(head.subspan(at + 16, 8));
      MF3DPosition named{};
      if (word == MF3D_Tag("3DMF")) {
        named.high = place.U32_BE();
        named.low = place.U32_BE();
      } else {
        named.low = place.U32_LE();
        named.high = place.U32_LE();
      }
      const std::uint64_t table = MF3D_PositionValue(MF3D_NormalizePosition(named));
      if (table > static_cast<std::uint64_t>(file_length) - at)
        return LX_Format("before the table of contents its header names at byte %llu",
                         static_cast<unsigned long long>(table + at));
    }
    return "inside a table of contents its header names";
  }
  return "before its first object";
}

// Steps of one import after the file was found to be a metafile.
int read_metafile(const char* path) {
  Import_IO_Display_Info_Text("Pre-Scanning Apple Quickdraw 3D Data. Please wait.");
  {
    LX_File_Reader head;
    if (head.Open(path) && LX_Is_UTF16_Text(head.Peek(kLX_UTF16_Head))) LX_Refuse_UTF16_Text(kQd3dKind, path);
  }
  if (qd3d_auto_detect_filetype(path) != 1) {
    Import_IO_Report_Error(LX_RECOVERABLE, "Input file is not in the Apple QuickDraw 3D format. Aborting.\n");
    return 1;
  }
  std::int32_t file_length = 0;
  {
    LX_File_Reader measure;
    if (!measure.Open(path)) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kEntryName, kQd3dKind, path);
      return 1;
    }
    file_length = static_cast<std::int32_t>(measure.Size());
  }
  open_debug_file();
  std::int32_t code = MF3DOpenInputStdCFile(path, &qd3d_stream);
  qd3d_leave_if_short(code, "MF3DOpenInputStdCFile()");
  if (code == kMF3D_EndOfFile) {
    qd3d_stream = nullptr;
    // Cut short: said as every reader says it, and the import left.
    LX_Report_Cut_File(kEntryName, kQd3dKind, path, LX_Byte_Place(static_cast<unsigned long long>(file_length)),
                       cut_before_objects(path, file_length), "");
  }
  if (code != 0) {
    qd3d_stream = nullptr;
    const std::string text =
        LX_Format("Open Input failed for filename '%s'. Error = %ld.\n", path, static_cast<long>(code));
    qd3d_print_reader_error(code);
    Import_IO_Report_Error(LX_RECOVERABLE, text.c_str());
    close_debug_file();
    return 1;
  }
  Import_IO_Display_Info_Text("Reading Apple Quickdraw 3D Data");
  std::string root;
  Import_IO_MakeSaveAndAttachRootInstance(path, &root);
  const QD3D_Owned_Element base(QD3D_NewStackElement());
  Import_IO_Copy_String(&base->instance_name, root.c_str());
  const int pushed = QD3D_PushStack(base.get());
  if (!pushed) Import_IO_Abort_Import("no memory for the hierarchy");

  Stream_Cut cut;
  code = object_loop(file_length, &cut);
  if (code == kMF3D_NoMoreObjects) code = 0;
  if (code == 0 && qd3d_objectHolder) OutputObject(qd3d_objectHolder, qd3d_indent_level);
  // What a file cut short holds is kept when it made something of the
  // scene (geometry, a light, a camera): of one cut keeping only objects
  // that are none (a shader, a group's start), nothing is read.
  const bool made = Import_IO_Saved_Handles(Lt_OBJECT) + Import_IO_Saved_Handles(Lt_LIGHT) +
                        Import_IO_Saved_Handles(Lt_CAMERA) > 0;
  if (cut.inside > 0)
    LX_Report_Cut_File(kEntryName, kQd3dKind, path, LX_Byte_Place(static_cast<unsigned long long>(file_length)),
                       LX_Format("inside object #%d", cut.inside),
                       made ? LX_Kept_Before_Cut({{cut.inside - 1, "object", "objects"}}) : std::string());
  // Groups the file never ends: it is cut short (what it holds is kept).
  if (const std::size_t open = QD3D_OpenGroups(); code == 0 && open && cut.inside == 0)
    LX_Report_Cut_File(kEntryName, kQd3dKind, path, LX_Byte_Place(static_cast<unsigned long long>(file_length)),
                       LX_Format("inside %zu group%s, without %s EndGroup%s", open, open == 1 ? "" : "s",
                                 open == 1 ? "its" : "their", open == 1 ? "" : "s"),
                       made ? "what it holds is read" : "");
  if (qd3d_print_statistics) qd3d_print_parse_statistics();
  const std::int32_t closed = close_stream();
  if (closed != 0) {
    Import_IO_printf("Close input failed. Error %ld.\n", static_cast<long>(closed));
    if (code == 0) code = closed;
  }
  close_debug_file();
  return static_cast<std::int16_t>(code);
}

}  // namespace

void qd3d_init_import_variables() {
  if (qd3d_globals_initialized) return;
  Reset_Converter_Settings(kSettings);
  qd3d_globals_initialized = 1;
}

int qd3d_auto_detect_filetype(const char* path) {
  LX_File_Reader file;
  if (!path || !file.Open(path)) return -1;
  const std::span<const unsigned char> head = file.Peek(141);
  auto word_at = [&](std::size_t at) -> std::uint32_t {
    return head.size() >= at + 4 ? LX_Byte_Cursor(head.subspan(at, 4)).U32_BE() : 0;
  };
  for (std::size_t at : {std::size_t{0}, std::size_t{128}}) {
    const std::uint32_t word = word_at(at);
    if (word == MF3D_Tag("3DMF") || word == MF3D_Tag("FMD3")) return 1;
  }
  // The text signature is compared only where all ten characters were
  // read, after a byte-order mark.
  for (std::size_t at : {std::size_t{0}, std::size_t{128}}) {
    if (head.size() > at) at += LX_Byte_Order_Mark_Length(head.subspan(at));
    if (head.size() >= at + 10 && std::memcmp(head.data() + at, "3DMetafile", 10) == 0) return 1;
  }
  return -2;
}

void qd3d_import_message_callback(LdErrorReport* report) {
  const char* text = report && report->text ? report->text : "";
  const bool fatal = report && report->type >= LX_FATAL;
  if (fatal && qd3d_debug_fp) {
    REMOTE_FPRINTF(qd3d_debug_fp, "%s\n", text);
    REMOTE_FFLUSH(qd3d_debug_fp);
  }
  Import_IO_printf("%s", text);
  if (fatal) throw Import_IO_Abort(report->label ? report->label : "", text);
}

void qd3d_print_parse_statistics() {
  Import_IO_printf("\nQuickDraw 3D parsing statistics:\n");
  Import_IO_printf("\tPolygons            = %ld\n", static_cast<long>(qd3d_num_polygons));
  Import_IO_printf("\tVertex coordinates  = %ld\n", static_cast<long>(qd3d_num_vertices));
  Import_IO_printf("\tVertex normals      = %ld\n", static_cast<long>(qd3d_num_normals));
  Import_IO_printf("\tTexture coordinates = %ld\n", static_cast<long>(qd3d_num_uv_texture_coords));
}

void QD3D_Debug(std::int32_t depth, const char* format, ...) {
  if (!qd3d_output_debug_info || !qd3d_debug_fp) return;
  for (std::int32_t i = 0; i < depth; ++i) REMOTE_FPUTC('\t', qd3d_debug_fp);
  va_list ap;
  va_start(ap, format);
  std::vfprintf(qd3d_debug_fp, format, ap);
  va_end(ap);
}

void ImportConverter_QD3D(const char* const* names, const void* const* values, std::int32_t* status, void*) {
  qd3d_init_import_variables();
  qd3d_debug_fp = nullptr;
  qd3d_stream = nullptr;
  qd3d_current_object = nullptr;
  qd3d_dont_dispose_pointer = 0;
  QD3D_Initialize_Parser_Structures();
  QD3D_Initialize_Exterior_Parser_Structures();
  qd3d_override_default_surface = 1;

  // A probe request ends the walk of the options: those after it take no
  // effect.
  std::vector<const char*> given_names;
  std::vector<const void*> given_values;
  for (int i = 0; names && values && i < Converter_Options::kSlots && names[i]; ++i) {
    given_names.push_back(names[i]);
    given_values.push_back(values[i]);
    if (std::strcmp(names[i], kProbeOptionName) == 0) break;
  }
  given_names.push_back(nullptr);
  given_values.push_back(nullptr);

  // A directory of blanks only leaves the one in force.
  const std::string previous_directory = qd3d_textures_directory ? qd3d_textures_directory : "";
  const bool had_directory = qd3d_textures_directory != nullptr;
  const Converter_Request request = Read_Converter_Options(given_names.data(), given_values.data(), kSettings, kEntryName);
  if (qd3d_textures_directory) {
    std::string text = qd3d_textures_directory;
    if (Import_IO_Strip_Whitespace(text) == 0)
      Import_IO_Copy_String(&qd3d_textures_directory, had_directory ? previous_directory.c_str() : nullptr);
    else
      Import_IO_Copy_String(&qd3d_textures_directory, text.c_str());
  }
  if (request.probe) {
    if (status) *status = qd3d_auto_detect_filetype(request.filename);
    return;
  }
  const char* path = request.filename ? request.filename : "";
  Import_IO_Copy_String(&qd3d_curr_input_filename, path);
  qd3d_num_polygons = qd3d_num_vertices = qd3d_num_normals = qd3d_num_uv_texture_coords = 0;

  const int result = Import_IO_Run_Import(
      path, qd3d_import_message_callback, [&] { return read_metafile(path); },
      [] {
        close_debug_file();
        close_stream();
        if (qd3d_current_object && !qd3d_dont_dispose_pointer) MF3DDisposeObject(qd3d_current_object);
        qd3d_current_object = nullptr;
      });
  // Whatever happened, nothing of the import stays open or held.
  close_debug_file();
  close_stream();
  qd3d_free_surface_list();
  QD3D_Free_Parser_Structures();
  QD3D_Free_Exterior_Parser_Structures();
  QD3D_FreeHierarchyStack();
  Import_IO_Copy_String(&qd3d_curr_input_filename, nullptr);
  qd3d_dont_dispose_pointer = 0;
  if (status) *status = static_cast<std::int16_t>(result);
}

int SaveImportConvertOptions_QD3D(std::string& path, void*) {
  qd3d_init_import_variables();
  return Save_Converter_Options_File(kQD3DFormat, path, kSettings);
}

int RestoreImportConvertOptions_QD3D(std::string& path, void*) {
  qd3d_init_import_variables();
  return Restore_Converter_Options_File(path, kSettings);
}
