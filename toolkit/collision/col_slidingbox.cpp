// Sliding boxes: sweep and prune over three sorted lists of box endpoints.
// A moving box first tests the boxes inside its own x range, then slides
// its maximum (or minimum) endpoints toward the motion: each minimum (or
// maximum) endpoint of another box it passes is a moment at which the two
// boxes may begin to overlap, and only then are their trees descended.
#include "toolkit/collision/col_slidingbox.h"

#include <algorithm>
#include <cfloat>

#include "toolkit/collision/col_aabox.h"
#include "toolkit/collision/col_movement.h"
#include "toolkit/collision/collision_services.h"

namespace {

// Heads (side 0, -FLT_MAX) and tails (side 1, +FLT_MAX) of the x, y and z
// lists.
LX_Col_Endpoint heads[3], tails[3];

// Takes e out of its list and clears its links. The null checks let it take an endpoint that is in
// no list. Callers that still need a neighbour must read it before this call.
void unlink(LX_Col_Endpoint* e) {
  if (e->previous) e->previous->next = e->next;
  if (e->next) e->next->previous = e->previous;
  e->previous = e->next = nullptr;
}

// Needs at to have a previous neighbour, so at may be a tail but not a head. insert_after is the
// mirror case: at may be a head but not a tail.
void insert_before(LX_Col_Endpoint* e, LX_Col_Endpoint* at) {
  e->next = at;
  e->previous = at->previous;
  at->previous->next = e;
  at->previous = e;
}

void insert_after(LX_Col_Endpoint* e, LX_Col_Endpoint* at) {
  e->previous = at;
  e->next = at->next;
  at->next->previous = e;
  at->next = e;
}

// Swaps e with its next neighbour; that neighbour.
LX_Col_Endpoint* Col_Slide_Box_To_Next(LX_Col_Endpoint* e) {
  // Read before unlink, which clears e->next. Values stay as they are, so after a slide the list
  // order can disagree with them until Col_Move_Endpoint runs.
  LX_Col_Endpoint* n = e->next;
  unlink(e);
  insert_after(e, n);
  return n;
}

LX_Col_Endpoint* Col_Slide_Box_To_Prev(LX_Col_Endpoint* e) {
  LX_Col_Endpoint* p = e->previous;
  unlink(e);
  insert_before(e, p);
  return p;
}

// Re-sorts an endpoint after its value changed (or after it was slid).
void Col_Move_Endpoint(LX_Col_Endpoint* e) {
  // Looks toward larger values first and stops at the first endpoint not smaller than e, or at the
  // tail. Equal neighbours do not trigger a move.
  if (e->next && e->next->value < e->value) {
    LX_Col_Endpoint* at = e->next;
    while (at->next && at->value < e->value) at = at->next;
    unlink(e);
    insert_before(e, at);
  } else if (e->previous && e->previous->value > e->value) {
    LX_Col_Endpoint* at = e->previous;
    while (at->previous && at->value > e->value) at = at->previous;
    unlink(e);
    insert_after(e, at);
  }
}

// Places e before the first endpoint that is not smaller, so among equal values the newcomer comes
// first.
void insert_sorted(LX_Col_Endpoint* e, int axis) {
  LX_Col_Endpoint* at = heads[axis].next;
  while (at->next && at->value < e->value) at = at->next;
  insert_before(e, at);
}

// Endpoints 0 to 2 hold the x, y and z minima, 3 to 5 the maxima.
LX_Col_Endpoint* minimum(LX_Col_Slidingbox* b, int axis) { return &b->endpoints[axis]; }
LX_Col_Endpoint* maximum(LX_Col_Slidingbox* b, int axis) { return &b->endpoints[3 + axis]; }

// The box reached at the movement record's fraction, from the start box.
void box_at(const LX_Col_Move_Record* m, const float* max0, const float* min0, float* mx, float* mn) {
  // Reads m->movement, so Col_Calculate_Instance_Movement must have run for the wanted fraction.
  // The result covers start and end: a translation of -3 turns the range 2..5 into -1..5.
  for (int a = 0; a < 3; ++a) {
    if (m->kind == LX_COL_TRANSLATE) {
      const float t = m->movement.m[3][a];
      mx[a] = max0[a] + std::max(t, 0.0f);
      mn[a] = min0[a] + std::min(t, 0.0f);
    } else {
      // A scale about the centre: the start box joined with its image.
      const float s = m->movement.m[a][a], c = m->centre[a];
      // A negative factor swaps the two faces, hence the three-way maximum and minimum. With
      // centre 1 and factor -1, the range 2..3 maps to 0..-1 and the joined range is -1..3.
      const float p = (max0[a] - c) * s + c, q = (min0[a] - c) * s + c;
      mx[a] = std::max({max0[a], p, q});
      mn[a] = std::min({min0[a], p, q});
    }
  }
}

// Touching faces count as overlap.
bool overlaps(const float* mx, const float* mn, LX_Col_Slidingbox* b) {
  for (int a = 0; a < 3; ++a)
    if (!(mx[a] >= minimum(b, a)->value && mn[a] <= maximum(b, a)->value)) return false;
  return true;
}

// Points the detection info at b and runs the tree test. On a hit, callers read the reached
// fraction back from info->move.
int test_against(LX_Col_Detection_Info* info, LX_Col_Slidingbox* b) {
  info->other = b->record;
  info->other_bounds = b->tree;
  info->skip = 0;
  return Col_Detect_Collision_Instance_Instance(info);
}

// Candidates are the owners of endpoints between A's x minimum and x maximum, so just y and z are
// compared here. The checked flag, cleared first, keeps a box with both ends in that range from
// being tested twice.
int Col_Detect_Current_Overlapping_Boxes(LX_Col_Detection_Info* info, LX_Col_Slidingbox* A) {
  int hit = 0;
  LX_Col_Endpoint* first = minimum(A, 0)->next;
  LX_Col_Endpoint* stop = maximum(A, 0);
  for (LX_Col_Endpoint* e = first; e && e != stop; e = e->next)
    if (e->owner) e->owner->record->checked = 0;
  for (LX_Col_Endpoint* e = first; e && e != stop;) {
    LX_Col_Slidingbox* B = e->owner;
    if (!B || B->record->checked) {
      e = e->next;
      continue;
    }
    B->record->checked = 1;
    bool meet = true;
    for (int a = 1; a < 3; ++a)
      meet = meet && maximum(A, a)->value >= minimum(B, a)->value && maximum(B, a)->value >= minimum(A, a)->value;
    if (meet) {
      if (test_against(info, B)) {
        hit = 1;
        // At fraction 0 no motion is left, so no other box could shorten it. Otherwise the scan
        // goes on, since another box may be hit earlier.
        if (info->move.fraction <= 0) return 1;
      }
      e = first;  // the test may have moved on: scan again
      continue;
    }
    e = e->next;
  }
  return hit;
}

struct Event {
  double time;
  int axis;
  int side;  // 1: a maximum endpoint of A passes; 0: a minimum one
  LX_Col_Endpoint* endpoint;
};

// Works in two phases: boxes around A's start position are stepped through first, then boxes
// reached by the sweep are taken in order of time. c is the fraction still allowed and shrinks
// with each hit; on return m->fraction holds it.
int Col_Detect_Collision_Slidingbox_Scale_Or_Translate(LX_Col_Detection_Info* info, LX_Col_Slidingbox* A) {
  LX_Col_Move_Record* m = &info->move;
  const double F = m->fraction;
  double dt = 1.0;
  Col_Determine_Min_Time_To_Move_Distance(m, A->tree, Lv_Col_Settings.step_size, &dt);
  // Also catches NaN. A step of zero would keep the stepping loops from advancing.
  if (!(dt > 0)) dt = 1.0;
  int hit = 0;
  double c = F;
  // Boxes that overlap already.
  if (minimum(A, 0)->next != maximum(A, 0)) {
    // Steps by dt and ends exactly on F: with F = 1 and dt = 0.4 the fractions tested are 0.4, 0.8
    // and 1. Larger steps could jump over a thin obstacle.
    m->fraction = std::min(F, dt);
    for (;;) {
      Col_Calculate_Instance_Movement(m);
      if (Col_Detect_Current_Overlapping_Boxes(info, A)) {
        hit = 1;
        c = m->fraction;
        // Returning directly is fine here because no endpoint has been slid yet.
        if (c <= 0) return 1;
        break;
      }
      if (m->fraction == F) break;
      m->fraction = std::min(m->fraction + dt, F);
    }
  }
  // The boxes the swept box reaches, earliest first.
  float max0[3], min0[3], full_max[3], full_min[3], recip_max[3], recip_min[3], mx[3], mn[3];
  for (int a = 0; a < 3; ++a) {
    max0[a] = maximum(A, a)->value;
    min0[a] = minimum(A, a)->value;
  }
  // The full motion is computed just to measure each face's travel, whose reciprocal turns a
  // distance into a fraction. If a maximum goes from 2 to 6, an endpoint at 3 is passed at (3 - 2)
  // * 0.25 = 0.25. A face that does not travel gets 1, avoiding a division by zero.
  m->fraction = 1.0;
  Col_Calculate_Instance_Movement(m);
  box_at(m, max0, min0, full_max, full_min);
  for (int a = 0; a < 3; ++a) {
    recip_max[a] = full_max[a] != max0[a] ? 1.0f / (full_max[a] - max0[a]) : 1.0f;
    recip_min[a] = full_min[a] != min0[a] ? 1.0f / (full_min[a] - min0[a]) : 1.0f;
  }
  m->fraction = c;
  Col_Calculate_Instance_Movement(m);
  box_at(m, max0, min0, mx, mn);
  for (;;) {
    Event e{c, -1, 0, nullptr};
    for (int a = 0; a < 3; ++a) {
      LX_Col_Endpoint* own = maximum(A, a);
      // Never past the sentinels, whatever the values.
      while (own->next && own->next->owner && mx[a] > own->next->value) {
        // Passing another maximum cannot start an overlap, so it is slid over without an event.
        if (own->next->side == 1) {
          Col_Slide_Box_To_Next(own);
          continue;
        }
        const double t = (own->next->value - max0[a]) * recip_max[a];
        // The first candidate may equal c, so a contact at the very end of the motion counts.
        // Later ones must be strictly earlier, so ties keep the first found.
        if (e.axis < 0 ? t <= e.time : t < e.time) e = {t, a, 1, own->next};
        break;
      }
    }
    for (int a = 2; a >= 0; --a) {
      LX_Col_Endpoint* own = minimum(A, a);
      while (own->previous && own->previous->owner && mn[a] < own->previous->value) {
        if (own->previous->side == 0) {
          Col_Slide_Box_To_Prev(own);
          continue;
        }
        const double t = (own->previous->value - min0[a]) * recip_min[a];
        if (e.axis < 0 ? t <= e.time : t < e.time) e = {t, a, 0, own->previous};
        break;
      }
    }
    if (e.axis < 0) break;
    LX_Col_Slidingbox* B = e.endpoint->owner;
    if (B && overlaps(mx, mn, B)) {
      // Testing starts one step after the event, or at c if that is nearer. With time 0.3, dt 0.1
      // and c 0.8, it tries 0.4, 0.5 and so on up to 0.8.
      m->fraction = c - e.time > dt ? std::max(e.time, 0.0) + dt : c;
      Col_Calculate_Instance_Movement(m);
      bool met = false;
      for (;;) {
        if (test_against(info, B)) {
          met = true;
          break;
        }
        if (m->fraction >= c) break;
        m->fraction = std::min(m->fraction + dt, c);
        Col_Calculate_Instance_Movement(m);
      }
      if (met) {
        hit = 1;
        // Leaves the loop instead of returning, so that the slid endpoints are still sorted back.
        if (m->fraction <= 0) break;
        c = m->fraction;
        // The shorter sweep drops endpoints beyond the contact from later rounds.
        box_at(m, max0, min0, mx, mn);
      } else {
        m->fraction = c;
        Col_Calculate_Instance_Movement(m);
      }
    }
    // Sliding past the handled endpoint keeps the next round from finding the same event again.
    if (e.side == 1) Col_Slide_Box_To_Next(maximum(A, e.axis));
    else Col_Slide_Box_To_Prev(minimum(A, e.axis));
  }
  // The values are unchanged so far: sort the slid endpoints back.
  for (LX_Col_Endpoint& p : A->endpoints) Col_Move_Endpoint(&p);
  return hit;
}

}  // namespace

