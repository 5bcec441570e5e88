// The dispatch table of the entity parse routines, the transformation
// matrix entity (124) and the curve and point entities: 100 circular arc,
// 102 composite curve, 104 conic arc, 106 copious data, 110 line, 112
// parametric spline curve, 116 point, 126 rational B-spline curve and 130
// offset curve. Fields are read in the order the IGES standard gives.
#include "translator/importers/iges/iges_parse_frame.h"

using namespace iges_frame;

// The row with entity -1 ends the table. The lookup stops at that row and not at a count, so new
// rows must go before it. Their order is otherwise free, and if a number appeared twice the first
// row would win.
const Iges_Parse_Row parse_routines[] = {
    {100, parse_100}, {102, parse_102}, {104, parse_104}, {106, parse_106}, {108, parse_108}, {110, parse_110},
    {112, parse_112}, {114, parse_114}, {116, parse_116}, {118, parse_118}, {120, parse_120}, {122, parse_122},
    {124, parse_124}, {126, parse_126}, {128, parse_128}, {130, parse_130}, {140, parse_140}, {141, parse_141},
    {142, parse_142}, {143, parse_143}, {144, parse_144}, {154, parse_154}, {156, parse_156}, {158, parse_158},
    {160, parse_160}, {164, parse_164}, {184, parse_184}, {308, parse_308}, {314, parse_314}, {402, parse_402},
    {406, parse_406}, {408, parse_408}, {410, parse_410}, {412, parse_412}, {414, parse_414}, {416, parse_416},
    {-1, nullptr},
};

// Searches the table from the top for the entity number. A number without a row gives nullptr, and
// so does -1, because the loop ends before it compares the closing row. The result has to be
// tested before it is called.
Iges_Parse_Routine iges_parse_routine_of(std::int32_t entity) {
  for (const Iges_Parse_Row* row = parse_routines; row->entity != -1; ++row)
    if (row->entity == entity) return row->routine;
  return nullptr;
}

void iges_flip_tuple(double* xyz) {
  // y is saved first because the next line overwrites its slot. For example (1, 2, 3) becomes (1,
  // 3, -2). The flip is not its own inverse: a second pass gives (1, -2, -3), so a tuple must be
  // flipped exactly once.
  const double y = xyz[1];
  xyz[1] = xyz[2];
  xyz[2] = -y;
}

// With row vectors and F the flip ((x, y, z) times F is (x, z, -y)), the
// matrix in flipped axes is F^-1 M F. F is a rotation, so this is what
// splitting M into translation, rotations and stretch and flipping each
// part gives, without the splitting's loss of precision.
void iges_flip_matrix(LdMatrix* matrix) {
  // Axis i of IGES goes to axis kTo[i], with sign kSign[i].
  constexpr int kTo[3] = {0, 2, 1};
  constexpr float kSign[3] = {1.0f, -1.0f, 1.0f};
  // The result is built in a separate matrix because entries change places; writing into *matrix
  // directly would destroy values that are still to be read.
  LdMatrix out{};
  for (int i = 0; i < 3; ++i) {
    // Both the row and the column are mapped, and the two signs multiply. A 5 at m[1][2] lands at
    // out.m[2][1] as -5, while m[1][1] moves to out.m[2][2] with its sign unchanged, since -1
    // times -1 is 1.
    for (int j = 0; j < 3; ++j) out.m[kTo[i]][kTo[j]] = kSign[i] * kSign[j] * matrix->m[i][j];
  }
  // The translation row has only its columns mapped, which gives the same result as
  // iges_flip_tuple: (1, 2, 3) becomes (1, 3, -2). Points and matrices therefore agree after the
  // flip.
  for (int j = 0; j < 3; ++j) out.m[3][kTo[j]] = kSign[j] * matrix->m[3][j];
  // iges_read_matrix leaves these three entries at zero, but they are mapped too, so the function
  // also holds for a matrix with a filled last column.
  for (int i = 0; i < 3; ++i) out.m[kTo[i]][3] = kSign[i] * matrix->m[i][3];
  out.m[3][3] = matrix->m[3][3];
  *matrix = out;
}

