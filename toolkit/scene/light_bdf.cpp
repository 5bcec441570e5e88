// The light block of binary scene files: the light's values, matrix,
// attachment and shadow maps; "defaultambient" in a file changes the
// scene's own, the toolkit's internal lights are never written.
#include <cstring>
#include <string>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/animation_services.h"
#include "toolkit/scene/bdf_names.h"
#include "toolkit/scene/channel_record.h"
#include "toolkit/scene/enumerate.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/lights_cameras_bdf.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/shadowmap_list.h"

namespace {

// Writes lights as packets of a binary scene block and rebuilds them from such blocks.
// LX_Write_BDF_Lights walks the scene's list and passes matching nodes to LX_Write_BDF_Light.
// LX_Read_BDF_Light collects a block in a local record, then either copies it over the default
// ambient light or adds a new light with alloc_light. An attachment to an instance is only queued
// by name during reading, and LX_BDF_Resolve_Light_Attach makes it later. Packet numbers and value
// codes must agree between writer and reader.
constexpr LdToken const* kLightTypes[] = {&Lt_AMBIENT, &Lt_DIRECTION, &Lt_POINT, &Lt_SPOT};

// The index in kLightTypes is the number stored in packet 2077, and the reader uses it to index
// the same table, so reordering the table would change the meaning of existing files. A token
// outside the table is written as 2, the point light.
std::int16_t type_code(LdToken type) {
  for (std::int16_t i = 0; i < 4; ++i)
    if (*kLightTypes[i] == type) return i;
  return 2;
}

// The packet writer takes a count and an address. Taking the value as a parameter gives it an
// address, so that computed values and converted fields can be passed too.
int put_short(LX_BDF_Writer* file, std::uint16_t opcode, std::int16_t value) {
  return LX_FileWritePacket_Short(file, 1, opcode, &value);
}
int put_double(LX_BDF_Writer* file, std::uint16_t opcode, double value) {
  return LX_FileWritePacket_Double(file, 1, opcode, &value);
}

// A null pattern selects every light; otherwise only a result of exactly 1 counts as a match.
bool selected(const char* pattern, const char* name) {
  return !pattern || LX_Enum_Match(pattern, 0, name) == 1;
}

}  // namespace

// Returns 0 both for a written light and for one skipped on purpose, so a skip does not stop
// LX_Write_BDF_Lights.
int LX_Write_BDF_Light(LX_BDF_Writer* file, const LX_BDF_Write_Context* context, Comm_Type* node) {
  if (std::strncmp(node->name, LX_INTERNAL_LIGHT_PREFIX, std::strlen(LX_INTERNAL_LIGHT_PREFIX)) == 0) return 0;
  LX_Light_Struct* l = LX_Light_Of(node);
  if (!l->bdf_save && !context->ignore_save_flags) return 0;
  // This corrects the scene's own record, not a copy, so saving can change a light's drop-off from
  // 0 to 1. The reader applies the same lower limit.
  if (l->dropoff <= 0) l->dropoff = 1;
  const std::int16_t shadow = l->shadow_type == 271 ? 0 : l->shadow_type == 487 ? 1 : 2;
  const float location[3] = {l->location.x, l->location.y, l->location.z};
  const float shine_at[3] = {l->shine_at.x, l->shine_at.y, l->shine_at.z};
  LdMatrix matrix;
  // The matrix packet is written in any case; a node without a matrix gets the identity.
  make_identity(&matrix);
  if (node->matrix) matrix = *node->matrix;
  const bool attached = l->attached && l->attached_instance;
  // The chain stops at the first write that fails, and its order is the order in the file. Name
  // and type have to stay near the front: the reader passes the name on to the shadow maps and
  // consults the type when it reaches the cosines in packets 2086 and 2088.
  const int failed =
      LX_FileWrite_BlockBegin(file, LX_BDF_LIGHT_BLOCK) || LX_FileWritePacket_String(file, 9, node->name) ||
      put_short(file, 2077, type_code(l->type)) || put_short(file, 13, l->enabled) ||
      LX_FileWritePacket_Color(file, 1, 2078, &l->colour) || LX_FileWritePacket_Float(file, 1, 2079, &l->intensity) ||
      LX_FileWritePacket_Vertex(file, 1, 2080, location) || LX_FileWritePacket_Vertex(file, 1, 2081, shine_at) ||
      put_short(file, 2082, l->dropoff) || put_short(file, 2083, l->decay) || put_double(file, 2459, l->decay_divisor) ||
      put_double(file, 2084, l->unity_distance) || put_double(file, 2085, l->cutoff) ||
      put_double(file, 2086, l->cos_cutoff) || put_double(file, 2087, l->delta) ||
      put_double(file, 2088, l->cos_inner) || put_short(file, 2089, l->diffuse) ||
      put_short(file, 2090, l->specular) || put_short(file, 2445, shadow) ||
      put_short(file, 2091, attached ? 1 : 0) || LX_FileWritePacket_Matrix(file, 3, &matrix) ||
      (attached && LX_FileWritePacket_String(file, 17, l->attached_instance->name)) ||
      (l->shadow_maps && LX_Write_BDF_ShadowMaps(file, node)) ||
      (context->anim && l->anim_channels &&
       Lv_Scene_Animation_Seam.write_bdf_channels(file, context->path, l->anim_channels)) ||
      LX_FileWrite_BlockEnd(file, LX_BDF_LIGHT_BLOCK);
  return failed ? 1 : 0;
}

