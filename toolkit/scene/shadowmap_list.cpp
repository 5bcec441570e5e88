// Shadow-map lists of lights: nodes, their settings, renaming, removal,
// copies, flushing of depth images, enumeration and listing.
#include "toolkit/scene/shadowmap_list.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/scene/enumerate.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/render_services.h"
#include "toolkit/scene/scene_record.h"

namespace {

// A map of this name cannot be renamed or removed on its own, but remove_all_shadowmaps still
// deletes it.
constexpr const char* kDefaultMap = "default";

bool empty(const char* s) { return !s || !*s; }

// Copies the terminator too, so "abc" takes 4 bytes. The node owns the copy and releases it with
// LX_Free_String.
char* copy_text(const char* text, const char* caller) {
  const std::size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(LX_Alloc_Mem(caller, 0, 0, static_cast<std::int64_t>(n)));
  std::memcpy(copy, text, n);
  return copy;
}

// Walks the links rather than the nodes, so the head needs no special case. A node that is not in
// the list changes nothing.
void unlink(LX_Shadowmap_Node* node, LX_Light_Struct* light) {
  for (LX_Shadowmap_Node** at = &light->shadow_maps; *at; at = &(*at)->next) {
    if (*at == node) {
      *at = node->next;
      return;
    }
  }
}

}  // namespace

// The checks come before the allocation, so a refused call returns null and leaves the list as it
// was. A null file name means "no file"; an empty one is an error.
LX_Shadowmap_Node* add_shadowmap_node(const char* name, const char* file_name, LX_Light_Struct* light) {
  static const char* const caller = "add_shadowmap_node()";
  if (file_name && !*file_name) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SM_NULL_FILENAME", caller);
    return nullptr;
  }
  if (empty(name)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SM_NULL_IDNAME", caller);
    return nullptr;
  }
  // Names are unique within one light only; two lights may each have a map of the same name.
  if (lookup_shadowmap_node(name, light)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SM_ASSOC", caller, name);
    return nullptr;
  }
  auto* node = static_cast<LX_Shadowmap_Node*>(LX_Alloc_Mem(caller, 1, 0, sizeof(LX_Shadowmap_Node)));
  node->name = copy_text(name, caller);
  node->file_name = file_name ? copy_text(file_name, caller) : nullptr;
  LX_Default_Common_Shadowmap_Params(&node->params);
  node->use_global_values = 1;
  // Appending keeps creation order, which the file writer, the copies and the listing all follow.
  LX_Shadowmap_Node** tail = &light->shadow_maps;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
  return node;
}

// Null arguments simply find nothing and report no error, so callers can use this as an existence
// test. The comparison is case-sensitive.
LX_Shadowmap_Node* lookup_shadowmap_node(const char* name, const LX_Light_Struct* light) {
  if (!name || !light) return nullptr;
  for (LX_Shadowmap_Node* n = light->shadow_maps; n; n = n->next)
    if (std::strcmp(n->name, name) == 0) return n;
  return nullptr;
}

// Releases the depth images but keeps the node and its settings. The slots are nulled and the
// flags that describe the images reset, so a second call finds nothing to free.
void Free_All_Shadowmap_Arrays(LX_Shadowmap_Node* node) {
  for (void*& face : node->faces) {
    if (face) Lv_Scene_Render_Seam.free_shadowmap_face(face);
    face = nullptr;
  }
  node->generated = 0;
  node->load_failed = 0;
}

