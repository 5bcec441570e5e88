// Parse routines of the surface, trimming and solid entities: 108 plane,
// 114 parametric spline surface, 118 ruled surface, 120 surface of
// revolution, 122 tabulated cylinder, 128 rational B-spline surface, 140
// offset surface, 141 boundary, 142 curve on a parametric surface, 143
// bounded surface, 144 trimmed surface, and the solids 154, 156, 158, 160
// and 164.
#include "translator/importers/iges/iges_parse_frame.h"

using namespace iges_frame;

// Parses the parameter data of IGES surface, trimming and solid entities, one function per entity
// type. Each function makes its record with new_record, reads the values strictly in file order,
// lists what it read and ends with finish, so the order of the reads is part of the format and
// must not be changed. Counts come through read_count and decide how long the following lists are.
// The spline parsers also test iges_record_ended before sizing their arrays, since a record may
// stop inside its leading values. Some functions guard their listing with iges_verbose_fp, others
// call iges_listing directly.
const char* iges_spline_type_name(std::int32_t ctype);

namespace {

// Shared by the listings of entities 141 and 143. Only 0 selects the model-space text; any other
// value, even an undefined one, gets the second text.
const char* boundary_type_line(std::int32_t type) {
  return type == 0 ? "\tThe boundary only references model-space curves.\n"
                   : "\tThe boundary references model-space and uv-space curves.\n";
}

}  // namespace

void parse_108(std::int32_t directory_index) {
  auto* p = new_record<iges_plane>();
  // The braced list fixes the reading order: the loop takes one value from the record per pointer,
  // so reordering the pointers would put values into the wrong fields.
  for (double* v : {&p->a, &p->b, &p->c, &p->d}) *v = read_real();
  p->ptr = read_int();
  for (double* v : {&p->x, &p->y, &p->z, &p->size}) *v = read_real();
  if (iges_verbose_fp) {
    const std::int32_t form = form_of(directory_index);
    // The form is taken from the directory entry, not from the parameter data, and is used only
    // for the listing. Forms 1 and 0 are matched exactly; every other value, such as -1, is listed
    // as a hole.
    iges_listing("%s", form == 1   ? "\tForm type: Bounded planar portion is considered positive.\n"
                       : form == 0 ? "\tForm type: Plane in unbounded.\n"
                                   : "\tForm type: Bounded planar portion is considered negative (hole).\n");
    iges_listing("\tCoefficient A = %g\n", p->a);
    iges_listing("\tCoefficient B = %g\n", p->b);
    iges_listing("\tCoefficient C = %g\n", p->c);
    iges_listing("\tCoefficient D = %g\n", p->d);
    iges_listing("\tPointer to dir entry of closed curve entity = %d\n", p->ptr);
    iges_listing("\tLocation of display symbol = (%g,%g,%g)\n", p->x, p->y, p->z);
    iges_listing("\tSize parameter for display symbol = %g\n", p->size);
  }
  finish();
}

