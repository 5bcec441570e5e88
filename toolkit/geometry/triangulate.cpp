// The toolkit's own polygon triangulator: fan, splitting at the leftmost
// vertex, and the trapezoid sweep for polygons with holes or crossing
// contours. Collection falls back on it when libGLU fails, and uses it
// alone under the "usetriang2" option.
#include "toolkit/geometry/triangulate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "toolkit/runtime/text_output.h"

namespace {

struct Vertex {
  void* user;
  float c[3];
};

struct Edge {
  Edge* prev;  // active list
  Edge* next;
  int upper;  // vertex with the larger second-axis coordinate
  int lower;
  double inv_dy;
  double slope_x, x0;  // first axis: x = slope_x * y + x0
  double slope_z, z0;  // dropped axis
  double x_prev;       // first-axis coordinate at the previous event
  double x_curr;       // and at the current one
  LX_DoreTriang_Corner upper_corner;
  LX_DoreTriang_Corner lower_corner;
};

// Vertex array and contour starts; they only grow and are reused. The
// splitting method appends copies of vertices while it works.
std::vector<Vertex> dt_vertices;
int dt_vertex_count = 0;
std::vector<int> dt_contour_starts;
int dt_contour_count = 0;
bool dt_initialized = false;

int axis_first = 0, axis_second = 1, axis_dropped = 2;
double dt_epsilon = 1e-6;
int dt_orientation = 0;
double dt_v_event = 0.0;

std::vector<int> dt_stack;
int dt_stack_ptr = 0;

// Sweep state: every edge of the polygon, the pending edges in sweep order
// (groups of equal upper y, decreasing; increasing x within a group) and
// the head of the active list.
std::vector<Edge> dt_edges;
std::vector<Edge*> dt_pending;
std::size_t dt_pending_pos = 0;
Edge* dt_active = nullptr;

constexpr double kOrientationBound = 1e-10;

double X(int i) { return dt_vertices[i].c[axis_first]; }
double Y(int i) { return dt_vertices[i].c[axis_second]; }
double Z(int i) { return dt_vertices[i].c[axis_dropped]; }

void ensure_vertex_room(int needed) {
  if (needed <= static_cast<int>(dt_vertices.size())) return;
  // Doubling keeps large polygons linear; the first room is 50.
  std::size_t room = std::max<std::size_t>(static_cast<std::size_t>(needed) + 50, dt_vertices.size() * 2);
  dt_vertices.resize(room);
}

// Twice the area of the triangle of three 2D points.
double inaline(double ax, double ay, double bx, double by, double cx, double cy) {
  return std::fabs((ax - bx) * (ay - cy) - (ax - cx) * (ay - by));
}

bool colinear(int i) {
  return inaline(X(i - 2), Y(i - 2), X(i - 1), Y(i - 1), X(i), Y(i)) < dt_epsilon;
}

int orientation_of(double ax, double ay, double bx, double by, double cx, double cy) {
  const double d = (bx - ax) * (cy - by) - (by - ay) * (cx - bx);
  if (std::fabs(d) < kOrientationBound) return 0;
  return d < 0 ? -1 : 1;
}

int tri_orientation(int a, int b, int c) { return orientation_of(X(a), Y(a), X(b), Y(b), X(c), Y(c)); }

int corner_orientation(const LX_DoreTriang_Corner& a, const LX_DoreTriang_Corner& b,
                       const LX_DoreTriang_Corner& c) {
  return orientation_of(a.position[axis_first], a.position[axis_second], b.position[axis_first],
                        b.position[axis_second], c.position[axis_first], c.position[axis_second]);
}

// The plane of the largest extent, from the first vertex (all contours taken
// as one ring) whose neighbours span an area in some coordinate plane.
bool choose_plane() {
  const int n = dt_vertex_count;
  for (int i = 0; i < n; ++i) {
    const Vertex& p = dt_vertices[i == 0 ? n - 1 : i - 1];
    const Vertex& v = dt_vertices[i];
    const Vertex& s = dt_vertices[i + 1 == n ? 0 : i + 1];
    const double xy = inaline(p.c[0], p.c[1], v.c[0], v.c[1], s.c[0], s.c[1]);
    const double yz = inaline(p.c[1], p.c[2], v.c[1], v.c[2], s.c[1], s.c[2]);
    const double zx = inaline(p.c[2], p.c[0], v.c[2], v.c[0], s.c[2], s.c[0]);
    if (xy < dt_epsilon && yz < dt_epsilon && zx < dt_epsilon) continue;
    if (xy >= yz && xy >= zx) {
      axis_first = 0, axis_second = 1, axis_dropped = 2;
    } else if (yz >= xy && yz >= zx) {
      axis_first = 1, axis_second = 2, axis_dropped = 0;
    } else {
      axis_first = 2, axis_second = 0, axis_dropped = 1;
    }
    return true;
  }
  return false;
}

bool differs(int a, int b) {
  for (int k = 0; k < 3; ++k)
    if (std::fabs(static_cast<double>(dt_vertices[a].c[k]) - dt_vertices[b].c[k]) > dt_epsilon) return true;
  return false;
}

// The orientation of the first contour that has one: the turn at its
// leftmost vertex.
bool get_polygon_orientation() {
  dt_orientation = 0;
  for (int k = 0; k < dt_contour_count; ++k) {
    const int start = dt_contour_starts[k];
    const int n = dt_contour_starts[k + 1] - start;
    if (n < 3) continue;
    int a = start;
    for (int i = start + 1; i < start + n; ++i)
      if (X(i) < X(a)) a = i;
    const auto wrap = [&](int i) { return start + ((i - start) % n + n) % n; };
    int before = -1;
    for (int step = 1; step < n; ++step) {
      const int i = wrap(a - step);
      if (differs(i, a)) {
        before = i;
        break;
      }
    }
    if (before < 0) continue;
    for (int step = 1; step < n; ++step) {
      const int l = wrap(a + step);
      const int o = tri_orientation(before, a, l);
      if (o != 0) {
        dt_orientation = o;
        return true;
      }
    }
  }
  return false;
}

// --- fan and splitting -------------------------------------------------------

void triangulate_convex(LX_DoreTriang_Triangle_Callback triangle, void* client) {
  const int n = dt_vertex_count;
  for (int j = 1; j + 1 < n; ++j)
    triangle(client, dt_vertices[0].user, dt_vertices[j].user, dt_vertices[j + 1].user);
}

void stack_push(int value) {
  ++dt_stack_ptr;
  if (dt_stack_ptr >= static_cast<int>(dt_stack.size())) dt_stack.resize(dt_stack.size() + 50);
  dt_stack[dt_stack_ptr] = value;
}

void stack_initialize() {
  dt_stack_ptr = -1;
  stack_push(-1);
}

int leftmost(int f, int t) {
  int e = f;
  for (int i = f + 1; i <= t; ++i)
    if (X(i) < X(e)) e = i;
  return e;
}

// The leftmost vertex inside the triangle (e, g, p), or g or p when none.
int split_vertex(int e, int g, int p, int f, int t) {
  const double ymin = std::min({Y(e), Y(g), Y(p)});
  const double ymax = std::max({Y(e), Y(g), Y(p)});
  const int hi = Y(g) >= Y(p) ? g : p;
  const int lo = hi == g ? p : g;
  int candidate = X(g) >= X(p) ? g : p;
  for (int v = f; v <= t; ++v) {
    if (v == e || v == g || v == p) continue;
    const double vx = X(v), vy = Y(v);
    if (vy < ymin || vy > ymax || !(vx < X(candidate))) continue;
    if ((vy - Y(e)) * (X(hi) - X(e)) <= (vx - X(e)) * (Y(hi) - Y(e)) &&
        (vy - Y(hi)) * (X(lo) - X(hi)) <= (vx - X(hi)) * (Y(lo) - Y(hi)) &&
        (vy - Y(e)) * (X(lo) - X(e)) >= (vx - X(e)) * (Y(lo) - Y(e)))
      candidate = v;
  }
  return candidate;
}

// f..f+r-l becomes old l..r; f+r-l+1..t+2 becomes old f..l then old r..t.
void split_polygon(int f, int l, int r, int t) {
  ensure_vertex_room(t + r - l + 3);
  std::vector<Vertex> old(dt_vertices.begin() + f, dt_vertices.begin() + t + 1);
  const auto at = [&](int i) -> const Vertex& { return old[i - f]; };
  int out = f;
  for (int i = l; i <= r; ++i) dt_vertices[out++] = at(i);
  for (int i = f; i <= l; ++i) dt_vertices[out++] = at(i);
  for (int i = r; i <= t; ++i) dt_vertices[out++] = at(i);
  dt_vertex_count = t + 3;
}

void triangulate_concave(LX_DoreTriang_Triangle_Callback triangle, void* client) {
  stack_initialize();
  stack_push(dt_vertex_count - 1);
  while (dt_stack_ptr > 0) {
    const int t = dt_stack[dt_stack_ptr];
    const int f = dt_stack[dt_stack_ptr - 1] + 1;
    const int n = t - f + 1;
    if (n <= 3) {
      if (n == 3 && !colinear(f + 2))
        triangle(client, dt_vertices[f].user, dt_vertices[f + 1].user, dt_vertices[f + 2].user);
      --dt_stack_ptr;
      continue;
    }
    const int e = leftmost(f, t);
    const int g = e == t ? f : e + 1;
    const int p = e == f ? t : e - 1;
    const int h = split_vertex(e, g, p, f, t);
    int a = e, b = h;
    if (h == g || h == p) a = g, b = p;
    const int l = std::min(a, b), r = std::max(a, b);
    split_polygon(f, l, r, t);
    dt_stack[dt_stack_ptr] = f + r - l;
    stack_push(t + 2);
  }
}

// --- sweep ---------------------------------------------------------------------

LX_DoreTriang_Corner vertex_corner(int i) {
  const Vertex& v = dt_vertices[i];
  return {0, v.user, nullptr, 1.0f, 0.0f, {v.c[0], v.c[1], v.c[2]}};
}

void add_edge(int a, int b) {
  if (std::fabs(Y(a) - Y(b)) < dt_epsilon) return;
  Edge e{};
  e.upper = Y(a) > Y(b) ? a : b;
  e.lower = e.upper == a ? b : a;
  e.inv_dy = 1.0 / (Y(e.upper) - Y(e.lower));
  e.slope_x = (X(e.upper) - X(e.lower)) * e.inv_dy;
  e.x0 = X(e.lower) - e.slope_x * Y(e.lower);
  e.slope_z = (Z(e.upper) - Z(e.lower)) * e.inv_dy;
  e.z0 = Z(e.lower) - e.slope_z * Y(e.lower);
  dt_edges.push_back(e);
}

// The edge's corner at height y: its lower vertex when y is exactly there,
// else a new point on the edge.
void get_vertex(Edge* e, double y) {
  LX_DoreTriang_Corner& c = e->lower_corner;
  if (y == Y(e->lower)) {
    c = vertex_corner(e->lower);
  } else {
    c.new_point = 1;
    c.first = dt_vertices[e->upper].user;
    c.second = dt_vertices[e->lower].user;
    const double w1 = (y - Y(e->lower)) * e->inv_dy;
    c.w1 = static_cast<float>(w1);
    c.w2 = static_cast<float>(1.0 - w1);
    c.position[axis_first] = static_cast<float>(e->slope_x * y + e->x0);
    c.position[axis_second] = static_cast<float>(y);
    c.position[axis_dropped] = static_cast<float>(e->slope_z * y + e->z0);
  }
  e->x_curr = c.position[axis_first];
}

void unlink_active(Edge* e) {
  if (e->prev) e->prev->next = e->next;
  else dt_active = e->next;
  if (e->next) e->next->prev = e->prev;
  e->prev = e->next = nullptr;
}

void insert_after(Edge* after, Edge* e) {
  e->prev = after;
  e->next = after ? after->next : dt_active;
  if (e->next) e->next->prev = e;
  if (after) after->next = e;
  else dt_active = e;
}

// Exchanges a and its successor b in the active list.
void swap_active(Edge* a, Edge* b) {
  Edge* before = a->prev;
  unlink_active(a);
  unlink_active(b);
  insert_after(before, b);
  insert_after(b, a);
}

// The next event below the current one; NaN when crossing edges cannot be
// ordered (the polygon is then refused rather than swept forever).
double next_event(bool first_event) {
  double c = -std::numeric_limits<double>::infinity();
  std::size_t active = 0;
  for (Edge* e = dt_active; e; e = e->next, ++active) c = std::max(c, Y(e->lower));
  if (dt_pending_pos < dt_pending.size()) c = std::max(c, Y(dt_pending[dt_pending_pos]->upper));
  if (!dt_active) return c;
  const std::uint64_t limit = 4 * static_cast<std::uint64_t>(active) * active + 1000;
  for (std::uint64_t pass = 0;; ++pass) {
    if (pass > limit || dt_epsilon > 1e30) return std::numeric_limits<double>::quiet_NaN();
    bool restart = false;
    for (Edge* e = dt_active; e; e = e->next) {
      get_vertex(e, c);
      Edge* a = e->prev;
      if (!a || !(e->x_curr < a->x_curr - dt_epsilon)) continue;
      if (std::fabs(a->x_prev - e->x_prev) <= dt_epsilon) {
        swap_active(a, e);
      } else {
        const double y = (e->x0 - a->x0) / (a->slope_x - e->slope_x);
        // A crossing counts only between this event and the one before.
        if (y > c && (first_event || y < dt_v_event)) c = y;
        else dt_epsilon *= 10.0;
      }
      restart = true;
      break;
    }
    if (!restart) return c;
  }
}

void output_triangle(const LX_DoreTriang_Corner& a, const LX_DoreTriang_Corner& b, const LX_DoreTriang_Corner& c,
                     LX_DoreTriang_Corner_Callback callback, void* client) {
  const int o = corner_orientation(a, b, c);
  if (o == 0) return;
  // Copies: the callback may not see the sweep's own records change.
  LX_DoreTriang_Corner A = a, B = b, C = c;
  if (o == dt_orientation) callback(client, &A, &B, &C);
  else callback(client, &C, &B, &A);
}

void output_trapezoid(Edge* left, Edge* right, LX_DoreTriang_Corner_Callback callback, void* client) {
  output_triangle(left->lower_corner, left->upper_corner, right->upper_corner, callback, client);
  output_triangle(left->lower_corner, right->upper_corner, right->lower_corner, callback, client);
}

void activate_edges() {
  const double y = Y(dt_pending[dt_pending_pos]->upper);
  Edge* last = nullptr;
  while (dt_pending_pos < dt_pending.size() && Y(dt_pending[dt_pending_pos]->upper) == y) {
    Edge* e = dt_pending[dt_pending_pos++];
    e->upper_corner = vertex_corner(e->upper);
    e->x_prev = e->x_curr = X(e->upper);
    Edge* after = last;
    Edge* probe = last ? last->next : dt_active;
    while (probe && probe->x_curr <= X(e->upper)) {
      after = probe;
      probe = probe->next;
    }
    insert_after(after, e);
    last = e;
  }
}

int triangulate_complex(LX_DoreTriang_Corner_Callback callback, void* client) {
  dt_edges.clear();
  dt_edges.reserve(static_cast<std::size_t>(dt_vertex_count));
  for (int k = 0; k < dt_contour_count; ++k) {
    const int start = dt_contour_starts[k], end = dt_contour_starts[k + 1];
    for (int j = start; j < end; ++j) add_edge(j, j + 1 == end ? start : j + 1);
  }
  // Sweep order; among equal upper vertices the later edge goes first.
  dt_pending.clear();
  for (auto it = dt_edges.rbegin(); it != dt_edges.rend(); ++it) dt_pending.push_back(&*it);
  std::stable_sort(dt_pending.begin(), dt_pending.end(), [](const Edge* a, const Edge* b) {
    if (Y(a->upper) != Y(b->upper)) return Y(a->upper) > Y(b->upper);
    return X(a->upper) < X(b->upper);
  });
  dt_pending_pos = 0;
  dt_active = nullptr;

  int status = 0;
  bool first_event = true;
  while (dt_pending_pos < dt_pending.size() || dt_active) {
    const double c = next_event(first_event);
    if (std::isnan(c)) {
      status = 1;
      break;
    }
    dt_v_event = c;
    first_event = false;
    for (Edge* l = dt_active; l && l->next; l = l->next->next) output_trapezoid(l, l->next, callback, client);
    for (Edge* e = dt_active; e;) {
      Edge* next = e->next;
      if (std::fabs(Y(e->lower) - c) <= dt_epsilon) {
        unlink_active(e);
      } else {
        e->upper_corner = e->lower_corner;
        e->x_prev = e->x_curr;
      }
      e = next;
    }
    while (dt_pending_pos < dt_pending.size() && std::fabs(Y(dt_pending[dt_pending_pos]->upper) - c) <= dt_epsilon)
      activate_edges();
  }
  dt_active = nullptr;
  dt_pending.clear();
  dt_edges.clear();
  return status;
}

}  // namespace

