// The IGES importer's records and the calls between its files: the file
// record of every IGES file read during an import, its directory entries
// and parameter records, the entity data of each parsed entity, the field
// readers over the fixed 80-column lines, and the options.
#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_converter.h"
#include "translator/frontend/import_io.h"

// --- options (process-wide; defaults once per process) ----------------------------

extern std::int16_t compute_normals;
extern std::int16_t iges_debug;
extern std::int16_t iges_verbose;
extern float igs_smoothing_angle;
extern std::int16_t igs_report_unsupported_entitites;
extern float iges_compcurve_tol;
extern float iges_min_circle_radius;
extern std::int16_t iges_flip_axes;
extern std::int16_t iges_report_statistics;
extern std::int16_t iges_create_materials;
extern std::int16_t iges_convert_circle_to_disc;
extern std::int16_t iges_convert_closed_curves_to_faces;
extern float iges_vertex_welding_threshold;
extern std::int16_t iges_tesselate_during_input;
extern std::int16_t iges_perform_surface_knot_removal;
extern std::int16_t iges_perform_curve_knot_removal;
// Kept as floats: the option arrays carry them as "%g" texts.
extern float iges_surface_knot_removal_tolerance;
extern float iges_curve_knot_removal_tolerance;
extern std::int16_t iges_display_yesno_dlg_box;

void iges_init_import_variables();
int iges_auto_detect_filetype(const char* path);

// --- statistics of the conversion, printed by the entry ------------------------------

inline constexpr int kIgesEntityNumbers = 1024;
extern std::int32_t entity_counts[kIgesEntityNumbers];
extern std::int16_t highest_degree_trim_curve;
extern std::int16_t highest_u_degree_surface;
extern const char* highest_u_degree_surface_inst_name;
extern std::int16_t highest_v_degree_surface;
extern const char* highest_v_degree_surface_inst_name;
extern std::int16_t largest_u_ctrl_pnts_spline_surface;
extern std::int16_t largest_v_ctrl_pnts_spline_surface;

// --- entity data ---------------------------------------------------------------------

// A parameter record: the common header, then (in the record of each
// entity, which derives from it) the entity's own data. kEntity names the
// number of each entity's record.
struct iges_param_entry {
  virtual ~iges_param_entry() = default;
  std::int32_t sequence_number = 0;
  std::int32_t entity_type = 0;
  std::int32_t directory_pointer = 0;
  std::int32_t num_assoc_pointers = 0;
  std::int32_t num_prop_pointers = 0;
  std::vector<std::int32_t> assoc_pointers;
  std::vector<std::int32_t> prop_pointers;
};