// Fills two copies from twelve reals. matrix_double keeps full precision and the file's own axes,
// while *matrix is narrowed to float and flipped when iges_flip_axes is set. With the flip on, the
// two are in different axes and must not be mixed.
void iges_read_matrix(double matrix_double[4][4], LdMatrix* matrix) {
  // The file gives no last column, so it is set here to that of an affine matrix for row vectors.
  matrix_double[0][3] = matrix_double[1][3] = matrix_double[2][3] = 0.0;
  matrix_double[3][3] = 1.0;
  // R(i, j) goes to row j - 1, column i - 1; T(i) to row 3.
  for (int column = 0; column < 3; ++column) {
    // The inner loop runs over rows, so each group of three values from the file fills a column,
    // which transposes R. The first value goes to [0][0], the second to [1][0], the fourth, T(1),
    // to [3][0] and the fifth to [0][1].
    for (int row = 0; row < 3; ++row) matrix_double[row][column] = read_real();
    matrix_double[3][column] = read_real();
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) matrix->m[r][c] = static_cast<float>(matrix_double[r][c]);
  // The flip comes last, since it needs the complete matrix, and it touches only the float copy.
  if (iges_flip_axes) iges_flip_matrix(matrix);
}

void parse_100(std::int32_t) {
  auto* a = new_record<iges_circular_arc>();
  // The order of this list is the order in which the fields are read: the displacement first, then
  // the x,y pairs. Moving an entry would put values in the wrong fields. The values are stored as
  // read, without the axis flip.
  for (double* v : {&a->zt, &a->x1, &a->y1, &a->x2, &a->y2, &a->x3, &a->y3}) *v = read_real();
  iges_listing("\tZT displacement = %g\n", a->zt);
  iges_listing("\tCenter point = (%g,%g)\n", a->x1, a->y1);
  iges_listing("\tStart point = (%g,%g)\n", a->x2, a->y2);
  iges_listing("\tTerminate point = (%g,%g)\n", a->x3, a->y3);
  finish();
}

void parse_102(std::int32_t) {
  auto* c = new_record<iges_composite_curve>();
  c->n = read_count();
  // With a count of 0 no list is read. The entries are only stored and listed here; the curves
  // they point to are not looked up.
  if (c->n != 0) read_list(&c->curves, c->n);
  iges_listing("\tNumber of curve entities = %d\n", c->n);
  iges_listing("\tCurve entity pointers:\n\t\t");
  list_pointers(c->curves);
  finish();
}

void parse_104(std::int32_t) {
  auto* c = new_record<iges_conic_arc>();
  for (double* v : {&c->a, &c->b, &c->c, &c->d, &c->e, &c->f, &c->zt, &c->x1, &c->y1, &c->x2, &c->y2})
    *v = read_real();
  // The array lets the listing loop pair each value with its letter: 'A' + i runs from A for i = 0
  // to F for i = 5, so the order here must stay a to f.
  const double coefficients[] = {c->a, c->b, c->c, c->d, c->e, c->f};
  for (int i = 0; i < 6; ++i) iges_listing("\tCoefficient %c = %g\n", 'A' + i, coefficients[i]);
  iges_listing("\tZT displacement = %g\n", c->zt);
  iges_listing("\tStart point = (%g,%g)\n", c->x1, c->y1);
  iges_listing("\tTerminate point = (%g,%g)\n", c->x2, c->y2);
  finish();
}

void parse_106(std::int32_t directory_index) {
  auto* c = new_record<iges_copious_data>();
  c->ip = read_int();
  c->n = read_count();
  if (!iges_record_ended) {
    const std::int64_t n = c->n;
    // The number of reals depends on the interpretation flag. For n = 4, flag 1 reads 9 (one
    // common z, then four x,y pairs), flag 2 reads 12, and 3 or any other flag reads 24. The
    // product is taken in 64 bits so that a large n cannot overflow.
    read_list(&c->data, c->ip == 1 ? 2 * n + 1 : c->ip == 2 ? 3 * n : 6 * n);
  }
  // The form number serves only the listing. What is stored depends on the flag and the count
  // alone.
  if (iges_verbose_fp) {
    const std::int32_t form = form_of(directory_index);
    if (form >= 1 && form <= 3)
      iges_listing("\tForm type: Copious data entity\n");
    else if (form >= 11 && form <= 13)
      iges_listing("\tForm type: Linear path entity\n");
    else if (form == 20 || form == 21)
      iges_listing("\tForm type: Centerline entity\n");
    else if (form >= 31 && form <= 38)
      iges_listing("\tForm type: Section entity\n");
    else if (form == 40)
      iges_listing("\tForm type: Witness line entity\n");
    else if (form == 63)
      iges_listing("\tForm type: Simple closed planar curve entity\n");
    else
      iges_listing("\tForm type: Unknown form # %ld\n", static_cast<long>(form));
    const char* meaning = c->ip == 1   ? "1 (x,y pairs, common z)"
                          : c->ip == 2 ? "2 (x,y,z coordinates)"
                          : c->ip == 3 ? "3 (x,y,z coordinates and i,j,k vectors)"
                                       : "unknown";
    iges_listing("\tInterpretation flag IP = %s\n", meaning);
    iges_listing("\tNumber of n-tuples = %d\n", c->n);
    iges_listing("\tData points:\n");
    // The values are listed one to a line without grouping. Only flag 1 has a leading common z, so
    // only then is the first value labelled.
    for (std::size_t i = 0; i < c->data.size(); ++i)
      iges_listing(i == 0 && c->ip == 1 ? "\t\t%g (z component)\n" : "\t\t%g\n", c->data[i]);
  }
  finish();
}

