// The instance block of binary scene files (see instance_bdf.h).
#include "toolkit/geometry/instance_bdf.h"

#include <cstring>
#include <string>

#include "toolkit/geometry/object_bdf.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/bdf_codes.h"
#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/scene/animation_services.h"
#include "toolkit/scene/bdf_names.h"
#include "toolkit/scene/channel_record.h"
#include "toolkit/scene/enumerate.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/render_params_bdf.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

// Writes the current scene's instances as blocks of numbered packets and rebuilds instances from
// such blocks, with one set of packet codes serving both directions. Packet order matters: the
// reader can make the node only once it has the name and then the master, and every later packet
// fills that node in. Links to parents and to disabled instances are recorded by name through
// LX_BDF_AddResolveInfo instead of being looked up on the spot. Helpers for light overrides and
// automatic maps handle the nested blocks, and a nonzero result from any step stops the whole
// write or read.
constexpr std::uint16_t kInstName = 17;
constexpr std::uint16_t kInstMaster = 6;
constexpr std::uint16_t kInstParent = 18;
constexpr std::uint16_t kInstParentKind = 19;
constexpr std::uint16_t kInstMatrix = 3;
constexpr std::uint16_t kInstSurface = 7;
constexpr std::uint16_t kInstFlags = 2345;
constexpr std::uint16_t kInstCulling = 2029;
constexpr std::uint16_t kInstOpened = 20;
constexpr std::uint16_t kInstChannelsOpened = 25;
// Only the reader knows this code: it consumes the matrix and drops it, and the writer here does
// not produce it.
constexpr std::uint16_t kInstOldMatrix = 21;
constexpr std::uint16_t kInstLightBlock = 1014;
constexpr std::uint16_t kInstReflectBlock = 1100;
constexpr std::uint16_t kInstCubicalBlock = 1102;
constexpr std::uint16_t kInstChannelBlock = 1114;

// The flag bits in the order of packet 2345.
constexpr std::int16_t kInstFlagBits[4] = {LX_ATTR_CASTS_SHADOWS, LX_ATTR_SHADOWED, LX_ATTR_HIDDEN,
                                           LX_ATTR_INHERIT_HIDDEN};
// The light-override components in the order of packet 12.
constexpr std::int16_t kInstLightParts[3] = {LX_CODE_ILLUMINATION, LX_CODE_DIFFUSE, LX_CODE_SPECULAR};

// Takes the value by copy so that callers can pass expressions, since the packet writer wants an
// address.
int inst_put_short(LX_BDF_Writer* f, std::uint16_t opcode, std::int16_t v) {
  return LX_FileWritePacket_Short(f, 1, opcode, &v);
}

// Writes one block per override, so an empty list writes nothing and succeeds. The light's name
// goes before the switches because inst_read_override applies a switch only when it already holds
// a name.
int inst_write_overrides(LX_BDF_Writer* f, const LX_Light_Override* o) {
  for (; o; o = o->next) {
    const std::int16_t parts[3] = {o->illumination, o->diffuse, o->specular};
    if (LX_FileWrite_BlockBegin(f, kInstLightBlock) || LX_FileWritePacket_String(f, 9, o->light_name) ||
        LX_FileWritePacket_Short(f, 3, 12, parts) || LX_FileWrite_BlockEnd(f, kInstLightBlock))
      return 1;
  }
  return 0;
}

// The disabled list is a nested block, written only when it has entries. The chain stops at the
// first step that fails, and the result is reduced to 0 or 1.
int inst_write_reflectmap(LX_BDF_Writer* f, const LX_AutoReflectMap_Attributes* a) {
  return LX_FileWrite_BlockBegin(f, kInstReflectBlock) || (a->disabled && LX_Write_BDF_DisabledInstList(f, a->disabled)) ||
                 inst_put_short(f, 2407, a->use_global_values) ||
                 LX_BDF_Write_Common_AutoReflectMaps_Params(f, &a->params) ||
                 LX_FileWrite_BlockEnd(f, kInstReflectBlock)
             ? 1
             : 0;
}

// Follows the same pattern as inst_write_reflectmap, but the switch for the global values has its
// own code, 2408 instead of 2407, and the origin offset is added. inst_read_automap tells the two
// kinds apart by these codes.
int inst_write_cubenvmap(LX_BDF_Writer* f, const LX_AutoCubEnvMap_Attributes* a) {
  return LX_FileWrite_BlockBegin(f, kInstCubicalBlock) ||
                 (a->disabled && LX_Write_BDF_DisabledInstList(f, a->disabled)) ||
                 inst_put_short(f, 2408, a->use_global_values) ||
                 LX_FileWritePacket_Vertex(f, 1, 2409, &a->origin_offset.x) ||
                 LX_BDF_Write_Common_AutoReflectMaps_Params(f, &a->params) ||
                 LX_FileWrite_BlockEnd(f, kInstCubicalBlock)
             ? 1
             : 0;
}

