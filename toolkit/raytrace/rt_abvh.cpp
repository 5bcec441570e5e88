// The adaptive bounding-volume hierarchy: every primitive starts as a grid
// of its own, inserted where the half-area cost grows least; pruning then
// dissolves large children into their parents and merges what overlaps.
#include "toolkit/raytrace/rt_abvh.h"

#include <cstdlib>
#include <cstring>

#include "toolkit/raytrace/rt_sampling.h"
#include "toolkit/raytrace/rt_voxel.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/bbox.h"
#include "toolkit/scene/scene_record.h"

// Building drains the scene's primitive list. With hierarchical boxes on, each record becomes a
// grid inserted from the root down, and pruning then flattens the result; otherwise one node with
// a single grid takes all records. Nodes are linked twice, by the tree and by a list of all nodes
// made, so freeing need not follow the tree. A node owns the grids still chained to it and
// deleting it deletes them, so code that moves grids or children detaches them first.
LX_ABVH_Node* abvh_top_node = nullptr;
LX_ABVH_Node* abvh_linked_list = nullptr;

namespace {

// The box is taken through the grid's own matrix, so that node boxes can be compared and joined.
void grid_extents(const LX_Voxel_Grid* g, float* out) { FindBoundingBoxExtents(g->box, out, &g->to_eye); }

float union_area(const float* a, const float* b) {
  float u[8];
  LX_RT_Bbox_Union(u, a, b);
  return LX_RT_Bbox_Area(u);
}

// Replaces the link that points to node (its parent's first-child field or
// its previous sibling's sibling field) by replacement.
void relink(LX_ABVH_Node* node, LX_ABVH_Node* replacement) {
  // A root has no link to replace, so callers set abvh_top_node themselves. The replacement's own
  // sibling link is not touched and must be right beforehand.
  if (!node->parent) return;
  for (LX_ABVH_Node** link = &node->parent->first_child; *link; link = &(*link)->sibling)
    if (*link == node) {
      *link = replacement;
      return;
    }
}

void append_grids(LX_ABVH_Node* to, LX_Voxel_Grid* chain) {
  LX_Voxel_Grid** end = &to->grids;
  while (*end) end = &(*end)->next;
  *end = chain;
}

}  // namespace

LX_ABVH_Node* LX_RT_Add_New_ABVH_BBox_Node() {
  auto* n = static_cast<LX_ABVH_Node*>(LX_Alloc_Mem("LX_RT_Add_New_ABVH_BBox_Node()", 1, 0, sizeof(LX_ABVH_Node)));
  // New nodes go to the front. Links, counts and grids are not set here, and callers rely on them
  // being zero.
  n->next_node = abvh_linked_list;
  if (abvh_linked_list) abvh_linked_list->prev_node = n;
  abvh_linked_list = n;
  return n;
}

LX_ABVH_Node* LX_RT_Add_New_ABVH_BBox_Node_Holding(LX_Voxel_Grid* grid) {
  LX_ABVH_Node* n = LX_RT_Add_New_ABVH_BBox_Node();
  grid_extents(grid, n->box);
  n->grids = grid;
  grid->next = nullptr;
  n->area = LX_RT_Bbox_Area(n->box);
  return n;
}

void LX_RT_ABVH_Add_Child(LX_ABVH_Node* parent, LX_ABVH_Node* child) {
  // An empty node takes the child's box as it is. A union with its zeroed box would stretch a
  // range of 5 to 6 into 0 to 6.
  if (!parent->first_child && !parent->grids) std::memcpy(parent->box, child->box, sizeof parent->box);
  else LX_RT_Bbox_Union(parent->box, parent->box, child->box);
  // Overwrites the child's sibling link, so the child must have left its old list by now.
  child->sibling = parent->first_child;
  parent->first_child = child;
  parent->children++;
  child->parent = parent;
  parent->area = LX_RT_Bbox_Area(parent->box);
}

