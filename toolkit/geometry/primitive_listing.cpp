// The scene listing's text of the procedural primitive kinds, polygons,
// surfaces of revolution, generalized cylinders and user-defined primitives.
#include <cstdint>

#include "toolkit/geometry/nurb_patch.h"
#include "toolkit/geometry/primitive_records.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/seam.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/primitive_api.h"
#include "toolkit/surfaces/colour.h"

namespace {

// Pairs a stored code with the address of its token rather than the token's value, so the table
// can be a compile-time constant while the token itself is read only when a word is looked up.
struct Keyword_Row {
  std::int16_t code;
  const LdToken* token;
};

// Axis, spline, superquadric and vertex data codes share this one table and the search takes the
// first match, so the codes listed here must differ from one another across those groups. A code
// with no row has no word: the capitalised printer then writes nothing.
constexpr Keyword_Row kKeywords[] = {
    {LX_AXIS_X, &Lt_XAXIS},          {LX_AXIS_Y, &Lt_YAXIS},        {LX_AXIS_Z, &Lt_ZAXIS},
    {LX_BASIS_BETA2, &Lt_BETA2},     {LX_BASIS_CARDINAL, &Lt_CARDINAL}, {LX_SUPERQ_ELLIPSOID, &Lt_ELLIPSOID},
    {LX_SUPERQ_TOROID, &Lt_TOROID},  {LX_DATA_VERTEX, &Lt_VERTEX},  {LX_DATA_NORMAL, &Lt_NORMAL},
    {LX_DATA_TEXTURE, &Lt_TEXTURE},  {LX_DATA_TANGENT, &Lt_TANGENTS},
};

// Searches the rows in order and yields null for a code without a row, so callers that pass the
// result to %s must replace null first.
const char* keyword(std::int16_t code) {
  for (const auto& row : kKeywords)
    if (row.code == code) return LX_Token_Text(*row.token);
  return nullptr;
}

// Reads exactly three floats and sets the fourth component to 1, which lets plain xyz triples go
// to printers that take a homogeneous vector.
LdHVector hv(const float* v) { return {v[0], v[1], v[2], 1.0f}; }

}  // namespace

// The box holds its two corners four floats apart: elements 0 to 2 are the first corner and 4 to 6
// the second, while 3 and 7 are not read. A null box prints nothing, not even the heading, so
// callers pass prim->bbox unchecked.
void print_bb_info(const float* box) {
  if (!box) return;
  more_printf("\t\t\tBounding box:\n\t\t\t\t");
  const LdHVector lo = hv(box), hi = hv(box + 4);
  // In this listing the flag is 0 where more text follows on the same line and 1 where the value
  // is the last item on it.
  print_vertex(&lo, 0);
  more_printf(" to ");
  print_vertex(&hi, 1);
}

// Prints the word of a code with its first letter raised, so "vertex" would come out as "Vertex".
// Only a to z are changed; any other first character is printed as it is. No newline is added,
// because callers go on with the same line.
void LX_Print_Keyword_Capitalised(std::int16_t code) {
  const char* word = keyword(code);
  // An unknown code or an empty word ends here; the empty case must not go on, since word + 1
  // would then point past the terminator.
  if (!word || !*word) return;
  const char first = *word >= 'a' && *word <= 'z' ? static_cast<char>(*word - 'a' + 'A') : *word;
  more_printf("%c%s", first, word + 1);
}

