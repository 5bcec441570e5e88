// Toolkit life-cycle state shared by the runtime and the scene database:
// the initialisation flags, the entry guard every API call runs first, and
// the operations kept for features this system does not have.
#pragma once
#include <cstdint>

// Set by Lx_Initialize once the scene exists, cleared by Lx_Reset.
extern std::int16_t Lv_library_initialized;
// Set while Lx_Initialize runs.
extern std::int16_t Lv_Doing_Init;
// Set while Lx_Abort_Renderer closes a rendering.
extern std::int16_t Lv_Doing_Abort;
// Byte order of the machine: 1 most significant byte first, 0 least
// significant first. Binary files carry the writer's code.
extern std::int16_t Lv_Machine_EndianMode;
inline constexpr std::int16_t LX_ENDIAN_BIG = 1;
inline constexpr std::int16_t LX_ENDIAN_LITTLE = 0;
// The byte order of the running machine.
std::int16_t LX_Detect_Endian_Mode();

// Fatal FATAL_LIB_NOT_INIT unless the toolkit is initialised or initialising.
void LX_Check_If_Initialized(const char* caller);
// The entry guard of the public calls: the initialisation check, then the
// last error cleared, then fatal FATAL_INSIDE_OBJ_DEF inside an object
// definition.
void LX_Init_Lx_Function(const char* caller);

// Operations of features this system does not have: they take any
// arguments and do nothing.
void dxflines_newpath(...);
void dxflines_moveto(...);
void dxflines_lineto(...);
void WriteDxfLinesPrologue(...);
void WriteDxfLinesTrailer(...);
int LX_Write_BDF_Bezier(...);
int LX_Read_BDF_Bezier(...);
int LX_Write_BDF_Fractal(...);
int LX_Read_BDF_Fractal(...);
int LX_Write_BDF_SweptCyl(...);
int LX_Read_BDF_SweptCyl(...);
int render_fractal(...);
int render_sweptcyl(...);
int render_bezier(...);
int list_fractal(...);
int list_sweptcyl(...);
int list_bezier(...);
int alloc_fractal(...);
int alloc_sweptcyl_vertex(...);
int alloc_sweptcyl_end(...);
int alloc_sweptcyl_matrix(...);
int alloc_sweptcyl_xform(...);
int alloc_bezier(...);
int add_bezier_patch(...);
int check_bezier(...);
int add_bezier_vertex(...);
void delete_bez_arrays(...);
int loadcad3d(...);
int stuff_and_output_rendering_statistics(...);
int do_editor(...);
int do_shell(...);
int directory(...);
int exec_commands(...);
int mail_gripe(...);
int unix_socket(...);
int select_history(...);
int list_history(...);
int list_file(...);
int print_help(...);
