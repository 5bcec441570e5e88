// The STL importer's own declarations: its option globals and settings
// tables, the solid being read, the readers of the two forms and the
// builder of one object per solid.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/text_format.h"
#include "translator/frontend/import_converter.h"
#include "translator/frontend/import_io.h"

// Options; defaults are set on the first call of the process only.
extern std::int16_t stl_report_stats;
extern std::int16_t stl_reverse_poly_orientation;
extern std::int16_t stl_weld_vertices;
extern std::int16_t stl_smooth_vertices;
extern std::int16_t stl_flip_axes;
extern float stl_smoothing_angle;
extern float stl_weld_vertices_threshold;
extern std::uint8_t stl_globals_initialized;

void stl_init_import_variables();

// The entry's option names, and the option file's keys (which spell one of
// them differently).
std::span<const Converter_Setting> STL_Option_Settings();
std::span<const Converter_Setting> STL_File_Settings();

inline constexpr char kStlEntryName[] = "ImportConverter_STL()";
// The format's name where a message names the file.
inline constexpr char kStlKind[] = "Stereo Lithography";

// Counters of one import run.
struct STL_Counters {
  long solids = 0;
  long facets = 0;
  long vertices = 0;
};
extern STL_Counters stl_counts;

// An array the solid fills: either its own (grown as needed) or one of the
// arrays of the shared polygon record, sized in advance.
template <typename T>
struct STL_Array {
  T* data = nullptr;
  std::size_t size = 0;
  std::size_t capacity = 0;
  bool owned = false;

  // Room for n more. Own arrays grow; a record's array that runs out (a
  // file that grew while read) leaves the record for an own copy.
  void Reserve_More(std::size_t n) {
    if (size + n <= capacity) return;
    std::size_t grown = capacity ? capacity * 2 : 1024;
    while (grown < size + n) grown *= 2;
    Move_To(grown);
  }
  void Push(const T& value) { data[size++] = value; }
  // Moves a record's array into one of its own.
  void Own() {
    if (!owned && data) Move_To(size);
  }
  // Own storage of `room` elements (at least one), keeping the elements.
  void Move_To(std::size_t room) {
    const std::size_t bytes = (room ? room : 1) * sizeof(T);
    void* moved = owned ? std::realloc(data, bytes) : std::malloc(bytes);
    if (!moved) throw std::bad_alloc();
    if (!owned && size) std::memcpy(moved, data, size * sizeof(T));
    data = static_cast<T*>(moved);
    capacity = room;
    owned = true;
  }
  void Use(T* storage, std::size_t room) {
    Release();
    data = storage;
    capacity = room;
  }
  void Release() {
    if (owned) std::free(data);
    data = nullptr;
    size = capacity = 0;
    owned = false;
  }
};

// Corners with the same coordinates become one vertex (-0 and +0 alike),
// found through an open-addressing hash table. Neighbouring facets share
// corners, so a small cache of the vertices met last answers most
// questions before the large table is asked.
class STL_Exact_Vertex_Table {
 public:
  void Reset(std::size_t expected);
  // The 0-based number of the vertex, adding it to `vertices` (which has
  // room for it) when new.
  std::int32_t Find_Or_Add(LdVector v, STL_Array<LdVector>& vertices);

 private:
  struct Recent {
    std::uint32_t hash;
    std::int32_t index;
  };
  static constexpr std::size_t kRecent = 4096;
  void grow(const STL_Array<LdVector>& vertices);
  std::vector<std::int32_t> slots_;
  std::vector<Recent> recent_;
};

// One solid being read, already in the form of its polygon record: the
// facets' corners turned as the options ask and, when welding, merged
// where their coordinates are equal.
class STL_Solid {
 public:
  std::string name;

  ~STL_Solid() { Release(); }
  // Starts an empty solid in arrays of its own (facet count unknown).
  void Start(std::string solid_name);
  // Starts a solid of at most `facets` triangles straight in the shared
  // polygon record (IPI), which is allocated for it.
  void Start_In_Record(std::string solid_name, std::uint64_t facets);
  // Starts a solid of unknown size in the record, reserved for as many
  // corners as a text of `bytes` could hold: pages never written cost no
  // memory, and the record is cut to size when filled. False (nothing
  // started) when the reserve would be too large; Start then.
  bool Start_In_Reserved_Record(std::string solid_name, std::uint64_t bytes);
  // Adds one facet. Facets of fewer than 3 or more than 32767 corners are
  // left out (and counted).
  void Add_Facet(const LdVector* corners, std::uint64_t count);
  // Adds `facets` triangles, corners three by three, as Add_Facet adds
  // each (binary solids and runs of whole text facets).
  void Add_Triangles(const LdVector* corners, std::size_t facets);
  bool Empty() const { return per_polygon.size == 0; }
  // Facets added so far.
  std::size_t Facets() const { return per_polygon.size; }
  // Leaves the facets in IPI (allocating and filling it unless the solid
  // was started there); false when there are none.
  bool Fill_Record();
  void Release();

  long long too_many = 0;

 private:
  // Whether a facet of `count` corners joins the solid; a facet left out
  // is counted.
  bool keep(std::uint64_t count);

  STL_Array<LdVector> vertices;
  STL_Array<std::int32_t> indices;  // 1-based
  STL_Array<std::uint32_t> per_polygon;
  STL_Exact_Vertex_Table table_;
  bool in_record_ = false;
  bool reserved_ = false;  // in the record, sized by the text's length
  bool weld_ = false;
  bool flip_ = false;
};

// How the file's form is told apart among its first 8192 bytes: a size
// that is exactly that of a binary solid with the facet count at byte 80,
// a NUL byte (never in text), else the share of bytes with the high bit set.
bool STL_Is_Binary(std::span<const unsigned char> head, std::uint64_t file_size);

// The readers: every solid of the file becomes one object under the root
// instance. A file that ends inside a solid keeps the solid's whole
// facets, with a warning; bytes after the last solid are said.
void STL_Read_Binary(LX_File_Reader& file, const std::string& root);
void STL_Read_ASCII(LX_File_Reader& file, const std::string& root);

// Asks the client whether to abort (every 500th binary facet, every chunk
// of text); leaves the import when it does.
void STL_Poll_Progress(const LX_File_Reader& file);

// Builds the object and instance of one solid and releases the solid.
void stl_output_object(const std::string& root, STL_Solid& solid);
// Says that the file `path` ends at `place` inside a solid (`inside`): what
// is kept is the solid's `facets` whole facets, else the `solids_before`
// solids before it, with `cut_off` (", the facet cut off there is left
// out") after either; with neither, nothing is read (LX_Report_Cut_File).
void STL_Report_Cut_Solid(const std::string& path, const std::string& place, const std::string& inside,
                          long long facets, long long solids_before, const std::string& cut_off);
