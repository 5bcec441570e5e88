// One motion of the moving collision records. The fraction of the
// requested motion only falls: each fixed record is tested in steps no
// longer than the step size, a step that intersects is bisected back to
// the first touching position, and all moving records then move by the
// fraction reached.
#include "toolkit/collision/col_movement.h"

#include <cmath>
#include <cstring>

#include "toolkit/collision/col_aabox.h"
#include "toolkit/collision/col_lists.h"
#include "toolkit/collision/col_slidingbox.h"
#include "toolkit/collision/col_triangles.h"
#include "toolkit/collision/collision_services.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/vecmath.h"

namespace {

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void sub3(const float* a, const float* b, float* out) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}
void cross3(const float* a, const float* b, float* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// Points are row vectors: they multiply the matrix from the left, and its row 3 holds the
// translation. Chained matrices therefore read left to right, as in start times movement.
void transform_triangle(const float* in, const LdMatrix& m, float* out) {
  for (int k = 0; k < 3; ++k) {
    const float* p = in + 3 * k;
    for (int a = 0; a < 3; ++a) out[3 * k + a] = p[0] * m.m[0][a] + p[1] * m.m[1][a] + p[2] * m.m[2][a] + m.m[3][a];
  }
}

bool rotating(const LX_Col_Move_Record* m) { return m->kind == LX_COL_ROTATE || m->kind == LX_COL_LOCAL_SCALE; }

// One bisection step between lower and upper; 1 when another is needed.
int Col_Continue_Collision_Detection(LX_Col_Contact* contact, LX_Col_Move_Record* m, int intersecting, const float* A,
                                     const float* B) {
  // An intersecting position becomes the upper end, and a free but distant one the lower end. With
  // lower 0, a hit at 0.6 is followed by 0.3; if that is free and still far away, the next try is
  // 0.45.
  if (intersecting) {
    m->upper = m->fraction;
  } else {
    const float d2 = Col_Distance_Squared_Triangle_Triangle(contact, A, B);
    contact->distance = d2;
    const float tolerance = m->distance_tolerance;
    if (Lv_Col_Settings.sliding) {
      // The distance is squared, and so the tolerance is compared as a square too. While sliding,
      // a gap under half the tolerance counts as too close, which leaves a margin for the next
      // pass. With a tolerance of 0.01, a value of 0.004 backs off, 0.007 is accepted and 0.02
      // goes further forward.
      if (d2 < 0.5f * tolerance) {
        m->upper = m->fraction;
      } else if (d2 < tolerance) {
        contact->ended_by_time = 0;
        return 0;
      } else {
        m->lower = m->fraction;
      }
    } else if (d2 <= tolerance) {
      contact->ended_by_time = 0;
      return 0;
    } else {
      m->lower = m->fraction;
    }
  }
  // When the interval is used up without an accepted distance, the motion falls back to the lower
  // end, which is either the start or a position where this pair was apart. The movement must be
  // computed again because the fraction changed, and ended_by_time later keeps
  // Col_Calculate_Normal from taking a normal from this contact.
  if (std::fabs(m->upper - m->lower) < Lv_Col_Settings.time_tolerance) {
    m->fraction = m->lower;
    contact->ended_by_time = 1;
    Col_Calculate_Instance_Movement(m);
    return 0;
  }
  m->fraction = (m->upper + m->lower) / 2;
  Col_Calculate_Instance_Movement(m);
  return 1;
}

void test_transformed_tree(LX_Col_Detection_Info* info) {
  LX_Col_Move_Record* m = &info->move;
  if (!rotating(m)) return;
  // The tree is transformed again only when the tree or the fraction differs from the last
  // transformation. The start value of -1 matches no real fraction, so the first call does the
  // work.
  if (info->moving_bounds != m->transformed_tree || m->fraction != m->transformed_fraction) {
    m->transformed_tree = info->moving_bounds;
    m->transformed_fraction = m->fraction;
    Col_Apply_Aabox_Transformations(info->moving_bounds, &m->result);
  }
}

int test_against_unpicked(LX_Col_Detection_Info* info) {
  int hit = 0;
  for (LX_Col_Instance* r = unpicked_list.head; r; r = r->next) {
    info->other = r;
    info->other_bounds = r->bounds;
    info->skip = 0;
    // The loop goes on after a hit: the remaining records are tested at the fraction already
    // lowered, and can only lower it further.
    hit |= Col_Detect_Collision_Instance_Instance(info);
  }
  return hit;
}

int Col_Detect_Collision_Loop_Unpicked_Scale_Or_Translate(LX_Col_Detection_Info* info) {
  if (!unpicked_list.head) return 0;
  LX_Col_Move_Record* m = &info->move;
  // F is what earlier moving records have left of the motion, so this record is never tried beyond
  // it. With F 0.5 and dt 0.2 the positions tested are 0.2, 0.4 and 0.5.
  const double F = m->fraction;
  double dt = 1.0;
  Col_Determine_Min_Time_To_Move_Distance(m, info->moving_bounds, Lv_Col_Settings.step_size, &dt);
  // Zero, negative and NaN all fail this test and turn into one single step. A dt of zero would
  // otherwise keep the loop below from advancing.
  if (!(dt > 0)) dt = 1.0;
  m->fraction = F < dt ? F : dt;
  Col_Calculate_Instance_Movement(m);
  for (;;) {
    if (test_against_unpicked(info)) return 1;
    // The exact comparison is sound because the last step assigns F itself instead of a sum that
    // might miss it by rounding.
    if (m->fraction == F) return 0;
    m->fraction = m->fraction + dt < F ? m->fraction + dt : F;
    Col_Calculate_Instance_Movement(m);
  }
}

int Col_Detect_Collision_Loop_Unpicked(LX_Col_Detection_Info* info) {
  if (!unpicked_list.head) return 0;
  LX_Col_Move_Record* m = &info->move;
  const double F = m->fraction;
  const float step = Lv_Col_Settings.step_size;
  // Here x is the distance allowed from the start of the motion, not from the previous step. It
  // grows by one step per round, and the first round that Col_Limit_Movement reports as not
  // limited is the last one tested.
  for (float x = step;; x += step) {
    const int limited = Col_Limit_Movement(m, info->moving_bounds, x, F);
    if (test_against_unpicked(info)) return 1;
    if (!limited) return 0;
  }
}

// Box kind 2, and the contact pass of both kinds: each moving record's
// tree against every fixed record. Box kind 1: the sliding-box sweep, with
// the moving records marked so that they never test each other.
int Col_Move_Multiple_Objects(LX_Col_Instance* first, LX_Col_Detection_Info* info) {
  LX_Col_Move_Record* m = &info->move;
  const bool sweep = Lv_Col_Settings.algorithm == 1 && !Lv_Col_Settings.contact_pass;
  if (sweep)
    for (LX_Col_Instance* r = first; r; r = r->next) r->moving = 1;
  LX_Col_Instance* cur = first;
  LX_Col_Instance* last = nullptr;
  int hit = 0;
  // The fraction carries over from record to record. After a hit, with backup set, the walk wraps
  // round to the first record and ends on reaching the record that last lowered the fraction. With
  // records 1, 2, 3 and a hit on 2, the order is 1, 2, 3, 1. Without a hit last stays null, which
  // ends the loop after one pass.
  while (cur && last != cur) {
    info->moving = cur;
    info->skip = 0;
    info->moving_bounds = cur->bounds;
    // The start matrix belongs to the record, so it must be set before the movement is computed;
    // the detection below relies on the result matrix that follows from both.
    Col_Initialize_Move_With_Instance(m, cur);
    m->lower = 0;
    Col_Calculate_Instance_Movement(m);
    const int r = sweep ? Col_Detect_Collision_Slidingbox(info)
                  : m->kind == LX_COL_TRANSLATE || m->kind == LX_COL_SCALE
                      ? Col_Detect_Collision_Loop_Unpicked_Scale_Or_Translate(info)
                      : Col_Detect_Collision_Loop_Unpicked(info);
    if (r) {
      hit = 1;
      last = cur;
      if (m->fraction <= 0) break;
    }
    cur = cur->next;
    if (!cur) cur = (Lv_Col_Settings.backup && hit) ? first : last;
  }
  // The marks must be cleared again: a record still marked would be skipped by
  // Col_Detect_Collision_Instance_Instance once it serves as a fixed one.
  if (sweep)
    for (LX_Col_Instance* r = first; r; r = r->next) r->moving = 0;
  return hit;
}

}  // namespace

