// The Wavefront OBJ and MTL exporter's own declarations: its options, the
// running index offsets of one OBJ file, and the writers of the MTL file
// and of one mesh block.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/runtime/api/lx_export.h"
#include "translator/frontend/export_io_file.h"

struct LX_IndexedPolygons_Struct;
struct Surface_Type;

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
  // Texture images: the names written for them and their conversion.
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

// The MTL path of an OBJ path: the file name lower-cased, blanks, commas
// and control characters made '_' (the "mtllib" line names it as one word
// on one line), its extension replaced by ".mtl" (appended without one);
// the directory is kept.
std::string LX_Wavefront_MTL_Path(const std::string& obj_path);

// The material name a surface is written under in both files: letters and
// digits, every other byte '_', numbered ("_2", "_3", ...) when another
// surface of the export was written under that name already, so that two
// surfaces stay two materials. Forgotten at the start of every export.
const std::string& LX_Wavefront_Material_Name(const char* surface_name);
void LX_Wavefront_Forget_Material_Names();

// Writes the materials into the open MTL file; adds one to the stats'
// surfaces per material. 0, or 1 once a write failed.
int LX_Wavefront_Write_Materials(Export_IO_File& mtl, const std::string& mtl_path, Export_Stats* stats);

// Writes one mesh block to the OBJ file and advances the offsets (the mesh
// may be replaced by the welds); 0 success, 1 interruption, failed weld or
// write error.
int LX_Wavefront_Write_Mesh_Data(LX_IndexedPolygons_Struct** mesh, const char* instance_name,
                                 Wavefront_Index_Offsets* offsets);
// Writes a mesh of the scene as one block without copying it: the same
// bytes as the hand-over's copy (moved by the matrix, surfaces settled)
// written by LX_Wavefront_Write_Mesh_Data, for a mesh that LX_IP_Lend_Check
// passed without fans and whose orientation is kept. Texture vertices and
// normals are made aside (the normals moved, both welded as options ask).
// 0 success, 1 interruption, failed weld or write error.
int LX_Wavefront_Write_Lent_Mesh(const LX_IndexedPolygons_Struct* mesh, const LdMatrix& matrix,
                                 const char* instance_name, Wavefront_Index_Offsets* offsets);

// A texture layer as the map statements read it.
struct Wavefront_Map_Layer {
  bool counts = false;  // an enabled layer of an enabled image-map texture
  bool colour = false, specular = false, ambient = false, bump = false, opacity = false;  // what it modulates
  float bump_multiplier = 1;
  float u_offset = 0, v_offset = 0;
  float u_scale = 1, v_scale = 1;
  const char* image_file = nullptr;
};

// The layers of a surface in that form, in list order.
std::vector<Wavefront_Map_Layer> LX_Wavefront_Map_Layers(const Surface_Type* surface);
// "\tmap_Kd ", "\tmap_Ks ", "\tmap_Ka ", "\tmap_bump -bm <b/4> " and
// "\tmap_d ", each at most once, from the first counting layer that
// modulates it, each followed by LX_Wavefront_Write_Texture_Map.
void LX_Wavefront_Write_Map_Statements(Export_IO_File& mtl, const std::vector<Wavefront_Map_Layer>& layers);
// "-o u v " unless both offsets are 0, "-s u v 1 " unless both scales are
// 1, the image's name as written (LX_Wavefront_Texture_File_Name), a line end.
void LX_Wavefront_Write_Texture_Map(Export_IO_File& mtl, const Wavefront_Map_Layer& layer);

// The OBJ file's directory, where converted images go by default.
void LX_Wavefront_Set_OBJ_Directory(const std::string& obj_path);
// The name written for a texture image: the converted image when its
// extension is to change (automatic conversion or a specific extension)
// and the source reads, else the source image, as the MTL file reaches it;
// then the path options. Adds the image to the conversion list when it is
// to be converted.
std::string LX_Wavefront_Texture_File_Name(const char* image_name);
void LX_Wavefront_Add_Bitmap_Conversion(const std::string& source, const std::string& target, LdToken type);
std::size_t LX_Wavefront_Bitmap_Count();
// Converts every listed image (the scene's overwrite confirmation set to
// "confirm_bitmap_overwrites" meanwhile); false when one could not be
// written (reported), after the others were tried.
bool LX_Wavefront_Convert_Bitmaps();
void LX_Wavefront_Free_Bitmap_List();
