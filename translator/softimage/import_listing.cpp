// The debug listing's dumps of the records the walk meets: patches, NURBS
// surfaces and curves, faces and splines, line by line as the listing has
// always shown them so that two listings compare.
#include "translator/softimage/import_listing.h"

#include <cstdio>

#include "dbdk/dk_face.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_nurbs.h"
#include "dbdk/dk_patch.h"
#include "dbdk/dk_spline.h"
#include "translator/softimage/soft_import.h"

namespace {

// Writes records of the import walk as text to the debug listing, the stdio stream soft_debug_fp.
// The soft_dump functions return at once while that stream is closed, so the walk can call them
// without checking. Small helpers share the repeated blocks: code names, approximation settings,
// knot vectors and point lists. Faces and trimmed surfaces hand their curves to the curve and
// spline dumps with a tab prefix that sets the nesting depth. Two listings are meant to be
// compared as text, so labels, number formats and line order are part of the result.
void named(std::FILE* f, int value, int first, const char* const* names, int count) {
  // first is the code of names[0]: with first 1, value 2 picks names[1]. A value outside the table
  // writes nothing, which also keeps the index in bounds.
  if (value >= first && value < first + count) std::fputs(names[value - first], f);
}

// The position in a table is the stored code less the first code passed to named(), so the entries
// can't be reordered. Each name carries its own line end, because the callers print the label
// without one.
const char* const kSplineTypes[] = {"Linear\n", "Bezier\n", "B-Spline\n", "Cardinal\n"};
const char* const kUniformity[] = {"Uniform\n", "Open uniform\n", "Non-uniform\n", "Chord length\n",
                                   "Centripetal\n"};
// Codes for this table and the two below start at 1, so their callers pass 1 as first; the two
// tables above start at 0.
const char* const kApproximation[] = {"Parametric\n", "Spacial\n", "Curvature\n"};
const char* const kConstraints[] = {"C0\n", "C1\n", "C2\n", "G1\n", "G2\n"};
const char* const kSegments[] = {"Bezier curve\n", "Bezier linear\n", "Bezier arc\n"};

// The codes are 1, 2 and 4, with no 3, hence tests instead of a table. Any other value writes
// nothing, which is why soft_dump_nurb_curve checks the value itself before it calls this.
void closing(std::FILE* f, int info) {
  if (info == 1) std::fputs("Normal\n", f);
  if (info == 2) std::fputs("Preserved\n", f);
  if (info == 4) std::fputs("Linear\n", f);
}

// Carries the settings that patches and NURBS surfaces both hold, so one function prints them.
// Callers fill it by position in braces; swapping two fields of the same type would still compile
// and print values under the wrong labels.
struct Approximation {
  int view_dependent;
  float spacial, curv_u, curv_v;
  int rec_min, rec_max, recursion;
};

void dump_approximation(std::FILE* f, const Approximation& a, const char* P) {
  std::fprintf(f, "%sMentalRay approximation flags:\n", P);
  // Both format strings take the same single argument, the prefix; a changed text must keep
  // exactly one %s.
  std::fprintf(f, a.view_dependent ? "%s\tPixel-space view dependency\n" : "%s\tCamera-space view dependency\n", P);
  std::fprintf(f, "%s\tMaximum angle length = %g\n", P, double{a.spacial});
  std::fprintf(f, "%s\tu curvature = %g\n", P, double{a.curv_u});
  std::fprintf(f, "%s\tv curvature = %g\n", P, double{a.curv_v});
  std::fprintf(f, "%s\tMinimum recursivity = %d\n", P, a.rec_min);
  std::fprintf(f, "%s\tMaximum recursivity = %d\n", P, a.rec_max);
  std::fprintf(f, a.recursion ? "%s\tRecursion is enabled\n" : "%s\tRecursion is not enabled\n", P);
}

// Prints one knot vector with the rule for its length. An open curve of order 4 with 7 points
// should have 7+4-2 = 9 knots, a closed one 7+1 = 8. count is printed as stored and not checked
// against the rule.
void dump_knots(std::FILE* f, int order, int points, int count, const double* knots, double start, double end,
                bool closed, const char* P) {
  std::fprintf(f, closed ? "%sCurve is closed\n" : "%sCurve is open\n", P);
  std::fprintf(f, "%sOrder = %ld (degree+1)\n", P, long{order});
  std::fprintf(f, "%sNumber of knot points = noPoints = %ld\n", P, long{points});
  if (closed)
    std::fprintf(f, "%sNumber of knots = 'noKnots' = noPoints+1 = %ld\n", P, long{count});
  else
    std::fprintf(f, "%sNumber of knots = 'noKnots' = (noPoints+order-2) = %ld\n", P, long{count});
  std::fprintf(f, "%sKnot vector:\n", P);
  // Without a knot array the heading stands alone.
  for (int i = 0; knots && i < count; ++i) std::fprintf(f, "%s\t#%d = %g\n", P, i, knots[i]);
  // start and end come from the record; the labels merely tell which knots they correspond to. For
  // the open curve of order 4 with 9 knots these are knots[2] and knots[6].
  if (closed) {
    std::fprintf(f, "%sStart = 'Knots[0]' = %g \n", P, start);
    std::fprintf(f, "%sEnd = 'knots[noKnots-1]' = %g\n", P, end);
  } else {
    std::fprintf(f, "%sStart = 'knots[order-2]' = %g \n", P, start);
    std::fprintf(f, "%sEnd = 'knots[noKnots-order+1]' = %g\n", P, end);
  }
}

// Lists control points from #0. Rational points get their weight w as a fourth number; a null
// array or a count of 0 prints nothing.
void dump_points(std::FILE* f, const DK_NurbsPoint* points, long count, bool rational, const char* P) {
  for (long i = 0; points && i < count; ++i) {
    const DK_NurbsPoint& p = points[i];
    if (rational)
      std::fprintf(f, "%s\t#%d = (%g, %g, %g, %g)\n", P, static_cast<int>(i), p.x, p.y, p.z, p.w);
    else
      std::fprintf(f, "%s\t#%d = (%g, %g, %g)\n", P, static_cast<int>(i), p.x, p.y, p.z);
  }
}

}  // namespace