// Creates a map when node is null, otherwise changes the given one; name is used only for
// creation. Each setting has a value that means "leave as is", so a caller can alter one thing, as
// the camera resolution of binary files does. Returns null only when the creation fails.
LX_Shadowmap_Node* LX_Change_Shadowmap(const char* name, LX_Shadowmap_Node* node, const char* file_name,
                                       std::int16_t file_given, const char* camera_name, std::int16_t camera_given,
                                       LX_Light_Struct* light, std::int16_t enabled, std::int32_t size,
                                       std::int16_t use_global_values, std::int16_t culling, const float* values) {
  static const char* const caller = "LX_Change_Shadowmap()";
  // An empty name counts as no file, so on an existing map it takes the file away, and on a new
  // one it avoids the empty-name error of add_shadowmap_node.
  const char* file = file_given && !empty(file_name) ? file_name : nullptr;
  if (node && file_given) {
    // Images belong to their file: giving "a.sm" to a map that already uses "a.sm" keeps them,
    // while another name or none frees them.
    const bool same = node->file_name && file && std::strcmp(node->file_name, file) == 0;
    if (!same) {
      LX_Free_String(&node->file_name);
      Free_All_Shadowmap_Arrays(node);
      if (file) node->file_name = copy_text(file, caller);
    }
  }
  if (!node) {
    node = add_shadowmap_node(name, file, light);
    if (!node) return nullptr;
  }
  // An empty camera name detaches the current camera.
  if (camera_given) node->camera = empty(camera_name) ? nullptr : find_camera(camera_name);
  // Disabling also releases the images; enabling again only sets the switch and does not bring
  // them back.
  if (enabled == 0) {
    Free_All_Shadowmap_Arrays(node);
    node->enabled = 0;
  } else if (enabled != LX_SM_KEEP_ENABLED) {
    node->enabled = enabled;
  }
  if (use_global_values != LX_SM_KEEP) node->use_global_values = use_global_values;
  if (culling != LX_SM_KEEP) node->params.culling_override = culling;
  // -1, 0 and 2 leave the resolution alone, 512 is stored as it is, and 40000 is clamped to 32767
  // to fit the 16-bit field.
  if (size > 2) node->params.resolution = static_cast<std::int16_t>(size > 32767 ? 32767 : size);
  if (values) {
    LX_Shadowmap_Common_Params& p = node->params;
    // Clamps before narrowing to 16 bits and drops the fraction: 4.7 gives 4, 40000 gives 32767.
    const auto whole = [](float v) { return static_cast<std::int16_t>(v > 32767.0f ? 32767 : static_cast<int>(v)); };
    // Each value is tested by itself, and one out of range is skipped without a report: an
    // attenuation of 1.5 keeps the old one while the rest still apply.
    if (values[0] >= 0.0f && values[0] <= 1.0f) p.attenuation = values[0];
    if (values[1] >= 1.0f) p.num_samples = whole(values[1]);
    if (values[2] >= 0.0f) p.res_factor = values[2];
    if (values[3] >= 0.0f) p.bias0 = values[3];
    if (values[4] >= 0.0f) p.bias1 = values[4];
    if (values[5] >= 1.0f) p.min_samples = whole(values[5]);
    if (values[6] >= 0.0f) p.min_size = values[6];
  }
  // Keeps bias1 at or above bias0, whichever of them changed. With bias0 0.5 and bias1 0.2, bias1
  // becomes 0.5; the error is reported, but the other changes stand and the node is returned.
  if (node->params.bias1 < node->params.bias0) {
    node->params.bias1 = node->params.bias0;
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SM_BIAS_ERR", caller);
  }
  return node;
}

// Returns 1 on success and 0 on failure, the opposite of remove_shadowmap_node.
int rename_shadowmap_node(LX_Light_Struct* light, const char* old_name, const char* new_name) {
  static const char* const caller = "rename_shadowmap_node()";
  LX_Shadowmap_Node* node = lookup_shadowmap_node(old_name, light);
  if (!node) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_SHADOWMAP", caller, old_name ? old_name : "");
    return 0;
  }
  // old_name cannot be null here, since the lookup above would have found nothing.
  if (std::strcmp(old_name, kDefaultMap) == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SM_RENAME", caller);
    return 0;
  }
  // Renaming a map to its present name is refused too, because the lookup finds the map itself.
  if (lookup_shadowmap_node(new_name, light)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SM_ASSOC", caller, new_name);
    return 0;
  }
  LX_Repoint_String(&node->name, new_name);
  return 1;
}

// Deletes without asking about the name. The node must leave the list before it is freed, since
// unlink reads its next pointer.
void delete_shadowmap_node(LX_Shadowmap_Node* node, LX_Light_Struct* light) {
  Free_All_Shadowmap_Arrays(node);
  unlink(node, light);
  LX_Free_String(&node->name);
  LX_Free_String(&node->file_name);
  std::free(node);
}

