// The animation of a ".x" file: animation frames for instances driven by
// key-frame controllers, and the AnimationSet after the walk with one
// Animation per such instance holding its rotation (quaternions), scale
// and position keys, resampled when the scene asks for it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "toolkit/animation/anim_records.h"
#include "toolkit/animation/controller_eval.h"
#include "toolkit/animation/key_resampling.h"
#include "toolkit/animation/scene_eval.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"
#include "translator/exporters/directx/xof_export.h"

namespace {

// Turns the key-frame channels of instances into the animation part of the output, as text or as
// binary tokens. While the scene is walked, LX_XOF_Write_Animation_Frames opens a frame for an
// animated node and records node and frame name in xof.animated_instances;
// LX_XOF_Write_AnimationSet later goes through that list and ties each Animation to its frame by
// that name, so it has to run last. Rotation, scale and position each go through write_key_head, a
// run of keys and write_key_tail, which goes back to fill in the count.
constexpr double kPi = 3.14159265358979323846;
constexpr std::int32_t kTicksPerSecond = 4800;

// Keys of one channel while an AnimationKey is written: its own list, or a
// resampled one that this writer owns.
struct Axis_Keys {
  // Borrowed from the scene's channel; the destructor frees only the resampled list.
  LX_AnimController_Struct* controller = nullptr;
  LX_AnimKeyframe_Node* resampled = nullptr;
  // A cursor into whichever list is in use, so it owns nothing.
  LX_AnimKeyframe_Node* current = nullptr;
  float rest = 0.0f;
  ~Axis_Keys() {
    if (resampled) LX_Delete_All_AnimKeyframe_Nodes(&resampled);
  }
};

// A controller-less key list evaluated as a TCB controller would.
LX_AnimController_Struct list_controller(LX_AnimKeyframe_Node* keys) {
  // The controller only borrows the list, so the keys must outlive it and are still freed by their
  // owner. Constant extrapolation holds the end values outside the range of the keys.
  LX_AnimController_Struct c{};
  c.references = 1;
  c.type = Lt_KFTCB;
  c.pre_extrapolation = Lt_CONSTANT;
  c.post_extrapolation = Lt_CONSTANT;
  c.first_key = keys;
  return c;
}

LX_AnimKeyframe_Node* keys_of(const LX_AnimController_Struct* c) {
  // A noise controller counts as having no keys, so callers skip it just as they skip a missing
  // channel.
  return c && c->type != Lt_NOISE ? c->first_key : nullptr;
}

Comm_Type* find_channel(Comm_Type* chain, LdToken type) {
  Comm_Type* found = nullptr;
  LX_FindAnimChannel(&found, chain, type);
  return found;
}

LX_AnimController_Struct* controller_of(Comm_Type* channel) {
  return channel ? LX_GetAnimControllerPtrFromAnimChanNode(channel) : nullptr;
}

// Frames of a key time: the true time (no clamping), shifted so that a
// negative animation start becomes frame 0.
long frame_of(std::int32_t ticks) {
  // With a start of -800 ticks the shift is 800, so at 30 frames per second tick -800 gives frame
  // 0 and tick 0 gives 800 * 30 / 4800 = frame 5.
  const std::int32_t shift = curr_scene->anim_start < 0 ? -curr_scene->anim_start : 0;
  const float rate = static_cast<float>(curr_scene->anim_frame_rate);
  // The sum is made in 64 bits because a late key plus the shift could overflow 32.
  const float frames = static_cast<float>(static_cast<std::int64_t>(ticks) + shift) * rate /
                       static_cast<float>(kTicksPerSecond);
  // The scale is applied before the fraction is cut off: 2.5 frames with a factor of 2 give 5, not
  // 4.
  return static_cast<long>(static_cast<float>(xof.options.time_scale_factor) * frames);
}

// The callers pass 1 for position, 2 for scale and 4 for rotation. Both the general switch and the
// channel's bit must be set; Euler rotation does not ask, as it is resampled in any case.
bool resampling(std::int32_t bit) {
  return curr_scene->export_resample && (curr_scene->export_channel_mask & bit);
}

// The head of an AnimationKey with room for its key count; the position of
// that room.
long long write_key_head(int key_type, const char* comment) {
  Export_IO_File& out = *xof.out;
  if (xof_binary()) {
    LX_XOF_Bin_Open_Object("AnimationKey", nullptr);
    // Key type and key count share one list of two integers, so the count is a bare 4-byte value
    // that can later be overwritten without moving anything.
    LX_XOF_Bin_List_Head(XOF_TOKEN_INTEGER_LIST, 2);
    LX_XOF_Bin_Dword(static_cast<std::uint32_t>(key_type));
    const long long at = out.Tell();
    LX_XOF_Bin_Dword(0);
    return at;
  }
  out.Printf("\t\tAnimationKey {\n\t\t\t%d;  // %s\n\t\t\t", key_type, comment);
  const long long at = out.Tell();
  // The blanks reserve space for the digits and their semicolon. A count of 25 overwrites three of
  // them with "25;" and the others stay behind as plain white space.
  out.Put("             \n");
  return at;
}

// The end of an AnimationKey (after the last key's own terminator) and
// its key count written into the room left for it.
void write_key_tail(long long at, long count) {
  Export_IO_File& out = *xof.out;
  if (xof_binary()) {
    // The closing brace has to be written before the seek, while the output position is still at
    // the end.
    LX_XOF_Bin_Close();
  } else {
    out.Put("\t\t}\n");
  }
  // Without a usable position the reserved room keeps its placeholder, and output goes on at the
  // end.
  if (at < 0 || !out.Seek(at, SEEK_SET)) return;
  if (xof_binary()) {
    LX_XOF_Bin_Dword(static_cast<std::uint32_t>(count));
  } else {
    char text[24];
    const int n = std::snprintf(text, sizeof text, "%ld;", count);
    out.Put(std::string_view(text, static_cast<std::size_t>(n)));
  }
  // Back to the end, or the next object would overwrite the keys just written.
  out.Seek(0, SEEK_END);
}

void write_vector_key(long frame, const float v[3], bool last) {
  // Binary lists carry their own lengths and need no separators, so `last` matters only to the
  // text form.
  if (xof_binary()) {
    const std::uint32_t head[2] = {static_cast<std::uint32_t>(frame), 3};
    LX_XOF_Bin_Integer_List(2, head);
    LX_XOF_Bin_Float_List(3, v);
    return;
  }
  // Frame 10 with (1, 2, 3) gives "10;3;1.000000,2.000000,3.000000;;," and, for the last key, a
  // semicolon in place of the final comma to end the array.
  xof.out->Printf("\t\t\t%ld;3;%f,%f,%f;;%s", frame, v[0], v[1], v[2], last ? ";\n" : ",\n");
}

void write_rotation_key(long frame, LdQuaternion q, bool last) {
  LdVector axis{};
  double angle = 0;
  Lx_Q2AngleAxis(&q, &axis, &angle);
  // An axis that is near zero in all three parts describes no turn, so fixed identity values are
  // written instead of the quaternion's own.
  const bool identity = std::fabs(axis.x) < 1e-5f && std::fabs(axis.y) < 1e-5f && std::fabs(axis.z) < 1e-5f;
  if (xof_binary()) {
    const std::uint32_t head[2] = {static_cast<std::uint32_t>(frame), 4};
    LX_XOF_Bin_Integer_List(2, head);
    const float identity_values[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    // The format takes w first. Negating w alone gives the same rotation as negating x, y and z,
    // which is the opposite turn: 90 degrees about z, with z = w = 0.7071, is written as -0.7071,
    // 0, 0, 0.7071.
    const float values[4] = {static_cast<float>(-q.w), static_cast<float>(q.x), static_cast<float>(q.y),
                             static_cast<float>(q.z)};
    LX_XOF_Bin_Float_List(4, identity ? identity_values : values);
    return;
  }
  // The separator goes before the comment: after it, readers would take
  // it for part of the comment.
  const char* separator = last ? ";" : ",";
  if (identity) {
    xof.out->Printf("\t\t\t%ld;4;1.0,0.0,0.0,0.0;;%s\n", frame, separator);
  } else {
    xof.out->Printf("\t\t\t%ld;4;%f,%f,%f,%f;;%s\t// Axis = (%g, %g, %g), angle = %g degrees.\n", frame, -q.w, q.x,
                    q.y, q.z, separator, axis.x, axis.y, axis.z, angle * 180.0 / kPi);
  }
}

// Scale (key type 1) or position (key type 2) keys from up to three
// single-value channels; an axis without a channel keeps its rest value.
void write_vector_keys(int key_type, Comm_Type* x, Comm_Type* y, Comm_Type* z) {
  Axis_Keys axes[3];
  Comm_Type* channels[3] = {x, y, z};
  bool any = false;
  for (int i = 0; i < 3; ++i) {
    axes[i].controller = controller_of(channels[i]);
    // A scale axis without keys must rest at 1, since 0 would flatten the object.
    axes[i].rest = key_type == 1 ? 1.0f : 0.0f;
    if (keys_of(axes[i].controller)) any = true;
  }
  // Leaving before the head is written avoids an AnimationKey with no keys in it.
  if (!any) return;
  if (resampling(key_type == 1 ? 2 : 1)) {
    Lx_Report_Error(LX_INFO, key_type == 1 ? "ERR_ANIM_RESAMPLING_SCALE" : "ERR_ANIM_RESAMPLING_TRANSLATE",
                    "LX_XOF_Output_PositionRotationScaleKeys()");
    // A result other than 1 is a failure, and whatever list it left is dropped. The steps below
    // choose by whether `resampled` is null, so an axis without a list falls back to its own keys.
    for (Axis_Keys& a : axes)
      if (keys_of(a.controller) && LX_ResampleSingleFloatKeyframes(a.controller, &a.resampled) != 1 && a.resampled)
        LX_Delete_All_AnimKeyframe_Nodes(&a.resampled);
  }
  LX_AnimController_Struct lists[3];
  for (int i = 0; i < 3; ++i) {
    // Wraps the resampled keys so that the loop can evaluate them like a scene controller; for an
    // axis without them the wrapper is not used.
    lists[i] = list_controller(axes[i].resampled);
    axes[i].current = axes[i].resampled ? axes[i].resampled : keys_of(axes[i].controller);
  }
  const long long at = write_key_head(key_type, key_type == 1 ? "Scale" : "Position");
  long count = 0;
  // Merges the key times of the three axes, since a key in the file carries all three values. Each
  // pass takes the earliest time under a cursor and evaluates every axis there: x keys at 0 and
  // 320 with a y key at 160 give keys at 0, 160 and 320. At least one cursor moves on in each
  // pass, so the loop ends.
  for (;;) {
    bool found = false;
    std::int32_t t = 0;
    for (const Axis_Keys& a : axes)
      if (a.current && (!found || a.current->time < t)) {
        t = a.current->time;
        found = true;
      }
    if (!found) break;
    float v[3];
    for (int i = 0; i < 3; ++i) {
      // Preset to the rest value, which stands when the axis has no keys to evaluate.
      float value[3] = {axes[i].rest, 0, 0};
      LX_AnimController_Struct* c = axes[i].resampled ? &lists[i] : axes[i].controller;
      if (c && keys_of(c)) LX_AnimEvaluateSingleValueController(axes[i].rest, c, t, value);
      v[i] = value[0];
    }
    for (Axis_Keys& a : axes)
      if (a.current && a.current->time == t) a.current = a.current->next;
    bool more = false;
    // Looked up after the cursors have moved, because only then is it known whether this key is
    // the last and needs the closing separator.
    for (const Axis_Keys& a : axes) more = more || a.current;
    write_vector_key(frame_of(t), v, !more);
    ++count;
  }
  write_key_tail(at, count);
}

// Takes the times from `keys` and the values from `evaluate`, which must describe the same motion.
// With `subdivide`, extra keys are put before a key that turns more than 180 degrees, because a
// quaternion cannot tell a long turn from the short one that ends in the same place.
void write_quaternion_list(LX_AnimController_Struct* evaluate, LX_AnimKeyframe_Node* keys, bool subdivide) {
  const long long at = write_key_head(0, "Rotation");
  long count = 0;
  bool eased = false;
  for (LX_AnimKeyframe_Node* k = keys; k; k = k->next) {
    // Room for the key itself and up to 63 extra times; the limit of 62 on m below keeps i at 63
    // or less.
    std::int32_t times[64];
    int n = 0;
    times[n++] = k->time;
    if (subdivide) {
      // Ease values are only noted here, so that one warning follows the whole list instead of one
      // for each key.
      if (std::fabs(k->ease_from) > 0.001f || std::fabs(k->ease_to) > 0.001f) eased = true;
      const LX_AnimKeyframe_Node* next = k->next;
      // The next key's angle is taken as the turn that leads from this key to that one.
      const double degrees = next ? std::fabs(next->angle) * 180.0 / kPi : 0.0;
      if (next && next->value_kind == Lt_ANGLEAXISVALUE && degrees > 180.0) {
        // No step may turn more than half a turn.
        const std::int64_t m = std::min<std::int64_t>(static_cast<std::int64_t>(degrees / 180.0), 62);
        // A turn of 450 degrees over 800 ticks gives m = 2 and a step of 200, so keys are added at
        // 200, 400 and 600 and each part turns 112.5 degrees. Keys fewer than m + 2 ticks apart
        // give a step of 0 and no extra keys.
        const std::int64_t step = (static_cast<std::int64_t>(next->time) - k->time) / (m + 2);
        for (std::int64_t i = 1; i <= m + 1 && step > 0; ++i)
          times[n++] = static_cast<std::int32_t>(k->time + i * step);
      }
    }
    for (int i = 0; i < n; ++i) {
      LdQuaternion q{0, 0, 0, 1};
      LX_AnimEvaluateQuaternionValueController(evaluate, times[i], &q);
      // Only the final time of the final key ends the array; extra times of earlier keys are
      // followed by a comma.
      write_rotation_key(frame_of(times[i]), q, !k->next && i + 1 == n);
      ++count;
    }
  }
  write_key_tail(at, count);
  if (eased) Lx_Report_Error(LX_WARNING, "INFO_IP_EXPORT_0_EASE_VALUES", "LX_XOF_Output_QuatRotationKeys()");
}

void write_quaternion_keys(Comm_Type* channel) {
  LX_AnimController_Struct* controller = controller_of(channel);
  if (!keys_of(controller)) return;
  if (resampling(4)) {
    Lx_Report_Error(LX_INFO, "ERR_ANIM_RESAMPLING_ROTATE", "LX_XOF_Output_QuatRotationKeys()");
    Axis_Keys r;
    // On failure control falls through to the controller's own keys. On success `list` borrows the
    // keys from `r`, which frees them after they are written.
    if (LX_ResampleAngleAxisKeyframeRotationsToQuaternionRotationKeyframes(controller, &r.resampled) == 1) {
      LX_AnimController_Struct list = list_controller(r.resampled);
      write_quaternion_list(&list, r.resampled, false);
      return;
    }
  }
  // Only the scene's own keys are subdivided; resampled ones are written as they come.
  write_quaternion_list(controller, controller->first_key, true);
}

// Euler channels always become resampled quaternion keys; a channel
// missing from the set turns by 0.
void write_euler_keys(Comm_Type* chain, Comm_Type* x, Comm_Type* y, Comm_Type* z) {
  LX_AnimController_Struct* c[3] = {controller_of(x), controller_of(y), controller_of(z)};
  if (!keys_of(c[0]) && !keys_of(c[1]) && !keys_of(c[2])) return;
  // Noise and keyless controllers are passed to the resampler as null, the same as a missing
  // channel.
  for (LX_AnimController_Struct*& one : c)
    if (!keys_of(one)) one = nullptr;
  Comm_Type* euler = find_channel(chain, Lt_EULERROTATE);
  // The order of the three turns is stored on the Euler channel, not on the X, Y and Z channels; 8
  // is used when there is no such channel.
  const std::int32_t order = euler ? LX_Channel_Of(euler)->euler_order : 8;
  Lx_Report_Error(LX_INFO, "ERR_ANIM_RESAMPLING_ROTATE", "LX_XOF_Output_EulerRotationKeys()");
  Axis_Keys r;
  // Without resampled keys no rotation is written at all, as separate Euler keys have no fallback
  // form here.
  if (LX_ResampleEulerKeyframeRotationsToQuaternionRotationKeyframes(c[0], c[1], c[2], order, &r.resampled) != 1)
    return;
  LX_AnimController_Struct list = list_controller(r.resampled);
  write_quaternion_list(&list, r.resampled, false);
}

// The node's pose at its first key, about its pivot: the keys' own
// transformation there, so that a reader that does not play the animation
// shows the node where the scene has it; a player replaces it.
LdMatrix resting_pose(Comm_Type* node) {
  LX_Instance_Channel_Slots slots;
  lx_anim_collect_instance_channels(0, LX_Instance_Of(node)->anim_channels, &slots);
  bool found = false;
  std::int32_t first = 0;
  // Looks for the earliest key over all channels, since they need not start together.
  for (int i = 0; i < LX_ANIM_SLOTS; ++i) {
    const LX_AnimKeyframe_Node* k = keys_of(slots.controllers[i]);
    if (k && (!found || k->time < first)) {
      first = k->time;
      found = true;
    }
  }
  LdMatrix pose;
  if (found) {
    LX_Anim_EvaluateInstanceCTM(first, node, &pose);
  } else if (node->matrix) {
    // With no keys, as when only noise drives the node, its static matrix serves as the pose.
    pose = *node->matrix;
  } else {
    make_identity(&pose);
  }
  LdMatrix pivot;
  LX_XOF_Get_Pivot_Matrix(node, &pivot);
  // The product is left in `pivot`, which is why that matrix is returned and not `pose`.
  matrix_mult(&pivot, &pose);
  return pivot;
}

}  // namespace

bool LX_XOF_Node_Is_Animated(Comm_Type* node) {
  if (!xof.options.output_animation_data || !node || node->state == -1) return false;
  const LX_Instance_Struct* record = LX_Instance_Of(node);
  // Without an axes record the instance counts as not animated, even if it has channels.
  if (!record->axes) return false;
  std::int32_t count = 0;
  LX_CountNumActiveChannels(&count, 1, record->anim_channels);
  return count > 0;
}

int LX_XOF_Get_Pivot_Matrix(Comm_Type* node, LdMatrix* matrix) {
  // Set first, so that the caller has a usable matrix even when 0 is returned.
  make_identity(matrix);
  const LdAxes* axes = node && node->state != -1 ? LX_Instance_Of(node)->axes : nullptr;
  if (!axes) return 0;
  if (axes->axes_valid) *matrix = axes->axes;
  // The two valid flags are independent, so the translation row is set apart from the axes. A
  // valid origin of (2, 0, 5) with invalid axes gives a pure translation; an invalid origin clears
  // the row that came with the axes.
  for (int i = 0; i < 3; ++i) matrix->m[3][i] = axes->origin_valid ? axes->axes.m[3][i] : 0.0f;
  return 1;
}

int LX_XOF_Write_Animation_Frames(Comm_Type* node, bool with_inverse_pivot) {
  if (!xof.frames || !xof.options.output_animation_data || !LX_XOF_Node_Is_Animated(node)) return 0;
  const char* node_name = node->name ? node->name : "";
  const std::string name = LX_XOF_Unique_Name(Lt_INSTANCE, std::string("Anim_MatrixFrame_") + node_name);
  // The unique name is kept because the AnimationSet must refer to exactly this frame, and asking
  // for a name again could give another.
  xof.animated_instances.push_back({node, name});
  if (!xof_binary())
    xof.out->Put(
        "\n// Note: The following matrix will be replaced by DirectX by the equivalent\n"
        "//       concatenation of each keyframe's scale/rotate/translate values.\n");
  LX_XOF_Open_Frame(name, resting_pose(node), true);
  xof.animation_frame_written = true;
  // The frames opened here stay open on return, so that what is written next lies inside them.
  if (!with_inverse_pivot) return 1;
  const std::string pivot_name = LX_XOF_Unique_Name(Lt_INSTANCE, std::string("InversePivot_MatrixFrame_") + node_name);
  LdMatrix pivot, inverse;
  LX_XOF_Get_Pivot_Matrix(node, &pivot);
  // A pivot that cannot be inverted is replaced by the identity, so the frame is still opened and
  // the nesting stays as the caller expects.
  if (InvertMatrix(&pivot, &inverse) != 0) make_identity(&inverse);
  if (!xof_binary())
    xof.out->Put(
        "\n// Since the current node is an empty folder, this matrix transforms all\n"
        "// further children of this node by its inverse pivot point.\n");
  LX_XOF_Open_Frame(pivot_name, inverse, true);
  return 1;
}

void LX_XOF_Write_AnimationSet() {
  // The flag keeps an empty AnimationSet out of a file in which no animation frame was opened.
  if (!xof.options.output_animation_data || !xof.frames || !xof.animation_frame_written) return;
  Export_IO_File& out = *xof.out;
  if (xof_binary()) {
    LX_XOF_Bin_Name("AnimationSet");
    LX_XOF_Bin_Name("AnimationSet0");
    LX_XOF_Bin_Token(XOF_TOKEN_OBRACE);
  } else {
    out.Put("\nAnimationSet AnimationSet0 {\n");
  }
  long n = 0;
  for (const XOF_Animated_Instance& entry : xof.animated_instances) {
    const std::string animation = "Animation" + std::to_string(n++);
    if (xof_binary()) {
      LX_XOF_Bin_Name("Animation");
      LX_XOF_Bin_Name(animation.c_str());
      LX_XOF_Bin_Token(XOF_TOKEN_OBRACE);
      // A name in braces of its own is a reference to an object already in the file, here the
      // instance's frame.
      LX_XOF_Bin_Token(XOF_TOKEN_OBRACE);
      LX_XOF_Bin_Name(entry.frame_name.c_str());
      LX_XOF_Bin_Token(XOF_TOKEN_CBRACE);
    } else {
      out.Put("\t// Original object '");
      out.Put(entry.node->name ? entry.node->name : "");
      out.Put("'\n\tAnimation ");
      out.Put(animation);
      out.Put(" {\n\t\t{");
      LX_XOF_Write_Name(entry.frame_name);
      out.Put("}\n");
    }
    Comm_Type* chain = LX_Instance_Of(entry.node)->anim_channels;
    // A quaternion channel takes precedence; the X, Y and Z rotation channels are read only when
    // there is none.
    if (Comm_Type* quaternion = find_channel(chain, Lt_QUATROTATE)) {
      write_quaternion_keys(quaternion);
    } else {
      Comm_Type* x = find_channel(chain, Lt_XROTATE);
      Comm_Type* y = find_channel(chain, Lt_YROTATE);
      Comm_Type* z = find_channel(chain, Lt_ZROTATE);
      if (x || y || z) write_euler_keys(chain, x, y, z);
    }
    {
      Comm_Type* x = find_channel(chain, Lt_XSCALE);
      Comm_Type* y = find_channel(chain, Lt_YSCALE);
      Comm_Type* z = find_channel(chain, Lt_ZSCALE);
      if (x || y || z) write_vector_keys(1, x, y, z);
    }
    // A node that follows a path gets no position keys, even if it also has translation channels.
    if (!find_channel(chain, Lt_TRANSLATEPATH)) {
      Comm_Type* x = find_channel(chain, Lt_XTRANSLATE);
      Comm_Type* y = find_channel(chain, Lt_YTRANSLATE);
      Comm_Type* z = find_channel(chain, Lt_ZTRANSLATE);
      if (x || y || z) write_vector_keys(2, x, y, z);
    }
    if (xof_binary()) {
      LX_XOF_Bin_Open_Object("AnimationOptions", nullptr);
      const std::uint32_t options[2] = {0, 0};
      LX_XOF_Bin_Integer_List(2, options);
      // The first close ends AnimationOptions, the second the Animation itself.
      LX_XOF_Bin_Close();
      LX_XOF_Bin_Close();
    } else {
      out.Put(
          "\t\t// Param1 = Repeat(0)/NoRepeat(1), param2 = Spline(0)/Linear(1) \n"
          "\t\tAnimationOptions { 0; 0; }\n\t}\n");
    }
  }
  if (xof_binary()) {
    LX_XOF_Bin_Close();
  } else {
    out.Put("}\n");
  }
}