int LX_Write_BDF_Lights(LX_BDF_Writer* file, const LX_BDF_Write_Context* context) {
  for (Comm_Type* n = curr_scene->lights.head; n; n = n->next)
    if (selected(context->pattern, n->name) && LX_Write_BDF_Light(file, context, n)) return 1;
  return 0;
}

// Packets fill a record that starts with the defaults, so a value the block does not carry keeps
// its default. The scene's lights are touched only after the whole block has been read and a name
// found.
int LX_Read_BDF_Light(LX_BDF_Reader* file, const LX_BDF_Read_Context* context) {
  LX_Light_Struct local;
  init_light_to_default(&local);
  std::string name, instance;
  LdMatrix matrix;
  bool has_matrix = false;
  const auto read_short = [&](std::int16_t* out) { return LX_FileRead_Short(file, 1, out); };
  const auto read_double = [&](float* out) {
    double v = 0;
    if (LX_FileRead_Double(file, 1, &v)) return 1;
    *out = static_cast<float>(v);
    return 0;
  };
  const auto read_point = [&](LdHVector* out) {
    float v[3];
    if (LX_FileRead_Vertex(file, 1, v)) return 1;
    *out = {v[0], v[1], v[2], 1.0f};
    return 0;
  };
  const int failed = LX_BDF_Read_Block(file, context->path, LX_BDF_LIGHT_BLOCK, [&](std::uint16_t opcode,
                                                                                   std::int32_t length) {
    int bad = 0;
    std::int16_t value = 0;
    switch (opcode) {
      case 9: {
        char text[LX_BDF_NAME_SIZE];
        bad = LX_FileRead_String(file, text, sizeof text);
        // A name already used in the scene is replaced by a unique one, written back into the same
        // buffer. The default ambient light is exempt because its name must go on pointing at the
        // scene's own light.
        if (!bad && std::strcmp(text, LX_DEFAULT_AMBIENT_NAME) != 0 && lookup_name(&curr_scene->lights, text))
          bad = LX_BDF_MakeNameUnique("Light", LX_CODE_LIGHT, text, text, context->path);
        if (!bad) name = text;
        break;
      }
      case 2077:
        bad = read_short(&value);
        // A code outside 0 to 3 is ignored and leaves the type as it was, which also keeps the
        // table index in range.
        if (!bad && value >= 0 && value <= 3) local.type = *kLightTypes[value];
        break;
      case 13: bad = read_short(&local.enabled); break;
      case 2078: bad = LX_FileRead_Color(file, 1, &local.colour); break;
      case 2079: bad = LX_FileRead_Float(file, 1, &local.intensity); break;
      case 2080: bad = read_point(&local.location); break;
      case 2081: bad = read_point(&local.shine_at); break;
      case 2082:
        bad = read_short(&local.dropoff);
        if (local.dropoff <= 0) local.dropoff = 1;
        break;
      case 2083: bad = read_short(&local.decay); break;
      case 2459: bad = read_double(&local.decay_divisor); break;
      case 2084: bad = read_double(&local.unity_distance); break;
      case 2085: bad = read_double(&local.cutoff); break;
      case 2087: bad = read_double(&local.delta); break;
      case 2086:
      case 2088: {
        float* cosine = opcode == 2086 ? &local.cos_cutoff : &local.cos_inner;
        bad = read_double(cosine);
        // Only point and spot lights keep these cosines. The test sees the type read so far, so it
        // depends on packet 2077 coming earlier in the block.
        if (local.type != Lt_POINT && local.type != Lt_SPOT) *cosine = 0.0f;
        break;
      }
      case 2089: bad = read_short(&local.diffuse); break;
      case 2090: bad = read_short(&local.specular); break;
      // The attachment is made by the name in packet 17 once the file is read.
      case 2091: bad = read_short(&value); break;
      case 2445:
        bad = read_short(&value);
        local.shadow_type = value == 0 ? 271 : value == 1 ? 487 : 808;
        break;
      case 3:
        bad = LX_FileRead_Matrix(file, &matrix);
        has_matrix = !bad;
        break;
      case 17: bad = LX_FileRead_String(file, &instance); break;
      case LX_BDF_SHADOWMAP_BLOCK:
        // A shadow map or channel block is accepted only with the length value that marks a block;
        // any other length is passed back as an unknown packet.
        if (length != LX_BDF_BLOCK_LENGTH) return LX_BDF_PACKET_UNKNOWN;
        bad = LX_Read_BDF_ShadowMap(file, context, &local, name.c_str());
        break;
      case 1114:
        if (length != LX_BDF_BLOCK_LENGTH) return LX_BDF_PACKET_UNKNOWN;
        bad = Lv_Scene_Animation_Seam.read_bdf_channel(file, context->path, &local.anim_channels);
        break;
      default: return LX_BDF_PACKET_UNKNOWN;
    }
    return bad ? LX_BDF_PACKET_FAILED : LX_BDF_PACKET_READ;
  });
  // Channels and shadow maps already read hang on local alone, so both must be released before
  // leaving. A block that gave no name fails in the same way.
  if (failed || name.empty()) {
    Lv_Scene_Animation_Seam.delete_channel_nodes(&local.anim_channels);
    remove_all_shadowmaps(&local);
    return 1;
  }
  Comm_Type* node = lookup_name(&curr_scene->lights, name.c_str());
  if (name == LX_DEFAULT_AMBIENT_NAME) {
    // The scene's own default ambient light takes the values; none is made.
    if (node) {
      LX_Light_Struct* l = LX_Light_Of(node);
      // Frees the light's old maps before the assignment below overwrites the pointer to them.
      // That assignment also hands over the maps and channels held by local, which is why they are
      // not released afterwards.
      remove_all_shadowmaps(l);
      // The light keeps its channels unless the file brings its own.
      if (!local.anim_channels) {
        local.anim_channels = l->anim_channels;
      } else {
        Lv_Scene_Animation_Seam.delete_channel_nodes(&l->anim_channels);
        // Channels from the file were read before their light was known, so each one in the chain
        // is now pointed at the node that takes them over.
        for (Comm_Type* c = local.anim_channels; c; c = LX_Channel_Of(c)->next) LX_Channel_Of(c)->parent = node;
      }
      *l = local;
    } else {
      Lv_Scene_Animation_Seam.delete_channel_nodes(&local.anim_channels);
      remove_all_shadowmaps(&local);
    }
  } else {
    // The last argument plays the part of distance_given in Lx_Light: the distance counts as
    // explicitly set, even if it came from the defaults.
    if (alloc_light(name.c_str(), &local, 1)) {
      Lv_Scene_Animation_Seam.delete_channel_nodes(&local.anim_channels);
      remove_all_shadowmaps(&local);
      return 1;
    }
    node = lookup_name(&curr_scene->lights, name.c_str());
  }
  // The matrix is copied only into a matrix the node already has. The node itself can be null here
  // when the scene has no default ambient light.
  if (has_matrix && node && node->matrix) *node->matrix = matrix;
  // Uses the final name, after any renaming, so that the later step finds this light and not an
  // older one with the name from the file.
  if (!instance.empty())
    LX_BDF_AddResolveInfo(LX_BDF_RESOLVE_LIGHT_INSTANCE, name.c_str(), instance.c_str(), nullptr, context->path);
  return 0;
}

int LX_BDF_Resolve_Light_Attach(const char*, std::int16_t code, const char* light, const char* instance,
                                const char*) {
  if (code != LX_BDF_RESOLVE_LIGHT_INSTANCE) {
    LX_Default_Reached("LX_BDF_Resolve_Light_Attach()");
    return 1;
  }
  Comm_Type* node = lookup_name(&curr_scene->lights, light);
  // A light that is already attached keeps its attachment, and this counts as success.
  if (node && LX_Light_Of(node)->attached) return 0;
  attach_light(light, LX_BDF_TranslateName(LX_CODE_INSTANCE, instance));
  return 0;
}