// Cones and cylinders share one record and one layout; kind only picks the heading. radius1
// belongs to the base and radius2 to the apex.
void list_cylcone(LX_Prim_Node* prim, std::int16_t kind) {
  const auto* r = static_cast<const LX_SDC_Struct*>(prim->data);
  more_printf(kind == LX_PRIM_CONE ? "\t\tCone" : "\t\tCylinder");
  more_printf(", spin angle = %g degrees\n", r->angle);
  more_printf("\t\t\tAxis = ");
  LX_Print_Keyword_Capitalised(r->axis);
  more_printf("\n");
  print_bb_info(prim->bbox);
  if (r->closed) more_printf("\t\t\tSurface is closed\n");
  more_printf("\t\t\tBase at ");
  print_tuple(&r->base, 0);
  more_printf(" of radius %.2f\n", r->radius1);
  more_printf("\t\t\tApex at ");
  print_tuple(&r->apex, 0);
  more_printf(" of radius %.2f\n", r->radius2);
  if (r->capped) more_printf("\t\t\twith capped ends,\n");
  // A subdivision of zero or less leaves the line out instead of printing the number.
  if (r->subdivision >= 1) more_printf("\t\t\twith a subdivision of %d\n", r->subdivision);
}

// Uses the same record type as spheres, cones and cylinders, but reads it differently: base is the
// centre, radius1 the inner radius and radius2 the outer one.
void list_disc(LX_Prim_Node* prim) {
  const auto* r = static_cast<const LX_SDC_Struct*>(prim->data);
  more_printf("\t\tDisc centered at ");
  print_tuple(&r->base, 1);
  // The lookup can give null, which %s must not receive, so an axis without a word prints as an
  // empty string.
  more_printf("\t\t\twith the surface normal parallel to the %s axis,\n", keyword(r->axis) ? keyword(r->axis) : "");
  more_printf("\t\t\ta spin angle of %g degrees,\n", r->angle);
  more_printf("\t\t\tand inner radius %.2f and outer radius %.2f,\n", r->radius1, r->radius2);
  more_printf(r->twist ? "\t\t\tthe 2D texture is twisted around the disc,\n"
                       : "\t\t\tthe 2D texture lies flat across the disc,\n");
  if (r->subdivision >= 1) more_printf("\t\t\twith a subdivision of %d\n", r->subdivision);
}

// Here base is the centre and radius1 the radius. The two subdivisions are independent, u in
// subdivision and v in subdivision2, and each is listed only when above zero.
void list_sphere(LX_Prim_Node* prim) {
  const auto* r = static_cast<const LX_SDC_Struct*>(prim->data);
  more_printf("\t\tSphere, spin angle = %g degrees,\n", r->angle);
  more_printf("\t\t\tof radius %.2f at ", r->radius1);
  print_vertex(&r->base, 1);
  if (r->subdivision > 0) more_printf("\t\t\twith a u subdivision override of %d\n", r->subdivision);
  if (r->subdivision2 > 0) more_printf("\t\t\twith a v subdivision override of %d\n", r->subdivision2);
  if (r->closed) more_printf("\t\t\tand the surface is closed\n");
  print_bb_info(prim->bbox);
}

void list_box_prism(std::int16_t kind, LX_Prim_Node* prim) {
  const auto* r = static_cast<const LX_Box_Struct*>(prim->data);
  more_printf(kind == LX_PRIM_BOX ? "\t\tBox" : "\t\tPrism");
  more_printf(": Width = %.2f, height = %.2f, depth = %.2f\n", r->width, r->height, r->depth);
  more_printf("\t\t\tLocated at: ");
  const LdHVector c = hv(r->centre);
  print_vertex(&c, 1);
  // Going through a 16-bit unsigned value first keeps a negative mask from being sign-extended: -1
  // prints as ffff, not ffffffff.
  more_printf("\t\t\tFace select mask (in hex) = %x\n", static_cast<unsigned>(static_cast<std::uint16_t>(r->face_mask)));
  print_bb_info(prim->bbox);
}

void list_rectangle(LX_Prim_Node* prim) {
  const auto* r = static_cast<const LX_Rectangle_Struct*>(prim->data);
  more_printf("\t\tRectangle:\n");
  more_printf("\t\t\tWidth = %g\n", r->width);
  more_printf("\t\t\tLength (height) = %g\n", r->length);
  more_printf("\t\t\tOffset = %g\n", r->offset);
  more_printf("\t\t\tCentered at: ");
  const LdHVector c = hv(r->centre);
  print_vertex(&c, 1);
  more_printf("\t\t\tAxis = %s", keyword(r->axis) ? keyword(r->axis) : "");
  more_printf("\n\t\t\tReverse = %s", r->reverse ? "on" : "off");
  more_printf("\n");
}