void parse_114(std::int32_t) {
  // Taken before the first read, so that it still names the start of the record if reading moves
  // line_number on.
  const std::int32_t first_line = curr_file_info->line_number;
  auto* s = new_record<iges_spline_surface>();
  s->ctype = read_int();
  s->ptype = read_int();
  s->m = read_count();
  s->n = read_count();
  // When the record ended within the four leading values, both arrays stay empty; the listing
  // below has to cope with a nonzero m or n without data.
  if (!iges_record_ended) {
    // Widened to 64 bits so that the sums and the 48 * n products below are not computed in 32
    // bits.
    const std::int64_t m = s->m, n = s->n;
    const std::int64_t coefficients = count_product(48, count_product(m, n));
    // Both sizes are checked before either array is filled. The results are not used; the calls
    // are made for the check alone.
    iges_checked_count(m + n + 2, sizeof(double));
    iges_checked_count(coefficients, sizeof(double));
    // One list holds both directions: m + 1 breakpoints in u, then n + 1 in v. With m = 2 and n =
    // 3 that is 7 values, 3 for u and 4 for v.
    read_list(&s->breakpoints, m + n + 2);
    // Sized and zeroed in full beforehand, so patches that a short record never reaches read as
    // zeros and the index below stays within the array.
    s->coefficients.assign(static_cast<std::size_t>(coefficients), 0.0);
    // Counts stored values only. The skipped patches do not advance it, which keeps the stored
    // patches contiguous.
    std::size_t at = 0;
    // The file holds (m + 1) * (n + 1) patches of 48 values, of which the m * n real ones are
    // kept. For m = 2 and n = 3 the file has 12 patches, 576 values: 6 patches (288 values) are
    // stored, 2 are skipped at the row ends and 4 in the last row.
    for (std::int64_t i = 0; i < m && !iges_record_ended; ++i) {
      for (std::int64_t k = 0; k < 48 * n && !iges_record_ended; ++k) get_ff_real(&s->coefficients[at++]);
      skip_reals(48);  // the patch (i, N + 1)
    }
    skip_reals(48 * (n + 1));  // the row M + 1
  }
  if (iges_verbose_fp) {
    iges_listing("\tStarting line number = %ld\n", static_cast<long>(first_line));
    iges_listing("\tSpline boundary type = %s\n", iges_spline_type_name(s->ctype));
    iges_listing("\tPatch type = %s\n", s->ptype ? "Cartesian Product" : "Unspecified");
    iges_listing("\tNumber of u segments = %d\n", s->m);
    iges_listing("\tNumber of v segments = %d\n", s->n);
    // Zero when no breakpoints were read, so that the u listing does not ask for m + 1 values of
    // an empty list.
    const std::size_t u_count = s->breakpoints.empty() ? 0 : static_cast<std::size_t>(s->m) + 1;
    iges_listing("\tBreakpoints in u:");
    list_values(s->breakpoints, "%-10g ", 4, 0, u_count);
    iges_listing("\n\tBreakpoints in v:");
    if (!s->breakpoints.empty()) list_values(s->breakpoints, "%-10g ", 4, u_count);
    // Runs on across both loops instead of restarting per row, matching the storage order. With n
    // = 3, patch (2,1) has index 3 and its values start at 144.
    std::size_t patch = 0;
    for (std::int32_t i = 1; i <= s->m && !s->coefficients.empty(); ++i) {
      for (std::int32_t j = 1; j <= s->n; ++j, ++patch) {
        iges_listing("\n\tCoefficients of (%d,%d) patch (16 X, 16 Y, 16 Z):", i, j);
        list_values(s->coefficients, "%-6.3g ", 8, patch * 48, 48);
      }
    }
    iges_listing("\n");
  }
  finish();
}

void parse_118(std::int32_t directory_index) {
  auto* r = new_record<iges_ruled_surface>();
  r->de1 = read_int();
  r->de2 = read_int();
  r->dirflg = read_int();
  r->devflg = read_int();
  if (iges_verbose_fp) {
    const std::int32_t form = form_of(directory_index);
    // The form affects only the listing here; it is not stored by this function. Any nonzero form
    // is listed as equal parametric values.
    if (form == 0)
      iges_listing("\tForm number = 0 (equal relative arc length)\n");
    else
      iges_listing("\tForm number = %ld (equal relative parametric values)\n", static_cast<long>(form));
    iges_listing("\tPointer to first curve = %d\n", r->de1);
    iges_listing("\tPointer to second curve = %d\n", r->de2);
    if (r->dirflg == 0)
      iges_listing("\tDirection flag = 0 (join first to first, last to last)\n");
    else
      iges_listing("\tDirection flag = %d (join first to last, last to first)\n", r->dirflg);
    // Only exactly 1 counts as developable, whereas the direction flag above treats every nonzero
    // value alike.
    if (r->devflg == 1)
      iges_listing("\tDevelopable flag = 1 (developable)\n");
    else
      iges_listing("\tDevelopable flag = %d (possibly not developable)\n", r->devflg);
  }
  finish();
}

