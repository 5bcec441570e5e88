// Statistics over every channel of the scene, the adjacent-key search and
// the frame-rate check. Owners other than instances are told apart by the
// kind their channel tree's top channel records, so the search needs no
// lists of the libraries above this one.
#include "toolkit/animation/anim_statistics.h"

#include <cstdlib>
#include <cstring>

#include "toolkit/animation/channel_walk.h"
#include "toolkit/animation/key_reduction.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/walk.h"

namespace {

// Gathers key counts and time extents over the scene's channel list, finds the key time nearest to
// a given one on one side of it, and moves frame rates onto divisors of 4800. Counting and
// searching both resolve a nested channel to its owner through top_channel, because a nested
// channel records Lt_ANIMCHAN as its parent kind. One Adjacent_Search holds the running best of a
// search; the instance pass or the scene walk feeds it first, then the pass over the channel list.
constexpr std::int32_t kTicks = 4800;

// The top channel of the tree the channel belongs to.
const LX_AnimChannel_Struct* top_channel(const LX_AnimChannel_Struct* ch) {
  // A parent link loop (a damaged tree) ends the climb after as many steps
  // as the scene has channels.
  std::int32_t guard = 0;
  // A channel whose parent kind is anything but Lt_ANIMCHAN, or that has no parent, ends the climb
  // and is returned as its own top. At most 1048576 links are followed.
  while (ch->parent_kind == Lt_ANIMCHAN && ch->parent && guard++ < (1 << 20)) {
    const auto* parent = static_cast<const Comm_Type*>(ch->parent);
    // A parent node without a payload has no channel record to climb to, so the last channel
    // reached stands as the top.
    if (!parent->payload) break;
    ch = LX_Channel_Of(parent);
  }
  return ch;
}

// State of one search. The start time stays fixed while best moves toward it; best is a real key
// time only once found is set, and until then holds the value returned for no match.
struct Adjacent_Search {
  LdToken direction;
  std::int32_t time;
  std::int32_t flags;
  std::int32_t best = LX_ANIM_NO_EARLIEST;
  bool found = false;

  void consider(std::int32_t k) {
    const bool candidate = direction == Lt_PREVIOUS ? k < time : k > time;
    if (!candidate) return;
    // Widened to 64 bits first, since the difference of two 32-bit times can overflow. Searching
    // forward from 100, a key at 160 is taken first and one at 120 then replaces it, 20 being less
    // than 60.
    const std::int64_t distance = std::llabs(std::int64_t{k} - time);
    if (!found || distance < std::llabs(std::int64_t{best} - time)) {
      best = k;
      found = true;
    }
  }
  void channel(const Comm_Type* node) {
    const LX_AnimController_Struct* c = LX_GetAnimControllerPtrFromAnimChanNode(node);
    if (!c || c->type == Lt_NOISE) return;
    for (const LX_AnimKeyframe_Node* key = c->first_key; key; key = key->next) {
      // Relies on keys ascending in time: in a backward search nothing from here on can qualify. A
      // forward search reads the whole list and leaves the choice to consider.
      if (direction == Lt_PREVIOUS && key->time >= time) break;
      consider(key->time);
    }
  }
  bool instance_channel_counts(LdToken type) const {
    const std::int32_t filters = flags & (LX_ADJ_TRANSLATIONS | LX_ADJ_SCALES | LX_ADJ_ROTATIONS);
    // Without a filter bit every channel type counts; with several set, matching one of them is
    // enough.
    if (!filters) return true;
    if ((filters & LX_ADJ_TRANSLATIONS) &&
        (type == Lt_TRANSLATE || type == Lt_XTRANSLATE || type == Lt_YTRANSLATE || type == Lt_ZTRANSLATE))
      return true;
    if ((filters & LX_ADJ_SCALES) && (type == Lt_SCALE || type == Lt_XSCALE || type == Lt_YSCALE || type == Lt_ZSCALE))
      return true;
    return (filters & LX_ADJ_ROTATIONS) && (type == Lt_QUATROTATE || type == Lt_EULERROTATE || type == Lt_XROTATE ||
                                            type == Lt_YROTATE || type == Lt_ZROTATE);
  }
  void instance(Comm_Type* node) {
    const LX_Instance_Struct* record = LX_Instance_Of(node);
    if (!record) return;
    lx_anim_visit_channels(record->anim_channels, [&](Comm_Type* ch, int) {
      if (LX_Channel_Of(ch) && instance_channel_counts(LX_Channel_Of(ch)->type)) channel(ch);
      return false;
    });
  }
};

void adjacent_walk_callback(LX_Walk_State* state, Comm_Type** stack, std::int32_t depth, LdMatrix*, LdMatrix*) {
  // The address of the caller's Adjacent_Search, stored in the walk state before walk_tree starts;
  // that object must outlive the walk.
  auto* search = reinterpret_cast<Adjacent_Search*>(state->client_words[0]);
  Comm_Type* node = stack[depth];
  const LX_Instance_Struct* record = LX_Instance_Of(node);
  if (!record) return;
  if (!(search->flags & LX_ADJ_HIDDEN_TOO)) {
    const std::int16_t attributes = record->attributes ? record->attributes->flags : 0;
    // The instance's own hidden flag excludes it outright, while the inherit flag matters only if
    // the walk state is hidden. With no attributes record the flags are 0 and neither case
    // applies.
    if ((attributes & LX_ATTR_HIDDEN) || (state->hidden && (attributes & LX_ATTR_INHERIT_HIDDEN))) return;
  }
  if (curr_scene->inherited_picked) search->instance(node);
}

}  // namespace