// Walks the vertex data list in stored order, so normals, colours, texture coordinates and
// tangents appear between the vertices just as they lie in the list.
void list_polygon(LX_Prim_Node* prim) {
  const auto* rec = static_cast<const LX_Polygon_Struct*>(prim->data);
  more_printf("\t\tPolygon.\n");
  // A null record gives an empty loop, leaving only the heading.
  for (const Data_Type* d = rec ? rec->list.head : nullptr; d; d = d->next) {
    const LdHVector v{d->values[0], d->values[1], d->values[2], d->values[3]};
    switch (d->kind) {
      case LX_DATA_VERTEX:
      case LX_DATA_NORMAL:
      case LX_DATA_TEXTURE:
        more_printf("\t\t\t");
        LX_Print_Keyword_Capitalised(d->kind);
        more_printf(" ");
        print_tuple(&v, 1);
        break;
      case LX_DATA_COLOR: {
        const LX_RGBA c{d->values[0], d->values[1], d->values[2], d->values[3]};
        more_printf("\t\t\tColour ");
        print_colour(&c, 1);
        break;
      }
      // A tangent takes two list nodes, U in this one and V in the one directly after it. Two
      // vertices with a tangent pair between them are four nodes but print as three lines.
      case LX_DATA_TANGENT: {
        more_printf("\t\t\t");
        LX_Print_Keyword_Capitalised(d->kind);
        more_printf(", U: ");
        print_tuple(&v, 0);
        if (d->next) {
          // Moving d here makes the loop's own step pass over the V node, which would otherwise be
          // listed again as the U of another tangent.
          d = d->next;
          const LdHVector w{d->values[0], d->values[1], d->values[2], d->values[3]};
          more_printf(", V: ");
          print_tuple(&w, 1);
        } else {
          // A U tangent at the end of the list has no partner, so the line is closed here.
          more_printf(".\n");
        }
        break;
      }
      // An unexpected kind is reported, and the rest of this polygon's data is left unlisted.
      default:
        LX_Default_Reached("list_polygon()");
        return;
    }
  }
}

// Prints the settings first, then one line per control point; only the first two values of each
// list node are used.
void list_revolve(LX_Prim_Node* prim) {
  const auto* r = static_cast<const LX_Revolve_Struct*>(prim->data);
  more_printf(r->centered ? "\t\tSurface of Revolution (centered).\n" : "\t\tSurface of Revolution.\n");
  more_printf("\t\t\tAngle of rotation = %g degrees.\n", r->angle);
  more_printf("\t\t\tSpline type = ");
  LX_Print_Keyword_Capitalised(r->spline_type);
  more_printf(". Tension = %g.\n", r->tension);
  if (r->rotation_subdivision > 0) more_printf("\t\t\twith a rotation subdivision of %d\n", r->rotation_subdivision);
  if (r->spline_subdivision > 0) more_printf("\t\t\twith a spline subdivision of %d\n", r->spline_subdivision);
  print_bb_info(prim->bbox);
  for (const Data_Type* d = r->list.head; d; d = d->next)
    more_printf("\t\t\tControl point %.4f %.4f\n", d->values[0], d->values[1]);
}

