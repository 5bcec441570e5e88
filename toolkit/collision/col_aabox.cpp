// Box trees of collision records. The build splits a range of leaves at the
// middle of its box's longest axis (by position when that cannot divide
// it) and the descent of two trees keeps its pending pairs on an explicit
// stack: midpoint splits can make a tree as deep as it has triangles.
#include "toolkit/collision/col_aabox.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "toolkit/collision/col_movement.h"
#include "toolkit/collision/collision_services.h"

// Smallest root-box width per axis over the trees measured since the last reset; FLT_MAX means
// that nothing has been measured on that axis yet.
float Col_Minimum_Width[3] = {FLT_MAX, FLT_MAX, FLT_MAX};

namespace {

// A leaf's box with its node index. The build sorts these in place rather
// than indices into the node array: ranges are then read in order, which
// matters once the nodes no longer fit in the cache.
struct Leaf_Box {
  float maximum[3];
  float minimum[3];
  int leaf;
};

float centre_of(const Leaf_Box& n, int axis) { return (n.maximum[axis] + n.minimum[axis]) / 2; }

// The union of the leaf boxes of items[start, end).
void range_box(const Leaf_Box* items, int start, int end, LX_Col_Aabox_Node* out) {
  // Starts inside out so that the first box replaces both bounds. An empty range would stay that
  // way; the build passes only ranges of two or more leaves.
  for (int a = 0; a < 3; ++a) {
    out->maximum[a] = -FLT_MAX;
    out->minimum[a] = FLT_MAX;
  }
  for (int k = start; k < end; ++k)
    for (int a = 0; a < 3; ++a) {
      out->maximum[a] = std::max(out->maximum[a], items[k].maximum[a]);
      out->minimum[a] = std::min(out->minimum[a], items[k].minimum[a]);
    }
}

// Splits items[start, end) by the leaf-box centres against the middle of
// the node's box; the first index of the right part.
int partition(Leaf_Box* items, int start, int end, const LX_Col_Aabox_Node& box) {
  const float ex = box.maximum[0] - box.minimum[0];
  const float ey = box.maximum[1] - box.minimum[1];
  const float ez = box.maximum[2] - box.minimum[2];
  // Ties go to X before Y before Z.
  const int axis = (ex >= ey && ex >= ez) ? 0 : (ey >= ex && ey >= ez) ? 1 : 2;
  const float extent = box.maximum[axis] - box.minimum[axis];
  const int middle = start + (end - start) / 2;
  // Coinciding boxes (or no extent at all): cut by position.
  if (!(extent > 0)) return middle;
  const float split = (box.maximum[axis] + box.minimum[axis]) / 2;
  int k = start, j = end - 1;
  for (;;) {
    while (k < end && centre_of(items[k], axis) < split) ++k;
    while (j >= start && centre_of(items[j], axis) >= split) --j;
    // Can happen only before the first swap, since a swap leaves an item on each side that stops
    // the scans. Two boxes that both span 0 to 10 have their centres on the split at 5, so neither
    // goes left and the range is halved by position. For two or more items both parts therefore
    // always hold at least one, which the build's index arithmetic needs.
    if (k >= end || j < start) return middle;  // every centre on one side
    if (j < k) return k;
    std::swap(items[k], items[j]);
    ++k;
    --j;
  }
}

// Boxes that merely touch count as meeting. Mode 0 shifts the second box by lo and hi, mode 1
// scales it about a centre and then shifts it, and any other mode compares the boxes as stored.
// One separated axis is enough to reject the pair.
bool meets(const LX_Col_Aabox_Node& f, const LX_Col_Aabox_Node& n, int mode, const float* lo, const float* hi,
           const float* c, const float* s) {
  for (int a = 0; a < 3; ++a) {
    if (mode == 0) {
      if (!(f.maximum[a] >= n.minimum[a] + lo[a] && f.minimum[a] <= n.maximum[a] + hi[a])) return false;
    } else if (mode == 1) {
      // c is the centre less the moving tree's translation lo.
      const float low = (n.minimum[a] - c[a]) * s[a] + c[a] + lo[a];
      const float high = (n.maximum[a] - c[a]) * s[a] + c[a] + lo[a];
      // A negative scale swaps the corners, hence the min and max: 2 to 4 scaled by -1 about 0
      // gives low -2 and high -4.
      if (!(f.maximum[a] >= std::min(low, high) && f.minimum[a] <= std::max(low, high))) return false;
    } else if (!(f.maximum[a] >= n.minimum[a] && f.minimum[a] <= n.maximum[a])) {
      return false;
    }
  }
  return true;
}

// Reads the object's own vertices, not the tree's transformed ones, so the nine floats are in the
// object's coordinates.
void triangle_of(const LX_Col_Object* object, int t, float* out) {
  for (int k = 0; k < 3; ++k) {
    const int v = object->triangles[3 * t + k];
    for (int a = 0; a < 3; ++a) out[3 * k + a] = object->vertices[3 * v + a];
  }
}

// Squares in double, so that large float components do not overflow and small ones do not vanish.
double length3(const float* v) { return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]); }

}  // namespace