void Col_Initialize_Detection_Info(LX_Col_Detection_Info* info) {
  // Clearing comes first, since it would wipe the values set below. The movement stays all zero,
  // not identity, until Col_Calculate_Instance_Movement runs, so callers with an empty set have to
  // supply an identity themselves.
  std::memset(static_cast<void*>(info), 0, sizeof *info);
  make_identity(&info->move.requested);
  info->move.fraction = 1.0;
  info->move.distance_tolerance = Lv_Col_Settings.distance_tolerance;
  info->move.transformed_fraction = -1.0;
}

void Col_Initialize_Move_With_Instance(LX_Col_Move_Record* m, LX_Col_Instance* r) {
  m->record = r;
  m->start = r->matrix;
  // Scaling about the centre shifts each record's origin by its own amount, so the translation row
  // is derived anew per record. With scale 2, centre 1 and origin 5 the shift is (2 - 1) * (5 - 1)
  // = 4, which puts the origin at 9.
  if (m->kind == LX_COL_SCALE) {
    for (int i = 0; i < 3; ++i)
      m->requested.m[3][i] = (m->requested.m[i][i] - 1.0f) * (m->start.m[3][i] - m->centre[i]);
  } else if (m->kind == LX_COL_LOCAL_SCALE) {
    // Normalizing the rows and clearing the translation leaves directions only, free of the
    // record's own scale. local_inverse then takes a world point relative to the centre into these
    // axes.
    matrix_mult_2(&m->axes, &m->start, &m->local_axes);
    for (int i = 0; i < 3; ++i) LX_Normalize(m->local_axes.m[i]);
    for (int i = 0; i < 4; ++i) m->local_axes.m[3][i] = i == 3 ? 1.0f : 0.0f;
    LdMatrix inverse, shift;
    InvertMatrix(&m->local_axes, &inverse);
    make_identity(&shift);
    for (int i = 0; i < 3; ++i) shift.m[3][i] = -m->centre[i];
    matrix_mult_2(&shift, &inverse, &m->local_inverse);
  }
}

