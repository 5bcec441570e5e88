// Packets of render parameters shared by several binary scene file blocks:
// local axes, automatic-map parameters and shadow-map parameters.
#include "toolkit/scene/render_params_bdf.h"

#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/bdf_codes.h"
#include "toolkit/scene/render_params.h"

namespace {

// The packet writer wants an address. Taking v by value lets callers pass a function result, such
// as a converted culling type, as well as a field. Non-zero means failure, which lets callers
// chain writes with ||.
int rp_put_short(LX_BDF_Writer* f, std::uint16_t opcode, std::int16_t v) {
  return LX_FileWritePacket_Short(f, 1, opcode, &v);
}

}  // namespace

int LX_BDF_Write_LdAxis(LX_BDF_Writer* f, const LdAxes* a) {
  // || stops at the first non-zero result, so after a failed write nothing more is written, not
  // even the end header.
  return LX_FileWrite_BlockBegin(f, LX_BDF_LOCAL_AXES_BLOCK) || rp_put_short(f, 2374, a->axes_valid) ||
                 rp_put_short(f, 2376, a->origin_valid) || rp_put_short(f, 2377, a->aligned_to_global) ||
                 LX_FileWritePacket_Matrix(f, 2378, &a->axes) || LX_FileWritePacket_Float(f, 1, 2381, &a->scale) ||
                 LX_FileWrite_BlockEnd(f, LX_BDF_LOCAL_AXES_BLOCK)
             ? 1
             : 0;
}

int LX_Read_BDF_LdAxis(LX_BDF_Reader* f, const char* path, LdAxes* a) {
  // Packets missing from the block leave their initial values: identity axes, scale 1 and
  // aligned_to_global 1.
  Lx_Init_LdAxes_Structure(a);
  return LX_BDF_Read_Block(f, path, LX_BDF_LOCAL_AXES_BLOCK, [&](std::uint16_t op, std::int32_t length) {
    // The start of a nested block is answered as unknown before its opcode is compared with the
    // packet codes below.
    if (length == LX_BDF_BLOCK_LENGTH) return LX_BDF_PACKET_UNKNOWN;
    int bad = 0;
    // Each opcode selects its own field, so the packets may come in a different order than the
    // writer's; of a repeated one the last counts.
    switch (op) {
      case 2374: bad = LX_FileRead_Short(f, 1, &a->axes_valid); break;
      case 2376: bad = LX_FileRead_Short(f, 1, &a->origin_valid); break;
      case 2377: bad = LX_FileRead_Short(f, 1, &a->aligned_to_global); break;
      case 2378: bad = LX_FileRead_Matrix(f, &a->axes); break;
      case 2381: bad = LX_FileRead_Float(f, 1, &a->scale); break;
      default: return LX_BDF_PACKET_UNKNOWN;
    }
    return bad ? LX_BDF_PACKET_FAILED : LX_BDF_PACKET_READ;
  });
}

int LX_BDF_Write_Common_AutoReflectMaps_Params(LX_BDF_Writer* f, const LX_AutoEnvMap_Common_Params* p) {
  // Gathers three separate fields into the record the shared anti-alias writer takes. The culling
  // type below is also converted, from the value in memory to the file's token, and the reader
  // must reverse that.
  const LX_BDF_AntiAlias aa{p->antialias, p->oversample_x, p->oversample_y};
  return LX_BDF_Write_Common_AntiAlias_Params(f, &aa) || rp_put_short(f, 2399, p->frame_count) ||
                 rp_put_short(f, 2400, p->resolution) || rp_put_short(f, 2401, p->antialias_override) ||
                 rp_put_short(f, 2402, Convert_CullingType_To_BDF_Token(p->culling_override)) ||
                 rp_put_short(f, 2403, p->shadows) || rp_put_short(f, 2404, p->shadows_override) ||
                 rp_put_short(f, 2405, p->texture_override) || rp_put_short(f, 2406, p->texture)
             ? 1
             : 0;
}

int LX_BDF_Read_Common_AutoReflectMaps_Param(LX_BDF_Reader* f, std::uint16_t op, LX_AutoEnvMap_Common_Params* p) {
  // Still null in the culling and anti-alias cases, but both return from inside the switch, so the
  // read at the end has a field.
  std::int16_t* field = nullptr;
  switch (op) {
    case 2399: field = &p->frame_count; break;
    case 2400: field = &p->resolution; break;
    case 2401: field = &p->antialias_override; break;
    case 2403: field = &p->shadows; break;
    case 2404: field = &p->shadows_override; break;
    case 2405: field = &p->texture_override; break;
    case 2406: field = &p->texture; break;
    case 2402: {
      // Read into a local first, so a failed read leaves culling_override as it was.
      std::int16_t code = 0;
      if (LX_FileRead_Short(f, 1, &code)) return 1;
      return Convert_CullingType_From_BDF_Token(code, &p->culling_override);
    }
    default: {
      // The anti-alias record lies inside the parameters.
      LX_BDF_AntiAlias aa{p->antialias, p->oversample_x, p->oversample_y};
      const int taken = LX_BDF_Read_Common_AntiAlias_Param(f, op, &aa);
      // Only a packet that was taken and read is stored back; on 1 or -1 the parameters stay
      // unchanged.
      if (taken == 0) {
        p->antialias = aa.enabled;
        p->oversample_x = aa.oversample_x;
        p->oversample_y = aa.oversample_y;
      }
      return taken;
    }
  }
  return LX_FileRead_Short(f, 1, field) ? 1 : 0;
}

// Each plain packet sets either s or v, and that choice also picks the read: 2094 sets s and is
// read as a short, 2095 sets v and is read as a float. A new opcode must set exactly one of them.
int LX_BDF_Read_Common_Shadowmap_Param(LX_BDF_Reader* f, std::uint16_t op, LX_Shadowmap_Common_Params* p) {
  std::int16_t* s = nullptr;
  float* v = nullptr;
  switch (op) {
    case 2353: s = &p->resolution; break;
    case 2356: {
      std::int16_t code = 0;
      if (LX_FileRead_Short(f, 1, &code)) return 1;
      return Convert_CullingType_From_BDF_Token(code, &p->culling_override);
    }
    case 2093: v = &p->attenuation; break;
    case 2094: s = &p->num_samples; break;
    case 2095: v = &p->res_factor; break;
    case 2096: v = &p->bias0; break;
    case 2097: v = &p->bias1; break;
    case 2098: v = &p->min_size; break;
    case 2099: s = &p->min_samples; break;
    case 2417: s = &p->fix_flags; break;
    case 2419: v = &p->fix2_delta_z; break;
    default: return -1;
  }
  if (s) return LX_FileRead_Short(f, 1, s) ? 1 : 0;
  return LX_FileRead_Float(f, 1, v) ? 1 : 0;
}