void parse_120(std::int32_t) {
  auto* s = new_record<iges_surface_of_revolution>();
  s->l = read_int();
  s->c = read_int();
  s->sa = read_real();
  s->ta = read_real();
  iges_listing("\tPointer to a line entity (axis of revolution) = %d\n", s->l);
  iges_listing("\tPointer to generatrix = %d\n", s->c);
  iges_listing("\tStart angle (radians) = %g\n", s->sa);
  iges_listing("\tTerminate angle (radians) = %g\n", s->ta);
  finish();
}

void parse_122(std::int32_t) {
  auto* t = new_record<iges_tabulated_cylinder>();
  t->de = read_int();
  // read_vector and list_point work on an array of three, while the record has separate fields, so
  // the values pass through a local array that also serves the listing.
  double point[3];
  read_vector(point);
  t->lx = point[0];
  t->ly = point[1];
  t->lz = point[2];
  iges_listing("\tPointer to directrix curve = %d\n", t->de);
  list_point("\tTerminate point of generatrix = ", point);
  finish();
}

void parse_128(std::int32_t directory_index) {
  auto* b = new_record<iges_rational_bspline_surface>();
  // k1 and k2 are upper indices, not counts, so there are k1 + 1 by k2 + 1 control points. m1 and
  // m2 are the degrees. All four must be known before the arrays can be sized.
  b->k1 = read_count();
  b->k2 = read_count();
  b->m1 = read_count();
  b->m2 = read_count();
  for (std::int32_t* v : {&b->prop1, &b->prop2, &b->prop3, &b->prop4, &b->prop5}) *v = read_int();
  if (!iges_record_ended) {
    const std::int64_t k1 = b->k1, k2 = b->k2, m1 = b->m1, m2 = b->m2;
    // The operands are already 64-bit, so adding 1 to the largest 32-bit index does not overflow,
    // and two such indices give 2^62 points, which still fits.
    const std::int64_t points = (k1 + 1) * (k2 + 1);  // below 2^64 in magnitude
    // A direction has index + degree + 2 knots: k1 = 3 with m1 = 3 gives 8. If k2 and m2 are 3 as
    // well, there are 16 weights and 48 coordinates.
    iges_checked_count(k1 + m1 + 2, sizeof(double));
    iges_checked_count(k2 + m2 + 2, sizeof(double));
    iges_checked_count(points, sizeof(double));
    // Tripling can overflow where the point count does not: 3 * 2^62 exceeds INT64_MAX. The
    // largest value is passed to the check instead. The read of the points below multiplies
    // without this clamp, so it depends on this check coming first.
    iges_checked_count(points > INT64_MAX / 3 ? INT64_MAX : 3 * points, sizeof(double));
    // The file gives both knot lists, then all weights, then all points; weights and coordinates
    // are not interleaved.
    read_list(&b->knots1, k1 + m1 + 2);
    read_list(&b->knots2, k2 + m2 + 2);
    read_list(&b->weights, points);
    read_list(&b->points, 3 * points);
  }
  for (double* v : {&b->u0, &b->u1, &b->v0, &b->v1}) *v = read_real();
  if (iges_verbose_fp) {
    constexpr const char* kForms[] = {"Determined from parameters", "Plane", "Right circular cylinder", "Cone",
                                      "Sphere", "Torus", "Surface of revolution", "Tabulated cylinder",
                                      "Ruled surface", "General quadric surface"};
    const std::int32_t form = form_of(directory_index);
    // The range test must match the ten entries of kForms, since the form comes from the file and
    // is used as an index.
    iges_listing("\tForm = %s\n", form >= 0 && form <= 9 ? kForms[form] : "unknown");
    iges_listing("\tUpper index of first sum = %d\n", b->k1);
    iges_listing("\tUpper index of second sum = %d\n", b->k2);
    iges_listing("\tDegree of first set of basis functions = %d\n", b->m1);
    iges_listing("\tDegree of second set of basis functions = %d\n", b->m2);
    iges_listing("\t%s in first parametric variable direction\n", b->prop1 ? "Closed" : "Not closed");
    iges_listing("\t%s in second parametric variable direction\n", b->prop2 ? "Closed" : "Not closed");
    // The flag changes the listed word only; weights are read for polynomial surfaces too.
    iges_listing("\t%s\n", b->prop3 ? "Polynomial" : "Rational");
    iges_listing("\t%s in first parametric variable direction\n", b->prop4 ? "Periodic" : "Nonperiodic");
    iges_listing("\t%s in second parametric variable direction\n", b->prop5 ? "Periodic" : "Nonperiodic");
    iges_listing("\tStarting value for first parametric direction = %g\n", b->u0);
    iges_listing("\tEnding value for first parametric direction = %g\n", b->u1);
    iges_listing("\tStarting value for second parametric direction = %g\n", b->v0);
    iges_listing("\tEnding value for second parametric direction = %g\n", b->v1);
    iges_listing("\tFirst Knots:");
    list_values(b->knots1, "%-10g ", 4);
    iges_listing("\n\tSecond Knots:");
    list_values(b->knots2, "%-10g ", 4);
    iges_listing("\n\tWeights:");
    list_values(b->weights, "%-10g ", 4);
    iges_listing("\n\tControl points:\n");
    // Written as i + 2 < size because size - 2 would wrap around for an empty list, the sizes
    // being unsigned.
    for (std::size_t i = 0; i + 2 < b->points.size(); i += 3)
      iges_listing("\t\t(%lf,%lf,%lf)\n", b->points[i], b->points[i + 1], b->points[i + 2]);
  }
  finish();
}