// The model serves just for the heading: without one, or without a valid name, the plain heading
// is written and the patch is dumped the same way.
void soft_dump_bicubic_patch(const DK_Patch* p, const DK_Model* model) {
  std::FILE* f = soft_debug_fp;
  if (!f || !p) return;
  if (model && soft_valid_name(model->name))
    std::fprintf(f, "\nBicubic patch, name = '%s'\n", model->name);
  else
    std::fputs("\nBicubic patch:\n", f);
  std::fputs("\tu spline type = ", f);
  named(f, p->utype, 0, kSplineTypes, 4);
  std::fputs("\tv spline type = ", f);
  named(f, p->vtype, 0, kSplineTypes, 4);
  std::fprintf(f, "\tu close flag = %d, v close flag = %d\n", p->uclose, p->vclose);
  std::fprintf(f, "\tu drawing step = %d, v drawing step = %d\n", p->ustep, p->vstep);
  std::fprintf(f, "\tu curve drawn = %d, v curve drawn = %d\n", p->ucurve, p->vcurve);
  std::fprintf(f, "\tu tension = %f, v tension = %f\n", double{p->utension}, double{p->vtension});
  std::fputs("\tAutomatic closing flags:\n", f);
  std::fprintf(f, "\t\tuBottom = %d\n\t\tvBottom = %d\n\t\tuTop = %d\n\t\tvTop = %d\n", p->ubottom, p->vbottom,
               p->utop, p->vtop);
  std::fprintf(f, "\tFaceted flags = %d\n", p->field16);
  std::fprintf(f, "\tDimensions: u x v = %ld x %ld\n", long{p->upoint}, long{p->vpoint});
  std::fputs("\tControl points:\n", f);
  // The points lie in one flat array, so a 4 x 5 patch lists #0 to #19. A dimension of 0 or less,
  // or a missing array, makes the count 0 and the loop is skipped. The first factor is widened to
  // long before the multiplication.
  const long count = p->upoint > 0 && p->vpoint > 0 && p->controlPoints ? long{p->upoint} * p->vpoint : 0;
  for (long i = 0; i < count; ++i)
    std::fprintf(f, "\t\t#%d = (%g, %g, %g)\n", static_cast<int>(i), double{p->controlPoints[i][0]},
                 double{p->controlPoints[i][1]}, double{p->controlPoints[i][2]});
  dump_approximation(f, {p->viewDep, p->spacial, p->curv_u, p->curv_v, p->recMin, p->recMax, p->recursion}, "\t");
  std::fputs("\tSoftImage patch approximation type = ", f);
  named(f, p->approx_type, 1, kApproximation, 3);
}

