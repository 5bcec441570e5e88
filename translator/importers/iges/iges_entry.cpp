// The IGES importer's entry: its options and their once-per-process
// defaults, the option file pair, the probe, the information and debug
// files, and the import run: read the file (and the files it refers to),
// convert it, print the statistics, free every record. A read or a
// conversion that fails leaves nothing of the import in the scene.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/text_rules.h"
#include "translator/frontend/import_io_utils.h"
#include "translator/importers/iges/iges_import.h"

// The options are plain globals that start at zero; the working defaults come from
// iges_init_import_variables, so that must run before any of them is used. The switches are 16-bit
// integers and the numbers floats because the settings table points at targets of those two types.
std::int16_t compute_normals;
std::int16_t iges_debug;
std::int16_t iges_verbose;
float igs_smoothing_angle;
std::int16_t igs_report_unsupported_entitites;
float iges_compcurve_tol;
float iges_min_circle_radius;
std::int16_t iges_flip_axes;
std::int16_t iges_report_statistics;
std::int16_t iges_create_materials;
std::int16_t iges_convert_circle_to_disc;
std::int16_t iges_convert_closed_curves_to_faces;
float iges_vertex_welding_threshold;
std::int16_t iges_tesselate_during_input;
std::int16_t iges_perform_surface_knot_removal;
std::int16_t iges_perform_curve_knot_removal;
float iges_surface_knot_removal_tolerance;
float iges_curve_knot_removal_tolerance;
std::int16_t iges_display_yesno_dlg_box;

// The statistics are totals over a whole import run, with the counts indexed by entity number.
// ImportConverter_IGES clears them at the start of each call.
std::int32_t entity_counts[kIgesEntityNumbers];
std::int16_t highest_degree_trim_curve;
std::int16_t highest_u_degree_surface;
// The instance names are pointers, not copies, so the text they point to must stay alive until the
// statistics are printed.
const char* highest_u_degree_surface_inst_name;
std::int16_t highest_v_degree_surface;
const char* highest_v_degree_surface_inst_name;
std::int16_t largest_u_ctrl_pnts_spline_surface;
std::int16_t largest_v_ctrl_pnts_spline_surface;

