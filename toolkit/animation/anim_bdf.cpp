// Controller and channel blocks of binary scene files. Values a file holds
// as codes are mapped through the tables below in both directions; a code
// the tables do not know fails the block it is in with a report, and
// packets that come before the controller, key or channel they belong to
// are skipped with a warning.
#include "toolkit/animation/anim_bdf.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/animation/keyframe_list.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/scene/bdf_names.h"
#include "toolkit/scene/enumerate.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

// Translates animation controllers and channels between scene records and the numbered packets of
// binary scene files. The writers turn tokens into codes and omit values that are practically
// zero; the readers loop over packet headers until the block's closing one, filling the record
// that an earlier packet created. Order therefore matters: a name packet makes the controller or
// channel, a time packet makes a key, and later packets apply to the latest one. Channels refer to
// controllers and parent channels by name, so those must already be in the scene when a channel is
// read.
constexpr const char* kControllerReader = "LX_Read_BDF_Animation_Controller()";
constexpr const char* kControllerWriter = "LX_Write_BDF_Animation_Controller()";
constexpr const char* kChannelReader = "LX_Read_BDF_Animation_Channel()";
constexpr const char* kChannelWriter = "LX_Write_BDF_Animation_Channel()";
// Names in these blocks are at most 511 characters.
constexpr std::size_t kNameCapacity = 512;
// Magnitudes up to this limit count as zero: the key writer leaves such values out, and
// inferred_kind() ignores them in rotations and plain values.
constexpr double kPresent = 1e-6;

// Code tables: the position in each is the file's code.
constexpr const LdToken* kControllerTypes[] = {&Lt_KFLINEAR, &Lt_KFBEZIER, &Lt_KFTCB, &Lt_TRANSLATEPATH, &Lt_NOISE,
                                               &Lt_KFCONSTANT};
// The position is stored in files, so entries must not be reordered or removed; a new token can
// only go at the end. The same holds for the other code tables.
constexpr const LdToken* kExtrapolations[] = {&Lt_CONSTANT, &Lt_LOOP,     &Lt_CYCLE, &Lt_PINGPONG,
                                              &Lt_LINEAR,   &Lt_GRADIENT, &Lt_RESET};
constexpr const LdToken* kTangentTypes[] = {&Lt_CUSTOM, &Lt_CONSTANT, &Lt_LINEAR, &Lt_SMOOTH,
                                            &Lt_FAST,   &Lt_SLOW,     &Lt_CLAMPED, &Lt_PLATEAU};
// Code 0 has no token of its own. The key reader takes it as a request to work the kind out from
// the key's values.
constexpr const LdToken* kValueKinds[] = {nullptr, &Lt_VALUE, &Lt_QUATVALUE, &Lt_ANGLEAXISVALUE, &Lt_VECTORVALUE};
constexpr const LdToken* kParentKinds[] = {&Lt_OBJECT, &Lt_INSTANCE, &Lt_SURFACE, &Lt_TEXTURE,
                                           &Lt_LIGHT,  &Lt_CAMERA,   &Lt_ANIMCHAN};
// One past the last index of kParentKinds, which ends at 6, so it cannot be mistaken for a real
// kind. Adding an entry to that table would make the two collide.
constexpr std::int16_t kNoParentKind = 7;
constexpr const LdToken* kChannelTypes[] = {
    &Lt_TRANSLATEPATH, &Lt_TRANSLATE, &Lt_EULERROTATE, &Lt_SCALE,    &Lt_XTRANSLATE, &Lt_YTRANSLATE,
    &Lt_ZTRANSLATE,    &Lt_QUATROTATE, &Lt_XROTATE,    &Lt_YROTATE,  &Lt_ZROTATE,    &Lt_XSCALE,
    &Lt_YSCALE,        &Lt_ZSCALE,     &Lt_TRANSFORM,  &Lt_LOOKAT,   &Lt_XLOOKAT,    &Lt_YLOOKAT,
    &Lt_ZLOOKAT,       &Lt_FOV,        &Lt_ROLL,       &Lt_TIMINGPATH, &Lt_LOOKATTIMINGPATH};