// Call before measuring a new set of trees, because widths otherwise only ever shrink.
void Col_Reset_Smallest_Width() { Col_Minimum_Width[0] = Col_Minimum_Width[1] = Col_Minimum_Width[2] = FLT_MAX; }

void Col_Find_Smallest_Width_So_Far(const LX_Col_Aabox_Tree* tree) {
  if (!tree || tree->nodes.empty()) return;
  const LX_Col_Aabox_Node& root = tree->nodes[0];
  for (int a = 0; a < 3; ++a) {
    const float w = root.maximum[a] - root.minimum[a];
    // A flat box has no width on one axis; skipping it keeps a single planar object from pulling
    // the minimum down to zero.
    if (w > 1e-6f && w < Col_Minimum_Width[a]) Col_Minimum_Width[a] = w;
  }
}

void Col_Get_Minimum_Box(float* widths) { std::copy(Col_Minimum_Width, Col_Minimum_Width + 3, widths); }

// Returns FLT_MAX when no tree has been measured since the reset.
float Col_Get_Minimum_Width() {
  float w = Col_Minimum_Width[0];
  if (Col_Minimum_Width[1] < w) w = Col_Minimum_Width[1];
  if (Col_Minimum_Width[2] < w) w = Col_Minimum_Width[2];
  return w;
}

// Refreshes the transformed vertices and the leaf boxes only. The inner boxes are out of date
// until Col_Create_Aabox_Tree or Col_Recalculate_Aabox_Tree has run.
void Col_Calculate_Aabox_Bounding_Boxes(LX_Col_Aabox_Tree* tree, const LdMatrix* M) {
  const LX_Col_Object* o = tree->object;
  std::vector<float>& out = tree->transformed_vertices;
  out.resize(o->vertices.size());
  const LdMatrix& m = *M;
  for (std::size_t v = 0; v + 2 < o->vertices.size(); v += 3) {
    const float x = o->vertices[v], y = o->vertices[v + 1], z = o->vertices[v + 2];
    // Row-vector convention: the translation sits in row 3 of the matrix.
    for (int a = 0; a < 3; ++a) out[v + a] = x * m.m[0][a] + y * m.m[1][a] + z * m.m[2][a] + m.m[3][a];
  }
  const int n = o->triangle_count;
  for (int t = 0; t < n; ++t) {
    // Leaves follow the n - 1 inner nodes, so triangle t is always node n - 1 + t. With one
    // triangle the leaf is node 0 and serves as the root.
    LX_Col_Aabox_Node& leaf = tree->nodes[n - 1 + t];
    for (int a = 0; a < 3; ++a) {
      leaf.maximum[a] = -FLT_MAX;
      leaf.minimum[a] = FLT_MAX;
    }
    for (int k = 0; k < 3; ++k) {
      const int v = o->triangles[3 * t + k];
      for (int a = 0; a < 3; ++a) {
        leaf.maximum[a] = std::max(leaf.maximum[a], out[3 * v + a]);
        leaf.minimum[a] = std::min(leaf.minimum[a], out[3 * v + a]);
      }
    }
  }
}