// One light-override block: the light's name, then its three switches;
// each switch that is off turns that part of the light off for the instance.
int inst_read_override(LX_BDF_Reader* f, const char* path, Comm_Type* node) {
  // Kept outside the packet handler because the name and the switches arrive in separate packets.
  std::string light;
  return LX_BDF_Read_Block(f, path, kInstLightBlock, [&](std::uint16_t op, std::int32_t length) {
    // A nested block carries LX_BDF_BLOCK_LENGTH in place of a byte count; none is expected inside
    // an override.
    if (length == LX_BDF_BLOCK_LENGTH) return LX_BDF_PACKET_UNKNOWN;
    if (op == 9) {
      if (LX_FileRead_String(f, &light)) return LX_BDF_PACKET_FAILED;
      light = LX_BDF_TranslateName(LX_CODE_LIGHT, light.c_str());
      return LX_BDF_PACKET_READ;
    }
    if (op != 12) return LX_BDF_PACKET_UNKNOWN;
    // Only switches that are 0 have an effect. With parts {1, 0, 1}, change_disabled_light is
    // called once, for LX_CODE_DIFFUSE; with {1, 1, 1} nothing is recorded for the light.
    std::int16_t parts[3] = {1, 1, 1};
    if (LX_FileRead_Short(f, 3, parts)) return LX_BDF_PACKET_FAILED;
    for (int i = 0; i < 3; ++i)
      if (parts[i] == 0 && !light.empty()) change_disabled_light(node, light.c_str(), kInstLightParts[i], 0);
    return LX_BDF_PACKET_READ;
  });
}

// An automatic-map block: its disabled instances, its own switches and the
// common parameters.
template <typename Attributes>
int inst_read_automap(LX_BDF_Reader* f, const char* path, std::uint16_t block, const char* name, Attributes* a,
                      bool reflection) {
  return LX_BDF_Read_Block(f, path, block, [&](std::uint16_t op, std::int32_t length) {
    if (length == LX_BDF_BLOCK_LENGTH) {
      if (op != LX_BDF_DISABLED_LIST_BLOCK) return LX_BDF_PACKET_UNKNOWN;
      return LX_BDF_Read_AutoRefMap_DisabledInstList(f, path, name, reflection ? 1 : 0) ? LX_BDF_PACKET_FAILED
                                                                                          : LX_BDF_PACKET_READ;
    }
    // The common parameters get the first try at each packet. A negative result means the code is
    // not one of theirs and the checks below go on; 0 means the packet was read, and a positive
    // value that reading failed.
    const int common = LX_BDF_Read_Common_AutoReflectMaps_Param(f, op, &a->params);
    if (common >= 0) return common ? LX_BDF_PACKET_FAILED : LX_BDF_PACKET_READ;
    if (reflection && op == 2407) return LX_FileRead_Short(f, 1, &a->use_global_values) ? 1 : 0;
    // Compiled only for attribute types that have an origin_offset, so the one template can serve
    // both kinds of map.
    if constexpr (requires { a->origin_offset; }) {
      if (op == 2408) return LX_FileRead_Short(f, 1, &a->use_global_values) ? 1 : 0;
      if (op == 2409) return LX_FileRead_Vertex(f, 1, &a->origin_offset.x) ? 1 : 0;
    }
    return LX_BDF_PACKET_UNKNOWN;
  });
}

}  // namespace

// The names use the same code as an instance's own name, 17; the enclosing block tells them apart.
// The callers here test the list first, so they leave out the block when there are no entries.
int LX_Write_BDF_DisabledInstList(LX_BDF_Writer* f, const LX_Disabled_Instance* list) {
  if (LX_FileWrite_BlockBegin(f, LX_BDF_DISABLED_LIST_BLOCK)) return 1;
  for (; list; list = list->next)
    if (LX_FileWritePacket_String(f, kInstName, list->name)) return 1;
  return LX_FileWrite_BlockEnd(f, LX_BDF_DISABLED_LIST_BLOCK);
}

