// The default channel trees of instances and cameras, the lookup of an
// owner's chain by kind and name, and the API calls that build the default
// trees and ask whether an owner has active channels.
#include <cstdarg>
#include <string>

#include "toolkit/animation/channel_trees.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

// Row order carries the tree: a level-2 row hangs under the nearest level-1 row above it, so the
// first X, Y and Z belong to the position and the second three to the scale. Moving a row can give
// it another parent.
constexpr LX_Default_Channel_Row kInstanceChannels[] = {
    {0, "Transform", &Lt_TRANSFORM, 1},
    {1, "Position, XYZ", &Lt_TRANSLATE, 0},
    {2, "X", &Lt_XTRANSLATE, 0},
    {2, "Y", &Lt_YTRANSLATE, 0},
    {2, "Z", &Lt_ZTRANSLATE, 0},
    {1, "Rotation, Quaternion", &Lt_QUATROTATE, 0},
    {1, "Scale, XYZ", &Lt_SCALE, 0},
    {2, "X", &Lt_XSCALE, 0},
    {2, "Y", &Lt_YSCALE, 0},
    {2, "Z", &Lt_ZSCALE, 0},
    {0, nullptr, nullptr, 0},
};

// Field-Of-View is at level 0, so it becomes a sibling of Transform and is owned by the camera
// directly, while Roll is still a child of Transform. The full table makes 11 channels.
constexpr LX_Default_Channel_Row kCameraChannels[] = {
    {0, "Transform", &Lt_TRANSFORM, 1},
    {1, "Position, XYZ", &Lt_TRANSLATE, 0},
    {2, "X", &Lt_XTRANSLATE, 0},
    {2, "Y", &Lt_YTRANSLATE, 0},
    {2, "Z", &Lt_ZTRANSLATE, 0},
    {1, "Look At, XYZ", &Lt_LOOKAT, 0},
    {2, "X", &Lt_XLOOKAT, 0},
    {2, "Y", &Lt_YLOOKAT, 0},
    {2, "Z", &Lt_ZLOOKAT, 0},
    {1, "Roll", &Lt_ROLL, 0},
    {0, "Field-Of-View", &Lt_FOV, 0},
    {0, nullptr, nullptr, 0},
};

// Sizes last_of_level, so the accepted levels are 0 to 7; rows of a deeper table are skipped
// unless this grows.
constexpr int kMaxTableLevels = 8;

bool owner_kind_accepted(LdToken kind) {
  return kind == Lt_INSTANCE || kind == Lt_LIGHT || kind == Lt_CAMERA || kind == Lt_SURFACE || kind == Lt_TEXTURE;
}

}  // namespace

// Walks the table once, remembering the latest channel made at each level. For the instance table,
// Transform fills slot 0, Position fills slot 1 and takes X, Y and Z as children, then Rotation
// and later Scale overwrite slot 1, so the last three rows land under Scale. When every allocation
// succeeds the result is 10.
int lx_anim_add_default_channels(void* owner, LdToken owner_kind, void* texture_layer, Comm_Type** chain,
                                 const LX_Default_Channel_Row* table) {
  // A chain that holds channels is left as it is, not merged with the table, so a repeated call
  // adds nothing.
  if (!chain || *chain) return 0;
  Comm_Type* last_of_level[kMaxTableLevels] = {};
  int made = 0;
  for (const LX_Default_Channel_Row* row = table; row->name; ++row) {
    if (row->level < 0 || row->level >= kMaxTableLevels) continue;
    // A row with no channel yet at the level above has nowhere to hang and is left out.
    if (row->level > 0 && !last_of_level[row->level - 1]) continue;
    // Row names repeat within a table (X occurs twice) and across owners, so each serves only as
    // the base of a unique name.
    const std::string name = LX_MakeHandleNameUnique(Lt_ANIMCHAN, row->name);
    Comm_Type* parent = row->level > 0 ? last_of_level[row->level - 1] : nullptr;
    Comm_Type* node = LX_Alloc_AnimChannel_Node(name.c_str(), parent ? &parent->children : chain);
    if (!node) continue;
    LX_AnimChannel_Struct* ch = LX_Channel_Of(node);
    if (parent) {
      ch->parent = parent;
      ch->parent_kind = Lt_ANIMCHAN;
    } else {
      // Only top-level channels point at the owner and carry the texture layer. Deeper ones point
      // at their parent channel, so giving a tree to another owner means repointing just the top
      // level.
      ch->parent = owner;
      ch->parent_kind = owner_kind;
      ch->texture_layer = texture_layer;
    }
    ch->opened = row->opened;
    ch->type = *row->type;
    last_of_level[row->level] = node;
    ++made;
  }
  return made;
}

int LX_Anim_AddDefaultInstanceAnimChannels(Comm_Type* instance) {
  if (!instance || !LX_Instance_Of(instance)) return 0;
  return lx_anim_add_default_channels(instance, Lt_INSTANCE, nullptr, &LX_Instance_Of(instance)->anim_channels,
                                      kInstanceChannels);
}