// P starts each line, so the same dump serves trim curves four tabs deep and face curves two tabs
// deep.
void soft_dump_nurb_curve(const DK_NurbsCrv* c, const char* P) {
  std::FILE* f = soft_debug_fp;
  if (!f || !c) return;
  std::fprintf(f, "%sKnot vector of curve:\n", P);
  // The knot block sits one tab deeper than the curve. The string has to be a named local, as
  // dump_knots works on its character pointer.
  const std::string inner = std::string(P) + "\t";
  dump_knots(f, c->order, c->noPoints, c->noKnots, c->knots, c->start, c->end, c->closed != 0, inner.c_str());
  std::fprintf(f, "%sNumber of display steps = %ld\n", P, long{c->noStep});
  std::fprintf(f, "%sNumber of controls points = dir.noPoints = %ld\n", P, long{c->noPoints});
  dump_points(f, c->points, c->noPoints, c->rational != 0, P);
  std::fprintf(f, c->rational ? "%sNURB control points are rational\n" : "%sNURB control points are not rational\n", P);
  std::fprintf(f, "%sUniformity (knot parameterization) = ", P);
  named(f, c->uniformity, 0, kUniformity, 5);
  std::fprintf(f, "%sCurve closing info = ", P);
  // Tested before the call since closing() is silent on other codes; here an unfamiliar code is
  // shown with its number.
  if (c->closeInfo == 1 || c->closeInfo == 2 || c->closeInfo == 4)
    closing(f, c->closeInfo);
  else
    std::fprintf(f, "Unknown (type = %d)\n", c->closeInfo);
}

// U and V have separate knot vectors, while the control points form a single list of totalPoints
// entries shared by both directions.
void soft_dump_nurb_patch(const DK_NurbsSrf* s) {
  std::FILE* f = soft_debug_fp;
  if (!f || !s) return;
  std::fputs("\nNURB patch:\n", f);
  std::fputs("\tU Knots:\n", f);
  dump_knots(f, s->u.order, s->u.noPoints, s->u.noKnots, s->u.knots, s->u.start, s->u.end, s->u.closed != 0, "\t\t");
  std::fputs("\tV Knots:\n", f);
  dump_knots(f, s->v.order, s->v.noPoints, s->v.noKnots, s->v.knots, s->v.start, s->v.end, s->v.closed != 0, "\t\t");
  std::fprintf(f, "\tNumber of controls points = %ld\n", long{s->totalPoints});
  dump_points(f, s->points, s->totalPoints, s->rational != 0, "\t");
  std::fputs(s->rational ? "\tNURB control points are rational\n" : "\tNURB control points are not rational\n", f);
  std::fprintf(f, "\tFlag = %ld\n", long{s->flag});
  std::fputs("\tUniformity (knot parameterization) = ", f);
  named(f, s->uniformity, 0, kUniformity, 5);
  std::fputs("\tU closing info = ", f);
  closing(f, s->closeInfo[0]);
  std::fputs("\tV closing info = ", f);
  closing(f, s->closeInfo[1]);
  std::fprintf(f, "\tAutomatic capping flags:\n\t\tuBottom = %d\n\t\tvBottom = %d\n\t\tuTop = %d\n\t\tvTop = %d\n",
               s->bottom[0], s->bottom[1], s->top[0], s->top[1]);
  // The same field as the Flag line further up, shown under a second label, so both lines change
  // together.
  std::fprintf(f, "\tTrim curve info:\n\t\tAuto-border = %d\n", s->flag);
  std::fprintf(f, "\t\tuNoStep = u wireframe, shades & rendering step = %ld\n", long{s->noStep[0]});
  std::fprintf(f, "\t\tvNoStep = v wireframe, shades & rendering step = %ld\n", long{s->noStep[1]});
  std::fprintf(f, "\t\tuCurve = number of drawing curve = %d\n", s->curve[0]);
  std::fprintf(f, "\t\tvCurve = number of drawing curve = %d\n", s->curve[1]);
  std::fprintf(f, "\t\tNumber of trims = %ld\n", long{s->nbTrims});
  // Trims and their component curves are numbered from 1, unlike points and knots, which start at
  // #0.
  for (int t = 0; s->trims && t < s->nbTrims; ++t) {
    const DK_NurbsCompCrv* trim = s->trims[t];
    std::fprintf(f, "\t\tTrim curve # %d\n", t + 1);
    // The heading is already out, so a null entry keeps its number and the following trims are
    // still numbered by their place in the array.
    if (!trim) continue;
    if (trim->boundary) std::fputs("\t\t\tThe component curve is a boundary\n", f);
    std::fprintf(f, "\t\t\tNumber of points = noPoints = %ld\n", 0L);
    std::fprintf(f, "\t\t\tNumber of component curves = noCurves = %ld\n", long{trim->nbCurves});
    for (int c = 0; trim->curves && c < trim->nbCurves; ++c) {
      std::fprintf(f, "\t\t\tComponent curve # %d\n", c + 1);
      soft_dump_nurb_curve(trim->curves[c], "\t\t\t\t");
    }
  }
  dump_approximation(f, {s->viewDep, s->spacial, s->curv_u, s->curv_v, s->recMin, s->recMax, s->recursion}, "\t");
  std::fputs("\tSoftImage NURB patch approximation type = ", f);
  named(f, s->approx_type, 1, kApproximation, 3);
}

