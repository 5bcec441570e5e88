// The camera block of binary scene files: the camera's values, window,
// viewport, drtparams and mirror plane; "default" in a file changes the
// scene's own camera, and a camera with its overwrite flag replaces the
// one of its name instead of coming in beside it.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/bdf_codes.h"
#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/animation_services.h"
#include "toolkit/scene/bdf_names.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/enumerate.h"
#include "toolkit/scene/lights_cameras_bdf.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

int put_short(LX_BDF_Writer* file, std::uint16_t opcode, std::int16_t value) {
  return LX_FileWritePacket_Short(file, 1, opcode, &value);
}
int put_float(LX_BDF_Writer* file, std::uint16_t opcode, float value) {
  return LX_FileWritePacket_Float(file, 1, opcode, &value);
}
// Only x, y and z go to the file; w is dropped, and the reader's read_point puts it back as 1.
int put_point(LX_BDF_Writer* file, std::uint16_t opcode, const LdHVector& p) {
  const float v[3] = {p.x, p.y, p.z};
  return LX_FileWritePacket_Vertex(file, 1, opcode, v);
}

// The drtparams in file order: offset 1, lens offset, focal distance,
// f-stop, offset 2 (which files before version 1.4 do not hold).
constexpr int kDrtFileOrder[8] = {0, 1, 4, 5, 6, 7, 2, 3};

// The || chain stops at the first packet that fails and the result is folded to 0 or 1. The
// plane's node is written by name only when node_kind is 280 (opcode 6, an object) or 281 (opcode
// 17, an instance); with another kind the points stand alone.
int write_inversion(LX_BDF_Writer* file, const LX_Invert_Struct* v) {
  const bool node = v->node && (v->node_kind == 280 || v->node_kind == 281);
  return LX_FileWrite_BlockBegin(file, LX_BDF_INVERT_BLOCK) || put_short(file, 13, v->enabled) ||
                 put_point(file, 2120, v->origin) || put_point(file, 2121, v->x_point) ||
                 put_point(file, 2122, v->y_point) ||
                 (node && LX_FileWritePacket_String(file, v->node_kind == 280 ? 6 : 17, v->node->name)) ||
                 LX_FileWrite_BlockEnd(file, LX_BDF_INVERT_BLOCK)
             ? 1
             : 0;
}

// A camera that already has a plane keeps it, so a second invert block in one camera refills the
// same struct instead of dropping the first. The start values matter when the file leaves packets
// out: the plane is then enabled and lies in z = 0, through the origin, (1,0,0) and (0,1,0).
void new_inversion(Camera_Type* c) {
  if (c->inversion) return;
  c->inversion = static_cast<LX_Invert_Struct*>(LX_Alloc_Mem("LX_Read_BDF_Camera()", 1, 0, sizeof(LX_Invert_Struct)));
  c->inversion->enabled = 1;
  c->inversion->origin = {0, 0, 0, 1};
  c->inversion->x_point = {1, 0, 0, 1};
  c->inversion->y_point = {0, 1, 0, 1};
}

void free_local(Camera_Type* c) {
  free_camera_substructs(c);
}

}  // namespace