// Computes movement and result from the start matrix each time, never from the previous result, so
// the bisection can jump back and forth without adding up rounding errors. Must be called after
// every change of the fraction or the start matrix.
void Col_Calculate_Instance_Movement(LX_Col_Move_Record* m) {
  const double f = m->fraction;
  make_identity(&m->movement);
  switch (m->kind) {
    case LX_COL_TRANSLATE:
      for (int i = 0; i < 3; ++i) m->movement.m[3][i] = static_cast<float>(m->requested.m[3][i] * f);
      matrix_mult_2(&m->start, &m->movement, &m->result);
      break;
    case LX_COL_SCALE:
      // The factor runs from 1 to the requested scale: a request of 3 at fraction 0.5 gives (3 -
      // 1) * 0.5 + 1 = 2.
      for (int i = 0; i < 3; ++i) m->movement.m[i][i] = static_cast<float>((m->requested.m[i][i] - 1.0) * f + 1.0);
      matrix_mult_2(&m->start, &m->movement, &m->result);
      // The translation is filled in only after the product and added to the start position
      // directly. Start times movement therefore does not give result for this kind, and
      // Col_Apply_Movement has to treat the translation row in the same way.
      for (int i = 0; i < 3; ++i) {
        m->movement.m[3][i] = static_cast<float>(m->requested.m[3][i] * f);
        m->result.m[3][i] = m->start.m[3][i] + m->movement.m[3][i];
      }
      break;
    case LX_COL_LOCAL_SCALE: {
      LdMatrix scaled = m->local_inverse;
      for (int c = 0; c < 3; ++c) {
        const double s = (m->requested.m[c][c] - 1.0) * f + 1.0;
        // Scaling a column scales one local axis. All four rows take part, so that the offset from
        // the centre is scaled too; the product with local_axes then turns back to world axes, and
        // the centre is added last.
        for (int r = 0; r < 4; ++r) scaled.m[r][c] = static_cast<float>(scaled.m[r][c] * s);
      }
      matrix_mult_2(&scaled, &m->local_axes, &m->movement);
      for (int i = 0; i < 3; ++i) m->movement.m[3][i] += m->centre[i];
      matrix_mult_2(&m->start, &m->movement, &m->result);
      break;
    }
    case LX_COL_ROTATE:
      rot_3d_matrix(&m->movement, static_cast<float>(m->angle * f), m->second_point, m->centre, 1);
      matrix_mult_2(&m->start, &m->movement, &m->result);
      break;
  }
}