void parse_140(std::int32_t) {
  auto* o = new_record<iges_offset_surface>();
  double indicator[3];
  // The indicator comes before the distance and the surface pointer, and is kept in the local
  // array for the listing.
  read_vector(indicator);
  o->nx = indicator[0];
  o->ny = indicator[1];
  o->nz = indicator[2];
  o->d = read_real();
  o->surf = read_int();
  list_point("\tCoordinate of the offset indicator N(Um,Vm) = ", indicator);
  iges_listing("\tDistance to offset surface = %g\n", o->d);
  iges_listing("\tPointer to surface entity to be offset = %d\n", o->surf);
  finish();
}

void parse_141(std::int32_t) {
  auto* b = new_record<iges_boundary>();
  b->type = read_int();
  b->pref = read_int();
  b->sptr = read_int();
  b->n = read_count();
  if (b->n != 0) {
    // The count is checked at 12 bytes per entry, for the three integers crvpt, sense and k, not
    // at the size of the record in memory, which also holds a list.
    b->curves.resize(iges_checked_count(b->n, 3 * sizeof(std::int32_t)));
    for (iges_boundary_curve& c : b->curves) {
      // The list already has its full length, so entries after an early end keep their initial
      // values and are still listed.
      if (iges_record_ended) break;
      c.crvpt = read_int();
      c.sense = read_int();
      // Each entry carries its own count, and its uv pointers follow at once. The next entry
      // starts only after them, so this list must be read before going on.
      c.k = read_count();
      if (c.k != 0) read_list(&c.uv_curves, c.k);
    }
  }
  if (iges_verbose_fp) {
    iges_listing("%s", boundary_type_line(b->type));
    constexpr const char* kPreferred[] = {"Unspecified.\n", "Model space.\n", "Parameter space.\n",
                                          "Model-space and parameter-space are both acceptable.\n"};
    iges_listing("\tThe preferred representation of the trimming curves in the sending system is: ");
    if (b->pref >= 0 && b->pref <= 3) iges_listing("%s", kPreferred[b->pref]);
    iges_listing("\tPointer to surface entity to be trimmed = %d\n", b->sptr);
    iges_listing("\tNumber of boundary entities = %d\n", b->n);
    if (b->n != 0) iges_listing("\tBoundary curves:\n");
    for (std::size_t i = 0; i < b->curves.size(); ++i) {
      const iges_boundary_curve& c = b->curves[i];
      iges_listing("\t\tBoundary curve # %d:\n", static_cast<int>(i + 1));
      iges_listing("\t\t\tPointer to the model-space trimming curve = %ld\n", static_cast<long>(c.crvpt));
      // Exactly 1 means the curve runs the right way; any other value is listed as needing
      // reversal.
      iges_listing(c.sense == 1 ? "\t\t\tSense flag: the model-space curve does not need to be reversed\n"
                                : "\t\t\tSense flag: the model space curve direction needs to be reversed.\n");
      iges_listing("\t\t\tPointers to the uv-space curve segments: ");
      if (c.k == 0)
        iges_listing("\t\t\tThere are no uv-curves in this boundary curve.\n");
      else
        list_pointers(c.uv_curves);
    }
  }
  finish();
}