struct iges_circular_arc : iges_param_entry {
  static constexpr int kEntity = 100;
  double zt = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
};
struct iges_composite_curve : iges_param_entry {
  static constexpr int kEntity = 102;
  std::int32_t n = 0;
  std::vector<std::int32_t> curves;
};
struct iges_conic_arc : iges_param_entry {
  static constexpr int kEntity = 104;
  double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, zt = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct iges_copious_data : iges_param_entry {
  static constexpr int kEntity = 106;
  std::int32_t ip = 0, n = 0;
  std::vector<double> data;  // 2N + 1 (IP 1, ZT first), 3N (IP 2) or 6N values
};
struct iges_plane : iges_param_entry {
  static constexpr int kEntity = 108;
  double a = 0, b = 0, c = 0, d = 0;
  std::int32_t ptr = 0;
  double x = 0, y = 0, z = 0, size = 0;
};
struct iges_line : iges_param_entry {
  static constexpr int kEntity = 110;
  double start[3] = {}, end[3] = {};
};
struct iges_spline_curve : iges_param_entry {
  static constexpr int kEntity = 112;
  std::int32_t ctype = 0, h = 0, ndim = 0, n = 0;
  std::vector<double> breakpoints;   // N + 1
  std::vector<double> coefficients;  // 12N: AX BX CX DX AY .. DZ per segment
};
struct iges_spline_surface : iges_param_entry {
  static constexpr int kEntity = 114;
  std::int32_t ctype = 0, ptype = 0, m = 0, n = 0;
  std::vector<double> breakpoints;   // TU(1..M+1), TV(1..N+1)
  std::vector<double> coefficients;  // 48 per patch, u index outermost
};
struct iges_point : iges_param_entry {
  static constexpr int kEntity = 116;
  double x = 0, y = 0, z = 0;
  std::int32_t ptr = 0;
};
struct iges_ruled_surface : iges_param_entry {
  static constexpr int kEntity = 118;
  std::int32_t de1 = 0, de2 = 0, dirflg = 0, devflg = 0;
};
struct iges_surface_of_revolution : iges_param_entry {
  static constexpr int kEntity = 120;
  std::int32_t l = 0, c = 0;
  double sa = 0, ta = 0;
};
struct iges_tabulated_cylinder : iges_param_entry {
  static constexpr int kEntity = 122;
  std::int32_t de = 0;
  double lx = 0, ly = 0, lz = 0;
};
// Both matrices hold the transposed IGES matrix, translation in row 3
// (row vectors); only the float one is re-expressed in flipped axes.
struct iges_transformation_matrix : iges_param_entry {
  static constexpr int kEntity = 124;
  LdMatrix matrix{};
  double matrix_double[4][4] = {};
};
struct iges_rational_bspline_curve : iges_param_entry {
  static constexpr int kEntity = 126;
  std::int32_t k = 0, m = 0, prop1 = 0, prop2 = 0, prop3 = 0, prop4 = 0;
  std::vector<double> knots;    // K + M + 2
  std::vector<double> weights;  // K + 1
  std::vector<double> points;   // 3(K + 1)
  double v0 = 0, v1 = 0;
  double xnorm = 0, ynorm = 0, znorm = 0;
};
struct iges_rational_bspline_surface : iges_param_entry {
  static constexpr int kEntity = 128;
  std::int32_t k1 = 0, k2 = 0, m1 = 0, m2 = 0, prop1 = 0, prop2 = 0, prop3 = 0, prop4 = 0, prop5 = 0;
  std::vector<double> knots1, knots2, weights, points;
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
};
struct iges_offset_curve : iges_param_entry {
  static constexpr int kEntity = 130;
  std::int32_t crv = 0, flag = 0, c2 = 0, ndim = 0, pf = 0;
  double d1 = 0, td1 = 0, d2 = 0, td2 = 0;
  double vx = 0, vy = 0, vz = 0;
  double tt1 = 0, tt2 = 0;
};
struct iges_offset_surface : iges_param_entry {
  static constexpr int kEntity = 140;
  double nx = 0, ny = 0, nz = 0, d = 0;
  std::int32_t surf = 0;
};
struct iges_boundary_curve {
  std::int32_t crvpt = 0, sense = 0, k = 0;
  std::vector<std::int32_t> uv_curves;
};
struct iges_boundary : iges_param_entry {
  static constexpr int kEntity = 141;
  std::int32_t type = 0, pref = 0, sptr = 0, n = 0;
  std::vector<iges_boundary_curve> curves;
};
struct iges_curve_on_surface : iges_param_entry {
  static constexpr int kEntity = 142;
  std::int32_t crtn = 0, sptr = 0, bptr = 0, cptr = 0, pref = 0;
};
struct iges_bounded_surface : iges_param_entry {
  static constexpr int kEntity = 143;
  std::int32_t type = 0, sptr = 0, n = 0;
  std::vector<std::int32_t> boundaries;
};
struct iges_trimmed_surface : iges_param_entry {
  static constexpr int kEntity = 144;
  std::int32_t pts = 0, n1 = 0, n2 = 0, pto = 0;
  std::vector<std::int32_t> inner;
};
struct iges_right_circular_cylinder : iges_param_entry {
  static constexpr int kEntity = 154;
  double h = 0, r = 0, x1 = 0, y1 = 0, z1 = 0, i = 0, j = 0, k = 1;
};
struct iges_cone_frustum : iges_param_entry {
  static constexpr int kEntity = 156;
  double h = 0, r1 = 0, r2 = 0, x1 = 0, y1 = 0, z1 = 0, i = 0, j = 0, k = 1;
};
struct iges_sphere : iges_param_entry {
  static constexpr int kEntity = 158;
  double r = 0, x = 0, y = 0, z = 0;
};
struct iges_torus : iges_param_entry {
  static constexpr int kEntity = 160;
  double r1 = 0, r2 = 0, x1 = 0, y1 = 0, z1 = 0, i = 0, j = 0, k = 1;
};
struct iges_linear_extrusion : iges_param_entry {
  static constexpr int kEntity = 164;
  std::int32_t ptr = 0;
  double l = 0, i = 0, j = 0, k = 1;
};
struct iges_solid_assembly : iges_param_entry {
  static constexpr int kEntity = 184;
  std::int32_t n = 0;
  std::vector<std::int32_t> members, matrices;
};
struct iges_subfigure_definition : iges_param_entry {
  static constexpr int kEntity = 308;
  std::int32_t depth = 0;
  std::unique_ptr<std::string> name;
  std::int32_t n = 0;
  std::vector<std::int32_t> members;
};
struct iges_color_definition : iges_param_entry {
  static constexpr int kEntity = 314;
  double cc1 = 0, cc2 = 0, cc3 = 0;
  std::unique_ptr<std::string> cname;
};
struct iges_group : iges_param_entry {
  static constexpr int kEntity = 402;
  std::int32_t n = 0;
  std::vector<std::int32_t> members;
};
struct iges_name_property : iges_param_entry {
  static constexpr int kEntity = 406;
  std::int32_t np = 0;
  std::unique_ptr<std::string> name;
};
struct iges_subfigure_instance : iges_param_entry {
  static constexpr int kEntity = 408;
  std::int32_t de = 0;
  double x = 0, y = 0, z = 0, s = 1.0;
};
struct iges_view : iges_param_entry {
  static constexpr int kEntity = 410;
  std::int16_t orthographic = 0;
  std::int32_t vno = 0;
  double scale = 1.0;
  std::int32_t xvminp = 0, yvmaxp = 0, xvmaxp = 0, yvminp = 0, zvminp = 0, zvmaxp = 0;
  double vpn[3] = {0, 1, 0}, vrp[3] = {0, 0, 10}, cp[3] = {0, 0, 0}, vup[3] = {0, 1, 0};
  double vpd = 10.0, wxmin = 0, wxmax = 1.0, wymin = 0, wymax = 1.0;
  std::int32_t dcflag = 0;
  double dmin = 0.01, dmax = 1.0e6;
};
struct iges_rectangular_array : iges_param_entry {
  static constexpr int kEntity = 412;
  std::int32_t de = 0;
  double s = 0, x = 0, y = 0, z = 0;
  std::int32_t nc = 0, nr = 0;
  double d1 = 0, d2 = 0, t = 0;
  std::int32_t lc = 0, sf = 0;
  std::vector<std::int32_t> positions;
};
struct iges_circular_array : iges_param_entry {
  static constexpr int kEntity = 414;
  std::int32_t de = 0, n = 0;
  double x = 0, y = 0, z = 0, r = 0, a = 0, c = 0;
  std::int32_t lc = 0, sf = 0;
  std::vector<std::int32_t> positions;
};
struct iges_file_info;
struct iges_external_reference : iges_param_entry {
  static constexpr int kEntity = 416;
  std::unique_ptr<std::string> string1, string2;
  iges_file_info* reference = nullptr;  // form 1: the file record read for it
};

// --- records of a file -----------------------------------------------------------

// The entity data of a parameter record, or null when it holds another
// entity.
template <class Record>
Record* iges_data_of(iges_param_entry* entry) {
  if (!entry || entry->entity_type != Record::kEntity) return nullptr;
  return static_cast<Record*>(entry);
}

struct iges_dir_entry {
  std::int32_t entity_type = 0;
  std::int32_t param_pointer = 0;
  iges_param_entry* param_entry = nullptr;
  std::int32_t structure = 0, line_font = 0, level = 0, view = 0, transform = 0, label_display = 0;
  char status[9] = {};
  std::int32_t sequence_number = 0;
  std::int32_t line_weight = 0, color = 0, param_line_count = 0, form = 0;
  char label[9] = {};
  std::int32_t subscript = 0;
  std::unique_ptr<std::string> object_name;  // set by the conversion
};

// Parameter records by sequence number: open addressing, probing on from
// (hash + 1), doubling at three quarters full.
// Slots hold the record's place in the file's list of records.
class iges_param_table {
 public:
  using Records = std::vector<std::unique_ptr<iges_param_entry>>;
  iges_param_table(std::size_t capacity, const Records* records);
  void insert(std::int32_t key, std::int32_t record);
  iges_param_entry* find(std::int32_t key) const;
  std::size_t capacity() const { return slots_.size(); }