void Col_Apply_Movement(LX_Col_Instance* r, LX_Col_Move_Record* m) {
  // The old matrix is kept because the product overwrites it, and a scale needs its translation
  // row once more.
  const LdMatrix before = r->matrix;
  matrix_mult_2(&before, &m->movement, &r->matrix);
  if (m->kind == LX_COL_SCALE)
    for (int i = 0; i < 3; ++i) r->matrix.m[3][i] = before.m[3][i] + m->movement.m[3][i];
  // The inverse follows at once: the record may be a fixed one at the
  // next call, before any update walk.
  InvertMatrix(&r->matrix, &r->inverse);
  // A translation moves the boxes by its accumulated offset; any other
  // motion rebuilds them at the new matrix, so that the boxes always
  // enclose the triangles where the record now is.
  if (m->kind == LX_COL_TRANSLATE) Col_Apply_Movement_To_Aabox(r->bounds, m);
  else Col_Apply_Aabox_Transformations(r->bounds, &r->matrix);
  // Comes last because the sliding box was generated from the box tree, which has just changed.
  if (r->slidingbox) Col_Refresh_Slidingbox(r->slidingbox);
}

// Tests one triangle pair in the fixed record's object coordinates: A is already there, and B is
// brought in by m->relative, which the caller must have set for the current fraction. Returns 1
// after lowering the fraction to a position before the intersection, and 0 when the motion is left
// as it is.
int Col_Perform_Triangle_Triangle_Collision(LX_Col_Contact* contact, const LdMatrix* fixed_inverse, const float* A,
                                            LX_Col_Move_Record* m, const float* B) {
  float moved[9];
  transform_triangle(B, m->relative, moved);
  // The contact pass only collects. It returns 0 even for a pair within the tolerance, so the
  // fraction stays and the search does not stop at this pair. The triangles are copied in before
  // Col_Add_Collision_Node, which stores a copy of the contact.
  if (Lv_Col_Settings.contact_pass) {
    const float tolerance = Lv_Col_Settings.sliding_tolerance;
    const float d2 = Col_Get_Closest_Features_Triangle_Triangle(contact, A, moved, tolerance);
    contact->distance = d2;
    if (d2 <= tolerance) {
      contact->ended_by_time = 0;
      contact->fraction = m->fraction;
      std::memcpy(contact->first_triangle, A, sizeof contact->first_triangle);
      std::memcpy(contact->second_triangle, moved, sizeof contact->second_triangle);
      Col_Add_Collision_Node(contact);
    }
    return 0;
  }
  if (!Col_Detect_Triangle_Triangle_Intersection(A, moved)) return 0;
  // The bisection restarts from the beginning of the motion, because a bound left by another
  // triangle pair says nothing about this one.
  m->lower = 0;
  int more = Col_Continue_Collision_Detection(contact, m, 1, A, moved);
  while (more) {
    // Col_Continue_Collision_Detection has moved the result matrix, so the relative matrix and the
    // triangle must follow before the next test.
    matrix_mult_2(&m->result, fixed_inverse, &m->relative);
    transform_triangle(B, m->relative, moved);
    more = Col_Continue_Collision_Detection(contact, m, Col_Detect_Triangle_Triangle_Intersection(A, moved), A, moved);
  }
  contact->fraction = m->fraction;
  std::memcpy(contact->first_triangle, A, sizeof contact->first_triangle);
  std::memcpy(contact->second_triangle, moved, sizeof contact->second_triangle);
  return 1;
}