// In-memory key flags and their file bits; flag 8 is stored as 0x0400.
constexpr std::uint32_t kKeyFlags[][2] = {{1, 0x0001}, {2, 0x0002}, {4, 0x0004}, {8, 0x0400}, {16, 0x0008},
                                          {32, 0x0010}};
// Presence bits of tension, continuity, bias, ease-from, ease-to.
constexpr std::uint16_t kTcbBits[5] = {0x0020, 0x0040, 0x0080, 0x0100, 0x0200};

// Gives the token's index, or -1 when the table lacks it. Empty slots are passed over, so a null
// token yields -1 rather than code 0 of kValueKinds.
template <std::size_t N>
int code_of(const LdToken* const (&table)[N], LdToken token) {
  for (std::size_t i = 0; i < N; ++i)
    if (table[i] && *table[i] == token) return static_cast<int>(i);
  return -1;
}

// Returns false for a code outside the table and then leaves *out alone, which lets a caller
// preset a default. An empty slot counts as known and gives a null token.
template <std::size_t N>
bool token_of(const LdToken* const (&table)[N], int code, LdToken* out) {
  if (code < 0 || code >= static_cast<int>(N)) return false;
  *out = table[code] ? *table[code] : nullptr;
  return true;
}

// A NaN compares false here, so it is treated as absent.
bool present(double v) { return std::fabs(v) > kPresent; }
bool any_present(const double* v, int n) {
  for (int i = 0; i < n; ++i)
    if (present(v[i])) return true;
  return false;
}

// The packet writers' results are nonzero on failure, which is why callers chain them with || to
// stop at the first failed write.
int put_short(LX_BDF_Writer* file, std::uint16_t opcode, std::int16_t value) {
  return LX_FileWritePacket_Short(file, 1, opcode, &value);
}
int put_long(LX_BDF_Writer* file, std::uint16_t opcode, std::int32_t value) {
  return LX_FileWritePacket_Long(file, 1, opcode, &value);
}

// Writes one key as a time packet followed by the values that are present. Everything is worked
// out before the first write, so a key with an unknown value kind is reported and leaves nothing
// of itself in the file.
int write_key(LX_BDF_Writer* file, const LX_AnimKeyframe_Node* key) {
  const int kind = code_of(kValueKinds, key->value_kind);
  if (kind < 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADCODE", kControllerWriter, -1, "key value kind");
    return 1;
  }
  const double value[3] = {key->value[0], key->value[1], key->value[2]};
  const double rotation[4] = {key->rotation.x, key->rotation.y, key->rotation.z, key->rotation.w};
  const double axis[3] = {key->axis.x, key->axis.y, key->axis.z};
  const float tcb[5] = {key->tension, key->continuity, key->bias, key->ease_from, key->ease_to};
  std::uint16_t bits = 0;
  for (const auto& flag : kKeyFlags)
    if (key->flags & flag[0]) bits = static_cast<std::uint16_t>(bits | flag[1]);
  float present_tcb[5];
  int count = 0;
  // The floats are packed without gaps, and the bits tell the reader which ones they are. Tension
  // 0.5 and bias 0.2 with the rest zero give bits 0x0020 | 0x0080 = 0x00A0, a count of 2 and the
  // array {0.5, 0.2}.
  for (int i = 0; i < 5; ++i)
    if (present(tcb[i])) {
      bits = static_cast<std::uint16_t>(bits | kTcbBits[i]);
      present_tcb[count++] = tcb[i];
    }
  const LdQuaternion in{key->in_tangent[0], key->in_tangent[1], key->in_tangent[2], key->in_tangent[3]};
  const LdQuaternion out{key->out_tangent[0], key->out_tangent[1], key->out_tangent[2], key->out_tangent[3]};
  const float vertex[3] = {key->value[0], key->value[1], key->value[2]};
  const float axis_vertex[3] = {key->axis.x, key->axis.y, key->axis.z};
  const int in_type = code_of(kTangentTypes, key->in_tangent_type);
  const int out_type = code_of(kTangentTypes, key->out_tangent_type);
  // An unknown tangent type is written as 7, the index of Lt_PLATEAU, which is also what the
  // reader falls back to.
  const std::int16_t group[4] = {key->rotation_forms, static_cast<std::int16_t>(in_type < 0 ? 7 : in_type),
                                 static_cast<std::int16_t>(out_type < 0 ? 7 : out_type),
                                 static_cast<std::int16_t>(bits)};
  // The time packet must come first because the reader allocates the key on it. Packet 2511 must
  // precede 2510, since its bits say how many floats 2510 holds and where they go.
  return put_long(file, 2473, key->time) ||
         (any_present(value, 3) && LX_FileWritePacket_Vertex(file, 1, 2474, vertex)) ||
         (any_present(rotation, 4) && LX_FileWritePacket_Quaternion(file, 1, 2475, &key->rotation)) ||
         (any_present(axis, 3) && LX_FileWritePacket_Vertex(file, 1, 2477, axis_vertex)) ||
         (present(key->angle) && LX_FileWritePacket_Double(file, 1, 2478, &key->angle)) ||
         put_short(file, 2513, static_cast<std::int16_t>(kind)) ||
         (any_present(key->in_tangent, 4) && LX_FileWritePacket_Quaternion(file, 1, 2481, &in)) ||
         (any_present(key->out_tangent, 4) && LX_FileWritePacket_Quaternion(file, 1, 2482, &out)) ||
         LX_FileWritePacket_Short(file, 4, 2511, group) ||
         (count > 0 && LX_FileWritePacket_Float(file, count, 2510, present_tcb));
}

