// The row loop of the scanline renderers: edges enter at their top row,
// pairs of a polygon's edges make spans carried down the image by forward
// differences, the spans stay sorted by x, and each row goes to the row
// shader of the render mode.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "toolkit/render/pipeline.h"
#include "toolkit/render/zscanline.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/block_pool.h"
#include "toolkit/runtime/threads.h"
#include "toolkit/scene/scene_record.h"

// Hidden() runs from the top row down to row 1, and y is the row that the helpers and the row
// shaders work on. On each row it first renders the deferred primitives that are due, then steps
// the live spans, enters the edges starting there, repairs the spans and sorts them before the
// shader is called. An edge side of a span is in use while its count is not zero; counts start
// negative and rise by one per row. Polygons whose spans changed wait on a pending list until
// compact_segment_list() has paired their edges again.
std::int16_t y = 0;
// The rows that edges reach, widened by do_yenter_sort(); outside them, give or take one row,
// Hidden() skips the span work.
int yenter_low_row = 0, yenter_high_row = 0, yenter_filled = 0;

namespace {

// The end of the pending-polygon list: a listed polygon's link is never
// null, so null means not listed.
Wat_Polygon pending_end{};
Wat_Polygon* pending_polygons = &pending_end;

// With fewer spans than this, neighbours are exchanged along the links; from here on they go
// through an array and std::sort.
constexpr int kBubbleLimit = 30;
// Indexed by 8 if the new edge lies left of the span's left edge, 4 if left of its right edge, 2
// if the left is in use and 1 if the right is. 3 moves on to the next span, 1 puts a new span
// before this one, and 0 or 2 also hands it this span's left edge. A new x of 5 against a span
// from 2 to 8 gives 4 + 2 + 1 = 7, hence 2.
constexpr int kDecision[16] = {3, 3, 3, 3, 3, 1, 3, 2, 3, 3, 1, 0, 3, 1, 1, 1};

int mode_index() {
  const std::int16_t mode = curr_scene->render_level;
  return mode == LX_RENDER_HIDDENRAS ? 1 : mode == LX_RENDER_SHADOWMAP ? 2 : 0;
}

void list_pending(Wat_Polygon* p) {
  if (p->pending) return;
  p->pending = pending_polygons;
  pending_polygons = p;
}

// Which values an edge of the polygon carries in this mode.
struct Live {
  bool colour, alpha, texture, normal, utangent, vtangent, eye;
};
// fill_edge() and step_edge() both go by this, so a value is stepped only where it was set up.
// Hidden-line frames carry just the eye position besides x and depth.
Live live_of(const Wat_Polygon* p) {
  const std::int16_t mode = curr_scene->render_level;
  const bool z = mode == LX_RENDER_ZSCANLINE;
  const std::uint8_t a = p->attribute_flags;
  return {z && (a & 0x01), z && (a & 0x40), (mode == LX_RENDER_ZSCANLINE || mode == LX_RENDER_SHADOWMAP) && (a & 0x02),
          z && (a & 0x04), z && (a & 0x10), z && (a & 0x20), (a & 0x08) != 0};
}

// The pixel column of an edge's x. An edge far off the image (a steep
// edge stepped by a large dx) can reach beyond 16 bits: it is held at the
// ends of the range, which lie off the image just as well.
std::int16_t column_of(float x) {
  const float t = std::trunc(x);
  if (!(t > -32768.0f)) return -32768;  // NaN too
  return t < 32767.0f ? static_cast<std::int16_t>(t) : std::int16_t{32767};
}

void step3(float* v, const float* d, int n = 3) {
  for (int i = 0; i < n; ++i) v[i] += d[i];
}

void step_edge(Edge_Block& e, const Live& l, const Wat_Polygon* p) {
  e.x += e.dx;
  e.ix = column_of(e.x);
  e.depth += e.ddepth;
  if (l.colour && !(p->render_flags & 0x02)) step3(e.colour, e.dcolour);
  if (l.alpha) e.colour[3] += e.dcolour[3];
  if (l.texture) step3(e.texture, e.dtexture);
  if (l.normal && !(p->render_flags & 0x04)) step3(e.normal, e.dnormal);
  if (l.utangent) step3(e.utangent, e.dutangent);
  if (l.vtangent) step3(e.vtangent, e.dvtangent);
  if (l.eye) step3(e.eye, e.deye);
}

// Must run before the row's new edges enter, since fill_edge() already places those at the row and
// a step would carry them one too far.
void Step_Active_Segments() {
  for (Segment* s = xsorted_1st_segment_ptr; s; s = s->next) {
    const Live l = live_of(s->polygon);
    step_edge(s->left, l, s->polygon);
    step_edge(s->right, l, s->polygon);
    const bool was_dead = s->left_count == 0 || s->right_count == 0;
    if (s->left_count < 0) ++s->left_count;
    if (s->right_count < 0) ++s->right_count;
    if (was_dead || s->left_count == 0 || s->right_count == 0) list_pending(s->polygon);
  }
}

// The first record of the vertex array a record belongs to.
float* array_of(float* v) {
  std::int32_t word;
  std::memcpy(&word, v, sizeof word);
  return word < 0 ? v + word : v;
}

void release_vertex(float* v) {
  float* first = array_of(v);
  std::int32_t count;
  std::memcpy(&count, first, sizeof count);
  --count;
  std::memcpy(first, &count, sizeof count);
  if (count <= 0) LX_BLM_FreeMemoryPtr(first);
}

// Spans, a place on the pending list and edges still in buckets each point to the record, so all
// three must be gone before it is freed.
void release_polygon_if_done(Wat_Polygon* p) {
  if (!p->spans && !p->pending && p->edge_count <= 0) Free_Block_Element(&Wat_Polygon_List, p);
}

// The values of an edge at the row, and their change per row.
void fill_edge(Edge_Block& e, const Wat_Polygon* p, const float* u, const float* w, float inv, float t) {
  const Vertex_Layout l = LX_Vertex_Layout(p->render_flags, p->attribute_flags, curr_scene->render_level);
  const Live live = live_of(p);
  const auto span = [&](float* value, float* delta, int at, int n) {
    for (int i = 0; i < n; ++i) {
      delta[i] = (w[at + i] - u[at + i]) * inv;
      value[i] = u[at + i] + delta[i] * t;
    }
  };
  e.dx = (w[1] - u[1]) * inv;
  // The bias lifts an x that rounding left just under a whole number into that column: 6.9998
  // counts as 7.
  e.x = e.dx * t + u[1] + 0.0005f;
  e.ix = column_of(e.x);
  e.ddepth = (w[3] - u[3]) * inv;
  e.depth = u[3] + e.ddepth * t;
  if (live.colour) {
    if (p->render_flags & 0x02) {
      std::copy(p->colour, p->colour + 3, e.colour);
      std::fill(e.dcolour, e.dcolour + 3, 0.0f);
    } else if (l.colour >= 0) {
      span(e.colour, e.dcolour, l.colour, 3);
    }
  }
  if (live.alpha && l.alpha >= 0) span(&e.colour[3], &e.dcolour[3], l.alpha, 1);
  if (live.normal && l.normal >= 0) {
    if (p->render_flags & 0x04) {
      std::copy(u + l.normal, u + l.normal + 3, e.normal);
      std::fill(e.dnormal, e.dnormal + 3, 0.0f);
    } else {
      span(e.normal, e.dnormal, l.normal, 3);
    }
  }
  if (live.utangent && l.utangent >= 0) span(e.utangent, e.dutangent, l.utangent, 3);
  if (live.vtangent && l.vtangent >= 0) span(e.vtangent, e.dvtangent, l.vtangent, 3);
  if (l.texture >= 0) span(e.texture, e.dtexture, l.texture, 3);
  if (live.eye) span(e.eye, e.deye, l.eye, 3);
}

// Edges leaving the same point tie on x, and the one with the smaller dx will be further left on
// the next row.
bool left_of(const Edge_Block& a, const Edge_Block& b) { return a.x < b.x || (a.x == b.x && a.dx < b.dx); }

void unlink_from_polygon(Wat_Polygon* p, Segment* s) {
  Segment** at = &p->spans;
  while (*at && *at != s) at = &(*at)->next_in_polygon;
  if (*at) *at = s->next_in_polygon;
}

void Enter_Row_Edges() {
  Wat_Edge* e = yenter[y];
  yenter[y] = nullptr;
  while (e) {
    Wat_Edge* next = e->next;
    Wat_Polygon* p = e->polygon;
    const float *u = e->first, *w = e->second;
    // Edges of a deferred primitive may begin above the current row. One from 12.5 to 4.5 entering
    // at row 10 gets 4 - 10 = -6 rows and is evaluated 2.5 rows below its top. An edge wholly
    // above the row gets 0 and makes no span, but is released all the same.
    const int top = std::min<int>(static_cast<int>(std::trunc(u[2] - 1e-6f)), y);
    const int bottom = std::min<int>(static_cast<int>(std::trunc(w[2] - 1e-6f)), y);
    const int rows = bottom - top;
    if (rows < 0) {
      Edge_Block edge{};
      fill_edge(edge, p, u, w, 1.0f / (u[2] - w[2]), u[2] - static_cast<float>(y));
      // The new edge may leave half-filled spans, which compact_segment_list() must pair up before
      // the row is shaded.
      list_pending(p);
      Segment* prev = nullptr;
      Segment* s = p->spans;
      int action = 3;
      for (; s; prev = s, s = s->next_in_polygon) {
        const int a = s->left_count != 0, b = s->right_count != 0;
        const int l = a && left_of(edge, s->left), r = b && left_of(edge, s->right);
        action = kDecision[l * 8 + r * 4 + a * 2 + b];
        if (action != 3) break;
      }
      Segment* made = Alloc_Segment();
      made->polygon = p;
      made->next_in_polygon = s;
      if (prev) prev->next_in_polygon = made;
      else p->spans = made;
      if (s && (action == 0 || action == 2)) {
        made->left = s->left;
        made->left_count = s->left_count;
        // This span keeps only its right edge for now. If edges 5 and 6 enter a span from 2 to 8,
        // the list becomes 2 to 5, 6 alone and 8 alone, and compaction joins the last two.
        s->left_count = 0;
        made->right = edge;
        made->right_count = static_cast<std::int16_t>(rows);
      } else {
        made->left = edge;
        made->left_count = static_cast<std::int16_t>(rows);
      }
    }
    // The polygon check comes last because it may free the record, and it needs the lowered edge
    // count.
    --p->edge_count;
    release_vertex(e->first);
    release_vertex(e->second);
    Free_Block_Element(&Wat_Edge_List, e);
    release_polygon_if_done(p);
    e = next;
  }
}

// Source and target may be the same span: edge and count are copied before the source is marked
// empty.
void move_edge(Segment* to, bool to_right, Segment* from, bool from_right) {
  (to_right ? to->right : to->left) = from_right ? from->right : from->left;
  (to_right ? to->right_count : to->left_count) = from_right ? from->right_count : from->left_count;
  (from_right ? from->right_count : from->left_count) = 0;
}

void compact_segment_list() {
  while (pending_polygons != &pending_end) {
    Wat_Polygon* p = pending_polygons;
    pending_polygons = p->pending;
    p->pending = nullptr;
    Segment* s = p->spans;
    while (s) {
      const bool l = s->left_count != 0, r = s->right_count != 0;
      if (l && r) {
        s = s->next_in_polygon;
      } else if (!l && !r) {
        Segment* next = s->next_in_polygon;
        unlink_from_polygon(p, s);
        Free_Segment(s);
        s = next;
      } else if (!l) {
        // A lone right edge becomes the left one, and the loop then looks at the same span again
        // for a partner.
        move_edge(s, false, s, true);
      } else {
        Segment* n = s->next_in_polygon;
        if (!n) {
          // An edge without its partner (an edge left out of the frame):
          // the lone span goes, the frame goes on.
          Lx_Report_Error(LX_WARNING, "ERR_NEXT_ERR", "compact_segment_list()");
          unlink_from_polygon(p, s);
          Free_Segment(s);
          s = nullptr;
        } else if (n->left_count != 0) {
          // The next span's left edge is tried before its right, which keeps the polygon's edges
          // in their order from left to right.
          move_edge(s, true, n, false);
        } else if (n->right_count != 0) {
          move_edge(s, true, n, true);
        } else {
          unlink_from_polygon(p, n);
          Free_Segment(n);
        }
      }
    }
    // Waits until the polygon is off the list and its spans are settled, as either would keep the
    // record in use.
    release_polygon_if_done(p);
  }
}

void Bubble_Sort_Segments() {
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (Segment* s = xsorted_1st_segment_ptr; s && s->next;) {
      Segment* n = s->next;
      // Spans in equal columns are not exchanged, without which the passes might never end.
      if (s->left.ix <= n->left.ix) {
        s = n;
        continue;
      }
      if (s->prev) s->prev->next = n;
      else xsorted_1st_segment_ptr = n;
      if (n->next) n->next->prev = s;
      n->prev = s->prev;
      s->next = n->next;
      n->next = s;
      s->prev = n;
      swapped = true;
    }
  }
}