int LX_Anim_AddDefaultCameraAnimChannels(Comm_Type* camera) {
  if (!camera || !LX_Camera_Of(camera)) return 0;
  return lx_anim_add_default_channels(camera, Lt_CAMERA, nullptr, &LX_Camera_Of(camera)->anim_channels,
                                      kCameraChannels);
}

// A non-null result says that the owner exists, not that it has channels: the head it points at
// may be null. The address lies inside the owner's record, so it must not be kept beyond the
// owner's life.
Comm_Type** LX_Lookup_Animation_Channel_Chain(LdToken kind, const char* name) {
  if (kind == Lt_CAMERA) {
    Comm_Type* node = lookup_name(&curr_scene->cameras, name);
    return node && LX_Camera_Of(node) ? &LX_Camera_Of(node)->anim_channels : nullptr;
  }
  if (kind == Lt_INSTANCE) {
    Comm_Type* node = lookup_name(&curr_scene->instances, name);
    return node && LX_Instance_Of(node) ? &LX_Instance_Of(node)->anim_channels : nullptr;
  }
  if (kind == Lt_LIGHT) {
    Comm_Type* node = lookup_name(&curr_scene->lights, name);
    return node && LX_Light_Of(node) ? &LX_Light_Of(node)->anim_channels : nullptr;
  }
  if (kind == Lt_SURFACE) {
    Surface_Type* surface = lookup_surface(name);
    return surface ? &surface->channels : nullptr;
  }
  // Textures keep no channels of their own in this build.
  if (kind == Lt_TEXTURE) return nullptr;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN", "LX_Lookup_Animation_Channel_Ptr()", LX_Token_Text(kind));
  return nullptr;
}

// Folds two cases into null: no such owner, and an owner whose chain is empty. A caller that must
// tell them apart needs the chain's address instead.
Comm_Type* LX_Lookup_Animation_Channel_Ptr(LdToken kind, const char* name) {
  Comm_Type** chain = LX_Lookup_Animation_Channel_Chain(kind, name);
  return chain ? *chain : nullptr;
}

// Kind and name are checked before va_start, so those failures can return directly. Once the list
// is open, every exit from the loop is a break, so that va_end runs. Trees built before a later
// option fails are kept.
int Lx_AddDefaultAnimationChannels(const void* kind_word, const char* name, ...) {
  constexpr const char* kCaller = "Lx_AddDefaultAnimationChannels()";
  LX_Init_Lx_Function(kCaller);
  const LdToken kind = LX_Lookup_Token(kCaller, kind_word);
  if (!kind) return 1;
  if (!owner_kind_accepted(kind)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN", kCaller, LX_Token_Text(kind));
    return 1;
  }
  if (!LX_Check_Name(kCaller, name, 0)) return 1;
  va_list ap;
  va_start(ap, name);
  LX_Arg_List list(ap);
  int status = 0;
  for (;;) {
    LdToken entry = nullptr;
    const int step = LX_Next_Option(kCaller, list, &entry);
    if (step == LX_LIST_END) break;
    if (step == LX_LIST_FAILED) {
      status = 1;
      break;
    }
    if (entry != Lt_ALL) {
      // A nonzero result ends the call as failed; zero lets reading go on with the next option.
      if (LX_ShowError_And_SkiptoNext(kCaller, entry, list)) {
        status = 1;
        break;
      }
      continue;
    }
    // Only instances and cameras have a default tree here. For the other accepted kinds, or a name
    // that is not found, the option is taken and nothing is built.
    if (kind == Lt_INSTANCE) {
      if (Comm_Type* node = lookup_name(&curr_scene->instances, name)) LX_Anim_AddDefaultInstanceAnimChannels(node);
    } else if (kind == Lt_CAMERA) {
      if (Comm_Type* node = lookup_name(&curr_scene->cameras, name)) LX_Anim_AddDefaultCameraAnimChannels(node);
    }
    const int after = LX_After_Values(kCaller, list, entry);
    if (after == LX_LIST_END) break;
    if (after == LX_LIST_FAILED) {
      status = 1;
      break;
    }
  }
  va_end(ap);
  return status;
}

int Lx_NodeHasActiveChannels(const void* kind_word, const char* name, std::int16_t exclude_noise,
                             std::int16_t* result, const void* end) {
  constexpr const char* kCaller = "Lx_NodeHasActiveChannels()";
  LX_Init_Lx_Function(kCaller);
  // Cleared before the checks, so that a failed call leaves 0 rather than the caller's old value.
  if (result) *result = 0;
  if (end) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CMDEND_EXPECTED2", kCaller);
    return 1;
  }
  const LdToken kind = LX_Lookup_Token(kCaller, kind_word);
  if (!kind) return 1;
  if (!owner_kind_accepted(kind)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN", kCaller, LX_Token_Text(kind));
    return 1;
  }
  if (!LX_Check_Name(kCaller, name, 0)) return 1;
  // LX_HasActiveChannels returns at once when the flag is already set, so it must start at 0. An
  // owner that is not found gives a null chain and is no error: the status is still 0.
  std::int16_t flag = 0;
  LX_HasActiveChannels(&flag, exclude_noise, LX_Lookup_Animation_Channel_Ptr(kind, name));
  if (result) *result = flag;
  return 0;
}