// The guarded way to delete: it refuses null and the default map with 1, and returns 0 once the
// node is gone.
int remove_shadowmap_node(LX_Shadowmap_Node* node, LX_Light_Struct* light) {
  static const char* const caller = "remove_shadowmap_node()";
  if (!node) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SM_DEL_NULL", caller);
    return 1;
  }
  if (std::strcmp(node->name, kDefaultMap) == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SM_REMOVE", caller);
    return 1;
  }
  delete_shadowmap_node(node, light);
  return 0;
}

void remove_all_shadowmaps(LX_Light_Struct* light) {
  if (!light) return;
  while (light->shadow_maps) delete_shadowmap_node(light->shadow_maps, light);
}

// Images are not copied: a copy with a file is loaded from it.
int LX_Copy_Shadowmaps(LX_Light_Struct* source, LX_Light_Struct* target, void*) {
  // Stops at the first map that cannot be added, for instance because the target already has that
  // name; maps added before it stay in the target.
  for (LX_Shadowmap_Node* n = source->shadow_maps; n; n = n->next) {
    LX_Shadowmap_Node* copy = add_shadowmap_node(n->name, n->file_name, target);
    if (!copy) return 1;
    // A file that cannot be read does not fail the copy; the new node stays in the list, marked as
    // failed.
    if (copy->file_name && !Lv_Scene_Render_Seam.read_shadowmap_images(copy->file_name, copy)) copy->load_failed = 1;
  }
  return 0;
}

// Clears the pointers because the file writer and the listing read the camera's name through them.
// It has to run while the camera is still valid, as the comparison reads that name as well.
void remove_camera_from_shadowmaps(const char* camera) {
  if (!camera || !curr_scene) return;
  for (Comm_Type* l = curr_scene->lights.head; l; l = l->next) {
    if (!l->payload) continue;
    for (LX_Shadowmap_Node* n = LX_Light_Of(l)->shadow_maps; n; n = n->next)
      if (n->camera && n->camera->name && std::strcmp(n->camera->name, camera) == 0) n->camera = nullptr;
  }
}

// Without names it flushes the maps of every light, with a light that light's maps, with both a
// single map. A map without its light is an error, since map names repeat between lights. Nodes
// and file names stay.
int LX_Flush_Shadowmaps(const char* light_name, const char* map) {
  static const char* const caller = "LX_Flush_Shadowmaps()";
  if (!light_name) {
    if (map) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_SM_NO_LITENAME", caller, map);
      return 1;
    }
    for (Comm_Type* l = curr_scene->lights.head; l; l = l->next)
      for (LX_Shadowmap_Node* n = LX_Light_Of(l)->shadow_maps; n; n = n->next) Free_All_Shadowmap_Arrays(n);
    return 0;
  }
  Comm_Type* light = find_light(light_name);
  if (!light) return 1;
  LX_Light_Struct* l = LX_Light_Of(light);
  if (map) {
    LX_Shadowmap_Node* n = lookup_shadowmap_node(map, l);
    if (!n) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_SHADOWMAP", caller, map);
      return 1;
    }
    Free_All_Shadowmap_Arrays(n);
    return 0;
  }
  for (LX_Shadowmap_Node* n = l->shadow_maps; n; n = n->next) Free_All_Shadowmap_Arrays(n);
  return 0;
}

