// The front end's option globals: every option of the option language
// stores into one of these, the converters read them. Defaults are set by
// Set_Front_End_Defaults before the option files and the command line run.
#pragma once
#include <cstdint>
#include <string>

#include "translator/frontend/format_keywords.h"

extern std::int16_t scan_dxf_files;
extern char* input_directory;   // "-id"; null when unset
extern char* output_directory;  // "-od"
extern char* output_filename;   // "-of": every input goes into this one output
extern std::int16_t export_backup_files;

// Polygon processing before export; every setting off by default.
extern float poly_process_weld_threshold;
extern std::int16_t poly_process_unify_normals;
extern std::int16_t poly_process_flip_normals;  // 2 off, 1 outward, 0 inward
extern float poly_process_smoothing_angle;
extern float poly_process_combine_threshold;
extern std::int16_t poly_process_flipallnormals;
extern float poly_process_removedblsided_threshold;

// Key-frame resampling handed to the exporters.
extern std::int16_t export_anim_resample_keyframes;
extern std::int16_t export_anim_channel_enables;  // bits 0x1 translate, 0x2 scale, 0x4 rotate
extern std::int16_t export_anim_reduce_keys;
extern std::int16_t export_anim_time_interval;    // 1 key-list extents, 2 animation length
extern float export_anim_reduction_distance;
extern float export_anim_reduction_angle;

// NURBS tessellation settings pushed into the toolkit.
extern std::int16_t nurbs_use_adaptive_subdivision;
extern std::int32_t nurbs_uniform_u_subdiv;
extern std::int32_t nurbs_uniform_v_subdiv;
extern float nurbs_adaptive_surface_deviation;
extern float nurbs_adaptive_curve_deviation;

// Line ending of the text exporters: 0 cr, 1 lf, 2 crlf.
extern std::uint8_t export_line_ending;

extern char* cwd_directory;      // directory at start; restored after every import
extern char* program_directory;  // folder of the program's own file (through links, PATH), with its '/'

extern Format_Code out_file_format;  // "-o"; -1 none
extern std::string out_file_format_word;  // the word "-o" was given as, as typed
extern Format_Code in_file_format;   // "-i"; -1 detect per file
extern std::int32_t quiet;
extern std::int16_t confirm_overwrites;
extern std::int16_t always_assume_complex_polys;
extern std::int16_t always_use_triangulator2;

// Sets every global above to its start-up value, releasing owned texts.
void Set_Front_End_Defaults();

// Replaces an owned text global: a copy of text, or null for null text.
void Set_Front_End_Text(char** global, const char* text);
