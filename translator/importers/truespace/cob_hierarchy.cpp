// trueSpace groups and the hierarchy of a file: group chunks become empty
// instances; after the whole file is read every object and group moves
// under the instance of its parent chunk. A polygon object that is a
// parent gets a wrapper group ("group") holding its own instance and its
// children, since only instances without an object take children. Parent
// links that run in a loop are cut, and their nodes stay under the root.
#include <algorithm>
#include <unordered_map>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/truespace/cob_messages.h"

std::vector<COB_Hierarchy_Node> cob_hierarchy;

namespace {

void move_under(const std::string& child, const std::string& parent) {
  Lx_Detach(Lt_INSTANCE, child.c_str(), Lt_CMDEND);
  Lx_Attach(Lt_INSTANCE, child.c_str(), Lt_INSTANCE, parent.c_str(), Lt_CMDEND);
}

void copy_axes(const std::string& from, const std::string& to) {
  LdAxes* axes = nullptr;
  Lx_Inquire_Instance(from.c_str(), Lt_LOCALAXES, &axes, Lt_CMDEND);
  if (axes) {
    const LdAxes copy = *axes;
    Lx_Instance(to.c_str(), Lt_LOCALAXES, &copy, Lt_CMDEND);
  }
}

// The parent node of every node (-1 for none): the newest other node whose
// chunk id is the node's parent id.
std::vector<std::ptrdiff_t> find_parents() {
  const std::size_t n = cob_hierarchy.size();
  std::unordered_map<std::int32_t, std::vector<std::size_t>> by_id;  // newest first
  for (std::size_t i = n; i-- > 0;) by_id[cob_hierarchy[i].chunk_id].push_back(i);
  std::vector<std::ptrdiff_t> parent(n, -1);
  for (std::size_t i = 0; i < n; ++i) {
    const COB_Hierarchy_Node& node = cob_hierarchy[i];
    if (node.parent_id == 0) continue;
    const auto found = by_id.find(node.parent_id);
    if (found == by_id.end()) continue;
    for (std::size_t candidate : found->second) {
      if (candidate == i) continue;
      parent[i] = static_cast<std::ptrdiff_t>(candidate);
      break;
    }
    // A chunk that names itself as its parent is a loop of its own.
    if (parent[i] < 0 && node.parent_id == node.chunk_id) parent[i] = static_cast<std::ptrdiff_t>(i);
  }
  return parent;
}

// Cuts every loop of parent links: the nodes on a loop lose their parent.
void cut_loops(std::vector<std::ptrdiff_t>& parent) {
  const std::size_t n = parent.size();
  std::vector<std::uint8_t> state(n, 0);  // 0 not seen, 1 on the path being followed, 2 done
  std::vector<std::size_t> path;
  std::vector<std::size_t> looped;
  for (std::size_t start = 0; start < n; ++start) {
    path.clear();
    std::ptrdiff_t at = static_cast<std::ptrdiff_t>(start);
    while (at >= 0 && state[static_cast<std::size_t>(at)] == 0) {
      state[static_cast<std::size_t>(at)] = 1;
      path.push_back(static_cast<std::size_t>(at));
      at = parent[static_cast<std::size_t>(at)];
    }
    if (at >= 0 && state[static_cast<std::size_t>(at)] == 1) {
      // The path came back to a node of its own: the rest of it from there is a loop.
      bool on_loop = false;
      for (std::size_t node : path) {
        on_loop = on_loop || node == static_cast<std::size_t>(at);
        if (on_loop) looped.push_back(node);
      }
    }
    for (std::size_t node : path) state[node] = 2;
  }
  for (std::size_t node : looped) {
    parent[node] = -1;
    const COB_Hierarchy_Node& h = cob_hierarchy[node];
    Import_IO_Report_Error(LX_WARNING,
                           LX_Format(kCobParentLoop, h.instance.c_str(), static_cast<long>(h.chunk_id)));
  }
}

// The nodes that have a parent, those nearer the root first (newest first
// among equals): each then moves while its own children are still apart,
// so no move has a large subtree to check.
std::vector<std::size_t> placing_order(const std::vector<std::ptrdiff_t>& parent) {
  const std::size_t n = parent.size();
  std::vector<std::int64_t> depth(n, -1);
  std::vector<std::size_t> chain;
  for (std::size_t i = 0; i < n; ++i) {
    chain.clear();
    std::ptrdiff_t at = static_cast<std::ptrdiff_t>(i);
    while (at >= 0 && depth[static_cast<std::size_t>(at)] < 0) {
      chain.push_back(static_cast<std::size_t>(at));
      at = parent[static_cast<std::size_t>(at)];
    }
    std::int64_t d = at >= 0 ? depth[static_cast<std::size_t>(at)] : -1;
    for (std::size_t k = chain.size(); k-- > 0;) depth[chain[k]] = ++d;
  }
  std::vector<std::size_t> order;
  for (std::size_t i = n; i-- > 0;)
    if (parent[i] >= 0) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return depth[a] < depth[b]; });
  return order;
}

}  // namespace