// A value kind from a key's values when the file gives code 0.
LdToken inferred_kind(const LX_AnimKeyframe_Node* key) {
  // The tests run from the most specific form to the plainest, and the first hit wins. A key with
  // rotation (0, 0, 0, 1) and value (2, 0, 0) is a quaternion key, because w alone passes the
  // limit. A key with nothing above the limits gets a null kind.
  if (std::fabs(key->angle) > 0.01 || std::fabs(key->axis.x) > 1e-4 || std::fabs(key->axis.y) > 1e-4 ||
      std::fabs(key->axis.z) > 1e-4)
    return Lt_ANGLEAXISVALUE;
  const LdQuaternion& q = key->rotation;
  if (std::fabs(q.x) > kPresent || std::fabs(q.y) > kPresent || std::fabs(q.z) > kPresent ||
      std::fabs(q.w) > kPresent)
    return Lt_QUATVALUE;
  if (std::fabs(key->value[0]) > kPresent || std::fabs(key->value[1]) > kPresent ||
      std::fabs(key->value[2]) > kPresent)
    return Lt_VALUE;
  return nullptr;
}

// Reports a packet that came before the record it belongs to, or a second name in one block. It
// only reports: the caller still has to consume the packet's data.
void orphan(const char* caller, std::uint16_t opcode, const char* path, const char* what) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_ANIM_ORPHAN", caller, static_cast<int>(opcode), path ? path : "", what);
}

void bad_code(const char* caller, int code, const char* what) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADCODE", caller, code, what);
}

// The opcodes of older files that are read and dropped.
bool ignored_packet(std::uint16_t opcode) {
  return opcode == 5 || opcode == 2476 || opcode == 2479 || opcode == 2480 || (opcode >= 2490 && opcode <= 2496);
}

}  // namespace