void LX_DoreTriang_initialize() {
  if (!dt_initialized) {
    dt_vertices.resize(50);
    dt_contour_starts.resize(10);
    dt_stack.clear();
    dt_initialized = true;
  }
  dt_stack_ptr = 0;
}

void LX_DoreTriang_create_polygon() {
  dt_vertex_count = 0;
  dt_contour_count = 0;
  dt_active = nullptr;
  dt_pending.clear();
  dt_pending_pos = 0;
}

void LX_DoreTriang_create_contour() {
  // Room for this start and the end marker.
  if (dt_contour_count + 2 > static_cast<int>(dt_contour_starts.size()))
    dt_contour_starts.resize(std::max<std::size_t>(dt_contour_starts.size() + 20, dt_contour_starts.size() * 2));
  dt_contour_starts[dt_contour_count++] = dt_vertex_count;
}

void LX_DoreTriang_create_contour_vertex(void* user_data, float x, float y, float z) {
  ensure_vertex_room(dt_vertex_count + 1);
  dt_vertices[dt_vertex_count++] = {user_data, {x, y, z}};
}

void LX_DoreTriang_close_contour() {}

void LX_DoreTriang_close_polygon() {
  if (dt_contour_count == 0) return;
  dt_contour_starts[dt_contour_count] = dt_vertex_count;
  dt_epsilon = 1e-6;
}

int LX_DoreTriang_triangulate_polygon(int method, LX_DoreTriang_Triangle_Callback triangle,
                                      LX_DoreTriang_Corner_Callback corner_triangle, void* client) {
  if (dt_contour_count == 0 || dt_vertex_count < 3) return 1;
  if (!choose_plane()) return 1;
  if (!get_polygon_orientation()) return 1;
  if (dt_contour_count > 1 || method == LX_TRIANG_SWEEP)
    return corner_triangle ? triangulate_complex(corner_triangle, client) : 1;
  if (!triangle) return 1;
  if (method == LX_TRIANG_FAN) triangulate_convex(triangle, client);
  else triangulate_concave(triangle, client);
  return 0;
}

void LX_DoreTriang_stack_print() {
  for (int s = 1; s <= dt_stack_ptr; ++s) {
    more_printf("polygon %d\n", s - 1);
    const int f = dt_stack[s - 1] + 1, t = dt_stack[s];
    for (int i = f; i <= t; ++i)
      more_printf("\tid = %d, vertex %d = (%f, %f, %f)\n", i - f, i, static_cast<double>(dt_vertices[i].c[0]),
                  static_cast<double>(dt_vertices[i].c[1]), static_cast<double>(dt_vertices[i].c[2]));
  }
}