// Only records each name against the owning instance. Instances are written in list order, so a
// disabled instance may well come later in the file than the one that names it.
int LX_BDF_Read_AutoRefMap_DisabledInstList(LX_BDF_Reader* f, const char* path, const char* instance,
                                            int reflection) {
  const std::int16_t code = reflection ? LX_BDF_RESOLVE_REFLECTMAP_DISABLED : LX_BDF_RESOLVE_CUBENVMAP_DISABLED;
  return LX_BDF_Read_Block(f, path, LX_BDF_DISABLED_LIST_BLOCK, [&](std::uint16_t op, std::int32_t length) {
    if (op != kInstName || length == LX_BDF_BLOCK_LENGTH) return LX_BDF_PACKET_UNKNOWN;
    std::string name;
    if (LX_FileRead_String(f, &name)) return LX_BDF_PACKET_FAILED;
    LX_BDF_AddResolveInfo(code, instance, name.c_str(), nullptr, path);
    return LX_BDF_PACKET_READ;
  });
}

// Writes one instance's block. Name and master come first, as LX_Read_BDF_Instance needs them in
// that order before it accepts anything else. Optional parts are left out when the instance lacks
// them, while matrix, flags and culling are always written, with fallback values where needed.
int LX_Write_BDF_Instance(LX_BDF_Writer* f, const LX_BDF_Write_Context* context, Comm_Type* node) {
  const LX_Instance_Struct* rec = LX_Instance_Of(node);
  const LX_Instance_Attributes* attr = rec->attributes;
  const LX_AutoReflectMap_Attributes* reflectmap = LX_AutoReflectMap_View(attr);
  const LX_AutoCubEnvMap_Attributes* cubenvmap = LX_AutoCubEnvMap_View(attr);
  const Comm_Type* parent = node->state == 1 ? search_for_parent(node) : nullptr;
  // Written in place of the matrix when the node has none.
  LdMatrix identity{};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
  // Each slot holds the flag's own bit value or 0, not 1 or 0; the reader tests only for nonzero.
  // Without attributes all four stay 0.
  std::int16_t flags[4] = {};
  for (int i = 0; i < 4; ++i)
    if (attr && (attr->flags & kInstFlagBits[i])) flags[i] = kInstFlagBits[i];
  const std::int16_t culling = Convert_CullingType_To_BDF_Token(attr ? attr->culling_override : 489);
  // The steps run left to right and stop at the first failure. A missing master is written as an
  // empty name, which makes the reader take the world or a null instance. The parent's name must
  // precede its kind, because the reader records the link when the kind arrives; kind 0 stands for
  // an object, 1 for an instance.
  const int failed =
      LX_FileWrite_BlockBegin(f, LX_BDF_INSTANCE_BLOCK) || LX_FileWritePacket_String(f, kInstName, node->name) ||
      LX_FileWritePacket_String(f, kInstMaster, rec->master ? rec->master->name : "") ||
      (parent && (LX_FileWritePacket_String(f, kInstParent, parent->name) ||
                  inst_put_short(f, kInstParentKind, parent->state == -1 ? 0 : 1))) ||
      LX_FileWritePacket_Matrix(f, kInstMatrix, node->matrix ? node->matrix : &identity) ||
      (rec->surface && LX_FileWritePacket_String(f, kInstSurface, rec->surface->name)) ||
      LX_FileWritePacket_Short(f, 4, kInstFlags, flags) || inst_put_short(f, kInstCulling, culling) ||
      inst_put_short(f, kInstOpened, rec->opened) || (attr && inst_write_overrides(f, attr->light_overrides)) ||
      (rec->txtr_params && LX_Write_BDF_TxtrParameterization(f, rec->txtr_params)) ||
      (rec->axes && LX_BDF_Write_LdAxis(f, rec->axes)) ||
      (reflectmap && inst_write_reflectmap(f, reflectmap)) || (cubenvmap && inst_write_cubenvmap(f, cubenvmap)) ||
      inst_put_short(f, kInstChannelsOpened, rec->channels_opened) ||
      (context->anim && rec->anim_channels &&
       Lv_Scene_Animation_Seam.write_bdf_channels(f, context->path, rec->anim_channels)) ||
      LX_FileWrite_BlockEnd(f, LX_BDF_INSTANCE_BLOCK);
  return failed ? 1 : 0;
}

// With a pattern, only instances whose names match it are written; without one, all are. The first
// failure ends the loop, leaving the remaining instances unwritten.
int LX_Write_BDF_Instances(LX_BDF_Writer* f, const LX_BDF_Write_Context* context) {
  for (Comm_Type* n = curr_scene->instances.head; n; n = n->next) {
    if (context->pattern && LX_Enum_Match(context->pattern, 0, n->name) != 1) continue;
    if (LX_Write_BDF_Instance(f, context, n)) return 1;
  }
  return 0;
}