namespace {

std::int16_t iges_globals_initialized;

constexpr char kEntryName[] = "ImportConverter_IGES()";

// Characters of an option-file line that are read; the rest is dropped.
constexpr std::size_t kOptionLineLimit = 127;

// The options in the option file's order; the last is kept only in the
// option file.
constexpr Converter_Setting kOptionRows[] = {
    Setting_Switch("compute_normals", &compute_normals, 1),
    Setting_Switch("debug_mode", &iges_debug, 0),
    Setting_Switch("verbose", &iges_verbose, 0),
    Setting_Number("smoothing_angle", &igs_smoothing_angle, 45.0),
    Setting_Switch("report_unsupported_entities", &igs_report_unsupported_entitites, 0),
    Setting_Number("component_curve_tolerance", &iges_compcurve_tol, 0.000005),
    Setting_Number("minimum_circle_radius", &iges_min_circle_radius, 0.0001),
    Setting_Switch("flip_axes", &iges_flip_axes, 1),
    Setting_Switch("report_statistics", &iges_report_statistics, 1),
    Setting_Switch("create_materials", &iges_create_materials, 1),
    Setting_Switch("iges_convert_circle_to_disc", &iges_convert_circle_to_disc, 0),
    Setting_Switch("iges_convert_closed_curves_to_faces", &iges_convert_closed_curves_to_faces, 0),
    Setting_Number("iges_vertex_welding_threshold", &iges_vertex_welding_threshold, 0.00015),
    Setting_Switch("tesselate_during_input", &iges_tesselate_during_input, 0),
    Setting_Switch("perform_surface_knot_removal", &iges_perform_surface_knot_removal, 0),
    Setting_Switch("perform_curve_knot_removal", &iges_perform_curve_knot_removal, 0),
    Setting_Number("surface_knot_removal_tolerance", &iges_surface_knot_removal_tolerance, 0.0001),
    Setting_Number("curve_knot_removal_tolerance", &iges_curve_knot_removal_tolerance, 0.0001),
    Setting_Switch("display_yesno_dlg_box", &iges_display_yesno_dlg_box, 1),
};
constexpr std::span<const Converter_Setting> kFileSettings(kOptionRows);
// Leaves out the last row, display_yesno_dlg_box, so the importer's entry does not accept it as an
// option. That row must stay last: an option added after it would be dropped here in its place.
constexpr std::span<const Converter_Setting> kEntrySettings = kFileSettings.first(std::size(kOptionRows) - 1);

// LM_WORKING_DIR, '/', the name; the name alone without the variable.
// Never through a symbolic link: the listing must not overwrite another file.
std::FILE* open_listing_file(const char* name, const char* failure) {
  std::string path = name;
  const char* directory = nullptr;
  // A variable that is set but empty counts as not set; otherwise the path would become "/" plus
  // the name, in the root directory.
  if (Lx_Inquire_Environment("LM_WORKING_DIR", &directory) == 0 && directory && *directory)
    path = std::string(directory) + "/" + name;
  // O_TRUNC empties a listing left by an earlier import, and O_NOFOLLOW makes the open fail if the
  // name itself is a symbolic link.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  std::FILE* file = fd >= 0 ? LX_Open_Descriptor_Stream(fd, "w") : nullptr;
  // A failure gives a warning and a null result only. The import goes on without that listing, so
  // code that writes to these files directly has to test the pointer.
  if (!file) {
    Import_IO_Report_Error(LX_WARNING, LX_Format(failure, path.c_str()));
  }
  return file;
}

void close_listing_files() {
  if (iges_verbose_fp) std::fclose(iges_verbose_fp);
  if (iges_debug_fp) std::fclose(iges_debug_fp);
  // Clearing both pointers makes a second call harmless and turns off the code that tests
  // iges_verbose_fp to see whether a listing is wanted.
  iges_verbose_fp = iges_debug_fp = nullptr;
}

void iges_message_callback(LdErrorReport* report) {
  // A missing report or missing text becomes an empty string, so the lines below need no further
  // test of the text.
  const char* text = report && report->text ? report->text : "";
  // The text goes through "%s" so that a percent sign in a message is printed and not taken as a
  // format. Printing comes before the throw, so a fatal message is shown as well.
  Import_IO_printf("%s", text);
  // Only LX_FATAL and above end the import, by an exception that leaves the read or conversion at
  // once. After lesser reports the function returns and work goes on.
  if (report && report->type >= LX_FATAL) throw Import_IO_Abort(report->label ? report->label : "", text);
}

void reset_statistics() {
  highest_degree_trim_curve = highest_u_degree_surface = highest_v_degree_surface = 0;
  largest_u_ctrl_pnts_spline_surface = largest_v_ctrl_pnts_spline_surface = 0;
  highest_u_degree_surface_inst_name = highest_v_degree_surface_inst_name = nullptr;
  std::memset(entity_counts, 0, sizeof entity_counts);
}

void print_statistics() {
  Import_IO_printf("\n");
  // The statistics start at 0, which here means that no such curve was met, and the line is left
  // out. The surface lines need a name as well, because they print it with %s.
  if (highest_degree_trim_curve) Import_IO_printf("Highest degree of a curve found = %d.\n", highest_degree_trim_curve);
  if (highest_u_degree_surface && highest_u_degree_surface_inst_name)
    Import_IO_printf("Highest U degree of a surface found = %d. Name = '%s'.\n", highest_u_degree_surface,
                     highest_u_degree_surface_inst_name);
  if (highest_v_degree_surface && highest_v_degree_surface_inst_name)
    Import_IO_printf("Highest V degree of a surface found = %d. Name = '%s'.\n", highest_v_degree_surface,
                     highest_v_degree_surface_inst_name);
  Import_IO_printf("\n");
  Import_IO_printf("Final entity count from all imported IGES files:\n");
  for (int number = 0; number < kIgesEntityNumbers; ++number) {
    const char* name = iges_entity_name_or_null(number);
    // An entity number without a known name is passed over even if it was counted, so the list can
    // add up to less than all the entities met.
    if (entity_counts[number] > 0 && name) Import_IO_printf("\t%-3d - %s (%d)\n", entity_counts[number], name, number);
  }
}

void print_spline_warning() {
  // One direction above the limit is enough: 40 by 40 prints nothing, 41 by 4 prints the warning.
  if (largest_u_ctrl_pnts_spline_surface <= 40 && largest_v_ctrl_pnts_spline_surface <= 40) return;
  Import_IO_printf("\n");
  for (const char* line : {
           "######## WARNING ######## WARNING ######## WARNING ######## WARNING ########\n",
           "One or more spline patch entities (entity # 114) were found which have a very\n",
           "large number of control points (greater than 40). These patches have been\n",
           "converted to NURB surfaces and they will render properly within Tessaly software\n",
           "products. !!HOWEVER!!, these NURB surfaecs will cause other programs, notably\n",
           "SoftImage, to crash due to the large number of control points per NURB patch.\n",
           "To solve this problem re-create the IGES file using trimmed NUBR patches\n",
           "(entities # 144, 142 and 128) rather than spline patch entity # 114.\n",
           "######## WARNING ######## WARNING ######## WARNING ######## WARNING ########\n"})
    Import_IO_printf("%s", line);
}

// Reads and converts the file; what a failed read or conversion made is
// removed again.
int read_and_convert(const char* path) {
  Import_IO_Display_Info_Text("Reading IGES Geometry Data");
  // The root instance is made before parsing starts; its name is asked for below, once the file
  // has been read.
  Import_IO_MakeSaveAndAttachRootInstance(path, nullptr);
  int status = parse_IGES_file(path, 0);
  if (status == 0) {
    Import_IO_Display_Info_Text("Processing and Converting IGES Data");
    const char* root = Import_IO_Get_Root_Imported_Instance_Name();
    // The conversion runs only after a successful read and starts from the root. It replaces
    // status, so the test at the end covers a failure of either step.
    status = Recursive_Write_Output_File(0, 1, Lt_INSTANCE, root);
    if (status == 0 && root) {
      std::int32_t children = 0;
      Lx_Inquire_Instance(root, Lt_NUMCHILDREN, &children, Lt_CMDEND);
      // A root with more than 10 children has its Lt_OPENED setting turned off; with exactly 10 it
      // is left alone.
      if (children > 10) Lx_Instance(root, Lt_OPENED, Lt_ENABLED, Lt_OFF, Lt_CMDSEP, Lt_CMDEND);
    }
  }
  if (status != 0) Import_IO_Abort_Import("IGES import failed");
  return 0;
}

int import_file(const char* path) {
  if (!path || !*path) {
    Import_IO_Report_Error(LX_RECOVERABLE, "ImportConverter_IGES(): no input file name was given.\n");
    return 1;
  }
  // The file pointer also acts as the switch for the listing. It is assigned on every run, so a
  // listing option that is now off gives a null pointer.
  iges_verbose_fp =
      iges_verbose ? open_listing_file("igesinfo.txt", "Could not open output information file '%s' for writing.\n")
                   : nullptr;
  iges_debug_fp =
      iges_debug ? open_listing_file("debugigs.txt", "Could not open output debug file '%s' for writing.\n") : nullptr;
  // The parser state lives in globals, so it is set afresh for each import. Without this,
  // delimiters or an ended record from the previous file would carry over into this one.
  iges_parameter_delimiter = ',';
  iges_record_delimiter = ';';
  iges_record_ended = false;
  iges_progress_count = 0;
  iges_nesting = 0;
  iges_main_folder = Import_IO_ExtractBaseFilePath(path);
  // The callback and the work are passed together: a fatal report during the read or conversion
  // throws from iges_message_callback, inside this call. The lambda captures by reference, as path
  // outlives the call.
  const int status = Import_IO_Run_Import(path, iges_message_callback, [&] { return read_and_convert(path); });
  // The totals are printed only after success, while the spline warning below appears whatever the
  // status. Both come before iges_free_all_files, as the statistics hold pointers to names and not
  // copies.
  if (status == 0 && iges_report_statistics) print_statistics();
  print_spline_warning();
  close_listing_files();
  iges_free_all_files();
  return status;
}

}  // namespace