void Sort_Segments_Array() {
  int n = 0;
  for (Segment* s = xsorted_1st_segment_ptr; s; s = s->next) segment_ptrs_array[n++] = s;
  std::sort(segment_ptrs_array, segment_ptrs_array + n,
            [](const Segment* a, const Segment* b) { return a->left.ix < b->left.ix; });
  // The null also serves as the next link of the last span.
  segment_ptrs_array[n] = nullptr;
  for (int i = 0; i < n; ++i) {
    segment_ptrs_array[i]->prev = i > 0 ? segment_ptrs_array[i - 1] : nullptr;
    segment_ptrs_array[i]->next = segment_ptrs_array[i + 1];
  }
  xsorted_1st_segment_ptr = n ? segment_ptrs_array[0] : nullptr;
}

// Field rendering picks alternate image lines, each antialias_y rows deep. At a depth of 2, rows 1
// and 2 belong to setting 461 and rows 3 and 4 to 460. Hidden() asks this after the span work, so
// the spans advance through unshaded rows too.
bool row_shaded() {
  const LX_Scene* s = curr_scene;
  const std::int16_t mode = s->render_level;
  if (s->field_rendering == 271 || (mode == LX_RENDER_ZSCANLINE && s->fast_preview) || mode == LX_RENDER_SHADOWMAP)
    return true;
  const int m = s->antialias && !s->fast_preview ? std::max<int>(1, s->antialias_y) : 1;
  const int r = (y - 1) % (2 * m);
  return r < m ? s->field_rendering == 461 : s->field_rendering == 460;
}

}  // namespace