// A null node, or one without a controller record, writes nothing and counts as success.
int LX_Write_BDF_Animation_Controller(LX_BDF_Writer* file, const char*, Comm_Type* node) {
  const LX_AnimController_Struct* c = node ? LX_Controller_Of(node) : nullptr;
  if (!c) return 0;
  const int type = code_of(kControllerTypes, c->type);
  const int pre = code_of(kExtrapolations, c->pre_extrapolation);
  const int post = code_of(kExtrapolations, c->post_extrapolation);
  // Unknown tokens are written as a code the reader knows: 4 is the index of Lt_NOISE, and 6 that
  // of Lt_RESET.
  const std::int16_t codes[3] = {static_cast<std::int16_t>(type < 0 ? 4 : type),
                                 static_cast<std::int16_t>(pre < 0 ? 6 : pre),
                                 static_cast<std::int16_t>(post < 0 ? 6 : post)};
  // The name goes first because the reader makes the controller on packet 2462 and skips
  // controller packets that arrive earlier.
  if (LX_FileWrite_BlockBegin(file, LX_BDF_ANIM_CONTROLLER_BLOCK) || LX_FileWritePacket_String(file, 2462, node->name) ||
      LX_FileWritePacket_Short(file, 3, 2512, codes))
    return 1;
  // A noise controller is described by its parameters alone, so its keys, if it has some, are not
  // written.
  if (c->type == Lt_NOISE) {
    if (put_short(file, 2466, c->fractal) || put_short(file, 2467, c->clamp_positive) ||
        put_long(file, 2468, c->random_seed) || put_long(file, 2469, c->ramp_in) || put_long(file, 2470, c->ramp_out) ||
        LX_FileWritePacket_Float(file, 1, 2471, &c->bumpiness) || LX_FileWritePacket_Float(file, 1, 2472, &c->intensity))
      return 1;
  } else {
    for (const LX_AnimKeyframe_Node* key = c->first_key; key; key = key->next)
      if (write_key(file, key)) return 1;
  }
  return LX_FileWrite_BlockEnd(file, LX_BDF_ANIM_CONTROLLER_BLOCK);
}

int LX_Write_BDF_Animation_Controllers(LX_BDF_Writer* file, const LX_BDF_Write_Context* context) {
  // Having no current scene means there is nothing to write, which is not a failure.
  if (!curr_scene) return 0;
  // New controllers go to the list's head: from its tail they are written
  // in the order they were made, so that a file read and written again
  // keeps its order.
  for (Comm_Type* node = curr_scene->anim_controllers.tail; node; node = node->prev)
    if ((!context->pattern || LX_Enum_Match(context->pattern, 0, node->name) == 1) &&
        LX_Write_BDF_Animation_Controller(file, context->path, node))
      return 1;
  return 0;
}