// work lists the node indices of the leaves, whose boxes must already be computed, and comes back
// in tree order. At least two leaves are needed: a single one would leave the left part empty.
void Col_Create_Aabox_Tree(int n, LX_Col_Aabox_Node* nodes, int* work) {
  std::vector<Leaf_Box> items(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    const LX_Col_Aabox_Node& leaf = nodes[work[k]];
    std::copy(leaf.maximum, leaf.maximum + 3, items[k].maximum);
    std::copy(leaf.minimum, leaf.minimum + 3, items[k].minimum);
    items[k].leaf = work[k];
  }
  struct Pending {
    int node, start, end;
  };
  std::vector<Pending> stack;
  stack.push_back({0, 0, n});
  while (!stack.empty()) {
    const Pending p = stack.back();
    stack.pop_back();
    LX_Col_Aabox_Node& node = nodes[p.node];
    range_box(items.data(), p.start, p.end, &node);
    node.triangle = -1;
    const int cut = partition(items.data(), p.start, p.end, node);
    const int parts[2][2] = {{p.start, cut}, {cut, p.end}};
    // Depth-first inner indices: a range of m leaves rooted at r takes
    // r .. r + m - 2, its left part's sub-tree first.
    const int left_size = cut - p.start;
    int child[2];
    // Five leaves rooted at 0 and cut after three: the left part takes inner nodes 1 and 2, so the
    // right part is rooted at 0 + 3 = 3. An inner child thus always has a higher index than its
    // parent, which Col_Recalculate_Aabox_Tree relies on.
    child[0] = left_size == 1 ? items[p.start].leaf : p.node + 1;
    child[1] = p.end - cut == 1 ? items[cut].leaf : p.node + left_size;
    node.left = child[0];
    node.right = child[1];
    // A part with a single leaf is not pushed: its child is the leaf node itself, and processing
    // it would overwrite its triangle number.
    for (int side = 1; side >= 0; --side)
      if (parts[side][1] - parts[side][0] > 1) stack.push_back({child[side], parts[side][0], parts[side][1]});
  }
  for (int k = 0; k < n; ++k) work[k] = items[k].leaf;
}

// Refits the inner boxes to the current leaf boxes and keeps the tree's shape. Children have
// higher indices than their parent, so going down from n - 2 finds both child boxes finished.
void Col_Recalculate_Aabox_Tree(LX_Col_Aabox_Tree* tree) {
  const int n = tree->object->triangle_count;
  for (int i = n - 2; i >= 0; --i) {
    LX_Col_Aabox_Node& node = tree->nodes[i];
    const LX_Col_Aabox_Node& l = tree->nodes[node.left];
    const LX_Col_Aabox_Node& r = tree->nodes[node.right];
    for (int a = 0; a < 3; ++a) {
      node.maximum[a] = std::max(l.maximum[a], r.maximum[a]);
      node.minimum[a] = std::min(l.minimum[a], r.minimum[a]);
    }
  }
}

namespace {
// Call once the boxes have been computed under M: they then contain all movement so far, and
// leftover accumulated values would count it twice.
void reset_accumulators(LX_Col_Aabox_Tree* tree, const LdMatrix* M) {
  for (int a = 0; a < 3; ++a) {
    tree->translation[a] = 0;
    tree->scale[a] = 1;
    tree->centre[a] = M->m[3][a];
  }
}
}  // namespace

// Builds into the tree in the slot, or allocates one when the slot is null. The tree keeps a
// pointer to the object, which must outlive it, and the object needs at least one triangle.
void Col_Generate_Aabox(LX_Col_Object* object, const LdMatrix* M, LX_Col_Aabox_Tree** slot) {
  if (!*slot) *slot = new LX_Col_Aabox_Tree{};
  LX_Col_Aabox_Tree* tree = *slot;
  tree->object = object;
  const int n = object->triangle_count;
  // n leaves need n - 1 inner nodes. The child index 0 left in the leaves marks them as such,
  // since the root is never anyone's child.
  tree->nodes.assign(static_cast<std::size_t>(2 * n - 1), LX_Col_Aabox_Node{{0, 0, 0}, {0, 0, 0}, -1, 0, 0});
  std::vector<int> work(static_cast<std::size_t>(n));
  for (int t = 0; t < n; ++t) {
    tree->nodes[n - 1 + t].triangle = t;
    work[t] = n - 1 + t;
  }
  // The order matters: the build copies the leaf boxes, and the width and original box are read
  // from the root, which is final only after the build.
  Col_Calculate_Aabox_Bounding_Boxes(tree, M);
  if (n >= 2) Col_Create_Aabox_Tree(n, tree->nodes.data(), work.data());
  Col_Find_Smallest_Width_So_Far(tree);
  reset_accumulators(tree, M);
  Col_Aabox_Set_Original_Matrix(tree);
}

// Brings the boxes up to date under a new matrix without rebuilding the tree. original_box keeps
// its old values until Col_Aabox_Set_Original_Matrix is called.
void Col_Apply_Aabox_Transformations(LX_Col_Aabox_Tree* tree, const LdMatrix* M) {
  Col_Calculate_Aabox_Bounding_Boxes(tree, M);
  Col_Recalculate_Aabox_Tree(tree);
  reset_accumulators(tree, M);
}

