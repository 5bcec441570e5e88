// Image nodes: one per (file name, image type, alpha source), shared by the
// image records that bind them and reference counted in the scene's image
// list. This holds the binding; loading pixels belongs to the texture code.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct LdTextureImageInfo;
struct LdSnapShotImage;

struct LX_Image_Node {
  char* file_name;  // owned, as the definer gave it
  std::int16_t image_type;
  LdToken alpha_source;
  std::int32_t reference_count;
  LdSnapShotImage* postage_stamp;  // owned, or null
  LX_Image_Node* next;
};
using LdImageNode = LX_Image_Node;

// A new node appended to the scene's list with one reference.
LX_Image_Node* add_image_node(const char* file_name, std::int16_t image_type, LdToken alpha_source);
// The first node of the list with this name, type and alpha source, or null.
LX_Image_Node* find_image_node(const char* file_name, std::int16_t image_type, LdToken alpha_source);
// Unlinks and frees the node; clears the link.
void delete_image_node(LX_Image_Node** link);
// Deletes every node of the current scene.
void remove_image_nodes();
// Binds info to the node of (file name, type, info's alpha source), taking
// a reference and releasing the node bound before (deleted when unused);
// a null name unbinds.
void Update_Image_Assignment(const char* file_name, std::int16_t image_type, LdTextureImageInfo* info);
// Drops one reference without deleting the node (surfaces being freed).
void LX_Release_Image_Reference(LX_Image_Node* node);
void LX_Add_Image_Reference(LX_Image_Node* node);
