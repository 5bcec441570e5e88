// The scene's image list and the binding of image records to its nodes,
// plus the defaults and comparison of image records.
#include "toolkit/surfaces/image_nodes.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "toolkit/images/image_file_type.h"
#include "toolkit/images/image_types.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/images/texture_files.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/string_utils.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/mipmaps.h"
#include "toolkit/surfaces/snapshot.h"
#include "toolkit/scene/texture_image_info.h"

namespace {

// The type a node of a found file holds: what the file's bytes say, where
// they say one, else the type its definer gave (from the name). A raster
// image has no header to say it.
std::int16_t held_type(const LX_Texture_File& file, std::int16_t given) {
  if (!file.found() || given == LX_IMAGE_RASTER) return given;
  const LX_Image_File_Kind kind = LX_Image_File_Type(file.path);
  return kind.by_bytes && kind.type ? kind.type : given;
}

// Every change of an image list counts here, so that an index made from
// the list is made again once it has changed.
std::uint64_t list_changes = 0;

// The name as given, or, when the file found has a name that differs only
// in case (a name written on a system that ignores case), the name with
// that file's own spelling, so that messages name the real file.
std::string existing_spelling(const char* file_name, const LX_Texture_File& file) {
  if (!file.found()) return file_name;
  const std::string_view given(file_name);
  const std::size_t cut = given.find_last_of("/\\");
  const std::string_view base = cut == std::string_view::npos ? given : given.substr(cut + 1);
  const std::size_t slash = file.path.rfind('/');
  const std::string_view real =
      slash == std::string::npos ? std::string_view(file.path) : std::string_view(file.path).substr(slash + 1);
  if (real == base || real.size() != base.size() || LX_Lower_Case(std::string(real)) != LX_Lower_Case(std::string(base)))
    return file_name;
  return std::string(given.substr(0, given.size() - base.size())) + std::string(real);
}

LX_Image_Node* append_node(const char* file_name, const LX_Texture_File& file, std::int16_t image_type,
                           LdToken alpha_source) {
  const std::string spelling = existing_spelling(file_name, file);
  auto* n = static_cast<LX_Image_Node*>(LX_Alloc_Mem("add_image_node()", 1, 0, sizeof(LX_Image_Node)));
  init_image_node_to_default(n);
  LX_Repoint_String(&n->file_name, spelling.c_str());
  if (file.found()) {
    LX_Repoint_String(&n->found_path, file.path.c_str());
    n->found_device = static_cast<std::uint64_t>(file.identity.device);
    n->found_inode = static_cast<std::uint64_t>(file.identity.inode);
  }
  n->image_type = held_type(file, image_type);
  n->alpha_source = alpha_source;
  n->reference_count = 1;
  LX_Image_Node** link = &curr_scene->image_nodes;
  while (*link) link = &(*link)->next;
  *link = n;
  ++list_changes;
  return n;
}

}  // namespace

LX_Image_Node* add_image_node(const char* file_name, const std::string& folder, std::int16_t image_type,
                              LdToken alpha_source) {
  if (!file_name || !*file_name) {
    Lx_Report_Error(LX_FATAL, "FATAL_IMG_0_LEN", "add_image_node()");
    return nullptr;
  }
  // Found before the node is made: a shortage in the search leaves nothing.
  return append_node(file_name, LX_Resolve_Texture_File(file_name, folder), image_type, alpha_source);
}

LX_Image_Node* LX_Add_Map_Node(const char* file_name, std::int16_t image_type, LdToken alpha_source) {
  return LX_Add_Image_Node_Of(file_name, LX_Texture_File{}, image_type, alpha_source);
}

LX_Image_Node* LX_Add_Image_Node_Of(const char* file_name, const LX_Texture_File& file, std::int16_t image_type,
                                    LdToken alpha_source) {
  if (!file_name || !*file_name) {
    Lx_Report_Error(LX_FATAL, "FATAL_IMG_0_LEN", "add_image_node()");
    return nullptr;
  }
  return append_node(file_name, file, image_type, alpha_source);
}

LX_Image_Node* LX_Add_Image_Node_Like(const LX_Image_Node* like, LdToken alpha_source) {
  LX_Texture_File file;
  if (like->found_path) {
    file.path = like->found_path;
    file.identity.device = static_cast<dev_t>(like->found_device);
    file.identity.inode = static_cast<ino_t>(like->found_inode);
  }
  return append_node(like->file_name, file, like->image_type, alpha_source);
}