int Col_Detect_Collision_Instance_Instance(LX_Col_Detection_Info* info) {
  LX_Col_Instance* fixed = info->other;
  if (fixed->moving) return 0;
  LX_Col_Move_Record* m = &info->move;
  matrix_mult_2(&m->result, &fixed->inverse, &m->relative);
  test_transformed_tree(info);
  // The fixed record is always stored first. Col_Calculate_Normal depends on this, as it reads the
  // triangles in the coordinates of contact->first.
  info->contact.first = fixed;
  info->contact.second = info->moving;
  if (!Col_Detect_Aabox_Collision(&info->contact, &fixed->inverse, fixed->bounds, m, info->moving_bounds)) return 0;
  // The fraction fell to the first contact of one pair; other pairs may
  // still meet there, so descend again until none does.
  while (m->fraction > 0) {
    matrix_mult_2(&m->result, &fixed->inverse, &m->relative);
    test_transformed_tree(info);
    if (!Col_Detect_Aabox_Collision(&info->contact, &fixed->inverse, fixed->bounds, m, info->moving_bounds)) break;
  }
  // At fraction 0 the loop above has not brought a rotated tree back to the position reached, so
  // it is done here.
  if (m->fraction <= 0) test_transformed_tree(info);
  return 1;
}

int Col_Perform_Collision_Detection(LX_Col_Instance_List* list, LX_Col_Detection_Info* info) {
  LX_Col_Move_Record* m = &info->move;
  // Contacts of the last motion hold for the old position and are dropped here. A caller that
  // wants to slide along them must read them before this call.
  for (LX_Col_Instance* r = list->head; r; r = r->next) {
    Col_Delete_All_Instance_Collision(r);
    Col_Aabox_Set_Original_Matrix(r->bounds);
  }
  int hit = Col_Move_Multiple_Objects(list->head, info);
  // A vector already bent along a contact needs the contact pass even without a new hit, so that
  // the next pass knows which surfaces it still touches. Any contact found then counts as a hit.
  if (hit || m->slid) {
    if (Lv_Col_Settings.sliding && m->kind == LX_COL_TRANSLATE) Lv_Col_Settings.contact_pass = 1;
    if (Lv_Col_Settings.contact_pass) {
      Col_Move_Multiple_Objects(list->head, info);
      Lv_Col_Settings.contact_pass = 0;
      if (!hit)
        for (LX_Col_Instance* r = list->head; r; r = r->next)
          if (r->contacts) hit = 1;
    } else {
      Col_Add_Collision_Node(&info->contact);
    }
  }
  // Each record is set up again, since the start matrix and the shift of a scale differ per
  // record; only the fraction reached is common to all.
  for (LX_Col_Instance* r = list->head; r; r = r->next) {
    Col_Initialize_Move_With_Instance(m, r);
    Col_Calculate_Instance_Movement(m);
    Col_Apply_Movement(r, m);
  }
  return hit;
}