void parse_142(std::int32_t) {
  auto* c = new_record<iges_curve_on_surface>();
  // The pointers are read in this order: the surface, then the uv-space curve, then the
  // model-space curve, with the preference last.
  for (std::int32_t* v : {&c->crtn, &c->sptr, &c->bptr, &c->cptr, &c->pref}) *v = read_int();
  if (iges_verbose_fp) {
    constexpr const char* kCreated[] = {"tUnspecified.\n", "Projection of a given curve on the surface.\n",
                                        "Intersection of two surfaces.\n",
                                        "Isoparametric curve (either a u-parametric or v-parametric curve).\n"};
    iges_listing("\tMethod curve was created = %d: ", c->crtn);
    // The code comes from the file, so it is tested against the four entries of kCreated before
    // being used as an index.
    iges_listing("%s", c->crtn >= 0 && c->crtn <= 3 ? kCreated[c->crtn] : "Unknown.\n");
    iges_listing("\tPointer to surface on which curve lies = %d\n", c->sptr);
    iges_listing("\tPointer to curve B = %d (uv-space)\n", c->bptr);
    iges_listing("\tPointer to curve C = %d (model-space)\n", c->cptr);
    constexpr const char* kPreferred[] = {"Unspecified\n", "uv-space\n", "model-space\n", "no preference\n",
                                          "unknown\n"};
    iges_listing("\tPreferred representation in the sending system (%d) = ", c->pref);
    if (c->pref >= 0 && c->pref <= 4) iges_listing("%s", kPreferred[c->pref]);
  }
  finish();
}

void parse_143(std::int32_t) {
  auto* b = new_record<iges_bounded_surface>();
  b->type = read_int();
  b->sptr = read_int();
  b->n = read_count();
  // Here the boundaries are a plain list of pointers, unlike entity 141, whose entries each bring
  // a list of their own.
  if (b->n != 0) read_list(&b->boundaries, b->n);
  iges_listing("\tPointer to surface entity to be trimmed = %d\n", b->sptr);
  iges_listing("\tNumber of boundary entities = %d\n", b->n);
  iges_listing("%s", boundary_type_line(b->type));
  if (b->n != 0) {
    iges_listing("\tBoundary entity pointers:\n\t\t");
    list_pointers(b->boundaries);
  }
  finish();
}

void parse_144(std::int32_t) {
  auto* t = new_record<iges_trimmed_surface>();
  t->pts = read_int();
  // A flag and not a count, despite standing next to n2, hence read_int. Zero means that the outer
  // boundary is the boundary of D.
  t->n1 = read_int();
  t->n2 = read_count();
  // The outer boundary pointer stands between the inner count and the inner list, so n2 is held
  // until this one has been read.
  t->pto = read_int();
  if (t->n2 != 0) read_list(&t->inner, t->n2);
  iges_listing("\tPointer to surface entity to be trimmed = %d\n", t->pts);
  iges_listing("\tOuter boundary is %s the boundary of D\n", t->n1 ? "not" : "");
  iges_listing("\tNumber of simple closed curves for inner boundary = %d\n", t->n2);
  iges_listing("\tOuter boundary curve pointer = %d\n", t->pto);
  if (t->n2 != 0) {
    iges_listing("\tInner boundary closed curve pointers:\n\t\t");
    list_pointers(t->inner);
  }
  finish();
}