// Returns 0 when the camera is written or skipped, 1 when a packet fails. The packets are joined
// by ||, so nothing more is written after the first failure, and the block end is then left out
// too.
int LX_Write_BDF_Camera(LX_BDF_Writer* file, const LX_BDF_Write_Context* context, Comm_Type* node) {
  const Camera_Type* c = LX_Camera_Of(node);
  // A camera not marked for saving counts as success, so LX_Write_BDF_Cameras goes on to the next
  // one.
  if (!c->bdf_save && !context->ignore_save_flags) return 0;
  const bool attached = c->attached && c->attached_instance;
  // The overwrite flag (2343) has to come before the name (16): the reader decides while it reads
  // the name whether a clash calls for a new one, and looks at the flag to do so.
  int failed =
      LX_FileWrite_BlockBegin(file, LX_BDF_CAMERA_BLOCK) || put_short(file, 2343, c->bdf_overwrite) ||
      LX_FileWritePacket_String(file, 16, node->name) ||
      put_short(file, 2100, curr_scene->active_camera == node ? 1 : 0) ||
      (attached && LX_FileWritePacket_String(file, 17, c->attached_instance->name)) ||
      put_short(file, 2101, c->projection == 304 ? 0 : 1) || put_short(file, 2102, c->resolution_x) ||
      put_short(file, 2103, c->resolution_y) || put_float(file, 2104, c->pixel_aspect) ||
      put_float(file, 2105, c->form_aspect) ||
      put_short(file, 2106, Convert_TYPEx_To_BDF_Token(Convert_TYPEx_To_LdToken(c->fit_type))) ||
      put_point(file, 2107, c->look_from) || put_point(file, 2108, c->look_at) || put_point(file, 2109, c->up) ||
      put_float(file, 2110, c->twist) || put_float(file, 2111, c->window_width) ||
      put_float(file, 2112, c->window_height) || put_float(file, 2113, c->window_distance) ||
      put_float(file, 2114, c->hither) || put_float(file, 2115, c->yon) || put_float(file, 2116, c->spare1) ||
      put_float(file, 2117, c->spare2);
  if (!failed && c->viewport) {
    const LX_Viewport_Struct& v = *c->viewport;
    const float corners[4] = {v.lower_left_x, v.lower_left_y, v.upper_right_x, v.upper_right_y};
    failed = LX_FileWritePacket_Float(file, 4, 2118, corners);
  }
  if (!failed && c->drtparams) {
    float values[8];
    // The file slot is i and the struct slot is the table's entry: for i = 2 the file gets
    // values[4], the first lens offset, and values[2] goes out seventh. The reader uses the same
    // table the other way round, so the two must change together.
    for (int i = 0; i < 8; ++i) values[i] = c->drtparams->values[kDrtFileOrder[i]];
    failed = LX_FileWritePacket_Float(file, 8, 2119, values);
  }
  if (!failed && c->inversion) failed = write_inversion(file, c->inversion);
  if (!failed) failed = put_short(file, 25, c->channels_opened);
  // Channels are written only if the caller asked for animation, and they must lie inside the
  // camera block, before its end packet.
  if (!failed && context->anim && c->anim_channels)
    failed = Lv_Scene_Animation_Seam.write_bdf_channels(file, context->path, c->anim_channels);
  if (!failed) failed = LX_FileWrite_BlockEnd(file, LX_BDF_CAMERA_BLOCK);
  return failed ? 1 : 0;
}

// A null pattern takes all cameras of the scene, otherwise only those whose name matches. The
// first camera that fails ends the loop with 1, leaving the later ones unwritten.
int LX_Write_BDF_Cameras(LX_BDF_Writer* file, const LX_BDF_Write_Context* context) {
  for (Comm_Type* n = curr_scene->cameras.head; n; n = n->next)
    if ((!context->pattern || LX_Enum_Match(context->pattern, 0, n->name) == 1) &&
        LX_Write_BDF_Camera(file, context, n))
      return 1;
  return 0;
}