 private:
  struct Slot {
    std::int32_t key = -1;
    std::int32_t record = -1;
  };
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  const Records* records_;
};
std::uint32_t iges_param_hash(std::int32_t key);

inline constexpr int kIgesLineSize = 130;

struct iges_file_info {
  std::string file_name;
  std::deque<iges_dir_entry> dir_entries;  // entries keep their place as more are read
  std::int64_t file_length = 0;
  std::int32_t line_number = 0;
  std::unique_ptr<iges_param_table> param_table;
  char line[kIgesLineSize] = {};
  std::int32_t line_length = 0;  // bytes of `line`, its line end included
  std::int32_t column = -1;
  char section = 0;
  std::vector<std::unique_ptr<iges_param_entry>> param_entries;
  bool param_entries_started = false;
  std::int32_t record_sequence = 0;
  int last_char = 0;
  std::int32_t record_lines = 0;
  std::int32_t record_directory_pointer = 0;
  std::int32_t start_lines = 0, global_lines = 0, directory_lines = 0, parameter_lines = 0;
  bool line_warning_given = false;
  bool line_pending = false;  // the current line is the next one the main loop handles
  // The read buffer: the file read in blocks, the block being taken.
  std::unique_ptr<LX_File_Reader> reader;
  LX_Byte_Cursor chunk;