void iges_init_import_variables() {
  // The defaults are set once per process. Later calls return here, so options set for one import
  // stay in force for the next unless they are given again.
  if (iges_globals_initialized) return;
  Reset_Converter_Settings(kFileSettings);
  iges_globals_initialized = 1;
}

// Returns 1 for a file that looks like IGES, -1 if there is no path or the file cannot be opened,
// and -2 if the content does not match.
int iges_auto_detect_filetype(const char* path) {
  LX_File_Reader file;
  if (!path || !file.Open(path)) return -1;
  // The columns count from after a byte-order mark.
  LX_Skip_Byte_Order_Mark(file);
  const std::span<const unsigned char> head = file.Peek(8192);
  const std::size_t n = head.size();
  // IGES lines have 80 columns, with the section letter in column 73 and the sequence number
  // ending in column 80, so the first line has 'S' at index 72 and '1' at index 79. Either mark is
  // enough. The length is tested before each index, so a short file is simply unmarked.
  const bool marked = (n > 72 && head[72] == 'S') || (n > 79 && head[79] == '1');
  if (!marked || n < 2) return -2;
  // The last byte read is not searched.
  const std::string_view text(reinterpret_cast<const char*>(head.data()), n - 1);
  // The search is case-sensitive and covers just these three spellings. Both a mark and a word are
  // needed, since either alone could occur in some other text file.
  for (const char* word : {"IGES", "iges", ".igs"})
    if (text.find(word) != std::string_view::npos) return 1;
  return -2;
}

