// The shadow-map block of binary scene files (inside a light block): one
// block per map with its names, switches and parameters, and the
// resolution of a map's camera once the whole file is read.
#include <string>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/bdf_codes.h"
#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/scene/bdf_names.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/lights_cameras_bdf.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/shadowmap_list.h"

namespace {

// Takes the value by value so that struct fields and converted tokens can be passed alike; the
// packet writer wants a pointer and a count. A nonzero result means failure to the callers here.
int put_short(LX_BDF_Writer* file, std::uint16_t opcode, std::int16_t value) {
  return LX_FileWritePacket_Short(file, 1, opcode, &value);
}
int put_float(LX_BDF_Writer* file, std::uint16_t opcode, float value) {
  return LX_FileWritePacket_Float(file, 1, opcode, &value);
}

}  // namespace

// The || chain writes the packets in order and stops at the first failure, giving 1. The opcodes
// must match the switch in LX_Read_BDF_ShadowMap, so a new field needs a case there too.
int LX_BDF_Write_Common_Shadowmap_Params(LX_BDF_Writer* file, const LX_Shadowmap_Common_Params* p) {
  return put_short(file, 2353, p->resolution) ||
                 put_short(file, 2356, Convert_CullingType_To_BDF_Token(p->culling_override)) ||
                 put_float(file, 2093, p->attenuation) || put_short(file, 2094, p->num_samples) ||
                 put_float(file, 2095, p->res_factor) || put_float(file, 2096, p->bias0) ||
                 put_float(file, 2097, p->bias1) || put_float(file, 2098, p->min_size) ||
                 put_short(file, 2099, p->min_samples) || put_short(file, 2417, p->fix_flags) ||
                 put_float(file, 2419, p->fix2_delta_z)
             ? 1
             : 0;
}

// Blocks follow list order, and since add_shadowmap_node appends, reading them back restores that
// order. A null file name or camera writes no packet, which the reader sees as "not given". A
// failure returns 1 at once, leaving the current block without its end.
int LX_Write_BDF_ShadowMaps(LX_BDF_Writer* file, Comm_Type* light) {
  for (const LX_Shadowmap_Node* n = LX_Light_Of(light)->shadow_maps; n; n = n->next) {
    if (LX_FileWrite_BlockBegin(file, LX_BDF_SHADOWMAP_BLOCK) || LX_FileWritePacket_String(file, 2092, n->name) ||
        (n->file_name && LX_FileWritePacket_String(file, 15, n->file_name)) ||
        (n->camera && LX_FileWritePacket_String(file, 16, n->camera->name)) || put_short(file, 13, n->enabled) ||
        put_short(file, 2354, n->use_global_values) || LX_BDF_Write_Common_Shadowmap_Params(file, &n->params) ||
        LX_FileWrite_BlockEnd(file, LX_BDF_SHADOWMAP_BLOCK))
      return 1;
  }
  return 0;
}

// Packets are gathered in locals and applied by one LX_Change_Shadowmap call after the block, so
// their order inside the block does not matter.
int LX_Read_BDF_ShadowMap(LX_BDF_Reader* file, const LX_BDF_Read_Context* context, LX_Light_Struct* light,
                          const char* light_name) {
  std::string name, file_name, camera;
  bool file_given = false, camera_given = false;
  // These hold when a packet is absent: the map ends up disabled, while the keep markers leave the
  // new node's default flag and culling alone.
  std::int16_t enabled = 0, use_global = LX_SM_KEEP, culling = LX_SM_KEEP, value = 0;
  // Stays -1 without a resolution packet; LX_Change_Shadowmap ignores sizes below 3.
  std::int32_t size = -1;
  // Attenuation, samples, resolution factor, bias 0, bias 1, minimum
  // samples, minimum size.
  float values[7] = {};
  const auto read_short = [&](std::int16_t* out) { return LX_FileRead_Short(file, 1, out); };
  const int failed = LX_BDF_Read_Block(file, context->path, LX_BDF_SHADOWMAP_BLOCK, [&](std::uint16_t opcode,
                                                                                       std::int32_t) {
    int bad = 0;
    float ignored = 0;
    switch (opcode) {
      case 2092: bad = LX_FileRead_String(file, &name); break;
      case 15: bad = LX_FileRead_String(file, &file_name); file_given = true; break;
      case 16: bad = LX_FileRead_String(file, &camera); camera_given = true; break;
      case 13: bad = read_short(&enabled); break;
      case 2354: bad = read_short(&use_global); break;
      case 2353: bad = read_short(&value); size = value; break;
      // The conversion runs only after a successful read, and a token it rejects fails the whole
      // block.
      case 2356: bad = read_short(&value) || Convert_CullingType_From_BDF_Token(value, &culling); break;
      case 2093: bad = LX_FileRead_Float(file, 1, &values[0]); break;
      case 2094: bad = read_short(&value); values[1] = value; break;
      case 2095: bad = LX_FileRead_Float(file, 1, &values[2]); break;
      case 2096: bad = LX_FileRead_Float(file, 1, &values[3]); break;
      case 2097: bad = LX_FileRead_Float(file, 1, &values[4]); break;
      // Minimum size goes to slot 6 and minimum samples to slot 5, the reverse of their opcode
      // order, because LX_Change_Shadowmap expects them so.
      case 2098: bad = LX_FileRead_Float(file, 1, &values[6]); break;
      case 2099: bad = read_short(&value); values[5] = value; break;
      // Only the scene's global fix settings are used.
      case 2417: bad = read_short(&value); break;
      // Read into a throwaway so that the packet counts as read, not as unknown.
      case 2419: bad = LX_FileRead_Float(file, 1, &ignored); break;
      default: return LX_BDF_PACKET_UNKNOWN;
    }
    return bad ? LX_BDF_PACKET_FAILED : LX_BDF_PACKET_READ;
  });
  // This drops the maps of earlier blocks of the same light as well; the failed block itself has
  // not added a node yet.
  if (failed) {
    remove_all_shadowmaps(light);
    return 1;
  }
  LX_Change_Shadowmap(name.c_str(), nullptr, file_given ? file_name.c_str() : nullptr, file_given ? 1 : 0, nullptr, 0,
                      light, enabled, size, use_global, culling, values);
  // The camera may not exist until the whole file is read, so only its name is queued here;
  // LX_BDF_Resolve_Shadowmap_Camera_Name sets the pointer later.
  if (camera_given && !camera.empty())
    LX_BDF_AddResolveInfo(LX_BDF_RESOLVE_SHADOWMAP_CAMERA, light_name, name.c_str(), camera.c_str(), context->path);
  return 0;
}

// A light or map that can no longer be found is passed over silently with 0.
int LX_BDF_Resolve_Shadowmap_Camera_Name(const char*, std::int16_t, const char* light_name, const char* map,
                                         const char* camera) {
  Comm_Type* light = lookup_name(&curr_scene->lights, light_name);
  LX_Shadowmap_Node* node = light ? lookup_shadowmap_node(map, LX_Light_Of(light)) : nullptr;
  if (!node) return 0;
  // -1 fails each range test in LX_Change_Shadowmap, so the parameters read earlier survive.
  const float keep[7] = {-1, -1, -1, -1, -1, -1, -1};
  // Only the camera is marked as given; with file_given 0 the file name and the loaded images stay
  // untouched.
  LX_Change_Shadowmap(map, node, nullptr, 0, LX_BDF_TranslateName(LX_CODE_CAMERA, camera), 1, LX_Light_Of(light),
                      LX_SM_KEEP_ENABLED, -1, LX_SM_KEEP, LX_SM_KEEP, keep);
  return 0;
}