// Turns each edge so that first is the higher end and files it under its top row. A top above the
// current row is lowered to it, as that bucket would not be visited again; one below row 1 is
// raised to 1.
void do_yenter_sort() {
  for (Wat_Edge* e = edge_list_start; e;) {
    Wat_Edge* next = e->next;
    if (e->polygon) {
      if (e->first[2] < e->second[2]) std::swap(e->first, e->second);
      int top = static_cast<int>(std::trunc(e->first[2] - 1e-6f));
      top = top > 0 ? std::min<int>(top, y) : 1;
      int bottom = static_cast<int>(std::trunc(e->second[2] - 1e-6f));
      if (bottom <= 0) bottom = 1;
      yenter_low_row = std::min(yenter_low_row, bottom);
      yenter_high_row = std::max(yenter_high_row, top);
      if (top < 1 || top > wat_y_rez + 1) {
        Lx_Report_Error(LX_WARNING, "ERR_ZSCAN_EDGE_RANGE", "do_yenter_sort()", static_cast<double>(e->first[2]));
      } else {
        e->next = yenter[top];
        yenter[top] = e;
      }
      yenter_filled = 1;
    }
    e = next;
  }
  // Emptied because this runs again after each deferred primitive and must not file an edge twice.
  edge_list_start = last_edge_ptr = nullptr;
}