// Reads one instance block in two stages: until the node exists only the name and then the master
// are taken, and afterwards each packet goes straight into the node. Parts already stored stay in
// the scene when a later packet fails.
int LX_Read_BDF_Instance(LX_BDF_Reader* f, const LX_BDF_Read_Context* context) {
  static const char* const caller = "LX_Read_BDF_Instance()";
  const char* path = context->path;
  LX_Scene* s = curr_scene;
  std::string name, parent;
  bool named = false;
  bool opened_read = false;
  bool channels_cleared = false;
  Comm_Type* node = nullptr;
  bool skip_rest = false;
  // A packet passed over without a warning (its byte count then matches).
  const auto pass = [&](std::uint16_t op, std::int32_t length) {
    return LX_Read_BDF_SkipPacket(f, path, op, length, 0) ? LX_BDF_PACKET_FAILED : LX_BDF_PACKET_READ;
  };
  const int failed = LX_BDF_Read_Block(f, path, LX_BDF_INSTANCE_BLOCK, [&](std::uint16_t op, std::int32_t length) {
    const bool block = length == LX_BDF_BLOCK_LENGTH;
    // A master before the name, or a second name before the master, matches neither test below and
    // is passed over with a warning.
    if (!node) {
      if (op == kInstName && !block && !named) {
        if (LX_FileRead_String(f, &name)) return LX_BDF_PACKET_FAILED;
        named = true;
        // A name already taken in the scene is replaced by a unique one, so the existing instance
        // is not touched. The world is exempt, because its block is meant to reach the existing
        // world node below.
        if (name != LX_WORLD_NAME && lookup_name(&s->instances, name.c_str()))
          name = LX_BDF_Make_Unique_Name(LX_CODE_INSTANCE, name.c_str());
        return LX_BDF_PACKET_READ;
      }
      if (op == kInstMaster && !block && named) {
        std::string master;
        if (LX_FileRead_String(f, &master)) return LX_BDF_PACKET_FAILED;
        // A named master gives an instance of that object. An empty one gives the scene's world
        // when the name is the world's and the world exists, else a null instance.
        if (!master.empty())
          node = add_instance(LX_BDF_TranslateName(LX_CODE_OBJECT, master.c_str()), name.c_str());
        else if (name == LX_WORLD_NAME && s->world)
          node = s->world;
        else
          node = create_null_instance(name.c_str());
        // Failing here is just the way out of the block reader; skip_rest lets the code after it
        // tell this case from a real read error.
        if (!node) {
          skip_rest = true;
          return LX_BDF_PACKET_FAILED;
        }
        return LX_BDF_PACKET_READ;
      }
      // Packets before the name and the master have no instance to go to.
      if (op != LX_BDF_SILENT_OPCODE)
        Lx_Report_Error(LX_WARNING, "ERR_BDF_INSTEARLY", caller, static_cast<int>(op), path);
      return pass(op, length);
    }
    LX_Instance_Struct* rec = LX_Instance_Of(node);
    LX_Instance_Attributes* attr = rec->attributes;
    if (block) {
      switch (op) {
        case kInstLightBlock: return inst_read_override(f, path, node) ? 1 : 0;
        case LX_BDF_TXTRPROJ_BLOCK: return LX_Read_BDF_TxtrParameterization(f, path, &rec->txtr_params) ? 1 : 0;
        case LX_BDF_LOCAL_AXES_BLOCK: return rec->axes && LX_Read_BDF_LdAxis(f, path, rec->axes) ? 1 : 0;
        case kInstReflectBlock:
          // The old attributes are dropped before new ones are set up, so settings already on the
          // node, such as those of a reused world, do not mix with the file's.
          LX_Free_AutoReflectMap_Attributes(node);
          Init_AutoReflectMap_Attributes(node);
          return inst_read_automap(f, path, op, node->name, attr->reflectmap, true) ? 1 : 0;
        case kInstCubicalBlock:
          LX_Free_AutoCubEnvMap_Attributes(node);
          Init_AutoCubEnvMap_Attributes(node);
          return inst_read_automap(f, path, op, node->name, attr->cubenvmap, false) ? 1 : 0;
        case kInstChannelBlock: {
          // Without animation wanted, the whole channel block is passed over and the instance
          // keeps the channels it has.
          if (!context->anim) return pass(op, length);
          // Cleared once, before the first channel block: the file's channels replace the old
          // ones, but later blocks must not wipe out those just read.
          if (!channels_cleared) {
            Lv_Scene_Animation_Seam.delete_channel_nodes(&rec->anim_channels);
            channels_cleared = true;
          }
          if (Lv_Scene_Animation_Seam.read_bdf_channel(f, path, &rec->anim_channels)) return 1;
          // The channel reader is given only the list, not its owner, so the owner is set here.
          // Going through the whole list after every block sets earlier channels again to the same
          // values.
          for (Comm_Type* c = rec->anim_channels; c; c = LX_Channel_Of(c)->next) {
            LX_Channel_Of(c)->parent = node;
            LX_Channel_Of(c)->parent_kind = Lt_INSTANCE;
          }
          return 0;
        }
        default: return LX_BDF_PACKET_UNKNOWN;
      }
    }
    std::int16_t value = 0;
    switch (op) {
      // Held until the kind arrives, since the name alone does not say whether to look among
      // objects or instances.
      case kInstParent: return LX_FileRead_String(f, &parent) ? 1 : 0;
      case kInstParentKind:
        if (LX_FileRead_Short(f, 1, &value)) return 1;
        // Uses node->name rather than the name in the file, so the link still holds when the
        // instance was renamed above.
        if (!parent.empty())
          LX_BDF_AddResolveInfo(value == 0 ? LX_BDF_RESOLVE_PARENT_OBJECT : LX_BDF_RESOLVE_PARENT_INSTANCE,
                                node->name, parent.c_str(), nullptr, path);
        return 0;
      case kInstMatrix:
        // A node without a matrix has nowhere to store one, so the packet's bytes are skipped.
        if (!node->matrix) return pass(op, length);
        return LX_FileRead_Matrix(f, node->matrix) ? 1 : 0;
      case kInstOldMatrix: {
        LdMatrix dropped;
        return LX_FileRead_Matrix(f, &dropped) ? 1 : 0;
      }
      case kInstOpened:
        // Remembered so that a block without this packet can get the default at the end.
        opened_read = true;
        return LX_FileRead_Short(f, 1, &rec->opened) ? 1 : 0;
      case kInstChannelsOpened: return LX_FileRead_Short(f, 1, &rec->channels_opened) ? 1 : 0;
      case kInstSurface: {
        std::string surface;
        if (LX_FileRead_String(f, &surface)) return 1;
        Surface_Type* found = find_surface_ptr(LX_BDF_TranslateName(LX_CODE_SURFACE, surface.c_str()));
        // An unknown surface is no error: the instance keeps the one it had. Otherwise the old
        // reference is released and one is taken on the new surface.
        if (found) {
          LX_Surface_Unref(rec->surface);
          rec->surface = found;
          LX_Surface_Ref(found);
        }
        return 0;
      }
      case kInstFlags: {
        // Files before 1.7 have no inherit-hidden flag.
        const bool old = f->version_major == 1 && f->version_minor < 7;
        // Starts at zero so that the fourth flag reads as off when the file holds only three:
        // version 1.6 gives three values, 1.7 and 2.0 give four.
        std::int16_t shorts[4] = {};
        if (LX_FileRead_Short(f, old ? 3 : 4, shorts)) return 1;
        // The flags are rebuilt from nothing, so the file's values replace the old ones. If only
        // the first and third shorts are nonzero, the result is LX_ATTR_CASTS_SHADOWS |
        // LX_ATTR_HIDDEN.
        attr->flags = 0;
        for (int i = 0; i < 4; ++i)
          if (shorts[i]) attr->flags |= kInstFlagBits[i];
        return 0;
      }
      case kInstCulling:
        if (LX_FileRead_Short(f, 1, &value)) return 1;
        // A value that cannot be converted fails the whole instance.
        return Convert_CullingType_From_BDF_Token(value, &attr->culling_override) ? 1 : 0;
      default: return LX_BDF_PACKET_UNKNOWN;
    }
  });
  // An instance that cannot be made (its object is missing) is passed over
  // with the rest of its block.
  if (failed && skip_rest) return LX_Read_BDF_SkipPacket(f, path, LX_BDF_INSTANCE_BLOCK, LX_BDF_BLOCK_LENGTH, 0);
  if (failed) return 1;
  // A block without the opened packet leaves the instance opened. The node is tested because a
  // block can end before any master was read, which still counts as success.
  if (node && !opened_read) LX_Instance_Of(node)->opened = 1;
  return 0;
}
