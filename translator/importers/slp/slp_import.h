// The SLP importer's own declarations: its option globals and settings,
// the facet records of the solid being read, the colour list that turns
// colours into shared surfaces, the line reader's parse and the builder of
// one object per solid.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_converter.h"
#include "translator/frontend/import_io.h"
#include "translator/importers/common/colour_list.h"

// Options; defaults are set on the first call of the process only.
extern std::int16_t slp_report_stats;
extern std::int16_t slp_explode_object;
extern std::int16_t slp_weld_vertices_enable;
extern std::int16_t slp_combine_normals;
extern std::int16_t slp_reverse_poly_orientations;
extern float slp_weld_vertices_threshold;
extern std::uint8_t slp_globals_initialized;

void slp_init_import_variables();
std::span<const Converter_Setting> SLP_Option_Settings();

inline constexpr char kSlpEntryName[] = "ImportConverter_SLP()";

// A normal whose three components are all this small is no normal.
inline constexpr float kSlpNoNormalLimit = 1e-5f;
// Marks a normal slot that holds no normal.
inline constexpr float kSlpNoNormal = -99999.0f;

// One facet of the solid being read: up to three corners and three vertex
// normals, and the surface current when it began (-1: none).
struct SLP_Facet {
  LdVector vertices[3];
  LdVector normals[3];
  std::int16_t vertex_count = 0;
  std::int16_t normal_count = 0;
  std::int32_t surface = -1;
};

// Counters of one import run.
struct SLP_Counters {
  long solids = 0;
  long polygons = 0;
  long vertices = 0;
  long normals = 0;
  long surfaces = 0;
};
extern SLP_Counters slp_counts;

// The colours met so far, each with the surface made for it; colours whose
// components all differ by less than 0.01 share a surface.
using SLP_Colours = Import_Colour_List;

// What the reader keeps from one solid until it is built.
struct SLP_Solid {
  std::string name;
  std::vector<SLP_Facet> facets;  // completed facets
  long vertices = 0;              // vertex lines kept
  long normals = 0;               // normal lines kept
  long short_facets = 0;  // dropped: fewer than three corners

  void Start(std::string solid_name);
};

// Reads the whole file, building every solid under the root instance.
void SLP_Read(LX_File_Reader& file, const std::string& root, SLP_Colours& colours);

// Builds the object and instance of a solid with its completed facets,
// each showing the surface of its colour.
void SLP_Build_Solid(const SLP_Solid& solid, const SLP_Colours& colours, const std::string& root);
