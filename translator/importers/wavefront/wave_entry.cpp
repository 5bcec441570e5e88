// The Wavefront OBJ importer's entry: the option arrays, the opening of
// the file, the parse, the statistics printed after a successful import
// and the message callback of the import run.
#include "toolkit/runtime/remote_io.h"
#include "translator/frontend/import_io.h"
#include "translator/importers/wavefront/wave_import.h"

// Hands a report to the standard import callback unchanged. The converter below it reads the
// options into the run's globals, opens the path into the shared handle obj_infile and hands over
// to the parser. Parser and statistics meet in the global `wave`: the parse fills its counters,
// and the printout reads them only after a zero result.
void WAVE_Message_Callback(LdErrorReport* report) { Import_IO_Standard_Message_Callback(report); }

// The status becomes 0 for a probe, 1 when the file cannot be opened, and otherwise the parse
// result. A null status is allowed on each of these paths.
void ImportConverter_Wavefront(const char* const* names, const void* const* values, std::int32_t* status, void*) {
  obj_num_nurb_patches_created = 0;
  // Comes before the options are read, since initialising afterwards could overwrite values the
  // caller has just given.
  if (!obj_globals_initialized) wave_init_import_variables();
  const Converter_Request request = Read_Converter_Options(names, values, WAVE_Entry_Settings(), kWaveEntryName);
  if (request.probe) {
    // The file is never claimed by its contents: the extension decides.
    if (status) *status = 0;
    return;
  }
  // A null filename becomes the empty string. That skips the open, takes the error branch and
  // still gives the message a valid string to print.
  const char* path = request.filename ? request.filename : "";
  obj_infile = *path ? REMOTE_FOPEN(path, "rb") : nullptr;
  if (!obj_infile) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kWaveEntryName, "Wavefront", path);
    if (status) *status = 1;
    return;
  }
  const int result = WAVE_Parse_File(path);
  if (result == 0) WAVE_Print_Statistics();
  // Reached for a failed parse as well as a good one. Clearing the global afterwards leaves no
  // handle to a closed stream.
  REMOTE_FCLOSE(obj_infile);
  obj_infile = nullptr;
  if (status) *status = result;
}

void WAVE_Print_Statistics() {
  if (!obj_print_statistics) return;
  const WAVE_Data& d = wave;
  // The stat_ fields are table sizes kept aside, because the output may already have freed the
  // tables themselves.
  const long vertex_indices = d.stat_vertex_indices;
  Import_IO_printf("\n");
  Import_IO_printf("Wavefront import parsing statistics:\n");
  Import_IO_printf("\tPolygons            = %ld\n", d.polygons_read);
  Import_IO_printf("\tVertex coordinates  = %ld\n", d.stat_vertices);
  Import_IO_printf("\tVertex indices      = %ld\n", vertex_indices);
  Import_IO_printf("\tVertex normals      = %ld\n", d.stat_normals);
  if (d.nurb_objects) Import_IO_printf("\tNURB patch objects  = %ld\n", d.nurb_objects);
  if (obj_doing_normal_smoothing && d.stat_smoothing_numbers > 0) {
    Import_IO_printf("\tNew vertex averaged normals = %ld (created from smoothing groups)\n", d.averaged_normals);
    Import_IO_printf("\tNormal indices      = %ld\n", d.normal_index_count);
  } else {
    Import_IO_printf("\tNormal indices      = %ld\n", vertex_indices);
  }
  // The file's normals and the averaged ones are added together, so a single normal from either
  // source suppresses this line.
  if (d.stat_normals + d.averaged_normals == 0 && obj_compute_averaged_normals)
    Import_IO_printf("\tSmoothed normals were computed by the renderer (angle = %g).\n",
                     static_cast<double>(obj_smoothing_angle));
  Import_IO_printf("\tTexture coordinates = %ld\n", d.stat_texture_vertices);
  Import_IO_printf("\tTexture indices     = %ld\n", d.texture_index_count);
  // From here on, most counters are printed only when they are not zero.
  if (d.group_names) Import_IO_printf("\tNumber of unique group names found = %ld\n", d.group_names);
  if (d.object_names) Import_IO_printf("\tNumber of unique object names found = %ld\n", d.object_names);
  if (d.material_names) Import_IO_printf("\tNumber of unique material names found = %ld\n", d.material_names);
  if (d.mapping_names) Import_IO_printf("\tNumber of unique texture names found = %ld\n", d.mapping_names);
  if (d.stat_smoothing_numbers)
    Import_IO_printf("\tNumber of unique smoothing groups found = %ld\n", d.stat_smoothing_numbers);
  if (d.split_objects) Import_IO_printf("\tFile broken up into %d new objects\n", static_cast<int>(d.split_objects));
  Import_IO_printf("\tNumber of lines parsed = %ld\n", d.line_number);
}