const char* LX_Image_Source(const LX_Image_Node* node) {
  if (!node) return nullptr;
  return node->found_path ? node->found_path : node->file_name;
}

std::string LX_Image_Source_File(const char* source) {
  if (!source || !*source) return std::string();
  if (LX_Image_Node_Found_At(source)) return source;
  // Never a name looked for from the current folder.
  if (source[0] != '/') return std::string();
  for (const LX_Image_Node* n = curr_scene ? curr_scene->image_nodes : nullptr; n; n = n->next)
    if (!n->found_path && n->file_name && std::strcmp(n->file_name, source) == 0) return std::string();
  LX_File_Identity identity;
  return LX_Identify_File(source, &identity) ? std::string(source) : std::string();
}

const char* LX_Texture_Found_File(const char* texture) {
  const LdTexture* t = texture && curr_scene ? lookup_texture(texture) : nullptr;
  return t && t->kind == LX_TEXTURE_IMAGE && t->image_info.image ? t->image_info.image->found_path : nullptr;
}

std::string LX_Image_Name_From(const LX_Image_Node* node, const char* written_file, const char* caller) {
  if (!node || !node->file_name) return std::string();
  const std::string written = written_file ? written_file : "";
  if (node->found_path) return LX_Path_From(written, node->found_path, false);
  const std::string reference = LX_One_Line_Name(node->file_name);
  LX_Report_Texture_Missing(caller, node->file_name, written, reference);
  return node->file_name;
}

const LX_Image_Node* LX_Image_Node_Found_At(const std::string& found_path) {
  if (!curr_scene) return nullptr;
  // Made for one scene's list as it stands; an export asks once per
  // reference, and a large scene holds many images.
  static const LX_Scene* scene = nullptr;
  static std::uint64_t made_at = 0;
  static std::unordered_map<std::string, const LX_Image_Node*> by_file;
  if (scene != curr_scene || made_at != list_changes) {
    by_file.clear();
    for (const LX_Image_Node* n = curr_scene->image_nodes; n; n = n->next)
      if (n->file_name && n->found_path) by_file.emplace(n->found_path, n);
    scene = curr_scene;
    made_at = list_changes;
  }
  const auto found = by_file.find(found_path);
  return found == by_file.end() ? nullptr : found->second;
}

void init_image_node_to_default(LX_Image_Node* n) {
  *n = {};
  n->top_level = 12;
  n->lowest_level = 12;
  n->block_level = 12;
}

LX_Image_Node* find_image_node(const char* file_name, const std::string& folder, std::int16_t image_type,
                               LdToken alpha_source) {
  if (!file_name) return nullptr;
  return LX_Find_Image_Node_Of(file_name, LX_Resolve_Texture_File(file_name, folder), image_type, alpha_source);
}

LX_Image_Node* LX_Find_Image_Node_Of(const char* file_name, const LX_Texture_File& file, std::int16_t image_type,
                                     LdToken alpha_source) {
  if (!file_name) return nullptr;
  image_type = held_type(file, image_type);
  for (LX_Image_Node* n = curr_scene->image_nodes; n; n = n->next) {
    if (n->image_type != image_type || n->alpha_source != alpha_source) continue;
    const bool same = file.found() ? n->found_path && n->found_device == static_cast<std::uint64_t>(file.identity.device) &&
                                         n->found_inode == static_cast<std::uint64_t>(file.identity.inode)
                                   : !n->found_path && n->file_name && std::strcmp(n->file_name, file_name) == 0;
    if (same) return n;
  }
  return nullptr;
}