  std::int32_t num_dir_entries() const { return static_cast<std::int32_t>(dir_entries.size()); }
};

// The directory entry a pointer names (odd, 1 to 2n - 1), or null.
iges_dir_entry* iges_dir_entry_of(const iges_file_info* file, std::int64_t pointer);

// --- reading state (one import at a time) ---------------------------------------------

extern std::vector<std::unique_ptr<iges_file_info>> iges_file_info_list;  // oldest first
extern iges_file_info* curr_file_info;
extern char iges_parameter_delimiter;
extern char iges_record_delimiter;
extern bool iges_record_ended;
extern std::int32_t iges_progress_count;
extern std::FILE* iges_verbose_fp;
extern std::FILE* iges_debug_fp;
extern std::string iges_main_folder;  // folder of the import's main file, with its '/'
extern int iges_nesting;              // files being read inside one another

// The Global values of the last Global section read.
enum class Iges_Global_Kind { Text, Integer, Real };
struct Iges_Global_Entry {
  Iges_Global_Kind kind;
  std::size_t capacity;  // texts: characters kept, with the terminator
  std::string text;
  std::int32_t integer = 0;
  double real = 0;
};
inline constexpr int kIgesGlobalEntries = 24;
extern Iges_Global_Entry global_data[kIgesGlobalEntries];
extern const char* const global_descriptions[kIgesGlobalEntries];

// --- reader (iges_reader.cpp) -----------------------------------------------------

int parse_IGES_file(const char* path, int reserved);
// Registers a new record of the current parameter record's entity.
iges_param_entry* allocate_param_entry(std::unique_ptr<iges_param_entry> record, std::int32_t entity_number);
void check_for_pointers(iges_param_entry* record);
iges_param_entry* search_for_param_record(std::int32_t sequence_number);
void iges_free_all_files();
void iges_progress_step(std::int64_t position, std::int64_t total);

// --- line input and field readers (iges_fields.cpp) -------------------------------------

void iges_get_line();
int iges_get_char();
int iges_get_raw_char();
void get_fl_string(char* destination);  // 8 characters and a terminator
void get_fl_integer(std::int32_t* destination);
std::int32_t iges_text_to_integer(const char* text);
int get_ff_integer(std::int32_t* destination);
int get_ff_real(double* destination);
// A real whose blank field gives `fallback`, the entity's default.
int get_ff_real_or(double* destination, double fallback);
int get_ff_string(std::string* destination);
int get_vertex(double* x, double* y, double* z);
int iges_eat_delimiter();
[[noreturn]] void iges_syntax_error(const char* message);
[[noreturn]] void iges_fatal(const std::string& text);
// Checks a list of `count` values before it is made: zero and negative
// counts are fatal, as is a list longer than the file has data left.
std::size_t iges_checked_count(std::int64_t count, std::size_t value_size);
void iges_print_tuple(double x, double y, double z, int end);
void iges_show_matrix(const float* matrix);
void iges_listing(const char* format, ...) __attribute__((format(printf, 1, 2)));
void iges_debug_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// --- names and the directory listing (iges_names.cpp) ----------------------------------

struct Iges_Entity_Desc {
  std::int32_t number;
  const char* name;
};
extern const Iges_Entity_Desc entity_desc[];
const char* lookup_entity_desc(std::int32_t number);
// The name of a number, or null when the table has no row for it.
const char* iges_entity_name_or_null(std::int32_t number);
void describe_dir_entry(const iges_dir_entry* entry);

// --- entity parsers (iges_curves.cpp, iges_surfaces.cpp, iges_structures.cpp) ----------

using Iges_Parse_Routine = void (*)(std::int32_t directory_index);
struct Iges_Parse_Row {
  std::int32_t entity;
  Iges_Parse_Routine routine;
};
extern const Iges_Parse_Row parse_routines[];
Iges_Parse_Routine iges_parse_routine_of(std::int32_t entity);

void iges_read_matrix(double matrix_double[4][4], LdMatrix* matrix);
void iges_flip_tuple(double* xyz);
// Re-expresses a row-vector matrix in flipped axes, where the IGES point
// (x, y, z) is (x, z, -y).
void iges_flip_matrix(LdMatrix* matrix);

#define IGES_PARSER(N) void parse_##N(std::int32_t directory_index);
IGES_PARSER(100) IGES_PARSER(102) IGES_PARSER(104) IGES_PARSER(106) IGES_PARSER(108) IGES_PARSER(110)
IGES_PARSER(112) IGES_PARSER(114) IGES_PARSER(116) IGES_PARSER(118) IGES_PARSER(120) IGES_PARSER(122)
IGES_PARSER(124) IGES_PARSER(126) IGES_PARSER(128) IGES_PARSER(130) IGES_PARSER(140) IGES_PARSER(141)
IGES_PARSER(142) IGES_PARSER(143) IGES_PARSER(144) IGES_PARSER(154) IGES_PARSER(156) IGES_PARSER(158)
IGES_PARSER(160) IGES_PARSER(164) IGES_PARSER(184) IGES_PARSER(308) IGES_PARSER(314) IGES_PARSER(402)
IGES_PARSER(406) IGES_PARSER(408) IGES_PARSER(410) IGES_PARSER(412) IGES_PARSER(414) IGES_PARSER(416)
#undef IGES_PARSER

// --- conversion (iges_conversion_default.cpp until the conversion lands) ---------------

// One conversion pass over the current file; 0 when the scene was made.
int Recursive_Write_Output_File(std::int16_t skip_lone_polygons, std::int16_t reset, LdToken parent_kind,
                                const char* parent_name);