void LX_RT_ABVH_Add_Grid(LX_Voxel_Grid* grid) {
  LX_ABVH_Node* L = LX_RT_Add_New_ABVH_BBox_Node_Holding(grid);
  if (!abvh_top_node) {
    abvh_top_node = LX_RT_Add_New_ABVH_BBox_Node();
    LX_RT_ABVH_Add_Child(abvh_top_node, L);
    return;
  }
  float B[8];
  LX_RT_Bbox_Union(B, L->box, abvh_top_node->box);
  // The starting offer is a new root over the old one and L: two children times the joint area. A
  // null best stands for it.
  double best_cost = 2.0 * LX_RT_Bbox_Area(B);
  LX_ABVH_Node* best = nullptr;
  double inherited = 0;
  LX_ABVH_Node* q = abvh_top_node;
  while (!q->grids && q->first_child) {
    const double aB = LX_RT_Bbox_Area(B);
    // Cost of making L a child of q: the rise in area times child count, plus what the ancestors'
    // growth costs. If q has area 10 and 2 children and would grow to 12, that is 12 * 3 - 2 * 10
    // = 16. Going below q instead adds 2 * (12 - 10) = 4 to inherited.
    const double cost = aB * (q->children + 1) - double(q->children) * q->area + inherited;
    if (cost < best_cost) best_cost = cost, best = q;
    LX_ABVH_Node* K = nullptr;
    float U[8] = {};  // set with K: the loop runs while q has a child
    double smallest = 0;
    for (LX_ABVH_Node* c = q->first_child; c; c = c->sibling) {
      float u[8];
      LX_RT_Bbox_Union(u, L->box, c->box);
      const double grow = double(LX_RT_Bbox_Area(u)) - c->area;
      // On equal growth the earlier child wins. U keeps the winner's union, which becomes B one
      // level down.
      if (!K || grow < smallest) K = c, smallest = grow, std::memcpy(U, u, sizeof U);
    }
    inherited += double(q->children) * (aB - q->area);
    std::memcpy(B, U, sizeof B);
    q = K;
  }
  // The descent ended at a leaf, where the choice is to pair it with L under a new node.
  if (2.0 * LX_RT_Bbox_Area(B) + inherited < best_cost) best = q;

  LX_ABVH_Node* received;
  if (!best) {
    LX_ABVH_Node* old = abvh_top_node;
    LX_ABVH_Node* N = LX_RT_Add_New_ABVH_BBox_Node();
    LX_RT_ABVH_Add_Child(N, old);
    LX_RT_ABVH_Add_Child(N, L);
    abvh_top_node = N;
    received = N;
  } else if (best->first_child) {
    LX_RT_ABVH_Add_Child(best, L);
    received = best;
  } else {
    LX_ABVH_Node* N = LX_RT_Add_New_ABVH_BBox_Node();
    // N takes over the leaf's place, so the parent's child count stays right. The leaf's sibling
    // link is copied before it is cleared, or the siblings after it would be lost.
    N->parent = best->parent;
    N->sibling = best->sibling;
    relink(best, N);
    if (abvh_top_node == best) abvh_top_node = N;
    best->sibling = nullptr;
    LX_RT_ABVH_Add_Child(N, best);
    LX_RT_ABVH_Add_Child(N, L);
    received = N;
  }
  // LX_RT_ABVH_Add_Child has updated the receiving node itself, so the growth is passed on from
  // its parent upwards.
  for (LX_ABVH_Node* a = received->parent; a; a = a->parent) {
    LX_RT_Bbox_Union(a->box, L->box, a->box);
    a->area = LX_RT_Bbox_Area(a->box);
  }
}

short LX_RT_ABVH_Merge_Grids_P(LX_Voxel_Grid* ga, LX_Voxel_Grid* gb) {
  float ea[8], eb[8];
  grid_extents(ga, ea);
  grid_extents(gb, eb);
  const double a = LX_RT_Bbox_Area(ea), b = LX_RT_Bbox_Area(eb), u = union_area(ea, eb);
  // Areas 4 and 6 with a union of 20 give a ratio of 2 and merge; a union of 40 gives 4 and they
  // stay apart. A grid of zero area fails the share tests and is not merged.
  return (u / (a + b) < 3.0 && a / u > 0.001 && b / u > 0.001) ? 1 : 0;
}

