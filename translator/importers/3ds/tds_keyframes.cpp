// The key-frame section (chunk 0xB000): its nodes, their tracks of TCB
// keys, and the keyframes they give the animation channels of instances
// and cameras. Light and ambient tracks are read and dropped, but for a
// light's positions, which place the objects hung under it.
#include <algorithm>
#include <cmath>

#include "translator/importers/3ds/tds_chunk_ids.h"
#include "translator/importers/3ds/tds_import.h"

namespace {

// Frame, flags and the smallest key: the bound a key count is checked by.
constexpr std::uint64_t kSmallestKey = 6;
// Comes to 160 ticks a frame, so frame 30 lies at tick 4800, one second in.
constexpr std::int64_t kTicksPerFrame = 4800 / 30;
constexpr int kKeyPollEvery = 500;

// Place of the next node in the block, used as the id of a node that has no id chunk of its own.
// It restarts at 0 with each key-frame block.
std::uint16_t node_count = 0;

enum class Key_Value { point, rotation, scale, one_float, three_floats, text, none };

// What the sub-chunks of one node have given so far. Nothing is made in the scene from it until
// the node's chunk has been read to its end, so the sub-chunks may come in any order.
struct TDS_Node {
  std::string name;
  std::string instance_name;
  std::uint16_t id = 0;
  std::uint16_t parent = 0xFFFF;
  bool has_pivot = false, has_box = false;
  LdVector pivot{0, 0, 0};
  float scale = 1.0f;
  TDS_Track position, rotation, scaling, fov, roll;
};

[[noreturn]] void track_too_large(const TDS_Chunk& c, std::uint32_t count) {
  Import_IO_Report_Error(LX_FATAL, LX_Format("Track chunk %x at offset %llx announces %lu keys, but holds only %llu "
                                             "bytes more.",
                                             c.id, static_cast<unsigned long long>(c.start),
                                             static_cast<unsigned long>(count),
                                             static_cast<unsigned long long>(tds_reader.Left_In(c))));
  throw Import_IO_Fatal_Error("key count");  // not reached: the report leaves
}

[[noreturn]] void key_past_track(const TDS_Chunk& c) {
  Import_IO_Report_Error(LX_FATAL, LX_Format("The keys of track chunk %x at offset %llx run past its end.", c.id,
                                             static_cast<unsigned long long>(c.start)));
  throw Import_IO_Fatal_Error("key past track");
}

[[noreturn]] void ticks_out_of_range(const TDS_Chunk& c, std::int32_t frame) {
  Import_IO_Report_Error(LX_FATAL, LX_Format("Track chunk %x at offset %llx holds a key at frame %ld, beyond the "
                                             "times an animation can hold.",
                                             c.id, static_cast<unsigned long long>(c.start), static_cast<long>(frame)));
  throw Import_IO_Fatal_Error("key time");
}

// Reads the track into `track` (null: read and dropped).
void read_track(const TDS_Chunk& c, Key_Value kind, TDS_Track* track) {
  // The track head is 14 bytes: 2 of flags, 8 that are passed over and 4 of key count.
  LX_Byte_Cursor head = tds_reader.Block(14);
  const std::uint16_t flags = head.U16_LE();
  head.Skip(8);
  const std::uint32_t count = head.U32_LE();
  // This check must come before the reserve below, or a bad count would ask for memory for keys
  // that cannot be there. Six bytes is the least a key takes, so passing it does not prove that
  // the keys fit; that is checked again after each key.
  if (!tds_reader.Count_Fits(count, kSmallestKey, c)) track_too_large(c, count);
  // A dropped track is parsed like a kept one, so its bytes are consumed in step and a bad count
  // or key time in it is still fatal.
  TDS_Track scratch;
  TDS_Track& t = track ? *track : scratch;
  t.flags = flags;
  // When a node repeats a track chunk, the later one replaces the earlier.
  t.keys.clear();
  t.keys.reserve(count);
  for (std::uint32_t k = 0; k < count; ++k) {
    if (k % kKeyPollEvery == 0) tds_check_for_abort();
    TDS_Track_Key key;
    const std::int32_t frame = static_cast<std::int32_t>(tds_reader.Long());
    if (!tds_frame_to_ticks(frame, &key.ticks)) ticks_out_of_range(c, frame);
    key.flags = tds_reader.Short();
    // Each of the five low flag bits announces one float, stored in bit order; a value without its
    // bit takes no bytes and stays 0. Flags 0x09 mean two floats follow, going to tcb[0] (tension)
    // and tcb[3] (ease from).
    for (int bit = 0; bit < 5; ++bit)
      if (key.flags & (1u << bit)) key.tcb[bit] = tds_reader.Float();
    switch (kind) {
      case Key_Value::point: {
        const LdVector p = tds_reader.Point();
        key.value[0] = p.x, key.value[1] = p.y, key.value[2] = p.z;
        break;
      }
      case Key_Value::rotation: {
        // The angle comes before the axis. The axis goes through the same change of axes as a
        // position, leaving the angle in value[0] and the axis in value[1] to value[3].
        key.value[0] = tds_reader.Float();
        const LdVector axis = tds_reader.Point();
        key.value[1] = axis.x, key.value[2] = axis.y, key.value[3] = axis.z;
        break;
      }
      case Key_Value::scale: {
        // Scales follow the swap of the Y and Z axes but take no minus sign, as a factor has no
        // direction: 1, 2, 3 in the file becomes 1, 3, 2.
        const float sx = tds_reader.Float(), sy = tds_reader.Float(), sz = tds_reader.Float();
        key.value[0] = sx, key.value[1] = sz, key.value[2] = sy;
        break;
      }
      case Key_Value::one_float:
        key.value[0] = tds_reader.Float();
        break;
      case Key_Value::three_floats:
        for (int i = 0; i < 3; ++i) key.value[i] = tds_reader.Float();
        break;
      case Key_Value::text:
        // The text is not kept, but it has to be consumed for the next key to start at the right
        // byte.
        tds_reader.String();
        break;
      case Key_Value::none:
        break;
    }
    // Catches keys larger than the six-byte minimum. With 12 bytes left, a count of 2 passes the
    // first check, yet a position key takes at least 4 + 2 + 12 = 18 bytes and ends past the
    // chunk.
    if (tds_reader.Offset() > c.end) key_past_track(c);
    t.keys.push_back(key);
  }
  tds_reader.Skip(c, false, "track");
}

// Infinities and NaN become 0 rather than the nearer bound; clamping alone would let a NaN
// through.
float finite_in(float v, float low, float high) { return std::isfinite(v) ? std::clamp(v, low, high) : 0.0f; }

// One keyframe on a controller; `angle_axis` for rotation keys.
void add_tcb_keyframe(void* controller, const TDS_Track_Key& key, std::uint16_t track_flags, float value,
                      const LdAngleAxis* angle_axis) {
  if (!controller) return;
  // Bit 0 is tested first, so flags with both bits set give a cycle. The same choice serves before
  // the first key and after the last.
  const LdToken extrapolation = (track_flags & 1) ? Lt_CYCLE : (track_flags & 2) ? Lt_LOOP : Lt_CONSTANT;
  // The controller takes tension, continuity and bias in -1..1 and the
  // eases in 0..1; a file's values are held there.
  float tension = finite_in(key.tcb[0], -1, 1), continuity = finite_in(key.tcb[1], -1, 1);
  float bias = finite_in(key.tcb[2], -1, 1), ease_from = finite_in(key.tcb[3], 0, 1);
  float ease_to = finite_in(key.tcb[4], 0, 1);
  LdInt time = key.ticks;
  LdInt found = 0;
  void* made = nullptr;
  // The key is first added with its TCB values, then a second call at the same time gives it its
  // value. When no key comes back there is nothing to set.
  Lx_AnimController(&found, Lt_CTRLRID, controller, Lt_TYPE, Lt_KFTCB, Lt_CMDSEP, Lt_PREEXTRAPTYPE,
                    extrapolation, Lt_CMDSEP, Lt_POSTEXTRAPTYPE, extrapolation, Lt_CMDSEP, Lt_KEYFRAME, &made, Lt_TIME, &time, Lt_ADD, Lt_TCB, Lt_TENSION,
                    &tension, Lt_TCB, Lt_CONT, &continuity, Lt_TCB, Lt_BIAS, &bias, Lt_TCB, Lt_EASEFROM, &ease_from,
                    Lt_TCB, Lt_EASETO, &ease_to, Lt_CMDEND);
  if (!made) return;
  if (angle_axis)
    Lx_AnimController(&found, Lt_CTRLRID, controller, Lt_KEYFRAME, &made, Lt_TIME, &time, Lt_ANGLEAXISVALUE,
                      angle_axis, Lt_CMDEND);
  else if (std::isfinite(value))
    Lx_AnimController(&found, Lt_CTRLRID, controller, Lt_KEYFRAME, &made, Lt_TIME, &time, Lt_VALUE, &value,
                      Lt_CMDEND);
}

// With the keyframe-0 option this is the first key in file order, whatever its frame; an empty
// track still gives 0.
std::size_t keys_used(const TDS_Track& t) {
  return tds_import_keyframe0_only ? std::min<std::size_t>(t.keys.size(), 1) : t.keys.size();
}

// Component `i` of every used key of the track to the controller, scaled by
// `sign`.
void add_track(void* controller, const TDS_Track& t, int i, float sign = 1.0f) {
  for (std::size_t k = 0; k < keys_used(t); ++k)
    add_tcb_keyframe(controller, t.keys[k], t.flags, sign * t.keys[k].value[i], nullptr);
}

void add_rotation_track(void* controller, const TDS_Track& t) {
  for (std::size_t k = 0; k < keys_used(t); ++k) {
    const TDS_Track_Key& key = t.keys[k];
    // Negating the axis reverses the sense of the turn while the angle stays as read.
    LdAngleAxis aa{{-key.value[1], -key.value[2], -key.value[3]}, key.value[0]};
    // A key without an axis holds no turn.
    const double length = std::fabs(double(aa.axis.x)) + std::fabs(double(aa.axis.y)) + std::fabs(double(aa.axis.z));
    // Written as a negated comparison so that a NaN length also fails it. The key is still added,
    // as a zero turn about Y, and so keeps its place in time.
    if (!(length > 1e-6) || !std::isfinite(length) || !std::isfinite(aa.angle)) aa = {{0, 1, 0}, 0.0};
    add_tcb_keyframe(controller, key, t.flags, 0.0f, &aa);
  }
}

LdVector box_point() { return tds_reader.Point(); }

// The largest extent of a box, or of the scene object made for the name.
float extent_of(const LdVector& lo, const LdVector& hi) {
  // The absolute values matter because the change of axes negates one coordinate: a box from 0 to
  // 4 along the file's Y runs from 0 to -4 along Z here, and its extent is still 4.
  return std::max({std::fabs(hi.x - lo.x), std::fabs(hi.y - lo.y), std::fabs(hi.z - lo.z)});
}

// Reads the fields in file order. The two shorts between the name and the parent id are consumed
// and dropped.
void read_node_header(TDS_Node& node) {
  node.name = tds_reader.String(39);
  tds_reader.Short();
  tds_reader.Short();
  node.parent = tds_reader.Short();
}

// The sub-chunks of any node; true when the id was one of the node's.
bool read_node_chunk(const TDS_Chunk& c, TDS_Node& node, LdToken kind) {
  // A false return has consumed nothing of the chunk's body, and the caller then skips it with a
  // warning. After a true return the caller skips whatever is left without one.
  switch (c.id) {
    case tds::kNodeHeader:
      read_node_header(node);
      return true;
    case tds::kNodeId:
      // Replaces the id that read_node gave the node from its place in the block.
      node.id = tds_reader.Short();
      return true;
    case tds::kPositionTrack:
      if (kind == Lt_AMBIENT) return false;
      // Kept for every kind: a light's track places the children hung under it.
      read_track(c, Key_Value::point, &node.position);
      return true;
    case tds::kColorTrack:
      if (kind != Lt_AMBIENT && kind != Lt_POINT && kind != Lt_SHINEFROM) return false;
      read_track(c, Key_Value::three_floats, nullptr);
      return true;
    case tds::kRollTrack:
      if (kind != Lt_LOOKFROM && kind != Lt_SHINEFROM) return false;
      // A spot light's roll is read and dropped; a camera's is kept for camera_keys.
      read_track(c, Key_Value::one_float, kind == Lt_LOOKFROM ? &node.roll : nullptr);
      return true;
    case tds::kFovTrack:
      if (kind != Lt_LOOKFROM) return false;
      read_track(c, Key_Value::one_float, &node.fov);
      return true;
    case tds::kHotspotTrack:
    case tds::kFalloffTrack:
      if (kind != Lt_SHINEFROM) return false;
      read_track(c, Key_Value::one_float, nullptr);
      return true;
    default:
      break;
  }
  // From here on the chunks belong to mesh nodes alone; on another kind of node they count as
  // unknown.
  if (kind != Lt_OBJECT) return false;
  switch (c.id) {
    case tds::kInstanceName:
      node.instance_name = tds_reader.String(11);
      return true;
    case tds::kPivot:
      node.pivot = tds_reader.Point();
      node.has_pivot = true;
      // The name is the one read so far, so it is blank in the listing if the pivot comes before
      // the node header.
      tds_debug("Pivot point for object '%s' is %g %g %g\n", node.name.c_str(), double(node.pivot.x),
                double(node.pivot.y), double(node.pivot.z));
      return true;
    case tds::kBoundingBox: {
      const LdVector lo = box_point(), hi = box_point();
      tds_debug("Bounding box for object '%s' is (%g %g %g), (%g %g %g)\n", node.name.c_str(), double(lo.x),
                double(lo.y), double(lo.z), double(hi.x), double(hi.y), double(hi.z));
      // Passed on as the node's scale, and saves read_node from asking the scene object for its
      // box.
      node.scale = extent_of(lo, hi);
      node.has_box = true;
      return true;
    }
    case tds::kMorphSmooth:
      tds_reader.Float();
      return true;
    case tds::kRotationTrack:
      read_track(c, Key_Value::rotation, &node.rotation);
      return true;
    case tds::kScaleTrack:
      read_track(c, Key_Value::scale, &node.scaling);
      return true;
    case tds::kMorphTrack:
      read_track(c, Key_Value::text, nullptr);
      return true;
    case tds::kHideTrack:
      read_track(c, Key_Value::none, nullptr);
      return true;
    default:
      return false;
  }
}

// Keys the instance that was recorded for the node, which for a dummy or a further node of one
// mesh is not named like the node. There is no record for a dummy while the hierarchy is not
// selected.
void object_keys(const TDS_Node& node, TDS_Hierarchy_Node* recorded) {
  if (!(tds_import_select_flag & TDS_SELECT_KEYFRAMES) || !recorded) return;
  std::string instance = recorded->instance;
  if (instance.empty()) return;
  // The default channels have to exist before their controllers can be fetched below.
  Lx_AddDefaultAnimationChannels(Lt_INSTANCE, instance.c_str(), Lt_ALL, Lt_CMDEND);
  Import_IO_Instance_Channels ch;
  if (!Import_IO_Get_DefaultAnimationChannelPtrs(instance.c_str(), &ch)) return;
  // Controllers 0 to 2 take the translation, 3 to 5 the scale and 9 the whole rotation as one
  // angle and axis.
  for (int i = 0; i < 3; ++i) add_track(ch.controller[i], node.position, i);
  for (int i = 0; i < 3; ++i) add_track(ch.controller[3 + i], node.scaling, i);
  add_rotation_track(ch.controller[9], node.rotation);
  // Comes last, once the keys of all three tracks are in place.
  Import_IO_OptimizeTransformationChannels(instance.c_str());
}

// A camera and its target are separate nodes that find the same camera by name. The camera node
// fills controllers 0 to 2 with its position, 6 with the roll and 7 with the field of view; the
// target node fills 3 to 5. Without a camera made for the name, nothing is keyed.
void camera_keys(const TDS_Node& node, bool target) {
  const char* camera = tds_lookup_handle_name(Lt_CAMERA, node.name);
  if (!camera) return;
  Lx_AddDefaultAnimationChannels(Lt_CAMERA, camera, Lt_ALL, Lt_CMDEND);
  Import_IO_Camera_Channels ch;
  if (!Import_IO_Get_DefaultCameraAnimationChannelPtrs(camera, &ch)) return;
  for (int i = 0; i < 3; ++i) add_track(ch.controller[(target ? 3 : 0) + i], node.position, i);
  if (!target) {
    // The roll changes sign on its way to the toolkit: 10 in the file is keyed as -10.
    add_track(ch.controller[6], node.roll, 0, -1.0f);
    add_track(ch.controller[7], node.fov, 0);
  }
  Import_IO_OptimizeCameraTransformationChannels(camera);
}

// Ties a node's chunk id to the kind that steers read_node_chunk and to the label used in skip
// warnings. The kind is given as a function, so the token is fetched when a node is read.
struct Node_Kind {
  std::uint16_t id;
  LdToken (*kind)();
  const char* label;
};

LdToken ambient_kind() { return Lt_AMBIENT; }
LdToken object_kind() { return Lt_OBJECT; }
LdToken camera_kind() { return Lt_LOOKFROM; }
LdToken target_kind() { return Lt_LOOKAT; }
LdToken omni_kind() { return Lt_POINT; }
LdToken spot_kind() { return Lt_SHINEFROM; }
LdToken spot_target_kind() { return Lt_SHINEAT; }

constexpr Node_Kind kNodeKinds[] = {
    {tds::kAmbientNode, ambient_kind, "ambient keyframe"},
    {tds::kObjectNode, object_kind, "object mesh keyframe"},
    {tds::kCameraNode, camera_kind, "camera keyframe"},
    {tds::kTargetNode, target_kind, "camera target keyframe"},
    {tds::kOmniNode, omni_kind, "omni light keyframe"},
    {tds::kSpotNode, spot_kind, "spot light keyframe"},
    {tds::kSpotTargetNode, spot_target_kind, "spot light target keyframe"},
};

void read_node(const TDS_Chunk& chunk, const Node_Kind& what) {
  const LdToken kind = what.kind();
  TDS_Node node;
  // A default that an id chunk overrides. The ambient node gets 0xFFFF but still takes up a place:
  // an ambient node followed by two objects, none with an id chunk, gives 0xFFFF, 1 and 2.
  node.id = kind == Lt_AMBIENT ? 0xFFFF : node_count;
  while (tds_reader.Offset() < chunk.end) {
    const TDS_Chunk c = tds_reader.Head(&chunk);
    // Both branches move to the chunk's end, so the next head is read from the right byte even if
    // the chunk held more than was used.
    if (!read_node_chunk(c, node, kind)) tds_reader.Skip(c, true, what.label);
    else tds_reader.Skip(c, false, what.label);
  }
  // Without a box chunk the size comes from the scene object made for the node's name, so the
  // meshes have to be read before this section. If there is no such object, the 0 set here falls
  // to the default below.
  if (kind == Lt_OBJECT && !node.has_box) {
    node.scale = 0.0f;
    if (const TDS_Imported_Object* made = tds_lookup_imported(node.name)) {
      LdVector lo{}, hi{};
      if (Lx_Inquire_Object(made->object.c_str(), Lt_BOUNDINGBOX, &lo, &hi, Lt_CMDEND) == 0) node.scale = extent_of(lo, hi);
    }
  }
  // The negated comparison also catches NaN. A missing, tiny or infinite extent becomes 1, so an
  // extent of 0.00005 gives 1 and one of 0.5 stays.
  if (!(node.scale >= 0.0001f) || !std::isfinite(node.scale)) node.scale = 1.0f;
  // Counted before the name is looked at, so a node without a name still uses up its place and the
  // default ids after it hold.
  ++node_count;
  if (node.name.empty()) return;
  if (kind == Lt_OBJECT) {
    // The pivot is passed even when the node had no pivot chunk; it is then the origin.
    TDS_Hierarchy_Node* recorded = tds_add_hierarchy_node(kind, node.name, node.id, node.parent, &node.pivot,
                                                          node.scale, node.instance_name);
    object_keys(node, recorded);
    return;
  }
  // These nodes have no pivot or size of their own. Their position track goes along to place the
  // objects hung under them.
  tds_add_hierarchy_node(kind, node.name, node.id, node.parent, nullptr, 1.0f, "", &node.position);
  if (kind == Lt_LOOKFROM || kind == Lt_LOOKAT) camera_keys(node, kind == Lt_LOOKAT);
}

}  // namespace