// Path vertices, contour vertices, scales, rotations and colours share one list and are printed in
// its order, so the listing shows where each scale, rotation or colour stands among the vertices.
void list_gencyl(LX_Prim_Node* prim) {
  const auto* g = static_cast<const LX_GenCyl_Struct*>(prim->data);
  more_printf("\t\tGeneralized cylinder.\n");
  more_printf("\t\t\tTwist value: %f\n", g->twist);
  if (g->capped) more_printf("\t\t\tThe ends are capped\n");
  if (g->path_subdivision > 0) more_printf("\t\t\tPath subdivision = %d\n", g->path_subdivision);
  if (g->contour_subdivision > 0) more_printf("\t\t\tContour subdivision = %d\n", g->contour_subdivision);
  more_printf("\t\t\tPath spline type = ");
  LX_Print_Keyword_Capitalised(g->path_spline_type);
  more_printf(". Tension = %g\n", g->path_tension);
  more_printf("\t\t\tContour spline type = ");
  LX_Print_Keyword_Capitalised(g->contour_spline_type);
  more_printf(". Tension = %g\n", g->contour_tension);
  more_printf("\t\t\tContour offsets: x = %g, y = %g\n", g->offset[0], g->offset[1]);
  for (const Data_Type* d = g->list.head; d; d = d->next) {
    // The kind decides how many of the values mean something: one for a rotation, two for a scale
    // or contour vertex, three for a path vertex and four for a colour.
    const float* v = d->values;
    switch (d->kind) {
      case LX_DATA_SCALE: more_printf("\t\t\tScale pair %.4f %.4f\n", v[0], v[1]); break;
      case LX_DATA_ROTATE: more_printf("\t\t\tContour rotation by %g degrees\n", v[0]); break;
      case LX_DATA_COLOR: {
        const LX_RGBA c{v[0], v[1], v[2], v[3]};
        more_printf("\t\t\tColour ");
        print_colour(&c, 1);
        break;
      }
      case LX_DATA_PATH: more_printf("\t\t\tPath Vertex %.4f %.4f %.4f\n", v[0], v[1], v[2]); break;
      case LX_DATA_CONTOUR: more_printf("\t\t\tContour vertex %.4f %.4f\n", v[0], v[1]); break;
      default:
        LX_Default_Reached("list_gencyl()");
        return;
    }
  }
}

namespace {

// The meaning of p1 depends on the basis: for a beta spline it is the bias and p2 the tension, for
// the other bases with a parameter it is the tension and p2 is ignored. An unknown basis prints no
// line and the patch listing carries on.
void print_patch_basis(std::int16_t basis, float p1, float p2) {
  switch (basis) {
    case LX_BASIS_BEZIER: more_printf("\t\t\tBezier spline.\n"); break;
    case LX_BASIS_BETA: more_printf("\t\t\tBeta spline. Bias = %.2f, tension = %.2f\n", p1, p2); break;
    case LX_BASIS_BETA2: more_printf("\t\t\tBeta-2 spline. Tension = %.2f\n", p1); break;
    case LX_BASIS_CARDINAL: more_printf("\t\t\tCardinal spline. Tension = %.2f\n", p1); break;
    case LX_BASIS_TENSION: more_printf("\t\t\tTensioned spline. Tension = %.2f\n", p1); break;
    default: break;
  }
}

}  // namespace

// Each dimension has its own basis, its own two parameters and its own subdivision, so u and v are
// listed separately before the knots.
void list_patch(LX_Prim_Node* prim) {
  const auto* p = static_cast<const LX_Patch_Struct*>(prim->data);
  more_printf("\t\t`u' dimension basis and parameters:\n");
  print_patch_basis(p->ubasis, p->u1, p->u2);
  more_printf("\t\t`v' dimension basis and parameters:\n");
  print_patch_basis(p->vbasis, p->v1, p->v2);
  if (p->usub > 0) more_printf("\t\t\tusing a `u' subdivision override value of %d\n", p->usub);
  if (p->vsub > 0) more_printf("\t\t\tusing a `v' subdivision override value of %d\n", p->vsub);
  more_printf("\t\t\t%d u points by %d v points.\n", p->nu, p->nv);
  print_bb_info(prim->bbox);
  // Widening nu before multiplying makes the product 64-bit, so large point counts cannot overflow
  // an int. A patch of 4 by 4 points lists 16 knots.
  const std::int64_t count = static_cast<std::int64_t>(p->nu) * p->nv;
  // Without a point array the counts above are still printed, but no knots follow.
  for (std::int64_t i = 0; p->points && i < count; ++i) {
    more_printf("\t\t\tknot ");
    const LdHVector v = hv(p->points[i]);
    print_vertex(&v, 1);
  }
}