// The whole block is read into a local camera, and the scene's camera list is changed only after
// the block has been read and a name found. Until alloc_camera succeeds, what hangs from the local
// camera has to be released here on each way out.
int LX_Read_BDF_Camera(LX_BDF_Reader* file, const LX_BDF_Read_Context* context) {
  Camera_Type local;
  // Packets are optional, so a value the file does not hold keeps the default set here.
  init_camera_to_default(&local);
  std::string name, instance;
  // The instance and the plane's nodes are kept as names only, and handed on at the end to be
  // looked up by LX_BDF_Resolve_Camera_Attach.
  std::vector<std::pair<std::int16_t, std::string>> plane_nodes;
  std::int16_t active = 0;
  const auto read_short = [&](std::int16_t* out) { return LX_FileRead_Short(file, 1, out); };
  const auto read_point = [&](LdHVector* out) {
    float v[3];
    if (LX_FileRead_Vertex(file, 1, v)) return 1;
    *out = {v[0], v[1], v[2], 1.0f};
    return 0;
  };
  // The order follows opcodes 2110 to 2117, as opcode - 2110 is the index: 2113 gives entry 3,
  // window_distance. A reordered entry would read into the wrong field without an error.
  float* const floats[8] = {&local.twist,          &local.window_width, &local.window_height, &local.window_distance,
                            &local.hither,         &local.yon,          &local.spare1,        &local.spare2};
  // Needs local.inversion to exist; the LX_BDF_INVERT_BLOCK case calls new_inversion before it
  // starts the nested read.
  const auto inversion_packet = [&](std::uint16_t opcode, std::int32_t) {
    int bad = 0;
    switch (opcode) {
      case 13: bad = read_short(&local.inversion->enabled); break;
      case 2120: bad = read_point(&local.inversion->origin); break;
      case 2121: bad = read_point(&local.inversion->x_point); break;
      case 2122: bad = read_point(&local.inversion->y_point); break;
      case 6:
      case 17:
        // The entry is added first so that the string can be read straight into it. If that read
        // fails the whole camera is given up, so the half-filled entry is not used.
        plane_nodes.emplace_back(opcode == 6 ? LX_BDF_RESOLVE_CAMERA_REFERENCE_OBJECT
                                             : LX_BDF_RESOLVE_CAMERA_REFERENCE_INSTANCE,
                                 "");
        bad = LX_FileRead_String(file, &plane_nodes.back().second);
        break;
      default: return LX_BDF_PACKET_UNKNOWN;
    }
    return bad ? LX_BDF_PACKET_FAILED : LX_BDF_PACKET_READ;
  };
  const int failed = LX_BDF_Read_Block(file, context->path, LX_BDF_CAMERA_BLOCK, [&](std::uint16_t opcode,
                                                                                    std::int32_t length) {
    int bad = 0;
    std::int16_t value = 0;
    switch (opcode) {
      case 2343: bad = read_short(&local.bdf_overwrite); break;
      case 16: {
        char text[LX_BDF_NAME_SIZE];
        bad = LX_FileRead_String(file, text, sizeof text);
        // A clash is settled by a new name, written back into text, unless the camera is meant to
        // replace the old one or is the default. The flag counts only if its packet has been read
        // by now.
        if (!bad && !local.bdf_overwrite && std::strcmp(text, LX_DEFAULT_NAME) != 0 &&
            lookup_name(&curr_scene->cameras, text))
          bad = LX_BDF_MakeNameUnique("Camera", LX_CODE_CAMERA, text, text, context->path);
        if (!bad) name = text;
        break;
      }
      case 17: bad = LX_FileRead_String(file, &instance); break;
      case 25: bad = read_short(&local.channels_opened); break;
      case 2100: bad = read_short(&active); break;
      case 2101:
        bad = read_short(&value);
        local.projection = value == 0 ? 304 : 307;
        break;
      case 2102: bad = read_short(&local.resolution_x); break;
      case 2103: bad = read_short(&local.resolution_y); break;
      case 2104: bad = LX_FileRead_Float(file, 1, &local.pixel_aspect); break;
      case 2105: bad = LX_FileRead_Float(file, 1, &local.form_aspect); break;
      case 2106: {
        LdToken fit = nullptr;
        // The file holds a short that becomes a token and then the stored type; fit_type keeps its
        // default if either step fails.
        bad = read_short(&value) || Convert_TYPEx_From_BDF_Token(value, &fit);
        if (!bad) local.fit_type = Convert_TYPEx_To_Short(fit);
        break;
      }
      case 2107: bad = read_point(&local.look_from); break;
      case 2108: bad = read_point(&local.look_at); break;
      case 2109: bad = read_point(&local.up); break;
      case 2110: case 2111: case 2112: case 2113: case 2114: case 2115: case 2116: case 2117:
        bad = LX_FileRead_Float(file, 1, floats[opcode - 2110]);
        break;
      case 2118: {
        float v[4];
        bad = LX_FileRead_Float(file, 4, v);
        if (bad) break;
        // A repeated viewport packet fills the struct already there instead of allocating another.
        if (!local.viewport)
          local.viewport = static_cast<LX_Viewport_Struct*>(
              LX_Alloc_Mem("LX_Read_BDF_Camera()", 1, 0, sizeof(LX_Viewport_Struct)));
        *local.viewport = {v[1], v[0], v[3], v[2]};
        break;
      }
      case 2119: {
        // Files before version 1.4 hold no second sub-pixel offset.
        const int count = file->version_major == 1 && file->version_minor < 4 ? 6 : 8;
        float v[8];
        bad = LX_FileRead_Float(file, count, v);
        if (bad) break;
        LX_Alloc_DRT_Struct(&local);
        // With six values the table's last two entries are not reached, so values[2] and values[3]
        // stay as LX_Alloc_DRT_Struct left them.
        for (int i = 0; i < count; ++i) local.drtparams->values[kDrtFileOrder[i]] = v[i];
        break;
      }
      case 1114:
        // The opcode is taken as a nested block only with the block length marker; with another
        // length it is passed back as unknown, without reading anything.
        if (length != LX_BDF_BLOCK_LENGTH) return LX_BDF_PACKET_UNKNOWN;
        bad = Lv_Scene_Animation_Seam.read_bdf_channel(file, context->path, &local.anim_channels);
        break;
      case LX_BDF_INVERT_BLOCK:
        if (length != LX_BDF_BLOCK_LENGTH) return LX_BDF_PACKET_UNKNOWN;
        new_inversion(&local);
        bad = LX_BDF_Read_Block(file, context->path, LX_BDF_INVERT_BLOCK, inversion_packet);
        break;
      default: return LX_BDF_PACKET_UNKNOWN;
    }
    return bad ? LX_BDF_PACKET_FAILED : LX_BDF_PACKET_READ;
  });
  // A camera without a name cannot be stored or looked up, so it fails like a broken block. The
  // channels are released by their own call, ahead of the other substructures.
  if (failed || name.empty()) {
    Lv_Scene_Animation_Seam.delete_channel_nodes(&local.anim_channels);
    free_local(&local);
    return 1;
  }
  Comm_Type* const existing = lookup_name(&curr_scene->cameras, name.c_str());
  // The overwrite flag alone is not enough: with no camera of that name yet, it comes in as a new
  // one.
  const bool refill = name == LX_DEFAULT_NAME || (local.bdf_overwrite && existing);
  // A camera filled again keeps its channels unless the file brings its own.
  if (refill && existing && LX_Camera_Of(existing)) {
    // The old camera's list is either moved to the local one or deleted, and its pointer is then
    // cleared in both cases, so that two cameras do not own one list. This has to happen before
    // alloc_camera fills the old camera.
    Comm_Type** held = &LX_Camera_Of(existing)->anim_channels;
    if (!local.anim_channels)
      local.anim_channels = *held;
    else
      Lv_Scene_Animation_Seam.delete_channel_nodes(held);
    *held = nullptr;
  }
  if (!alloc_camera(name.c_str(), &local, refill ? 1 : 0)) {
    Lv_Scene_Animation_Seam.delete_channel_nodes(&local.anim_channels);
    free_local(&local);
    return 1;
  }
  // Looked up again because existing is null for a camera that has just been added.
  Comm_Type* node = lookup_name(&curr_scene->cameras, name.c_str());
  // Only a set flag has an effect: a file camera marked inactive does not take the active role
  // from the scene's current one.
  if (active) curr_scene->active_camera = node;
  // This also covers a refilled camera that was active before, whose values have just changed
  // although its file flag may be 0.
  if (curr_scene->active_camera == node) export_camera_values();
  if (!instance.empty())
    LX_BDF_AddResolveInfo(LX_BDF_RESOLVE_CAMERA_INSTANCE, name.c_str(), instance.c_str(), nullptr, context->path);
  for (const auto& [code, other] : plane_nodes)
    LX_BDF_AddResolveInfo(code, name.c_str(), other.c_str(), nullptr, context->path);
  return 0;
}