// Reads packets until the block's end, keeping the controller, its latest key and that key's bits
// between them. Branches that read data themselves set bad or return; those that skip the packet
// go straight on to the next header.
int LX_Read_BDF_Animation_Controller(LX_BDF_Reader* file, const LX_BDF_Read_Context* context) {
  const char* path = context->path;
  LX_AnimController_Struct* c = nullptr;
  LX_AnimKeyframe_Node* key = nullptr;
  // Bits of the current key's 2511 packet, kept for the 2510 packet after it. A new key clears
  // them, so one key's bits cannot be applied to the next.
  std::uint16_t key_bits = 0;
  for (;;) {
    std::uint16_t opcode = 0;
    std::int32_t length = 0;
    if (LX_Read_BDF_PacketHeader(file, path, &opcode, &length)) return 1;
    // The closing opcode is the opening one plus 1, and it counts as the end only with the block
    // length; an ordinary packet with that number does not end the block.
    if (opcode == LX_BDF_ANIM_CONTROLLER_BLOCK + 1 && length == LX_BDF_BLOCK_LENGTH) return 0;
    // The markers of older files' sub-blocks are transparent.
    if ((opcode == 1112 || opcode == 1113) && length == LX_BDF_BLOCK_LENGTH) continue;
    int bad = 0;
    const bool key_packet = (opcode >= 2474 && opcode <= 2489 && opcode != 2476 && opcode != 2479 && opcode != 2480) ||
                            opcode == 2497 || opcode == 2510 || opcode == 2511 || opcode == 2513;
    // Packet 2473 starts a key, so it needs only a controller, whereas the key packets above need
    // a key as well.
    const bool controller_packet = opcode == 2512 || (opcode >= 2463 && opcode <= 2472) || opcode == 2473;
    if (opcode == 2462) {
      char name[kNameCapacity];
      if (LX_FileRead_String(file, name, sizeof name)) return 1;
      // A second name in the block is read and reported, but the controller already made keeps
      // receiving the packets that follow.
      if (c) {
        orphan(kControllerReader, opcode, path, "controller block");
      } else {
        std::string made = name;
        // Merging a file into a scene can bring in a name already taken, so the new controller
        // gets a unique one. The channel reader passes controller names through
        // LX_BDF_TranslateName() for this reason.
        if (lookup_name(&curr_scene->anim_controllers, name)) made = LX_BDF_Make_Unique_Name(LX_CODE_ANIMCTRLR, name);
        Comm_Type* node = LX_Alloc_AnimController_Node(made.c_str());
        if (!node) return 1;
        c = LX_Controller_Of(node);
      }
    } else if (ignored_packet(opcode) && length != LX_BDF_BLOCK_LENGTH) {
      // This branch stands before the orphan test, so these packets are dropped without a warning
      // even when no controller exists yet.
      if (!file->Skip(file->Packet_Remaining())) return 1;
    } else if ((controller_packet && !c) || (key_packet && !key)) {
      // With a controller in hand the missing record can only be the key, which is how the wording
      // is chosen.
      orphan(kControllerReader, opcode, path, c ? "key" : "controller");
      if (LX_Read_BDF_SkipPacket(file, path, opcode, length, 0)) return 1;
      continue;
    } else if (opcode == 2512 || opcode == 2463 || opcode == 2464 || opcode == 2465) {
      // Packet 2512 carries all three codes, while 2463 to 2465 carry one each. The slots a packet
      // does not fill stay -1 and leave their fields alone: 2464 gives first = 1, so only the
      // pre-extrapolation can change.
      std::int16_t codes[3] = {-1, -1, -1};
      const int first = opcode == 2512 ? 0 : opcode - 2463;
      bad = LX_FileRead_Short(file, opcode == 2512 ? 3 : 1, &codes[first]);
      LdToken t = nullptr;
      if (!bad && codes[0] >= 0 && token_of(kControllerTypes, codes[0], &t)) c->type = t;
      if (!bad && codes[1] >= 0 && token_of(kExtrapolations, codes[1], &t)) c->pre_extrapolation = t;
      if (!bad && codes[2] >= 0 && token_of(kExtrapolations, codes[2], &t)) c->post_extrapolation = t;
    } else if (opcode == 2466 || opcode == 2467) {
      bad = LX_FileRead_Short(file, 1, opcode == 2466 ? &c->fractal : &c->clamp_positive);
    } else if (opcode >= 2468 && opcode <= 2470) {
      std::int32_t* const fields[3] = {&c->random_seed, &c->ramp_in, &c->ramp_out};
      bad = LX_FileRead_Long(file, 1, fields[opcode - 2468]);
    } else if (opcode == 2471 || opcode == 2472) {
      bad = LX_FileRead_Float(file, 1, opcode == 2471 ? &c->bumpiness : &c->intensity);
    } else if (opcode == 2473) {
      std::int32_t time = 0;
      if (LX_FileRead_Long(file, 1, &time)) return 1;
      // Later key packets go to this key. Should the allocation give null, they are skipped as
      // orphans until another time packet makes a key.
      key = LX_Alloc_AnimKeyframe_Node(c, time, &c->first_key);
      key_bits = 0;
    } else if (opcode == 2474 || opcode == 2477) {
      float v[3];
      bad = LX_FileRead_Vertex(file, 1, v);
      if (!bad && opcode == 2474)
        for (int i = 0; i < 3; ++i) key->value[i] = v[i];
      if (!bad && opcode == 2477) key->axis = {v[0], v[1], v[2]};
    } else if (opcode == 2475) {
      bad = LX_FileRead_Quaternion(file, 1, &key->rotation);
    } else if (opcode == 2478) {
      bad = LX_FileRead_Double(file, 1, &key->angle);
    } else if (opcode == 2481 || opcode == 2482) {
      LdQuaternion q;
      bad = LX_FileRead_Quaternion(file, 1, &q);
      double* tangent = opcode == 2481 ? key->in_tangent : key->out_tangent;
      // Tangents are stored as four numbers in the order x, y, z, w, the same order in which
      // write_key() builds its quaternions.
      if (!bad) tangent[0] = q.x, tangent[1] = q.y, tangent[2] = q.z, tangent[3] = q.w;
    } else if (opcode == 2513) {
      std::int16_t code = 0;
      bad = LX_FileRead_Short(file, 1, &code);
      LdToken kind = nullptr;
      // The kind is inferred from what has been read so far, so value packets that come after this
      // one have no say in it.
      if (!bad && code == 0) key->value_kind = inferred_kind(key);
      else if (!bad && token_of(kValueKinds, code, &kind)) key->value_kind = kind;
    } else if (opcode == 2511 || opcode == 2483 || opcode == 2484 || opcode == 2497) {
      std::int16_t group[4] = {0, 0, 0, 0};
      const int count = opcode == 2511 ? 4 : 1;
      bad = LX_FileRead_Short(file, count, group);
      // token_of() leaves t untouched for a code outside the table, so such a tangent type becomes
      // Lt_PLATEAU.
      auto tangent = [](std::int16_t code) {
        LdToken t = Lt_PLATEAU;
        token_of(kTangentTypes, code, &t);
        return t;
      };
      if (!bad && opcode == 2511) {
        key->rotation_forms = group[0];
        key->in_tangent_type = tangent(group[1]);
        key->out_tangent_type = tangent(group[2]);
        key_bits = static_cast<std::uint16_t>(group[3]);
        // File bits are mapped back one by one, because they differ from the in-memory values:
        // 0x0401 sets flags 1 and 8, making 9. They are added to the flags the key already has.
        for (const auto& flag : kKeyFlags)
          if (key_bits & flag[1]) key->flags |= flag[0];
      } else if (!bad && opcode == 2497) {
        key->rotation_forms = group[0];
      } else if (!bad) {
        (opcode == 2483 ? key->in_tangent_type : key->out_tangent_type) = tangent(group[0]);
      }
    } else if (opcode == 2510) {
      float* const fields[5] = {&key->tension, &key->continuity, &key->bias, &key->ease_from, &key->ease_to};
      float values[5];
      int count = 0;
      // The packet does not name its floats, so their number comes from the bits of the preceding
      // 2511. With bits 0x0120 the count is 2: the first float goes to tension and the second to
      // ease-from. With no bits set, nothing is read.
      for (std::uint16_t bit : kTcbBits)
        if (key_bits & bit) ++count;
      bad = count > 0 && LX_FileRead_Float(file, count, values);
      for (int i = 0, at = 0; !bad && i < 5; ++i)
        if (key_bits & kTcbBits[i]) *fields[i] = values[at++];
    } else if (opcode >= 2485 && opcode <= 2489) {
      // These packets hold one value each, and the opcode picks the field: 2485 is tension and
      // 2489 is ease-to.
      float* const fields[5] = {&key->tension, &key->continuity, &key->bias, &key->ease_from, &key->ease_to};
      bad = LX_FileRead_Float(file, 1, fields[opcode - 2485]);
    } else {
      if (LX_Read_BDF_SkipPacket(file, path, opcode, length, 1)) return 1;
      continue;
    }
    if (bad) return 1;
    // The packet's length is checked against what was read once its branch is done, so that a
    // mismatch is caught here and not at the next header.
    if (length != LX_BDF_BLOCK_LENGTH && LX_BDF_Check_Packet_Count(file, kControllerReader, opcode, length)) return 1;
  }
}