void soft_dump_face(const DK_Face* face) {
  std::FILE* f = soft_debug_fp;
  if (!f || !face) return;
  std::fputs("\nFace primitive:\n", f);
  // Any flag other than DK_FACE_SPLINE is treated as a NURBS face, and this choice decides which
  // of the record's lists are read.
  const bool spline = face->flag == DK_FACE_SPLINE;
  std::fputs(spline ? "\tThis is a spline surface (not a NURB surface)\n"
                    : "\tThis is a NURB surface (not a spline surface)\n",
             f);
  if (spline) {
    if (face->outline) {
      std::fputs("\tExterior contour spline curve:\n", f);
      soft_dump_spline(face->outline, "\t\t");
    }
    for (int i = 0; face->holes && i < face->nbHoles; ++i) {
      std::fprintf(f, "\tSpline hole curve # %d:\n", i + 1);
      soft_dump_spline(face->holes[i], "\t\t");
    }
    // A spline face ends here; the NURBS curve list below is read for the other kind alone.
    return;
  }
  for (int i = 0; face->curves && i < face->nbCurves; ++i) {
    std::fprintf(f, "\tNURB hole curve # %d:\n", i + 1);
    soft_dump_nurb_curve(face->curves[i], "\t\t");
  }
}

// Follows the next links and numbers the linked pieces from 1. A null spline needs no check of its
// own: the loop doesn't run.
void soft_dump_spline(const DK_Spline* spline, const char* P) {
  std::FILE* f = soft_debug_fp;
  if (!f) return;
  int number = 1;
  for (const DK_Spline* s = spline; s; s = s->next, ++number) {
    std::fprintf(f, "%sSpline curve sub-segment # %d\n", P, number);
    std::fprintf(f, "%s\tClose flag = %d\n", P, s->close);
    // Shown as an unsigned 16-bit value, so a stored -1 appears as 65535.
    std::fprintf(f, "%s\tDrawing step = %d\n", P, static_cast<int>(static_cast<unsigned short>(s->step)));
    std::fprintf(f, "%s\tCurve tension (cardinal) = %g\n", P, double{s->tension});
    std::fprintf(f, "%s\tSpline type = ", P);
    named(f, s->type, 0, kSplineTypes, 4);
    std::fprintf(f, "%s\tPhantom flag (extremity flag, see src code) = %d\n", P, s->phantom);
    std::fprintf(f, "%s\t%d spline keys:\n", P, s->nbKeys);
    for (int i = 0; s->keys && i < s->nbKeys; ++i) {
      const DK_SplineKey& k = s->keys[i];
      std::fprintf(f, "%s\tPosition = (%g,%g,%g)\n", P, double{k.position[0]}, double{k.position[1]},
                   double{k.position[2]});
      // Type 1 is Bezier in kSplineTypes. The other types print just position and flag for a key,
      // leaving out its neighbour points, constraint and segment type.
      if (s->type == 1) {
        std::fprintf(f, "%s\tPrevious (abs) point = (%g,%g,%g)\n", P, double{k.previous[0]}, double{k.previous[1]},
                     double{k.previous[2]});
        std::fprintf(f, "%s\tNext (abs) point = (%g,%g,%g)\n", P, double{k.next[0]}, double{k.next[1]},
                     double{k.next[2]});
        std::fprintf(f, "%s\tContraint = ", P);
        named(f, k.constraint, 1, kConstraints, 5);
        std::fprintf(f, "%s\tSegment type = ", P);
        named(f, k.segment, 1, kSegments, 3);
      }
      std::fprintf(f, "%s\tFlag = %d\n", P, k.flag);
    }
    std::fprintf(f, "%s\tKeyframed = %d\n", P, s->keyFrameFlag);
    std::fprintf(f, "%s\tDefault Bezier contraint = ", P);
    named(f, s->constraint, 1, kConstraints, 5);
    std::fprintf(f, "%s\tDefault Bezier segment type = ", P);
    named(f, s->segment, 1, kSegments, 3);
  }
  // Hands the buffered text to the system, so what was dumped up to here is in the listing even if
  // the program ends abruptly afterwards.
  std::fflush(f);
}