// The first pass counts and sizes the matches, the second calls back. The pattern is matched
// against light names only; a matching light contributes all its maps.
int LX_Enumerate_Shadowmaps_List(const char* pattern, std::int16_t match_flags, int, LX_Enum_Callback callback,
                                 std::int32_t client_param, void* client_data) {
  LX_Enum_Info_Struct info;
  LX_Setup_Enum_Info_Struct(&info, client_param, client_data);
  info.kind = Lt_LIGHT;
  info.sub_kind = Lt_SHADOWMAP;
  // (light, map) names taken before any callback, which may remove either.
  std::vector<std::pair<std::string, std::string>> entries;
  for (Comm_Type* l = curr_scene->lights.head; l; l = l->next) {
    const int m = LX_Enum_Match(pattern, match_flags, l->name);
    // A negative match result ends the enumeration before any callback has run.
    if (m < 0) return 0;
    if (!m) continue;
    for (LX_Shadowmap_Node* n = LX_Light_Of(l)->shadow_maps; n; n = n->next) {
      info.count += 1;
      // The light's name is counted once per map, with its terminator: a light "key" with two maps
      // adds 4 + 4 = 8 bytes.
      info.name_bytes += static_cast<std::int32_t>(std::strlen(l->name) + 1);
      info.second_name_bytes += static_cast<std::int32_t>(std::strlen(n->name) + 1);
      if (callback) entries.emplace_back(l->name, n->name);
    }
  }
  // Without a callback this is a plain count query.
  if (!callback) return info.count;
  // With no match the callback still runs once, with a count of 0, and its result is ignored.
  if (info.count == 0) {
    callback(&info);
    return 0;
  }
  for (const auto& [light_name, map_name] : entries) {
    // Looked up afresh by name, as an earlier callback may have deleted the light or the map; such
    // an entry is skipped and does not advance the index.
    Comm_Type* l = lookup_name(&curr_scene->lights, light_name.c_str());
    LX_Shadowmap_Node* n = l ? lookup_shadowmap_node(map_name.c_str(), LX_Light_Of(l)) : nullptr;
    if (!n) continue;
    info.name = l->name;
    info.node = l;
    info.second_name = n->name;
    info.sub_node = n;
    // A nonzero result stops the calls, yet the function still returns the full count of the first
    // pass.
    if (callback(&info) != 0) break;
    info.index += 1;
  }
  return info.count;
}

void list_shadowmap_info(Comm_Type* light) {
  int shown = 0;
  for (const LX_Shadowmap_Node* n = LX_Light_Of(light)->shadow_maps; n; n = n->next) {
    // The heading comes before the first map and a blank line between maps, so a light without
    // maps prints nothing.
    if (shown++ == 0)
      more_printf("\t\tShadow maps:\n");
    else
      more_printf("\n");
    const LX_Shadowmap_Common_Params& p = n->params;
    int faces = 0;
    // Adds 1 for each face slot that holds an image.
    for (void* f : n->faces) faces += f != nullptr;
    more_printf("\t\t\tIdentification name = \"%s\"\n", n->name);
    more_printf("\t\t\t\tShadow map filename = %s\n", n->file_name ? n->file_name : "none specified");
    more_printf("\t\t\t\tEnabled state = ");
    print_on_off(n->enabled);
    more_printf("\n\t\t\t\tThe shadowmap %s generated/loaded\n", n->generated ? "is" : "has not been");
    more_printf("\t\t\t\tThe shadowmap has %d shadowmap images\n", faces);
    more_printf("\t\t\t\tXY Resolution = %d\n", p.resolution);
    more_printf("\t\t\t\t'Use global values' flag = ");
    print_on_off(n->use_global_values);
    more_printf("\n");
    if (n->camera) more_printf("\t\t\t\tCamera '%s' is used for the shadowmap's creation\n", n->camera->name);
    more_printf("\t\t\t\tCulling override: ");
    print_token_name(Convert_CullingType_To_LdToken(p.culling_override));
    more_printf("\n");
    more_printf("\t\t\t\tAmbient Attenuation = %g\n", static_cast<double>(p.attenuation));
    more_printf("\t\t\t\tNumber of Samples = %d\n", p.num_samples);
    more_printf("\t\t\t\tRes Factor = %g\n", static_cast<double>(p.res_factor));
    more_printf("\t\t\t\tBias0 = %g, Bias1 = %g\n", static_cast<double>(p.bias0), static_cast<double>(p.bias1));
    more_printf("\t\t\t\tMinimum Samples = %d\n", p.min_samples);
    more_printf("\t\t\t\tMinimum Size = %g\n", static_cast<double>(p.min_size));
  }
}
