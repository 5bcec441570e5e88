// Definitions and start-up values of the front end's option globals.
#include "translator/frontend/frontend_globals.h"

#include "translator/frontend/import_io_utils.h"

// Holds the option state as plain globals and puts it back to start-up values on request. Each
// start-up value stands twice, in the initialiser here and in Set_Front_End_Defaults, so a changed
// default must be changed in both or a reset would give another value than a fresh start.
std::int16_t scan_dxf_files = 0;
char* input_directory = nullptr;
char* output_directory = nullptr;
char* output_filename = nullptr;
std::int16_t export_backup_files = 0;

float poly_process_weld_threshold = -1.0f;
std::int16_t poly_process_unify_normals = 0;
// Off is 2 because 0 and 1 already mean inward and outward; zeroing this would select a flip.
std::int16_t poly_process_flip_normals = 2;
float poly_process_smoothing_angle = 0.0f;
float poly_process_combine_threshold = -1.0f;
std::int16_t poly_process_flipallnormals = 0;
float poly_process_removedblsided_threshold = -1.0f;

std::int16_t export_anim_resample_keyframes = 1;
// 0xFFF has bits 0x1, 0x2 and 0x4 set, so translate, scale and rotate all start enabled.
std::int16_t export_anim_channel_enables = 0xFFF;
std::int16_t export_anim_reduce_keys = 1;
std::int16_t export_anim_time_interval = 2;
float export_anim_reduction_distance = 0.5f;
float export_anim_reduction_angle = 5.0f;

std::int16_t nurbs_use_adaptive_subdivision = 1;
std::int32_t nurbs_uniform_u_subdiv = 7;
std::int32_t nurbs_uniform_v_subdiv = 7;
float nurbs_adaptive_surface_deviation = 0.002f;
float nurbs_adaptive_curve_deviation = 0.001f;

std::uint8_t export_line_ending = 1;

char* cwd_directory = nullptr;
char* program_directory = nullptr;

Format_Code out_file_format = FORMAT_NONE;
std::string out_file_format_word;
Format_Code in_file_format = FORMAT_NONE;
std::int32_t quiet = 0;
std::int16_t confirm_overwrites = 1;
std::int16_t always_assume_complex_polys = 0;
std::int16_t always_use_triangulator2 = 0;

void Set_Front_End_Text(char** global, const char* text) { Import_IO_Copy_String(global, text); }

// Discards whatever options have stored, so it has to run before they are read. Pointers taken
// earlier from the text globals must not be used afterwards.
void Set_Front_End_Defaults() {
  scan_dxf_files = 0;
  // Goes through the setter because the global owns its text; assigning null directly would leak
  // it.
  Set_Front_End_Text(&input_directory, nullptr);
  Set_Front_End_Text(&output_directory, nullptr);
  Set_Front_End_Text(&output_filename, nullptr);
  export_backup_files = 0;

  poly_process_weld_threshold = -1.0f;
  poly_process_unify_normals = 0;
  poly_process_flip_normals = 2;
  poly_process_smoothing_angle = 0.0f;
  poly_process_combine_threshold = -1.0f;
  poly_process_flipallnormals = 0;
  poly_process_removedblsided_threshold = -1.0f;

  export_anim_resample_keyframes = 1;
  export_anim_channel_enables = 0xFFF;
  export_anim_reduce_keys = 1;
  export_anim_time_interval = 2;
  export_anim_reduction_distance = 0.5f;
  export_anim_reduction_angle = 5.0f;

  nurbs_use_adaptive_subdivision = 1;
  nurbs_uniform_u_subdiv = 7;
  nurbs_uniform_v_subdiv = 7;
  nurbs_adaptive_surface_deviation = 0.002f;
  nurbs_adaptive_curve_deviation = 0.001f;

  export_line_ending = 1;

  // The two start-up directories are cleared too, so they must be filled in after this call.
  Set_Front_End_Text(&cwd_directory, nullptr);
  Set_Front_End_Text(&program_directory, nullptr);

  out_file_format = FORMAT_NONE;
  out_file_format_word.clear();
  in_file_format = FORMAT_NONE;
  quiet = 0;
  confirm_overwrites = 1;
  always_assume_complex_polys = 0;
  always_use_triangulator2 = 0;
}