void Col_Initialize_Slidingbox_List() {
  for (int a = 0; a < 3; ++a) {
    // The null owner marks a sentinel, which the sweep uses to stop at the ends of a list.
    heads[a] = {0, -FLT_MAX, nullptr, nullptr, &tails[a]};
    tails[a] = {1, FLT_MAX, nullptr, &heads[a], nullptr};
  }
}

void Col_Refresh_Slidingbox(LX_Col_Slidingbox* box) {
  const LX_Col_Aabox_Node& root = box->tree->nodes[0];
  for (int a = 0; a < 3; ++a) {
    // The tree's boxes stay where they were computed, so the translation since then is added to
    // get current positions.
    minimum(box, a)->value = root.minimum[a] + box->tree->translation[a];
    maximum(box, a)->value = root.maximum[a] + box->tree->translation[a];
  }
  for (LX_Col_Endpoint& e : box->endpoints) Col_Move_Endpoint(&e);
}

void Col_Generate_Slidingbox_From_Aabox(LX_Col_Aabox_Tree* tree, LX_Col_Slidingbox** slot, LX_Col_Instance* record) {
  if (!heads[0].next) Col_Initialize_Slidingbox_List();
  if (!*slot) *slot = new LX_Col_Slidingbox{};
  LX_Col_Slidingbox* box = *slot;
  box->tree = tree;
  box->record = record;
  box->fraction = 0;
  const LX_Col_Aabox_Node& root = tree->nodes[0];
  for (int a = 0; a < 3; ++a) {
    box->endpoints[a] = {0, root.minimum[a] + tree->translation[a], box, nullptr, nullptr};
    box->endpoints[3 + a] = {1, root.maximum[a] + tree->translation[a], box, nullptr, nullptr};
  }
  // Maxima go in first: for a box flat along an axis, the minimum then lands before its equal
  // maximum.
  for (int a = 0; a < 3; ++a) insert_sorted(maximum(box, a), a);
  for (int a = 0; a < 3; ++a) insert_sorted(minimum(box, a), a);
}

void Col_Delete_Slidingbox(LX_Col_Slidingbox* box) {
  if (!box) return;
  // Neighbours hold raw pointers to these endpoints, so they must leave the lists before the box
  // is freed.
  for (LX_Col_Endpoint& e : box->endpoints) unlink(&e);
  delete box;
}

// A result of 0 can also mean that nothing was tested: the record has no sliding box, or the
// motion is a rotation or a local scale.
int Col_Detect_Collision_Slidingbox(LX_Col_Detection_Info* info) {
  LX_Col_Slidingbox* A = info->moving ? info->moving->slidingbox : nullptr;
  if (!A) return 0;
  const int kind = info->move.kind;
  if (kind != LX_COL_TRANSLATE && kind != LX_COL_SCALE) return 0;
  return Col_Detect_Collision_Slidingbox_Scale_Or_Translate(info, A);
}