// The radius is listed for a toroid only. A u or v subdivision of zero or less is shown as
// following the global setting, so that line is present either way.
void list_superquadric(LX_Prim_Node* prim) {
  const auto* q = static_cast<const LX_Superquadric_Struct*>(prim->data);
  more_printf("\t\tSuperquadric ");
  LX_Print_Keyword_Capitalised(q->model);
  more_printf("\n");
  print_bb_info(prim->bbox);
  if (q->model == LX_SUPERQ_TOROID) more_printf("\t\t\tRadius = %g\n", q->radius);
  if (q->usub > 0) more_printf("\t\t\tSubdivisions in U = %d\n", q->usub);
  else more_printf("\t\t\tSubdiv. in U set by global subdiv parameter\n");
  if (q->vsub > 0) more_printf("\t\t\tSubdivisions in V = %d\n", q->vsub);
  else more_printf("\t\t\tSubdiv. in V set by global subdiv parameter\n");
  more_printf("\t\t\te1 = %g, e2 = %g\n", q->e1, q->e2);
  more_printf("\t\t\tTwist = %g degrees, taper = %g\n", q->twist, q->taper);
  more_printf("\t\t\tu min = %g, u max = %g\n", q->umin, q->umax);
  more_printf("\t\t\tv min = %g, v max = %g\n", q->vmin, q->vmax);
  more_printf("\t\t\tScale factors = %g, %g, %g\n", q->scale[0], q->scale[1], q->scale[2]);
  if (q->closed) more_printf("\t\t\tSurface will be closed\n");
}

void list_userdefined_prim(LX_Prim_Node* prim) {
  const auto* u = static_cast<const LX_UserDefinedPrim_Struct*>(prim->data);
  more_printf("\t\tUser defined primitive,\n");
  more_printf("\t\t\tFunction callback address = %p\n", u->callback);
  // The two user words are shown as signed decimal numbers; the cast gives %ld the type it
  // requires.
  more_printf("\t\t\tUser-defined pointer # 1 = %ld\n", static_cast<long>(u->word1));
  more_printf("\t\t\tUser-defined pointer # 2 = %ld\n", static_cast<long>(u->word2));
}

// Picks the lister by kind, and each lister casts prim->data to its own record type without
// checking, so kind and data must agree. Cone with cylinder and box with prism share a lister,
// which therefore gets the kind as well.
void LX_List_Primitive(LX_Prim_Node* prim) {
  if (!prim->data && prim->kind != LX_PRIM_USERDEFINED) return;
  switch (prim->kind) {
    case LX_PRIM_CONE:
    case LX_PRIM_CYLINDER: list_cylcone(prim, prim->kind); break;
    case LX_PRIM_DISC: list_disc(prim); break;
    case LX_PRIM_SPHERE: list_sphere(prim); break;
    case LX_PRIM_BOX:
    case LX_PRIM_PRISM: list_box_prism(prim->kind, prim); break;
    case LX_PRIM_RECTANGLE: list_rectangle(prim); break;
    case LX_PRIM_POLYGON: list_polygon(prim); break;
    case LX_PRIM_REVOLVE: list_revolve(prim); break;
    case LX_PRIM_GENCYL: list_gencyl(prim); break;
    case LX_PRIM_PATCH: list_patch(prim); break;
    case LX_PRIM_SUPERQUADRIC: list_superquadric(prim); break;
    case LX_PRIM_USERDEFINED: list_userdefined_prim(prim); break;
    case LX_PRIM_INDEXEDPOLYGONS: list_indexedpolygons(prim); break;
    case LX_PRIM_NURBPATCH: list_nurb_patch(prim); break;
    // A kind without a case is reported under the name list_object(), not this function's name.
    default: LX_Report_Not_In_Build("list_object()", "the listing of this primitive kind"); break;
  }
}
