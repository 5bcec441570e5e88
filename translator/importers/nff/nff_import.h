// The NFF importer's own declarations: its option, the polygons collected
// from the whole file, the reader of the record stream and the object the
// polygons become.
#pragma once
#include <cstdint>
#include <vector>

#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_converter.h"
#include "translator/frontend/import_io.h"
#include "translator/importers/common/malloc_array.h"
#include "translator/importers/common/unavailable_calls.h"

// Accepted, saved and restored; this importer prints no statistics.
extern std::int16_t nff_report_stats;

void nff_init_import_variables();

inline constexpr char kNffEntryName[] = "ImportConverter_Haines_NFF()";

// A patch normal whose three components are all this small is no normal.
inline constexpr float kNffNoNormalLimit = 1e-5f;

// Every polygon of the file, in file order: corner counts, one position
// per corner (corners are never shared) and, once a patch brought the
// first normal, one normal index per corner (-1: none, else 0-based in
// `normals`).
struct NFF_Polygons {
  std::vector<std::uint32_t> corners;
  Import_Malloc_Array<LdVector> positions;  // may become the mesh's own
  std::vector<LdVector> normals;
  std::vector<std::int32_t> normal_indices;
};

// What one import met besides polygons.
struct NFF_Counters {
  long long words = 0;
  long long spheres = 0;
  long long spheres_not_made = 0;
  long long lights = 0;
  long long dropped = 0;  // records with missing or malformed numbers
};

// Reads the record stream of the file to its end: polygons into `polygons`,
// spheres, lights, the background and the viewpoint straight into the
// scene under `root` (the background, which this build cannot make,
// reported once through `missing`). A broken record is dropped with a warning naming its line.
void NFF_Read(LX_File_Reader& file, const char* root, NFF_Polygons& polygons, NFF_Counters& counters,
              Import_Missing_Calls& missing);

// The polygons as the one object "single polygons" with an instance under
// the root instance; nothing when there are none.
void NFF_Send_Polygons(NFF_Polygons& polygons);