void parse_110(std::int32_t directory_index) {
  auto* l = new_record<iges_line>();
  read_vector(l->start);
  read_vector(l->end);
  // The form number comes from the directory entry, not from the parameter fields, which is why
  // this routine uses its argument.
  iges_listing("\tForm number = %ld.\n", static_cast<long>(form_of(directory_index)));
  list_point("\tStart point = ", l->start);
  list_point("\tTerminate point = ", l->end);
  finish();
}

namespace {

const char* spline_type_name(std::int32_t ctype) {
  constexpr const char* kNames[] = {"Linear",        "Quadratic", "Cubic", "Wilson-Fowler",
                                    "Modified Wilson-Fowler", "B-spline"};
  // Types count from 1 and the array from 0, so 3 gives kNames[2], "Cubic". The range test comes
  // first, so 0, 7 or a negative value gives "unknown" and never reads outside the array.
  return ctype >= 1 && ctype <= 6 ? kNames[ctype - 1] : "unknown";
}

}  // namespace

// Gives code outside this file access to the lookup, which itself is local to it.
const char* iges_spline_type_name(std::int32_t ctype) { return spline_type_name(ctype); }

void parse_112(std::int32_t) {
  auto* s = new_record<iges_spline_curve>();
  s->ctype = read_int();
  s->h = read_int();
  s->ndim = read_int();
  s->n = read_count();
  if (!iges_record_ended) {
    // Both lists are checked before either is made.
    iges_checked_count(std::int64_t{s->n} + 1, sizeof(double));
    // The count is widened before the multiplication, because 12 * n no longer fits in 32 bits
    // from n = 178956971 on.
    iges_checked_count(12 * std::int64_t{s->n}, sizeof(double));
    read_list(&s->breakpoints, std::int64_t{s->n} + 1);
    // Each segment has twelve coefficients, four for each of x, y and z, whatever ndim says. For n
    // = 3 that makes 4 breakpoints and 36 coefficients, followed by the 12 terminal values that
    // are dropped.
    read_list(&s->coefficients, 12 * std::int64_t{s->n});
    skip_reals(12);  // the terminal point and its derivatives
  }
  iges_listing("\tSpline curve type = %s\n", spline_type_name(s->ctype));
  iges_listing("\tDegree of continuity wrt arc length = %d\n", s->h);
  iges_listing("\tNumber of dimensions = %d\n", s->ndim);
  iges_listing("\tNumber of segments = %d\n", s->n);
  iges_listing("\tBreakpoints:");
  list_values(s->breakpoints, "%-10g ", 4);
  iges_listing("\n\tCoefficients:");
  list_values(s->coefficients, "%-6.3g ", 8);
  iges_listing("\n");
  finish();
}

void parse_116(std::int32_t) {
  auto* p = new_record<iges_point>();
  p->x = read_real();
  p->y = read_real();
  p->z = read_real();
  // The pointer is kept as the number read; nothing is looked up here.
  p->ptr = read_int();
  iges_listing("\tCoordinate of point = (%g,%g,%g)\n", p->x, p->y, p->z);
  iges_listing("\tPointer to dir entry of subfigure instance = %d\n", p->ptr);
  finish();
}

void parse_124(std::int32_t) {
  auto* t = new_record<iges_transformation_matrix>();
  iges_read_matrix(t->matrix_double, &t->matrix);
  // This shows the float matrix, which is already flipped if iges_flip_axes is set, so the listing
  // can differ from the numbers in the file.
  if (iges_verbose_fp) iges_show_matrix(&t->matrix.m[0][0]);
  finish();
}