// Gives a world-space normal, not of unit length, that points away from the other record for r.
// Returns 0 when the contact yields none: the search ended by time, the kind is 6 or more, or the
// edges or planes leave no clear side. In that case n must not be used.
int Col_Calculate_Normal(const LX_Col_Instance* r, const LX_Col_Contact* contact, float* n) {
  if (contact->ended_by_time || contact->kind >= 6) return 0;
  const float* A = contact->first_triangle;
  const float* B = contact->second_triangle;
  const int f0 = contact->features[0], f1 = contact->features[1];
  const int g0 = contact->features[2], g1 = contact->features[3];
  auto at = [](const float* t, int k) { return t + 3 * (k < 0 || k > 2 ? 0 : k); };
  const bool first = r == contact->first;
  // Keeps n pointing away from the other record for r.
  auto orient = [&](float s, bool opposite) {
    // With opposite false, s is measured from B toward A, so a positive value already points away
    // from B and suits the first record. With opposite true it is measured from A toward B, and
    // the signs swap.
    const bool keep = opposite ? ((first && s < 0) || (!first && s >= 0)) : ((first && s >= 0) || (!first && s < 0));
    if (!keep)
      for (int i = 0; i < 3; ++i) n[i] = -n[i];
  };
  float e1[3], e2[3], v[3];
  const int kind = contact->kind;
  if (kind == 0 || kind == 4) {
    sub3(at(B, 2), at(B, 0), e1);
    sub3(at(B, 1), at(B, 0), e2);
    cross3(e1, e2, n);
    sub3(at(A, f0), at(B, 0), v);
    orient(dot3(n, v), false);
  } else if (kind == 2) {
    float nA[3];
    sub3(at(A, 0), at(A, 2), e1);
    sub3(at(A, 0), at(A, 1), e2);
    cross3(e1, e2, nA);
    float b01[3], b02[3];
    sub3(at(B, 0), at(B, 1), b01);
    sub3(at(B, 0), at(B, 2), b02);
    // nA is not unit length (its length goes as the square of A's size):
    // the margins are taken along the unit normal, B's edges within 1e-5
    // of A's plane in direction, the planes 1e-5 apart.
    const float nA_length = std::sqrt(dot3(nA, nA));
    const float margin = 1e-5f * nA_length;
    if (std::fabs(dot3(b01, nA)) < margin * std::sqrt(dot3(b01, b01)) &&
        std::fabs(dot3(b02, nA)) < margin * std::sqrt(dot3(b02, b02))) {
      if (!Col_Planar_Triangle_Triangle_Intersect(nA, A, B)) return 0;
      // Looks for one pair of feature vertices clearly apart along the normal, to settle which
      // side A lies on. If all four lie within the margin there is no side to choose, and no
      // normal is given.
      const int pairs[4][2] = {{f0, g0}, {f0, g1}, {f1, g0}, {f1, g1}};
      float s = 0;
      for (const auto& p : pairs) {
        sub3(at(A, p[0]), at(B, p[1]), v);
        s = dot3(nA, v);
        if (std::fabs(s) >= margin) break;
      }
      if (std::fabs(s) < margin) return 0;
      for (int i = 0; i < 3; ++i) n[i] = nA[i];
      orient(s, false);
    } else {
      // Each end pulled 0.001 toward the middle on every axis, so that
      // edges meeting only at an end do not count as crossing.
      float P0[3], P1[3], Q0[3], Q1[3];
      auto shrink = [](const float* a, const float* b, float* oa, float* ob) {
        for (int i = 0; i < 3; ++i) {
          const float mid = (a[i] + b[i]) / 2;
          // On an axis where the ends are 1 and 0, they become 0.999 and 0.001. An extent under
          // 0.002 shrinks to its middle instead of turning round.
          const float half = std::fmax(std::fabs(a[i] - b[i]) / 2 - 0.001f, 0.0f);
          oa[i] = a[i] >= b[i] ? mid + half : mid - half;
          ob[i] = a[i] >= b[i] ? mid - half : mid + half;
        }
      };
      shrink(at(A, f0), at(A, f1), P0, P1);
      shrink(at(B, g0), at(B, g1), Q0, Q1);
      if (!Col_Detect_Edge_Edge_Intersection_On_Plane(P0, P1, Q0, Q1)) return 0;
      sub3(at(B, g0), at(B, g1), e1);
      sub3(at(A, f0), at(A, f1), e2);
      cross3(e1, e2, n);
      if (n[0] == 0 && n[1] == 0 && n[2] == 0) return 0;
      // The three vertex indices add up to 3, so this is the vertex of A that is not on the edge:
      // with 0 and 2 it is 1. The touching edges lie too close together to tell the side.
      const int k = 3 - f0 - f1;
      sub3(at(A, k), at(B, 0), v);
      orient(dot3(n, v), false);
    }
  } else {
    sub3(at(A, 2), at(A, 0), e1);
    sub3(at(A, 1), at(A, 0), e2);
    cross3(e1, e2, n);
    sub3(at(B, g0), at(A, 0), v);
    orient(dot3(n, v), true);
  }
  // The triangles are in the fixed record's object coordinates; the
  // remaining vector is in world coordinates.
  const LdMatrix& inv = contact->first->inverse;
  float w[3];
  // Normals go through the transposed inverse, not the matrix itself, so that they stay
  // perpendicular to the surface under uneven scaling. The separate w is needed because every
  // component reads all of n.
  for (int j = 0; j < 3; ++j) w[j] = inv.m[j][0] * n[0] + inv.m[j][1] * n[1] + inv.m[j][2] * n[2];
  for (int j = 0; j < 3; ++j) n[j] = w[j];
  return 1;
}