int LX_AnimRetrieveStatistics(LX_AnimStatistics* s) {
  std::memset(s, 0, sizeof *s);
  // Set before the scene test, so that without a scene the caller still gets zero counts and the
  // two no-key extents.
  s->earliest = LX_ANIM_NO_EARLIEST;
  s->latest = LX_ANIM_NO_LATEST;
  if (!curr_scene) return 0;
  for (const Comm_Type* node = curr_scene->anim_channels.head; node; node = node->next) {
    const LX_AnimChannel_Struct* ch = LX_Channel_Of(node);
    if (!ch) continue;
    const LX_AnimController_Struct* c = LX_GetAnimControllerPtrFromAnimChanNode(node);
    if (!c) continue;
    // Noise is only flagged; such a controller adds neither to the extents nor to the counts.
    if (c->type == Lt_NOISE) {
      s->noise = 1;
      continue;
    }
    std::int32_t count = 0;
    for (const LX_AnimKeyframe_Node* key = c->first_key; key; key = key->next) {
      if (key->time < s->earliest) s->earliest = key->time;
      if (key->time > s->latest) s->latest = key->time;
      ++count;
    }
    // Keys of a channel without an owner have already widened the extents above; they are left out
    // of the counts alone.
    if (!count || !ch->parent || !ch->parent_kind) continue;
    // Added before the kind is known, so total can exceed the sum of the per-kind counts when a
    // top channel has a kind not tested below.
    s->total += count;
    const LX_AnimChannel_Struct* top = top_channel(ch);
    const LdToken kind = top->parent_kind;
    if (kind == Lt_INSTANCE)
      s->instances += count;
    else if (kind == Lt_SURFACE && top->texture_layer)
      s->texture_layers += count;
    else if (kind == Lt_SURFACE)
      s->surfaces += count;
    else if (kind == Lt_TEXTURE)
      s->textures += count;
    else if (kind == Lt_CAMERA)
      s->cameras += count;
    else if (kind == Lt_LIGHT)
      s->lights += count;
  }
  return 0;
}

std::int32_t LX_Anim_Find_Adjacent_Key(LdToken direction, std::int32_t* time, std::int32_t flags) {
  if (!curr_scene || !time) return LX_ANIM_NO_EARLIEST;
  // The start time is copied, so every pass compares against the same value and *time changes only
  // after a match.
  Adjacent_Search search{direction, *time, flags};
  const bool instances = flags & (LX_ADJ_ALL_KINDS | LX_ADJ_INSTANCES);
  // LX_ADJ_PICKED_ONLY acts only together with LX_ADJ_INSTANCES; without the latter it changes
  // nothing.
  if ((flags & LX_ADJ_INSTANCES) && (flags & LX_ADJ_PICKED_ONLY)) {
    if (curr_scene->world) {
      // The walk resets the scene's walking state; a caller may be inside
      // a walk of its own.
      Surface_Type* saved_surface = curr_scene->curr_surface;
      const std::int16_t saved_picked = curr_scene->inherited_picked;
      LX_Walk_State* state = nullptr;
      const LX_Walk_Finisher finisher{state};
      if (setup_walk_tree(&state) == 0 && state) {
        state->client_words[0] = reinterpret_cast<std::intptr_t>(&search);
        walk_tree(state, 1, curr_scene->world, 0, nullptr, 0, adjacent_walk_callback);
      }
      // Finishing comes before the restore, so the caller's values are the last ones written.
      finish_walk_tree(&state);
      curr_scene->curr_surface = saved_surface;
      curr_scene->inherited_picked = saved_picked;
    }
  } else if (instances) {
    for (Comm_Type* node = curr_scene->instances.head; node; node = node->next) search.instance(node);
  }
  const bool all = flags & LX_ADJ_ALL_KINDS;
  // Instance-owned channels match none of these tests; they were searched above, where the type
  // filters apply.
  for (const Comm_Type* node = curr_scene->anim_channels.head; node; node = node->next) {
    const LX_AnimChannel_Struct* ch = LX_Channel_Of(node);
    if (!ch) continue;
    const LX_AnimChannel_Struct* top = top_channel(ch);
    const LdToken kind = top->parent_kind;
    if ((kind == Lt_LIGHT && (all || (flags & LX_ADJ_LIGHTS))) ||
        (kind == Lt_CAMERA && (all || (flags & LX_ADJ_CAMERAS))) ||
        (kind == Lt_SURFACE && (all || (flags & LX_ADJ_SURFACES))) ||
        (kind == Lt_TEXTURE && (all || (flags & LX_ADJ_TEXTURES))))
      search.channel(node);
  }
  if (search.found) *time = search.best;
  return search.best;
}

std::int32_t Lx_ValidateFrameRate(std::int32_t* rate) {
  const std::int32_t given = *rate;
  if (given <= 0) {
    *rate = 1;
  } else if (given > kTicks) {
    *rate = kTicks;
  } else {
    // Both scans end, because 1 and 4800 divide 4800. A rate of 1000 finds 960 and 1200 and
    // becomes 960; 7 lies one away from both 6 and 8 and becomes 8, since the lower one wins only
    // when strictly nearer.
    std::int32_t below = given;
    while (kTicks % below != 0) --below;
    std::int32_t above = given;
    while (above < kTicks && kTicks % above != 0) ++above;
    *rate = given - below < above - given ? below : above;
  }
  return given;
}
