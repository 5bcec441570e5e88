// The STL and SLP exporter's own declarations: its options, the output
// file of the run, and the writers of one solid in the three forms.
#pragma once
#include <cstdint>
#include <string>

#include "toolkit/runtime/api/lx_export.h"
#include "translator/frontend/export_io_file.h"

struct LX_IndexedPolygons_Struct;

// Options of the run (reset at every call).
struct STL_SLP_Options {
  std::uint8_t reverse_poly_orientation = 0;
  std::uint8_t output_single_object = 0;
  std::uint8_t output_stl_file = 0;
  std::uint8_t binary_output = 0;
  std::uint8_t flip_normals = 0;
};
extern STL_SLP_Options stl_slp;
// The file being written.
extern Export_IO_File* stl_slp_out;

// Writes one solid (with its count in the stats); 0 success, 1 failure or
// interruption.
int LX_STL_SLP_Write_Mesh_Data(LX_IndexedPolygons_Struct* mesh, const char* name, Export_Stats* stats);
int LX_STL_SLP_Write_Mesh_Data_SubEntryPoint(LX_IndexedPolygons_Struct* mesh, const char* name, Export_Stats* stats);
// Writes a mesh of the scene as one STL solid without copying it: every
// polygon (each convex, of three corners or more, every index naming a
// vertex, as LX_IP_Lend_Check made sure) as its fan
// of triangles, the points moved by the matrix. The same bytes and stats as
// the hand-over's fanned copy written by LX_STL_SLP_Write_Mesh_Data.
int LX_STL_Write_Lent_Mesh(const LX_IndexedPolygons_Struct* mesh, const LdMatrix& matrix, const char* name,
                           Export_Stats* stats);
// Writes a solid of no facets (the file of a scene without polygons: an
// STL or SLP file holds at least one solid); 0 success.
int LX_STL_SLP_Write_Empty_Solid(const char* name);
// Trims blanks and tabs, "a" for nothing, "n_" before a leading digit, and
// every character but 0-9, a-z, A-Z as '_'.
std::string LX_STL_SLP_Make_Solid_Name(const std::string& name);
// The 80 bytes that open a binary solid.
void LX_STL_Make_Binary_Header(char header[80]);