int Col_Calculate_New_Vector(LX_Col_Instance* r, float* w, int* slid) {
  *slid = 0;
  if (!r->contacts) return 1;
  // The threshold is a thousandth of the incoming length and stays fixed while w shrinks below.
  const float h = 0.001f * std::sqrt(dot3(w, w));
  for (LX_Col_Contact_Node* node = r->contacts; node; node = node->next) {
    float n[3];
    if (!Col_Calculate_Normal(r, node->contact, n)) continue;
    if (Lv_Col_Settings.sliding) {
      // Small components are dropped from the unit normal: n itself is
      // as long as the square of the triangles' size, so that on a fine
      // mesh every component would be below h.
      const float length = std::sqrt(dot3(n, n));
      if (!(length > 0)) continue;  // a triangle without area has no normal
      for (int i = 0; i < 3; ++i) {
        n[i] /= length;
        if (std::fabs(n[i]) < h) n[i] = 0;
      }
      // Only a negative value means moving into the surface; a contact that w leaves or runs along
      // changes nothing. A normal whose components were all dropped gives 0 and is passed over as
      // well.
      const float d = dot3(n, w);
      if (d < 0) {
        // Removes the part of w that goes into the surface. The division by the squared length is
        // needed because dropped components leave n shorter than 1. With w (3, -4, 0) and n (0, 1,
        // 0), d is -4, n becomes (0, 4, 0) and w ends as (3, 0, 0).
        const float scale = std::fabs(d / dot3(n, n));
        bool big = false;
        for (int i = 0; i < 3; ++i) {
          n[i] *= scale;
          if (std::fabs(n[i]) >= h) big = true;
        }
        if (big) {
          for (int i = 0; i < 3; ++i) w[i] += n[i];
          *slid = 1;
        }
        // What is left is negligible on every axis, so the contacts block the motion, as in a
        // corner where each surface takes one direction.
        if (std::fabs(w[0]) < h && std::fabs(w[1]) < h && std::fabs(w[2]) < h) return 0;
      }
    } else if (dot3(n, w) < 0) {
      // Without sliding, one contact in the way stops the whole motion. Only the sign of the
      // product matters here, so the normal needs no scaling.
      w[0] = w[1] = w[2] = 0;
      return 0;
    }
  }
  return 1;
}