void delete_image_node(LX_Image_Node** link) {
  LX_Image_Node* node = *link;
  if (!node) return;
  if (!Lv_Doing_Init && node->file_name) {
    // Every texture with a callback hears of it, whether it uses the node or not.
    for (Comm_Type* t = curr_scene->textures.head; t; t = t->next) {
      auto* texture = static_cast<LdTexture*>(t->payload);
      if (!texture || !texture->callback.function) continue;
      LX_DisplayList_Callback_Info& cb = texture->callback;
      cb.event = 2;
      cb.name = t->name;
      cb.kind = Lt_TEXTURE;
      // The record's 32-bit client words cannot hold a pointer: the file
      // name comes as the first word of the scratch area.
      const char* scratch[4] = {node->file_name, nullptr, nullptr, nullptr};
      cb.function(&cb, scratch);
    }
  }
  for (LX_Image_Node** at = &curr_scene->image_nodes; *at; at = &(*at)->next)
    if (*at == node) {
      *at = node->next;
      break;
    }
  ++list_changes;
  Free_MIPmap_Memory(node);
  std::free(node->level[node->top_level][0]);
  if (node->postage_stamp) Free_SnapShotImage_Info(&node->postage_stamp);
  std::free(node->file_name);
  std::free(node->found_path);
  std::free(node->cache_path);
  std::free(node);
  *link = nullptr;
}

void LX_Free_Map_Image(LdTextureImageInfo* info) {
  if (!info) return;
  if (info->image) delete_image_node(&info->image);
  info->image = nullptr;
  info->usable = 0;
}

void remove_image_nodes() {
  while (curr_scene->image_nodes) {
    LX_Image_Node* n = curr_scene->image_nodes;
    delete_image_node(&n);
  }
}

namespace {

// One reference less; the node goes when nobody holds it.
void release_and_delete(LX_Image_Node* node) {
  if (!node) return;
  node->reference_count -= 1;
  if (node->reference_count <= 0) delete_image_node(&node);
}

}  // namespace

void Update_Image_Assignment(const char* file_name, const std::string& folder, std::int16_t image_type,
                             LdTextureImageInfo* info) {
  if (!file_name) {
    release_and_delete(info->image);
    info->image = nullptr;
    info->usable = 0;
    return;
  }
  // Resolved once for both the look-up and a new node.
  const LX_Texture_File file = LX_Resolve_Texture_File(file_name, folder);
  LX_Image_Node* node = LX_Find_Image_Node_Of(file_name, file, image_type, info->alpha_source);
  if (!node) {
    node = LX_Add_Image_Node_Of(file_name, file, image_type, info->alpha_source);
  } else if (node != info->image) {
    node->reference_count += 1;
  }
  if (node != info->image) release_and_delete(info->image);
  info->image = node;
  info->usable = 1;
}

void LX_Release_Image_Reference(LX_Image_Node* node) {
  if (node) node->reference_count -= 1;
}

void LX_Add_Image_Reference(LX_Image_Node* node) {
  if (node) node->reference_count += 1;
}

void init_texture_image_info(LdTextureImageInfo* info) {
  *info = {};
  info->window_corner2[0] = 1.0f;
  info->window_corner2[1] = 1.0f;
  info->wrap_u = 1;
  info->wrap_v = 1;
  info->mipmap_blur = 0.5f;
  info->alpha_source = Lt_TYPE1;
  info->chroma_key = {0.0f, 0.0f, 0.0f, 1.0f};
  info->window_width = 1.0f;
  info->window_height = 1.0f;
  info->window_extent = 1.0f;
  info->filter = LX_FILTER_MIPMAP;
  info->pyramid = 1;
  info->ewa_clamp = 20;
}

int LX_Compare_Texture_Info(const LdTextureImageInfo* a, const LdTextureImageInfo* b) {
  for (int i = 0; i < 3; ++i)
    if (a->window_corner1[i] != b->window_corner1[i] || a->window_corner2[i] != b->window_corner2[i]) return 0;
  if (a->usable != b->usable || a->wrap_u != b->wrap_u || a->wrap_v != b->wrap_v ||
      a->mipmap_blur != b->mipmap_blur || a->image != b->image || a->alpha_source != b->alpha_source)
    return 0;
  if (a->chroma_key.r != b->chroma_key.r || a->chroma_key.g != b->chroma_key.g ||
      a->chroma_key.b != b->chroma_key.b || a->chroma_key.a != b->chroma_key.a)
    return 0;
  for (int i = 0; i < 3; ++i)
    if (a->chroma_tolerance[i] != b->chroma_tolerance[i]) return 0;
  return a->invert == b->invert && a->filter == b->filter && a->pyramid == b->pyramid &&
         a->ewa_clamp == b->ewa_clamp;
}