// The node must hold a channel record, as there is no check for it here;
// LX_Write_BDF_Local_Animation_Channels() tests for one before calling. An unknown channel type
// fails before the block is opened, so it writes nothing.
int LX_Write_BDF_Animation_Channel(LX_BDF_Writer* file, const char*, Comm_Type* node) {
  const LX_AnimChannel_Struct* ch = LX_Channel_Of(node);
  const int type = code_of(kChannelTypes, ch->type);
  if (type < 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_ANIM_UNKNOWN_CHAN_TYPE", kChannelWriter, LX_Token_Text(ch->type));
    return 1;
  }
  if (LX_FileWrite_BlockBegin(file, LX_BDF_ANIM_CHANNEL_BLOCK)) return 1;
  // The parent packets go ahead of the name, because the reader chooses the list for the new
  // channel at the moment it meets the name.
  if (ch->parent) {
    const int kind = ch->parent_kind ? code_of(kParentKinds, ch->parent_kind) : kNoParentKind;
    if (kind < 0) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_ANIM_UNKNOWN_PARENT_TYPE", kChannelWriter, LX_Token_Text(ch->parent_kind));
      return 1;
    }
    // Surfaces keep their name in their record; every other owner is a node.
    const char* parent = ch->parent_kind == Lt_SURFACE ? static_cast<const Surface_Type*>(ch->parent)->name
                                                      : static_cast<const Comm_Type*>(ch->parent)->name;
    // A surface-texture layer's name is the surfaces library's, above this
    // one; its channels are written with the surface's name alone.
    if (put_short(file, 19, static_cast<std::int16_t>(kind)) || LX_FileWritePacket_String(file, 18, parent))
      return 1;
  }
  // Only the controller's name is stored here; its keys are in its own block, which the reader
  // must have met earlier.
  return LX_FileWritePacket_String(file, 2498, node->name) || put_short(file, 2499, static_cast<std::int16_t>(type)) ||
         put_long(file, 2509, ch->euler_order) || put_short(file, 2500, ch->lock_axis) ||
         put_short(file, 2501, ch->inherit_transform) || put_short(file, 25, ch->opened) ||
         (ch->controller && LX_FileWritePacket_String(file, 2462, ch->controller->name)) ||
         LX_FileWrite_BlockEnd(file, LX_BDF_ANIM_CHANNEL_BLOCK);
}