void LX_RT_ABVH_Prune_Tree(LX_ABVH_Node* P) {
  if (!P) return;
  LX_ABVH_Node* K = P->first_child;
  while (K) {
    // In a parent of area 100, a child of area 1 has a share of 0.01 and is dissolved, while one
    // of 0.05 has 0.0005 and stays.
    if (double(K->area) / double(P->area) > 0.001) {
      // The grids are handed over before the node is deleted, as deletion would take them along.
      if (K->grids) {
        append_grids(K, P->grids);
        P->grids = K->grids;
        K->grids = nullptr;
      }
      if (K->first_child) {
        LX_ABVH_Node* last = K->first_child;
        for (LX_ABVH_Node* c = K->first_child; c; c = c->sibling) c->parent = P, last = c;
        // K stays in P's list until it is deleted; its children go in front.
        last->sibling = P->first_child;
        P->first_child = K->first_child;
        K->first_child = nullptr;
      }
      LX_RT_Delete_ABVH_BBox_Node(K);
      // The moved children now head the list, so the scan starts over and tests them against P
      // too.
      K = P->first_child;
      continue;
    }
    bool merged = false;
    for (LX_ABVH_Node* o = K->sibling; o; o = o->sibling) {
      // Areas 1 and 1 with a union of 6 give 3 and are merged. K is not advanced then: its larger
      // box is tried again, against P as well as its siblings.
      if (double(union_area(K->box, o->box)) / (double(K->area) + o->area) < 4.0) {
        LX_RT_Bbox_Union(K->box, K->box, o->box);
        K->area = LX_RT_Bbox_Area(K->box);
        if (o->first_child) {
          LX_ABVH_Node** end = &K->first_child;
          while (*end) end = &(*end)->sibling;
          *end = o->first_child;
          for (LX_ABVH_Node* c = o->first_child; c; c = c->sibling) c->parent = K;
          o->first_child = nullptr;
        }
        append_grids(K, o->grids);
        o->grids = nullptr;
        LX_RT_Delete_ABVH_BBox_Node(o);
        merged = true;
        // o has been freed, so the loop must not read its sibling link.
        break;
      }
    }
    if (!merged) K = K->sibling;
  }
  for (LX_Voxel_Grid* g = P->grids; g; g = g->next) {
    for (;;) {
      // g grows with each merge, so the search restarts right behind it until no later grid fits.
      LX_Voxel_Grid** link = &g->next;
      while (*link && !LX_RT_ABVH_Merge_Grids_P(g, *link)) link = &(*link)->next;
      LX_Voxel_Grid* h = *link;
      if (!h) break;
      *link = h->next;
      LX_RT_PrimNode_Info* records = h->primitives;
      // The records are detached first so that they pass to g and are not deleted with h.
      h->primitives = nullptr;
      LX_RT_Add_Prims_To_VoxelGrid(g, records);
      LX_Delete_RayTrace_VoxelGrid_Info(h, 0);
    }
  }
  for (LX_ABVH_Node* c = P->first_child; c; c = c->sibling) LX_RT_ABVH_Prune_Tree(c);
}

// Children are not deleted or moved here; callers that want to keep them must move them first.
void LX_RT_Delete_ABVH_BBox_Node(LX_ABVH_Node* node) {
  if (node->prev_node) node->prev_node->next_node = node->next_node;
  else abvh_linked_list = node->next_node;
  if (node->next_node) node->next_node->prev_node = node->prev_node;
  if (node->parent) {
    relink(node, node->sibling);
    node->parent->children--;
  } else if (abvh_top_node == node) {
    abvh_top_node = node->sibling;
  }
  for (LX_Voxel_Grid* g = node->grids; g;) {
    LX_Voxel_Grid* next = g->next;
    LX_Delete_RayTrace_VoxelGrid_Info(g, 1);
    g = next;
  }
  std::free(node);
}

// Follows the list of all nodes, then clears both globals so that the next build starts empty.
void LX_RT_Free_All_ABVH_Nodes() {
  for (LX_ABVH_Node* n = abvh_linked_list; n;) {
    LX_ABVH_Node* next = n->next_node;
    for (LX_Voxel_Grid* g = n->grids; g;) {
      LX_Voxel_Grid* gn = g->next;
      LX_Delete_RayTrace_VoxelGrid_Info(g, 1);
      g = gn;
    }
    std::free(n);
    n = next;
  }
  abvh_linked_list = nullptr;
  abvh_top_node = nullptr;
}

void LX_RT_ABVH_Create_Tree() {
  if (!all_primitives_in_scene) return;
  LX_RT_PrimNode_Info*& list = all_primitives_in_scene;
  if (curr_scene && curr_scene->rt_params && curr_scene->rt_params->hier_bboxes) {
    for (LX_RT_PrimNode_Info* cur = list->next; cur; cur = cur->next) {
      // Moves the head behind the current record on a draw above 0.5, which changes the insertion
      // order and so the tree. In a list A, B, C a move at B gives B, A, C.
      if (LX_RT_LensSampleRandomNumGen() > 0.5) {
        LX_RT_PrimNode_Info* moved = list;
        list = moved->next;
        moved->next = cur->next;
        cur->next = moved;
      }
    }
    while (list) {
      LX_RT_PrimNode_Info* r = list;
      list = r->next;
      // Cut off from the list so that the grid starts with this one record.
      r->next = nullptr;
      LX_RT_ABVH_Add_Grid(LX_RT_Init_VoxelGrid(r));
    }
    LX_RT_ABVH_Prune_Tree(abvh_top_node);
  } else {
    LX_RT_PrimNode_Info* first = list;
    LX_RT_PrimNode_Info* rest = first->next;
    first->next = nullptr;
    list = nullptr;
    LX_Voxel_Grid* g = LX_RT_Init_VoxelGrid(first);
    abvh_top_node = LX_RT_Add_New_ABVH_BBox_Node_Holding(g);
    if (rest) {
      LX_RT_Add_Prims_To_VoxelGrid(g, rest);
      std::memcpy(abvh_top_node->box, g->box, sizeof g->box);
      abvh_top_node->area = LX_RT_Bbox_Area(abvh_top_node->box);
    }
  }
  // The records now belong to grids and the list is empty, so the count goes back to zero.
  number_primitives_in_scene = 0;
}
