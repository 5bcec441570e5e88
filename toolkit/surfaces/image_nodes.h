// Image nodes: one per (file, image type, alpha source), shared by the
// image records that bind them and reference counted in the scene's image
// list. A node holds its image as a MIP pyramid of 8-bit channel planes in
// a power-of-two square (texture_images.h loads it, mipmaps.h builds the
// smaller levels).
#pragma once
#include <cstdint>
#include <string>

#include "toolkit/images/texture_files.h"
#include "toolkit/runtime/api/lx_types.h"

struct LdTextureImageInfo;
struct LdSnapShotImage;

inline constexpr int LX_MIP_LEVELS = 13;  // levels 0 (1 x 1) .. 12 (4096 x 4096)

struct LX_Image_Node {
  char* file_name;  // owned, as the definer gave it
  char* found_path; // owned: the file the name was resolved to where it was read; null when none
  std::uint64_t found_device, found_inode;  // that file's identity
  std::int16_t image_type;
  LdToken alpha_source;
  char* cache_path;                 // owned ".mip" path; null until looked for, "" when none was found
  LdSnapShotImage* postage_stamp;   // owned, or null
  std::uint8_t stamp_wanted;        // a stamp is to be made when first asked for
  std::int32_t reference_count;
  std::int16_t channels;            // stored planes: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
  std::int16_t width, height;       // the image's own size
  float u_scale, v_scale;           // width / side, height / side
  std::int16_t side;                // of the stored square, a power of two
  std::int16_t top_level;           // log2(side)
  // Plane c of level L (side 2^L), rows bottom-up; the planes of a level
  // are contiguous and only the first plane pointer owns the block.
  unsigned char* level[LX_MIP_LEVELS][4];
  std::uint8_t header_read;
  std::uint8_t loaded;
  std::uint8_t error;
  std::uint8_t lowest_level;  // smallest level that holds data
  std::uint8_t build_failed;
  std::uint8_t use_cache;
  std::int16_t block_level;   // this level and all smaller ones share one block
  LX_Image_Node* next;
};
using LdImageNode = LX_Image_Node;

// A new node appended to the scene's list with one reference, its file
// resolved now from `folder`, the folder of the file that names it
// (LX_Resolve_Texture_File; "" a caller's own name, from the current
// folder); an empty file name is fatal ("FATAL_IMG_0_LEN").
LX_Image_Node* add_image_node(const char* file_name, const std::string& folder, std::int16_t image_type,
                              LdToken alpha_source);
// The same for a map the renderer makes under `file_name`: no file is
// looked for.
LX_Image_Node* LX_Add_Map_Node(const char* file_name, std::int16_t image_type, LdToken alpha_source);
// The first node of the list for this type and alpha source whose file is
// the one `file_name`, read from a file in `folder`, resolves to
// (LX_Resolve_Texture_File; any spelling of one file finds one node); for
// a name that finds no file, the node of that very name; or null.
LX_Image_Node* find_image_node(const char* file_name, const std::string& folder, std::int16_t image_type,
                               LdToken alpha_source);
// A new node for the file `like` names, as resolved for it, with another
// alpha source.
LX_Image_Node* LX_Add_Image_Node_Like(const LX_Image_Node* like, LdToken alpha_source);
// find_image_node and add_image_node for a name already resolved
// (LX_Resolve_Texture_File), so that one assignment resolves it once.
LX_Image_Node* LX_Find_Image_Node_Of(const char* file_name, const LX_Texture_File& file, std::int16_t image_type,
                                     LdToken alpha_source);
LX_Image_Node* LX_Add_Image_Node_Of(const char* file_name, const LX_Texture_File& file, std::int16_t image_type,
                                    LdToken alpha_source);
// The path by which everything after the read reaches the node's image:
// the file it was resolved to, or the name as given when none was found.
const char* LX_Image_Source(const LX_Image_Node* node);
// The file the scene's image `source` (LX_Image_Source of one of its
// nodes) was resolved to where its name was read; empty when that name
// found no file. A name that is no node's (a path a writer made) is the
// file standing there when it is whole, never one looked for from the
// current folder. Writers take this answer: nothing looks a name up again.
std::string LX_Image_Source_File(const char* source);
// The file the image of the image texture `texture` was resolved to where
// its name was read; null when that name found none, or for no such
// texture. A reader asks here to say a missing image once, with no lookup
// of its own.
const char* LX_Texture_Found_File(const char* texture);
// The name by which the file `written_file` (as the process opens it)
// names the node's image: the file its name was resolved to, from the
// written file's folder (LX_Path_From); a name that found no file as
// given, after a warning from `caller` that names the file written.
std::string LX_Image_Name_From(const LX_Image_Node* node, const char* written_file, const char* caller);
// The first node of the scene's list whose file was resolved to
// `found_path` (as LX_Image_Source answers it), or null: a look-up in an
// index kept while the list stays as it is, not a walk of the list.
const LX_Image_Node* LX_Image_Node_Found_At(const std::string& found_path);
void init_image_node_to_default(LX_Image_Node* node);
// Tells the textures with a callback, unlinks and frees the node with its
// planes; clears the link.
void delete_image_node(LX_Image_Node** link);
// Deletes every node of the current scene.
void remove_image_nodes();
// Deletes the node of a map the renderer made (its one user) and clears
// the info.
void LX_Free_Map_Image(LdTextureImageInfo* info);
// Binds info to the node of (file name, type, info's alpha source), the
// name read from a file in `folder` (LX_Resolve_Texture_File), taking a
// reference and releasing the node bound before (deleted when unused); a
// null name unbinds.
void Update_Image_Assignment(const char* file_name, const std::string& folder, std::int16_t image_type,
                             LdTextureImageInfo* info);
// Drops one reference without deleting the node (surfaces being freed).
void LX_Release_Image_Reference(LX_Image_Node* node);
void LX_Add_Image_Reference(LX_Image_Node* node);
