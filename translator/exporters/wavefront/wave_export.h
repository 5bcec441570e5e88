// The Wavefront OBJ and MTL exporter's own declarations: its options, the
// running index offsets of one OBJ file, and the writers of the MTL file
// and of one mesh block.
#pragma once
#include <cstdint>
#include <string>

#include "toolkit/runtime/api/lx_export.h"
#include "translator/frontend/export_io_file.h"

struct LX_IndexedPolygons_Struct;

struct Wavefront_Options {
  std::int16_t output_material_file = 1;
  std::int16_t backup_files = 0;
  std::int16_t triangulate_concave_polygons = 0;
  std::int16_t triangulate_non_quads = 0;
  std::int16_t output_vertex_normals = 1;
  std::int16_t output_texture_coords = 1;
  std::int16_t optimize_texture_coords = 1;
  std::int16_t optimize_normals = 1;
  std::int16_t output_material_references = 1;
  std::int16_t output_group_names = 1;
  std::int16_t output_object_names = 1;
  std::int16_t output_comments = 1;
  std::int16_t line_length = 78;
  std::int16_t reverse_poly_orientation = 0;
  std::int16_t flip_all_normals = 0;
  // Texture image options: taken and kept; images are not converted yet.
  std::uint8_t auto_convert_bitmaps = 0;
  std::uint8_t convert_bitmap_file_xtns = 0;
  std::uint8_t confirm_bitmap_overwrites = 1;
  const char* convert_file_extension_string = nullptr;
  const char* autoconvert_bitmap_format_string = nullptr;
  std::uint8_t texture_bitmap_depth = 24;
  std::uint8_t strip_filepaths = 0;
  std::int16_t texture_x_res = 1;
  std::int16_t texture_y_yres = 1;
  std::uint8_t convert_to_unix_paths = 0;
  std::uint8_t save_to_directory_type = 0;
  const char* save_to_directory_specific_string = nullptr;
  const char* prepend_filenames_with_specific_path_string = nullptr;
};
extern Wavefront_Options wave_out;

// Vertices, normals and texture vertices already written to the OBJ file.
struct Wavefront_Index_Offsets {
  std::int64_t vertices = 0;
  std::int64_t normals = 0;
  std::int64_t textures = 0;
};

// The OBJ file being written.
extern Export_IO_File* wave_obj;

// The MTL path of an OBJ path: the file name lower-cased, its extension
// replaced by ".mtl" (appended without one); the directory is kept.
std::string LX_Wavefront_MTL_Path(const std::string& obj_path);

// Writes the materials into the open MTL file; adds one to the stats'
// surfaces per material. 0, or 1 once a write failed.
int LX_Wavefront_Write_Materials(Export_IO_File& mtl, const std::string& mtl_path, Export_Stats* stats);

// Writes one mesh block to the OBJ file and advances the offsets (the mesh
// may be replaced by the welds); 0 success, 1 interruption, failed weld or
// write error.
int LX_Wavefront_Write_Mesh_Data(LX_IndexedPolygons_Struct** mesh, const char* instance_name,
                                 Wavefront_Index_Offsets* offsets);
