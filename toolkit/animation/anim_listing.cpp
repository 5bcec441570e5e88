// The indented text listing of channel trees with their controllers and
// keys, for the scene listings.
#include <cmath>
#include <numbers>

#include "toolkit/animation/anim_statistics.h"
#include "toolkit/animation/channel_walk.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/scene/surface_record.h"

namespace {

// Prints a channel tree as tab-indented text through more_printf. LX_ListAnimChannelData walks the
// chain and passes each channel to list_channel, which prints the channel's own lines and hands
// its controller to list_controller. That function prints either noise settings or, through
// list_keys and list_rotation, the keys. Indentation travels down as a plain tab count that each
// function enlarges for its nested lines. The only value carried from key to key is the running
// rotation in list_keys.
constexpr double kListingDegrees = 180.0 / std::numbers::pi;
// An order code of LX_Euler_Order for the absolute rotation line.
constexpr int kListingEulerOrder = 16;

// Both a null token and a token without text end up as "(none)", so a %s in the callers never
// receives a null pointer.
const char* listed_keyword(LdToken token) {
  const char* text = token ? LX_Token_Text(token) : nullptr;
  return text ? text : "(none)";
}

// Expects a single-bit mask. With flags 5, bits 1 and 4 read "on", while bit 2 gives 5 & 2 = 0 and
// reads "off".
const char* listed_on_off(std::uint32_t flags, std::uint32_t bit) { return (flags & bit) ? "on" : "off"; }

// The parent pointer is untyped, so parent_kind decides the cast: Lt_SURFACE means Surface_Type,
// and every other kind is read as a Comm_Type. An owner kind with another layout needs its own
// branch. ch->parent must not be null; list_channel tests it first.
const char* listed_parent_name(const LX_AnimChannel_Struct* ch) {
  if (ch->parent_kind == Lt_SURFACE) return static_cast<const Surface_Type*>(ch->parent)->name;
  const char* name = static_cast<const Comm_Type*>(ch->parent)->name;
  return name ? name : "";
}

// On entry running holds the product of the rotation keys before this one, and on return it
// includes this key too. The relative rotation is printed before the product, the absolute one
// after it.
void list_rotation(const LX_AnimKeyframe_Node* key, LdQuaternion* running) {
  const LdQuaternion& q = key->rotation;
  more_printf("Quaternion, rot chan, relative angle = (%g, %g, %g, %g)\n", q.x, q.y, q.z, q.w);
  // The angle is stored in radians and only converted for display, so 1.5708 prints as about 90.
  more_printf("\tAngle/axis (alternative) = %g, (%g, %g, %g)\n", key->angle * kListingDegrees, key->axis.x, key->axis.y,
              key->axis.z);
  // Quaternion products depend on operand order: the key's rotation goes on the left and the
  // accumulated one on the right. The result replaces running, which the absolute lines below
  // read.
  Lx_QMultiply(&key->rotation, running, running);
  more_printf("Absolute quat rotation = (%g, %g, %g, %g)\n", running->x, running->y, running->z, running->w);
  LdVector axis;
  double angle = 0.0;
  Lx_Q2AngleAxis(running, &axis, &angle);
  more_printf("\tAngle/axis equivalent = %g, (%g, %g, %g)\n", angle * kListingDegrees, axis.x, axis.y, axis.z);
  LdEulerAngles ea{};
  Lx_Q2Euler(running, kListingEulerOrder, &ea);
  more_printf("Absolute Euler rotation = (%g, %g, %g)\n", ea.a1 * kListingDegrees, ea.a2 * kListingDegrees, ea.a3 * kListingDegrees);
}

// Follows the next links until null, so an empty list prints nothing. Key numbers start at 1 and
// come from the position in the list; they are not stored in the key.
void list_keys(int b, const LX_AnimKeyframe_Node* key) {
  LdQuaternion running;
  // The identity rotation, with w last. The first rotation key therefore shows the same absolute
  // and relative rotation, and keys of other kinds leave it unchanged.
  Lx_QSet(&running, 0.0f, 0.0f, 0.0f, 1.0f);
  for (int number = 1; key; key = key->next, ++number) {
    more_printf_tabs(b);
    more_printf("Keyframe # %d:\n", number);
    more_printf_tabs(b + 1);
    // A time of 2400 ticks is half a second. The cast makes the 32-bit time match %ld where long
    // is wider.
    more_printf("Time = %ld (1/4800 second in 'ticks')\n", static_cast<long>(key->time));
    if (key->value_kind == Lt_VALUE)
      more_printf("Single value = %g\n", key->value[0]);
    else if (key->value_kind == Lt_VECTORVALUE)
      more_printf("Keyframe value (triple) = (%g, %g, %g)\n", key->value[0], key->value[1], key->value[2]);
    else if (key->value_kind == Lt_QUATVALUE || key->value_kind == Lt_ANGLEAXISVALUE)
      list_rotation(key, &running);
    // Each format is handed to more_printf as its format string, so every row needs exactly one %s
    // for the on/off word.
    const struct {
      const char* format;
      std::uint32_t bit;
    } locks[] = {{"Position (frame) lock is %s\n", LX_KF_FRAME_LOCKED},
                 {"Value lock is %s\n", LX_KF_VALUE_LOCKED},
                 {"Delete lock is %s\n", LX_KF_DELETE_LOCKED}};
    for (const auto& lock : locks) {
      more_printf_tabs(b + 1);
      more_printf(lock.format, listed_on_off(key->flags, lock.bit));
    }
    more_printf_tabs(b + 1);
    more_printf("Hermite/Bezier tangent-related values:\n");
    more_printf_tabs(b + 2);
    // Only component 0 of the tangent is listed. For a vector key that leaves out the second and
    // third components; for a rotation key it is the x of the control quaternion.
    more_printf("Left tangent type = %s, value = %g\n", listed_keyword(key->in_tangent_type), key->in_tangent[0]);
    more_printf_tabs(b + 2);
    more_printf("Right tangent type = %s, value = %g\n", listed_keyword(key->out_tangent_type), key->out_tangent[0]);
    more_printf_tabs(b + 2);
    more_printf("Left & right tangent lock enable is %s\n\n", listed_on_off(key->flags, LX_KF_TANGENTS_LOCKED));
    more_printf_tabs(b + 2);
    more_printf("Constant velocity enable is  %s\n\n", listed_on_off(key->flags, LX_KF_CONSTANT_VELOCITY));
    more_printf_tabs(b + 1);
    more_printf("TCB related spline values:\n");
    const struct {
      const char* format;
      float value;
    } tcb[] = {{"Tension = %g\n", key->tension},
               {"Continuity = %g\n", key->continuity},
               {"Bias = %g\n", key->bias},
               {"Ease-from = %g\n", key->ease_from},
               {"Ease-to = %g\n", key->ease_to}};
    for (const auto& line : tcb) {
      more_printf_tabs(b + 2);
      more_printf(line.format, line.value);
    }
  }
}

// The node must have a controller record, which list_channel checks before calling. Noise
// controllers return early with their parameters; all other types go on to the key list.
void list_controller(int a, const Comm_Type* node) {
  const LX_AnimController_Struct* c = LX_Controller_Of(node);
  more_printf("\n");
  more_printf_tabs(a);
  more_printf("Controller handle name: \"%s\", controller type: '%s'\n", node->name ? node->name : "",
              listed_keyword(c->type));
  more_printf_tabs(a + 1);
  // A controller shared by three channels is printed under each of them, with the same count every
  // time.
  more_printf("Number of references: %d\n", c->references);
  more_printf_tabs(a + 1);
  more_printf("Pre-extrapolation type: %s\n", listed_keyword(c->pre_extrapolation));
  more_printf_tabs(a + 1);
  more_printf("Post-extrapolation type: %s\n", listed_keyword(c->post_extrapolation));
  if (c->type == Lt_NOISE) {
    more_printf_tabs(a + 1);
    more_printf("Noise controller options:\n");
    more_printf_tabs(a + 2);
    more_printf("Fractal noise bumpiness = %g\n", c->bumpiness);
    more_printf_tabs(a + 2);
    more_printf("Fractal noise enable is %s\n", c->fractal ? "on" : "off");
    more_printf_tabs(a + 2);
    more_printf("Clamp noise positive enable is %s\n", c->clamp_positive ? "on" : "off");
    more_printf_tabs(a + 2);
    more_printf("Random seed is %d\n", c->random_seed);
    more_printf_tabs(a + 2);
    more_printf("Noise intensity is %g\n", c->intensity);
    more_printf_tabs(a + 2);
    more_printf("Ramp-in time is %ld\n", static_cast<long>(c->ramp_in));
    more_printf_tabs(a + 2);
    more_printf("Ramp-out time is %ld\n", static_cast<long>(c->ramp_out));
    return;
  }
  // The tabs come before the test because both outcomes print their line at this level.
  more_printf_tabs(a + 1);
  if (!c->first_key) {
    more_printf("There are no keyframes currently allocated.\n");
    return;
  }
  more_printf("Keyframe list:\n");
  list_keys(a + 2, c->first_key);
}

// Depth 0 starts at two tabs without a prefix; depth 1 starts at three and is called "Child
// Channel". Details of the channel sit one tab further in, and so does its controller.
void list_channel(int depth, const Comm_Type* node, const LX_AnimChannel_Struct* ch) {
  more_printf_tabs(depth + 2);
  more_printf("%sChannel: \"%s\", type = '%s', \n", depth == 0 ? "" : "Child ", node->name ? node->name : "",
              listed_keyword(ch->type));
  if (ch->lock_axis) {
    more_printf_tabs(depth + 3);
    more_printf("Axis locked flag is on\n");
  }
  if (ch->inherit_transform) {
    more_printf_tabs(depth + 3);
    more_printf("Inherit transform flag is on\n");
  }
  if (ch->parent) {
    more_printf_tabs(depth + 3);
    more_printf("Parent node: \"%s\", type = %s\n", listed_parent_name(ch), listed_keyword(ch->parent_kind));
    if (ch->texture_layer) {
      more_printf_tabs(depth + 4);
      more_printf("Parent is a surface-texture layer\n");
    }
  }
  // A channel without a controller node and one whose node has no record get the same message,
  // which also keeps list_controller from reading a null record.
  if (ch->controller && LX_Controller_Of(ch->controller)) {
    list_controller(depth + 3, ch->controller);
  } else {
    more_printf_tabs(depth + 3);
    more_printf("No animation controller has been assigned\n");
  }
}

}  // namespace

// A count of zero or less prints nothing.
void more_printf_tabs(int count) {
  for (int i = 0; i < count; ++i) more_printf("\t");
}

int LX_ListAnimChannelData(std::int16_t depth, Comm_Type* chain) {
  // Deep trees are listed without recursion; the walk gives each channel's
  // level below the chain.
  lx_anim_visit_channels(chain, [&](Comm_Type* node, int level) {
    const LX_AnimChannel_Struct* ch = LX_Channel_Of(node);
    if (!ch) return true;
    // The caller's depth shifts the whole listing: depth 1 with a node at level 2 gives 3, so its
    // heading starts at five tabs.
    const int d = depth + level;
    if (d == 0) more_printf("\n");
    list_channel(d, node, ch);
    return false;
  });
  return 0;
}