void cob_read_group_chunk(COB_Chunk_Data& data) {
  const COB_Chunk_Header& header = data.Header();
  const std::string name = data.Name(255, "group");
  const LdMatrix local_axes = data.Local_Axes();
  const LdMatrix position = data.Position();
  const std::string instance = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, name.c_str());
  Lx_Add_Empty_Node(Lt_INSTANCE, instance.c_str(), Lt_CMDEND);
  Lx_Attach(Lt_INSTANCE, instance.c_str(), Lt_INSTANCE, cob.root.c_str(), Lt_CMDEND);
  cob_add_hierarchy_node(instance, position, header.id, header.parent, true);
  // The group keeps its axes; its position is not applied (only objects
  // receive theirs).
  LdAxes* record = nullptr;
  Lx_Inquire_Instance(instance.c_str(), Lt_LOCALAXES, &record, Lt_CMDEND);
  LdAxes axes = record ? *record : LdAxes{};
  axes.axes = local_axes;
  axes.origin_valid = 1;
  Lx_Instance(instance.c_str(), Lt_LOCALAXES, &axes, Lt_CMDEND);
}

void cob_add_hierarchy_node(const std::string& instance, const LdMatrix& position, std::int32_t chunk_id,
                            std::int32_t parent_id, bool group) {
  COB_Hierarchy_Node node;
  node.group = group;
  node.instance = instance;
  node.position = position;
  node.chunk_id = chunk_id;
  node.parent_id = parent_id;
  cob_hierarchy.push_back(std::move(node));
}

void cob_resolve_hierarchy() {
  if (cob_hierarchy.empty()) return;
  std::vector<std::ptrdiff_t> parent = find_parents();
  cut_loops(parent);
  const std::size_t n = cob_hierarchy.size();
  // Wrappers first (newest node first, as the list is walked), so that a
  // parent object that is itself a child moves with its wrapper.
  for (std::size_t i = n; i-- > 0;) {
    if (parent[i] < 0) continue;
    COB_Hierarchy_Node& p = cob_hierarchy[static_cast<std::size_t>(parent[i])];
    if (p.group || !p.wrapper.empty()) continue;
    p.wrapper = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, kCobWrapperBase);
    Lx_Add_Empty_Node(Lt_INSTANCE, p.wrapper.c_str(), Lt_CMDEND);
    Lx_Attach(Lt_INSTANCE, p.wrapper.c_str(), Lt_INSTANCE, cob.root.c_str(), Lt_CMDEND);
    move_under(p.instance, p.wrapper);
    copy_axes(p.instance, p.wrapper);
  }
  for (std::size_t i : placing_order(parent)) {
    const COB_Hierarchy_Node& node = cob_hierarchy[i];
    const COB_Hierarchy_Node& p = cob_hierarchy[static_cast<std::size_t>(parent[i])];
    move_under(node.wrapper.empty() ? node.instance : node.wrapper, p.wrapper.empty() ? p.instance : p.wrapper);
  }
}