// Despite the name it stores the root box, three maxima followed by three minima, from which
// Col_Limit_Movement makes its corners.
void Col_Aabox_Set_Original_Matrix(LX_Col_Aabox_Tree* tree) {
  const LX_Col_Aabox_Node& root = tree->nodes[0];
  for (int a = 0; a < 3; ++a) {
    tree->original_box[a] = root.maximum[a];
    tree->original_box[3 + a] = root.minimum[a];
  }
}

// The caller's slot still holds the old pointer and must be cleared before it goes back to
// Col_Generate_Aabox, which reuses any tree it finds there.
void Col_Delete_Aabox(LX_Col_Aabox_Tree* tree) { delete tree; }

// Only accumulates movement and leaves the node boxes alone, so the cost does not depend on the
// tree's size. Kinds other than translate and scale change nothing; the returned kind lets the
// caller tell them apart.
int Col_Apply_Movement_To_Aabox(LX_Col_Aabox_Tree* tree, const LX_Col_Move_Record* move) {
  if (move->kind == LX_COL_TRANSLATE) {
    for (int a = 0; a < 3; ++a) tree->translation[a] += move->movement.m[3][a];
  } else if (move->kind == LX_COL_SCALE) {
    for (int a = 0; a < 3; ++a) {
      const float s = move->movement.m[a][a];
      tree->translation[a] += tree->translation[a] * s;
      tree->scale[a] *= s;
    }
  }
  return move->kind;
}

// Returns 1 at the first pair of triangles reported as colliding and 0 when no pair is left. For a
// translation or a scale the moving tree's boxes are adjusted during the test; for other kinds
// they are compared as stored.
int Col_Detect_Aabox_Collision(LX_Col_Contact* contact, const LdMatrix* fixed_inverse, LX_Col_Aabox_Tree* fixed,
                               LX_Col_Move_Record* move, LX_Col_Aabox_Tree* moving) {
  if (fixed->nodes.empty() || moving->nodes.empty()) return 0;
  int mode = 2;
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0}, c[3] = {0, 0, 0}, s[3] = {1, 1, 1};
  if (move->kind == LX_COL_TRANSLATE) {
    mode = 0;
    // The contact pass widens the boxes so that near misses still reach the triangle test: a
    // sliding tolerance of 0.0001 widens them by 2 * 0.01 = 0.02 each way.
    const float widen = Lv_Col_Settings.contact_pass ? 2.0f * std::sqrt(Lv_Col_Settings.sliding_tolerance) : 0.0f;
    for (int a = 0; a < 3; ++a) {
      // The stored boxes lack the translations accumulated since they were computed, so those are
      // added to this step's movement.
      const float d = move->movement.m[3][a] + moving->translation[a];
      lo[a] = d - widen;
      hi[a] = d + widen;
    }
  } else if (move->kind == LX_COL_SCALE) {
    // The moving boxes are where translations since they were computed
    // took them, then scaled about the centre.
    mode = 1;
    for (int a = 0; a < 3; ++a) {
      c[a] = move->centre[a] - moving->translation[a];
      s[a] = move->movement.m[a][a] * moving->scale[a];
      lo[a] = moving->translation[a];
    }
  }
  std::vector<std::pair<int, int>> stack;
  stack.emplace_back(0, 0);
  float A[9], B[9];
  while (!stack.empty()) {
    const auto [fi, ni] = stack.back();
    stack.pop_back();
    const LX_Col_Aabox_Node& F = fixed->nodes[fi];
    const LX_Col_Aabox_Node& N = moving->nodes[ni];
    if (!meets(F, N, mode, lo, hi, c, s)) continue;
    // Index 0 is the root and can never be a child, so a left child of 0 marks a leaf.
    const bool f_leaf = F.left == 0, n_leaf = N.left == 0;
    // Pushed in reverse so that the pairs are visited in the order
    // (left, left), (left, right), (right, left), (right, right).
    if (!f_leaf && !n_leaf) {
      stack.emplace_back(F.right, N.right);
      stack.emplace_back(F.right, N.left);
      stack.emplace_back(F.left, N.right);
      stack.emplace_back(F.left, N.left);
    } else if (!f_leaf) {
      stack.emplace_back(F.right, ni);
      stack.emplace_back(F.left, ni);
    } else if (!n_leaf) {
      stack.emplace_back(fi, N.right);
      stack.emplace_back(fi, N.left);
    } else {
      triangle_of(fixed->object, F.triangle, A);
      triangle_of(moving->object, N.triangle, B);
      if (Col_Perform_Triangle_Triangle_Collision(contact, fixed_inverse, A, move, B)) return 1;
    }
  }
  return 0;
}