void ImportConverter_IGES(const char* const* names, const void* const* values, std::int32_t* status, void*) {
  reset_statistics();
  iges_file_info_list.clear();
  // The defaults must be in place before the options are read; in the other order, the first call
  // would overwrite the caller's options with defaults.
  iges_init_import_variables();
  // The options before a probe request are kept; the probe answers at once.
  const Converter_Request request = Read_Converter_Options(names, values, kEntrySettings, kEntryName, true);
  if (request.probe) {
    // A probe reports through status only and returns before import_file, so it opens no listing
    // and makes no instance.
    if (status) *status = iges_auto_detect_filetype(request.filename);
    return;
  }
  const int result = import_file(request.filename);
  if (status) *status = result;
}

int SaveImportConvertOptions_IGES(std::string& path, void*) {
  // Makes sure that the file gets the real defaults, and not zeros, when options are saved before
  // any import has run.
  iges_init_import_variables();
  FILE* file = nullptr;
  // An empty path skips the open and leaves file null, so it ends in the same error branch as a
  // failed open, with its own message.
  if (!path.empty()) {
    Lx_Convert_Pathname(path);
    file = REMOTE_FOPEN(path.c_str(), "w");
  }
  if (!file) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", "SaveImportConvertOptions_IGES()", path.c_str(),
                    path.empty() ? "no file name given" : std::strerror(errno));
    return 1;
  }
  std::string text =
      "# Default options for the IGES geometry import converter.\n"
      "# !! Do not modify this file. It is written by the converter.\n"
      "[Preferences]\n";
  for (const Converter_Setting& row : kEntrySettings) {
    // A row has either a float or a 16-bit target, and the non-null pointer tells which. With the
    // defaults this writes "smoothing_angle = 45" and "flip_axes = 1"; %g keeps six significant
    // digits.
    if (row.target.f)
      text += LX_Format("%s = %g\n", row.key, static_cast<double>(*row.target.f));
    else
      text += LX_Format("%s = %d\n", row.key, *row.target.i16);
  }
  // kEntrySettings leaves this option out, so it is added by hand; without this line it would not
  // be saved.
  text += LX_Format("display_yesno_dlg_box= %d\n", iges_display_yesno_dlg_box);
  bool written = REMOTE_FPUTS(text.c_str(), file) >= 0;
  // The call stands before "&& written" so that the flush, and the close after it, run even when
  // an earlier step failed. In the other order a failed write would leave the file open.
  written = REMOTE_FFLUSH(file) == 0 && written;
  written = REMOTE_FCLOSE(file) == 0 && written;
  if (!written) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_WRITE", "SaveImportConvertOptions_IGES()", path.c_str(),
                    std::strerror(errno));
    return 1;
  }
  return 0;
}

int RestoreImportConvertOptions_IGES(std::string& path, void*) {
  // This has to come before the restore. It gives options missing from the file a default, and it
  // marks the defaults as set, so that the next import does not reset what was restored.
  iges_init_import_variables();
  // Uses the full table, so display_yesno_dlg_box is restored here although the importer's entry
  // does not accept it.
  return Restore_Converter_Options_File(path, kFileSettings, kOptionLineLimit);
}