int LX_Write_BDF_Local_Animation_Channels(LX_BDF_Writer* file, const char* path, Comm_Type* first) {
  // Each channel, then its children, then the channel after it: no
  // recursion, as trees read from files may be deep.
  std::vector<Comm_Type*> after;
  // The stack holds where to resume after each set of children. For A with child B and sibling C,
  // A is written and C pushed, then B is written, and once B's chain ends C is popped. Parents are
  // thus written before their children, as the reader needs in order to find them.
  Comm_Type* node = first;
  while (node || !after.empty()) {
    if (!node) {
      node = after.back();
      after.pop_back();
      continue;
    }
    const LX_AnimChannel_Struct* ch = LX_Channel_Of(node);
    if (!ch) {
      // The link to the next sibling is in the channel record, so a node without one ends its
      // chain; the walk goes on with what is on the stack.
      node = nullptr;
      continue;
    }
    if (LX_Write_BDF_Animation_Channel(file, path, node)) return 1;
    if (node->children) {
      // This may be null for a last sibling. Popping it simply leads to the next entry, or ends
      // the loop when the stack is empty.
      after.push_back(ch->next);
      node = node->children;
    } else {
      node = ch->next;
    }
  }
  return 0;
}

// Gathers the parent's kind and name first, then makes the channel when its own name arrives and
// fills it from the packets after that. Parent packets that come later than the name no longer
// affect where the channel sits.
int LX_Read_BDF_Animation_Channel(LX_BDF_Reader* file, const char* path, Comm_Type** chain) {
  LX_AnimChannel_Struct* ch = nullptr;
  Comm_Type* channel = nullptr;
  LdToken parent_kind = nullptr;
  std::string parent_name, layer_name;
  for (;;) {
    std::uint16_t opcode = 0;
    std::int32_t length = 0;
    if (LX_Read_BDF_PacketHeader(file, path, &opcode, &length)) return 1;
    if (opcode == LX_BDF_ANIM_CHANNEL_BLOCK + 1 && length == LX_BDF_BLOCK_LENGTH) return 0;
    const bool data = length != LX_BDF_BLOCK_LENGTH;
    const bool channel_packet = opcode == 2499 || opcode == 2509 || opcode == 2500 || opcode == 2501 ||
                                opcode == 25 || opcode == 2462;
    if (data && channel_packet && !ch) {
      orphan(kChannelReader, opcode, path, "channel");
      if (LX_Read_BDF_SkipPacket(file, path, opcode, length, 0)) return 1;
      continue;
    }
    int bad = 0;
    std::int16_t value = 0;
    // Headers of nested blocks are skipped, so the branches below deal only with packets that
    // carry data.
    if (!data) {
      if (LX_Read_BDF_SkipPacket(file, path, opcode, length, 1)) return 1;
      continue;
    } else if (opcode == 19) {
      if (LX_FileRead_Short(file, 1, &value)) return 1;
      // This value must be caught before the table lookup, which would refuse 7 as out of range
      // and fail the block.
      if (value == kNoParentKind) {
        parent_kind = nullptr;
      } else if (!token_of(kParentKinds, value, &parent_kind)) {
        bad_code(kChannelReader, value, "channel parent kind");
        return 1;
      }
    } else if (opcode == 18 || opcode == 11) {
      // These strings have no fixed buffer to limit them, so the length is tested afterwards: 511
      // characters pass and 512 fail the read.
      bad = LX_FileRead_String(file, opcode == 18 ? &parent_name : &layer_name) ||
            (opcode == 18 ? parent_name : layer_name).size() >= kNameCapacity;
    } else if (opcode == 2498) {
      char name[kNameCapacity];
      if (LX_FileRead_String(file, name, sizeof name)) return 1;
      if (ch) {
        orphan(kChannelReader, opcode, path, "channel block");
      } else {
        std::string made = name;
        if (lookup_name(&curr_scene->anim_channels, name)) made = LX_BDF_Make_Unique_Name(LX_CODE_ANIMCHAN, name);
        // Unless the parent is another channel, the new one goes into the caller's chain.
        Comm_Type** target = chain;
        void* parent = nullptr;
        bool missing = false;
        if (parent_kind == Lt_SURFACE && !parent_name.empty() && !layer_name.empty()) {
          // Surface-texture layers are reached through the surfaces
          // library, above this one: their channels are not read here.
          missing = true;
        } else if (parent_kind == Lt_ANIMCHAN && !parent_name.empty()) {
          // The parent may have been renamed on reading, so its name in the file is translated
          // before the search.
          Comm_Type* up = find_anim_channel(LX_BDF_TranslateName(LX_CODE_ANIMCHAN, parent_name.c_str()));
          if (up && LX_Channel_Of(up)) {
            target = &up->children;
            parent = up;
          } else {
            missing = true;
          }
        }
        Comm_Type* node = missing ? nullptr : LX_Alloc_AnimChannel_Node(made.c_str(), target);
        if (!node) {
          // The name packet has to be finished before the skip, which then passes over the rest of
          // the block. The caller gets the result of the skip, so a channel without its parent
          // does not fail the file.
          if (LX_BDF_Check_Packet_Count(file, kChannelReader, opcode, length)) return 1;
          return LX_Read_BDF_SkipPacket(file, path, LX_BDF_ANIM_CHANNEL_BLOCK, LX_BDF_BLOCK_LENGTH, 0);
        }
        channel = node;
        ch = LX_Channel_Of(node);
        // Only a parent that is a channel is linked here. For the other kinds the pointer stays
        // null and just the kind is recorded.
        ch->parent = parent;
        ch->parent_kind = parent_kind;
      }
    } else if (opcode == 2499) {
      if (LX_FileRead_Short(file, 1, &value)) return 1;
      // Unlike a missing parent, an unknown channel type is reported and fails the read. The
      // channel made so far is not removed here.
      if (!token_of(kChannelTypes, value, &ch->type)) {
        bad_code(kChannelReader, value, "channel type");
        return 1;
      }
    } else if (opcode == 2509) {
      bad = LX_FileRead_Long(file, 1, &ch->euler_order);
    } else if (opcode == 2500 || opcode == 2501 || opcode == 25) {
      bad = LX_FileRead_Short(file, 1, opcode == 2500 ? &ch->lock_axis : opcode == 2501 ? &ch->inherit_transform
                                                                                          : &ch->opened);
    } else if (opcode == 2462) {
      char name[kNameCapacity];
      if (LX_FileRead_String(file, name, sizeof name)) return 1;
      const char* translated = LX_BDF_TranslateName(LX_CODE_ANIMCTRLR, name);
      // Each channel holds its own reference to the controller, so that
      // channels sharing one do not free it under each other.
      if (translated && *translated) {
        LX_Anim_Assign_Controller(channel, find_anim_controller(translated));
      }
    } else {
      if (LX_Read_BDF_SkipPacket(file, path, opcode, length, 1)) return 1;
      continue;
    }
    if (bad) return 1;
    // Reached only by branches that read their data themselves; skipped packets have already gone
    // on to the next header.
    if (LX_BDF_Check_Packet_Count(file, kChannelReader, opcode, length)) return 1;
  }
}