int Hidden() {
  LX_Scene* s = curr_scene;
  const bool talk = !s->quiet && !s->processing_mode;
  if (talk) Lx_Report_Error(LX_INFO, "INFO_ZSCAN_SORT", "Hidden()");
  xsorted_1st_segment_ptr = nullptr;
  pending_polygons = &pending_end;
  // Set before do_yenter_sort(), which limits the top rows by y; the row window must be reset
  // before it as well.
  y = static_cast<std::int16_t>(wat_y_rez);
  yenter_filled = 0;
  yenter_low_row = wat_y_rez + 2;
  yenter_high_row = 0;
  do_yenter_sort();
  Sort_Primitive_Yenter_List();
  const LX_Row_Shader& shader = Lv_Row_Shaders[mode_index()];
  if (shader.init) shader.init();
  if (talk) Lx_Report_Error(LX_INFO, "INFO_BEGIN_ZSCAN", "Hidden()", polynum, edgenum - 1, pointnum - 1);
  for (int row = wat_y_rez; row >= 1; --row) {
    y = static_cast<std::int16_t>(row);
    Lv_Multithreading_Enabled = 0;
    // The list is sorted by descending entry row, so looking at the head is enough.
    while (Primitive_Yenter_List_Head && Primitive_Yenter_List_Head->entry_row >= y) {
      Primitive_Yenter_Entry* e = Primitive_Yenter_List_Head;
      Primitive_Yenter_List_Head = e->next;
      if (e->next) e->next->prev = nullptr;
      Process_Next_Primitive_in_Yenter_List(e);
      // Freed only after rendering, which reads the entry throughout.
      Free_Block_Element(&Primitive_Yenter_List, e);
      do_yenter_sort();
    }
    if (yenter_filled && yenter_low_row - 1 <= y && y <= yenter_high_row + 1) {
      pending_polygons = &pending_end;
      Step_Active_Segments();
      Enter_Row_Edges();
      compact_segment_list();
      if (xsorted_1st_segment_ptr && xsorted_1st_segment_ptr->next) {
        if (num_segments_in_use < kBubbleLimit) Bubble_Sort_Segments();
        else Sort_Segments_Array();
      }
    }
    if (row_shaded() && shader.show) shader.show();
  }
  return shader.close ? shader.close() : 0;
}