// Shortens the movement so that nothing travels farther than step, and returns 1 when the fraction
// had to drop below the one asked for. The movement matrix is recalculated whenever the fraction
// changes, so the two stay in step.
int Col_Limit_Movement(LX_Col_Move_Record* move, const LX_Col_Aabox_Tree* tree, float step, double fraction) {
  const double step2 = double(step) * step;
  if (move->kind == LX_COL_TRANSLATE) {
    const double L = length3(move->requested.m[3]);
    // The distance grows linearly with the fraction, so one division settles it: a length of 10
    // with a step of 2 gives 0.2. A zero length never passes this test, which keeps the division
    // defined.
    if (L * L * fraction * fraction > step2) {
      move->fraction = step / L;
      Col_Calculate_Instance_Movement(move);
      return 1;
    }
    if (move->fraction != fraction) {
      move->fraction = fraction;
      Col_Calculate_Instance_Movement(move);
    }
    return 0;
  }
  // For the other kinds a corner's path need not grow linearly with the fraction, so the fraction
  // is corrected and the corners are measured again until all of them stay within the step.
  double h = fraction;
  const float* mx = tree->original_box;
  const float* mn = tree->original_box + 3;
  // Each round shortens h to bring the farthest corner to the step; a
  // bounded number of rounds guards against rounding that never settles.
  for (int round = 0; round < 200; ++round) {
    if (h != move->fraction) {
      move->fraction = h;
      Col_Calculate_Instance_Movement(move);
    }
    bool shortened = false;
    for (int corner = 0; corner < 8 && !shortened; ++corner) {
      // The bits of corner choose minimum over maximum: 4 for X, 2 for Y, 1 for Z.
      const float p[3] = {(corner & 4) ? mn[0] : mx[0], (corner & 2) ? mn[1] : mx[1], (corner & 1) ? mn[2] : mx[2]};
      const LdMatrix& A = move->movement;
      float d[3];
      for (int a = 0; a < 3; ++a) d[a] = p[0] * A.m[0][a] + p[1] * A.m[1][a] + p[2] * A.m[2][a] + A.m[3][a] - p[a];
      const double len = length3(d);
      if (len * len > step2) {
        // Scales the fraction by the overshoot: a corner that moves 4 with a step of 1 cuts h to a
        // quarter. The corner loop then ends, because the remaining corners would be measured with
        // an outdated matrix.
        h = step / len * h;
        shortened = true;
      }
    }
    if (!shortened) break;
  }
  return move->fraction != fraction ? 1 : 0;
}

// Gives the fraction of the requested movement that covers step, at most 1. For kinds other than
// translate and scale out is not written, so check the returned kind before using it.
int Col_Determine_Min_Time_To_Move_Distance(const LX_Col_Move_Record* move, const LX_Col_Aabox_Tree* tree, float step,
                                            double* out) {
  const double step2 = double(step) * step;
  if (move->kind == LX_COL_TRANSLATE) {
    const double L = length3(move->requested.m[3]);
    *out = L * L > step2 ? step / L : 1.0;
  } else if (move->kind == LX_COL_SCALE) {
    const LX_Col_Aabox_Node& root = tree->nodes[0];
    double R2 = 0;
    for (int a = 0; a < 3; ++a) {
      // The root box where the translations since it was computed took it.
      const float m = tree->centre[a] + tree->translation[a];
      const float hi = (root.maximum[a] + tree->translation[a] - m) * tree->scale[a] + m;
      const float lo = (root.minimum[a] + tree->translation[a] - m) * tree->scale[a] + m;
      // Takes the farther side of the box on each axis; adding the squares over the three axes
      // gives the farthest corner.
      const double reach =
          std::max(std::fabs(hi - move->centre[a]), std::fabs(lo - move->centre[a])) * double(move->requested.m[a][a]);
      R2 += reach * reach;
    }
    *out = R2 > step2 ? step / std::sqrt(R2) : 1.0;
  }
  return move->kind;
}