// Returns before touching the instance when the track is empty, so no default channels are added
// for nothing. Scale and rotation controllers are left alone.
void tds_key_translation(const std::string& instance, const TDS_Track& track) {
  if (track.keys.empty()) return;
  Lx_AddDefaultAnimationChannels(Lt_INSTANCE, instance.c_str(), Lt_ALL, Lt_CMDEND);
  Import_IO_Instance_Channels ch;
  if (!Import_IO_Get_DefaultAnimationChannelPtrs(instance.c_str(), &ch)) return;
  for (int i = 0; i < 3; ++i) add_track(ch.controller[i], track, i);
  Import_IO_OptimizeTransformationChannels(instance.c_str());
}

bool tds_frame_to_ticks(std::int32_t frame, std::int32_t* ticks) {
  // Multiplied in 64 bits so that the range test sees the true product. Frame 13421772 gives
  // 2147483520 and fits; frame 13421773 does not, and `ticks` is then left unwritten.
  const std::int64_t t = std::int64_t{frame} * kTicksPerFrame;
  if (t > INT32_MAX || t < INT32_MIN) return false;
  *ticks = static_cast<std::int32_t>(t);
  return true;
}

// Expects the objects and cameras to have been made already, as the nodes find them by their 3D
// Studio names.
void tds_read_keyframe_data(const TDS_Chunk& block) {
  node_count = 0;
  while (tds_reader.Offset() < block.end) {
    const TDS_Chunk c = tds_reader.Head(&block);
    const Node_Kind* what = nullptr;
    for (const Node_Kind& k : kNodeKinds)
      if (k.id == c.id) what = &k;
    // A node needs no skip afterwards, since read_node runs to the end of its chunk.
    if (what) {
      read_node(c, *what);
      tds_check_for_abort();
      continue;
    }
    // These three are known and carry nothing used here, so they pass without the warning an
    // unknown chunk gets.
    if (c.id == tds::kKfHeader || c.id == tds::kKfSegment || c.id == tds::kKfCurrentTime)
      tds_reader.Skip(c, false, "keyframe data");
    else
      tds_reader.Skip(c, true, "keyframe data");
  }
}
