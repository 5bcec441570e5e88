// The client walk over an owner's channel tree (Lx_AnimChan_Walk_Tree):
// one record per level, filled from the channel and from scans of its
// descendants and followers, handed to the client's callback.
#include <cstdlib>
#include <memory>

#include "toolkit/animation/channel_trees.h"
#include "toolkit/animation/channel_walk.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/lifecycle.h"

namespace {

// Recurses through a channel tree, a channel before its children and those before the next channel
// of its chain, and calls the client at each stop. The records are indexed by depth, so a deeper
// visit leaves the ancestors' records intact and the client can reach them through the array
// pointer. The action the client sets steers the walk: 1 ends it at all levels, 2 passes over the
// children, anything else goes down. A separate lookup collects the first three children of a
// channel as an axis set.
struct Active_Flags {
  std::int16_t controller = 0;
  std::int16_t keys = 0;
};

bool has_keys(const LX_AnimController_Struct* c) { return c && c->type != Lt_NOISE && c->first_key; }

// Scans a chain with its descendants; stops once both flags are set.
void scan_active(Comm_Type* chain, Active_Flags* flags) {
  // Flags are only ever raised here, so several scans may add to the same pair, as the followers
  // loop does. An empty chain leaves them as they are.
  lx_anim_visit_channels(chain, [&](Comm_Type* node, int) {
    const LX_AnimController_Struct* c = LX_GetAnimControllerPtrFromAnimChanNode(node);
    if (c) flags->controller = 1;
    if (has_keys(c)) flags->keys = 1;
    return flags->controller && flags->keys;
  });
}

const char* walk_parent_name(const LX_AnimChannel_Struct* ch) {
  // Every owner record (node, surface, layer) starts with its name.
  return ch->parent && ch->parent_kind ? *static_cast<char* const*>(ch->parent) : nullptr;
}

// levels is borrowed and must hold LX_ANIMCHAN_WALK_LEVELS records; visits counts over all depths.
struct Walk {
  LX_AnimChan_Walk_Info* levels;
  LdInt visits = 0;

  // true when the walk was stopped.
  bool level(Comm_Type* chain, int depth) {
    // Channels below the last record are neither visited nor counted, and the walk goes on with
    // the levels above.
    if (depth >= LX_ANIMCHAN_WALK_LEVELS) return false;
    for (Comm_Type* node = chain; node;) {
      LX_AnimChannel_Struct* ch = LX_Channel_Of(node);
      if (!ch) break;
      ++visits;
      LX_AnimChan_Walk_Info& info = levels[depth];
      LX_AnimController_Struct* c = LX_GetAnimControllerPtrFromAnimChanNode(node);
      info.name = node->name;
      info.type = ch->type;
      info.parent_name = walk_parent_name(ch);
      info.parent_kind = ch->parent ? ch->parent_kind : nullptr;
      info.texture_layer = ch->texture_layer ? 1 : 0;
      info.has_controller = c ? 1 : 0;
      info.has_keys = has_keys(c) ? 1 : 0;
      Active_Flags below;
      scan_active(node->children, &below);
      info.children_have_controller = below.controller;
      info.children_have_keys = below.keys;
      Active_Flags followers;
      // With a chain A, B, C, A scans B and C with their descendants, B scans C, and C has no
      // followers.
      for (Comm_Type* f = ch->next; f && !(followers.controller && followers.keys); f = LX_Channel_Of(f)->next) {
        const LX_AnimController_Struct* fc = LX_GetAnimControllerPtrFromAnimChanNode(f);
        if (fc) followers.controller = 1;
        if (has_keys(fc)) followers.keys = 1;
        scan_active(f->children, &followers);
      }
      info.followers_have_controller = followers.controller;
      info.followers_have_keys = followers.keys;
      info.opened = ch->opened;
      info.level = static_cast<std::int16_t>(depth);
      info.has_next = ch->next ? 1 : 0;
      info.has_children = node->children ? 1 : 0;
      info.channel = ch;
      info.controller = c;
      info.first_key = c && c->type != Lt_NOISE ? c->first_key : nullptr;
      // Reset for each call, so a callback that leaves it alone goes on into the children.
      LdInt action = 0;
      if (info.callback) info.callback(&info, &action);
      if (action == 1) return true;
      // The callback may have changed the tree; read the links afresh.
      if (!LX_Anim_Is_Channel_Node(node)) break;
      if (action != 2 && level(node->children, depth + 1)) return true;
      node = LX_Channel_Of(node)->next;
    }
    return false;
  }
};

}  // namespace

// Takes children by position, not by name. With two children the first two slots are filled and
// the result is false; a fourth child is ignored.
bool lx_anim_get_xyz_children(Comm_Type* parent, LX_Anim_XYZ_Set* set) {
  *set = {};
  set->parent = parent;
  if (!parent) return false;
  Comm_Type* child = parent->children;
  for (int i = 0; i < 3 && child; ++i, child = LX_Channel_Of(child)->next) {
    set->axis[i] = child;
    set->controller[i] = LX_GetAnimControllerPtrFromAnimChanNode(child);
    set->first_key[i] = set->controller[i] ? set->controller[i]->first_key : nullptr;
  }
  return set->axis[0] && set->axis[1] && set->axis[2];
}

// Returns 1 for a bad call and 0 otherwise, also when no channel is found or the client stops the
// walk.
int Lx_AnimChan_Walk_Tree(LdInt* count, const void* kind_word, const char* name, void* client_data1,
                          void* client_data2, LX_AnimChan_Walk_Callback callback, const void* end) {
  constexpr const char* kCaller = "Lx_AnimChan_Walk_Tree()";
  if (count) *count = 0;
  LX_Init_Lx_Function(kCaller);
  if (end) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CMDEND_EXPECTED2", kCaller);
    return 1;
  }
  const LdToken kind = LX_Lookup_Token(kCaller, kind_word);
  if (!kind) return 1;
  Comm_Type* chain = LX_Lookup_Animation_Channel_Ptr(kind, name);
  if (!chain) return 0;
  // The records live only until this call returns, so a client must not keep pointers to them.
  auto levels = std::make_unique<LX_AnimChan_Walk_Info[]>(LX_ANIMCHAN_WALK_LEVELS);
  for (int i = 0; i < LX_ANIMCHAN_WALK_LEVELS; ++i) {
    levels[i].client_data1 = client_data1;
    levels[i].client_data2 = client_data2;
    levels[i].callback = callback;
    levels[i].array = levels.get();
  }
  Walk walk{levels.get()};
  walk.level(chain, 0);
  // After a stop this includes the channel whose callback asked for it.
  if (count) *count = walk.visits;
  return 0;
}