void parse_126(std::int32_t directory_index) {
  auto* b = new_record<iges_rational_bspline_curve>();
  b->k = read_count();
  b->m = read_count();
  b->prop1 = read_int();
  b->prop2 = read_int();
  b->prop3 = read_int();
  b->prop4 = read_int();
  if (!iges_record_ended) {
    // k is the upper index of the sum, not a count, so there are k + 1 control points. For k = 3
    // and m = 3 the lists hold 8 knots, 4 weights and 12 coordinates. The 64-bit copies keep these
    // sums from overflowing.
    const std::int64_t k = b->k, m = b->m;
    // All three sizes are checked before the first list is read, so a bad count is met before any
    // list has been filled.
    iges_checked_count(k + m + 2, sizeof(double));
    iges_checked_count(k + 1, sizeof(double));
    iges_checked_count(3 * (k + 1), sizeof(double));
    read_list(&b->knots, k + m + 2);
    read_list(&b->weights, k + 1);
    read_list(&b->points, 3 * (k + 1));
  }
  b->v0 = read_real();
  b->v1 = read_real();
  // The normal is read into an array because read_vector fills three doubles in a row. The same
  // array is used again for the listing below.
  double normal[3];
  read_vector(normal);
  b->xnorm = normal[0];
  b->ynorm = normal[1];
  b->znorm = normal[2];
  if (iges_verbose_fp) {
    const std::int32_t form = form_of(directory_index);
    constexpr const char* kForms[] = {
        "\tForm number = 0 (form of curve is determined from the rational B-spline parameters)\n",
        "\tForm number = 1 (Line)\n",
        "\tForm number = 2 (Circular arc)\n",
        "\tForm number = 3 (Elliptical arc)\n",
        "\tForm number = 4 (Parabolic arc)\n",
        "\tForm number = 5 (Hyperbolic arc)\n"};
    // The test guards the index into kForms, which has entries for 0 to 5 only.
    if (form >= 0 && form <= 5)
      iges_listing("%s", kForms[form]);
    else
      iges_listing("\tForm number = %ld (unknown)\n", static_cast<long>(form));
    iges_listing("\tUpper index of sum = %d\n", b->k);
    iges_listing("\tDegree of basis = %d\n", b->m);
    // Any nonzero flag counts as set. Note that a set prop3 means polynomial and a zero one means
    // rational.
    iges_listing("\t%s, %s, %s, %s\n", b->prop1 ? "Planar" : "Nonplanar", b->prop2 ? "Closed curve" : "Open Curve",
                 b->prop3 ? "polynomial" : "rational", b->prop4 ? "periodic" : "nonperiodic");
    iges_listing("\tStarting parameter value = %g\n", b->v0);
    iges_listing("\tEnding parameter value = %g\n", b->v1);
    list_point("\tUnit normal = ", normal);
    iges_listing("\tKnots:");
    list_values(b->knots, "%-10g ", 4);
    iges_listing("\n\tWeights:");
    list_values(b->weights, "%-10g ", 4);
    iges_listing("\n\tControl points:\n");
    // Testing i + 2 against the size lists whole triples only. Subtracting 2 from the size instead
    // would wrap round for an empty list, since the size is unsigned.
    for (std::size_t i = 0; i + 2 < b->points.size(); i += 3)
      iges_listing("\t\t(%lf,%lf,%lf)\n", b->points[i], b->points[i + 1], b->points[i + 2]);
  }
  finish();
}

void parse_130(std::int32_t) {
  auto* o = new_record<iges_offset_curve>();
  // Five integers come first, then the distances with their positions, the normal and the
  // parameter range. The flags are stored without a range check and the pointers without being
  // followed, so code that uses the record has to interpret them.
  o->crv = read_int();
  o->flag = read_int();
  o->c2 = read_int();
  o->ndim = read_int();
  o->pf = read_int();
  o->d1 = read_real();
  o->td1 = read_real();
  o->d2 = read_real();
  o->td2 = read_real();
  double normal[3];
  read_vector(normal);
  o->vx = normal[0];
  o->vy = normal[1];
  o->vz = normal[2];
  o->tt1 = read_real();
  o->tt2 = read_real();
  iges_listing("\tPointer to curve entity to offset = %d\n", o->crv);
  iges_listing("\tOffset distance flag = %d\n", o->flag);
  iges_listing("\tPointer to curve used to offset = %d\n", o->c2);
  iges_listing("\tWhich coordinate to offset = %d\n", o->ndim);
  iges_listing("\tTapered offset type flag = %d\n", o->pf);
  iges_listing("\tFirst offset distance = %g\n", o->d1);
  iges_listing("\tArc length or parameter value of first offset distance = %g\n", o->td1);
  iges_listing("\tSecond offset distance = %g\n", o->d2);
  iges_listing("\tArc length or parameter value of second offset distance = %g\n", o->td2);
  list_point("\tUnit normal to plane containing curve to be offset = ", normal);
  iges_listing("\tOffset curve starting parameter value = %g\n", o->tt1);
  iges_listing("\tOffset curve ending parameter value = %g\n", o->tt2);
  finish();
}