namespace {

// The shared tail of entities 154, 156 and 160: the centre first, then the axis, six values in
// all. Only the axis is read with kAxisZ. Both arrays must have room for three values.
void read_centre_and_axis(double* centre, double* axis) {
  read_vector(centre);
  read_vector(axis, kAxisZ);
}

}  // namespace

void parse_154(std::int32_t) {
  auto* c = new_record<iges_right_circular_cylinder>();
  c->h = read_real();
  c->r = read_real();
  double centre[3], axis[3];
  read_centre_and_axis(centre, axis);
  c->x1 = centre[0], c->y1 = centre[1], c->z1 = centre[2];
  // The components are copied as read_vector delivers them; no normalising is done here, although
  // the listing calls them a unit vector.
  c->i = axis[0], c->j = axis[1], c->k = axis[2];
  iges_listing("\tHeight = %g\n", c->h);
  iges_listing("\tRadius = %g\n", c->r);
  list_point("\tFirst face center = ", centre);
  list_point("\tUnit vector in axis direction = ", axis);
  finish();
}

void parse_156(std::int32_t) {
  auto* c = new_record<iges_cone_frustum>();
  c->h = read_real();
  c->r1 = read_real();
  c->r2 = read_real();
  double centre[3], axis[3];
  read_centre_and_axis(centre, axis);
  c->x1 = centre[0], c->y1 = centre[1], c->z1 = centre[2];
  c->i = axis[0], c->j = axis[1], c->k = axis[2];
  iges_listing("\tHeight = %g\n", c->h);
  // Larger and smaller follow from the position in the record alone; the two radii are not
  // compared.
  iges_listing("\tLarger face radius = %g\n", c->r1);
  iges_listing("\tSmaller face radius = %g\n", c->r2);
  list_point("\tLarger face center = ", centre);
  list_point("\tUnit vector in axis direction = ", axis);
  finish();
}

void parse_158(std::int32_t) {
  auto* s = new_record<iges_sphere>();
  s->r = read_real();
  double centre[3];
  // A sphere has no axis, so the centre is read directly and not through read_centre_and_axis.
  read_vector(centre);
  s->x = centre[0], s->y = centre[1], s->z = centre[2];
  iges_listing("\tRadius = %g\n", s->r);
  list_point("\tCenter = ", centre);
  finish();
}

void parse_160(std::int32_t) {
  auto* t = new_record<iges_torus>();
  // r1 is the distance of the disc from the axis and r2 the radius of the disc itself; they are
  // told apart only by their order.
  t->r1 = read_real();
  t->r2 = read_real();
  double centre[3], axis[3];
  read_centre_and_axis(centre, axis);
  t->x1 = centre[0], t->y1 = centre[1], t->z1 = centre[2];
  t->i = axis[0], t->j = axis[1], t->k = axis[2];
  iges_listing("\tCircular disc offset = %g\n", t->r1);
  iges_listing("\tCircular disc radius = %g\n", t->r2);
  list_point("\tCenter coordinate = ", centre);
  list_point("\tUnit vector in axis direction = ", axis);
  finish();
}

void parse_164(std::int32_t) {
  auto* e = new_record<iges_linear_extrusion>();
  e->ptr = read_int();
  e->l = read_real();
  double direction[3];
  // There is no centre in this record, only a direction, read with kAxisZ like the axes of the
  // solids above.
  read_vector(direction, kAxisZ);
  e->i = direction[0], e->j = direction[1], e->k = direction[2];
  iges_listing("\tPointer to closed curve entity = %d\n", e->ptr);
  iges_listing("\tLength of extrusion = %g\n", e->l);
  list_point("\tUnit vector in direction of extrusion = ", direction);
  finish();
}