// Second half of the reading: ties a camera to the nodes that LX_Read_BDF_Camera noted by name.
// The other name goes through LX_BDF_TranslateName before the lookup, while the camera's is used
// directly, since the reader passed on the name it finally stored. A camera or node that is not
// found gives 0 and changes nothing.
int LX_BDF_Resolve_Camera_Attach(const char*, std::int16_t code, const char* camera, const char* other,
                                 const char*) {
  Comm_Type* node = lookup_name(&curr_scene->cameras, camera);
  if (!node) return 0;
  Camera_Type* c = LX_Camera_Of(node);
  switch (code) {
    case LX_BDF_RESOLVE_CAMERA_INSTANCE:
      if (Comm_Type* i = lookup_name(&curr_scene->instances, LX_BDF_TranslateName(LX_CODE_INSTANCE, other))) {
        // The node and the flag are set together, as the writer and the eye set-up treat a camera
        // as attached only when both are there.
        c->attached_instance = i;
        c->attached = 1;
      }
      return 0;
    case LX_BDF_RESOLVE_CAMERA_REFERENCE_INSTANCE:
    case LX_BDF_RESOLVE_CAMERA_REFERENCE_OBJECT: {
      const bool object = code == LX_BDF_RESOLVE_CAMERA_REFERENCE_OBJECT;
      Comm_Type* n = object ? lookup_name(&curr_scene->objects, LX_BDF_TranslateName(LX_CODE_OBJECT, other))
                            : lookup_name(&curr_scene->instances, LX_BDF_TranslateName(LX_CODE_INSTANCE, other));
      if (n && c->inversion) {
        c->inversion->node = n;
        // The kind must match the list the node came from: 280 for objects, 281 for instances. The
        // writer picks the opcode by it and reflect_world the way the node is placed.
        c->inversion->node_kind = object ? 280 : 281;
      }
      return 0;
    }
    default:
      LX_Default_Reached("LX_BDF_Resolve_Camera_Attach()");
      return 1;
  }
}
