// Diagnostics of NURB patches as the NURBS kit sees them: the test of one
// trim loop for zero area and self-intersection, the kit's text dump of a
// patch (and of every patch of the scene) and the tessellated trim curves
// of a patch. Dumps go to the current folder (a script's own folder when a
// script asks for them) under the fixed names "obj<n>_sur", "obj<n>_o<k>"
// and "obj<n>_i<k>".
#include <cstdio>
#include <string>
#include <vector>

#include "toolkit/geometry/nurb_kit_view.h"
#include "toolkit/geometry/nurb_patch.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/runtime/write_fence.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Three kit memories are started and ended as one, so a function with several early returns ends
// them on each. Curves and arrays the kit places in them may be used only while this object lives.
struct Memories {
  NL_Memory surface, curves, work;
  Memories() {
    N_inurbs(&surface);
    N_inurbs(&curves);
    N_inurbs(&work);
  }
  ~Memories() {
    N_enurbs(&surface);
    N_enurbs(&curves);
    N_enurbs(&work);
  }
};

// Appends a loop file to the dump under its heading; false when it does not open.
bool append_loop(std::FILE* dump, const std::string& loop_file, const char* kind, int number) {
  std::FILE* in = LX_Stream_Or_Shortage(std::fopen(loop_file.c_str(), "rb"));
  if (!in) return false;
  std::fprintf(dump, "\n---------------------------------------------------------------------------\n");
  std::fprintf(dump, " %s trim loop # %d\n", kind, number);
  std::fprintf(dump, "---------------------------------------------------------------------------\n\n");
  std::vector<char> block(32768);
  std::size_t n;
  bool ok = true;
  // A short write is remembered, but the copy runs on to the end of the loop file, so that there
  // is a single place where it is closed.
  while ((n = std::fread(block.data(), 1, block.size(), in)) > 0)
    if (std::fwrite(block.data(), 1, n, dump) != n) ok = false;
  std::fclose(in);
  return ok;
}

}  // namespace

// The loop's curves are sampled into one flat polygon, whose area is tested first and whose
// segments are then compared in pairs. Both answers are cleared at the start, so a loop number out
// of range reports neither fault, and a degenerate loop is not examined for crossings.
void NLib_CheckTrimCurve(int, const LX_NurbPatch_Struct* patch, std::int16_t loop, std::int16_t* degenerate,
                         std::int16_t* self_intersecting) {
  *degenerate = 0;
  *self_intersecting = 0;
  if (!patch->loops || loop < 0 || loop >= patch->loop_count) return;
  Memories mem;
  std::vector<LdHVector> polygon;
  for (const LX_NurbCurve_Struct* c = patch->loops[loop]; c; c = c->next) {
    NL_Curve curve;
    // A curve that does not convert adds no samples; the polygon then runs straight from the curve
    // before it to the one after.
    if (LX_ConvertLumoraCurve2NLibCurve(c, &curve, &mem.curves)) continue;
    const int p = curve.p, n = curve.n;
    const double* t = curve.U;
    auto sample = [&](double at) {
      NL_Point3 q{};
      if (N_curevn(&curve, at, 2, &q) == 0)
        polygon.push_back({static_cast<float>(q.x), static_cast<float>(q.y), 0.0f, 1.0f});
    };
    // Sampling starts at t[p + 1], leaving out the domain's start t[p]: where curves meet end to
    // end, the neighbouring curve already gave that point. For p = 1, n = 2 and knots 0 0 1 2 2
    // the samples are 1, 1.25, 1.5, 1.75 and 2.
    for (int i = p + 1; i <= n + 1; ++i) {
      sample(t[i]);
      if (i <= n)
        for (double f : {0.25, 0.5, 0.75}) sample(t[i] + f * (t[i + 1] - t[i]));
    }
  }
  if (polygon.empty()) return;
  // The area function takes a 16-bit count, so a longer polygon is judged by its first 32767
  // samples.
  const auto count = static_cast<std::int16_t>(polygon.size() > 32767 ? 32767 : polygon.size());
  if (compute_2d_concave_poly_area(polygon.data(), count) < 1e-8f) {
    *degenerate = 1;
    return;
  }
  if (count < 5) return;
  auto same = [](const LdHVector& a, const LdHVector& b) { return a.x == b.x && a.y == b.y; };
  for (int j = 0; j <= count - 4; ++j) {
    // Neighbouring segments share an end point and would count as touching, so k starts two
    // further on. With 5 samples exactly one pair is compared, 0-1 against 2-3.
    for (int k = j + 2; k <= count - 3; ++k) {
      const LdHVector &a = polygon[j], &b = polygon[j + 1], &c = polygon[k], &d = polygon[k + 1];
      const double s1[2] = {a.x, a.y}, e1[2] = {b.x, b.y}, s2[2] = {c.x, c.y}, e2[2] = {d.x, d.y};
      // Two segments with an equal end point count as meeting at once; the kit's intersection test
      // is asked only when all four comparisons fail.
      if (same(a, c) || same(a, d) || same(b, c) || same(b, d) || G_dolsin(s1, e1, s2, e2, 1e-12)) {
        *self_intersecting = 1;
        return;
      }
    }
  }
}

// The kit writes the surface to its file, then each trim loop to a file of its own, which is
// copied onto the end of the surface file. The counter moves on only when all of this succeeded,
// so after a failure the next patch takes the same number and file names.
void NLib_ListNURBData2File(LX_Prim_Node*, const LX_NurbPatch_Struct* patch, std::int16_t* counter, int own) {
  Memories mem;
  LX_Nurb_Kit_View kv;
  if (LX_ConvertLumoraNURBS2NLib(patch, kv, &mem.surface, &mem.curves)) return;
  double epc = 0, eps = 0;
  if (LX_Nurb_Tolerances(patch, kv.surface, own, &epc, &eps)) return;
  const double tol = 1e-9;
  more_printf("epc = %lg, eps =%lg, tol = %lg\n", epc, eps, tol);
  const int number = *counter;
  const std::string surface_file = "obj" + std::to_string(number) + "_sur";
  // Each file judged where it leads, as a script's every file is.
  constexpr const char* kCaller = "NLib_ListNURBData2File()";
  // This has to be asked before U_outsur, which is given the bare name and writes the file by
  // itself.
  if (LX_Refuse_Fenced_Write(kCaller, surface_file)) return;
  U_outsur(&kv.surface, surface_file.c_str());
  // Opened for appending, because the kit's surface text is already in the file and must stay
  // ahead of the loops.
  std::FILE* dump = LX_Stream_Or_Shortage(std::fopen(surface_file.c_str(), "ab"));
  if (!dump) return;
  bool ok = std::fprintf(dump, "epc = %lg, eps =%lg, tol = %lg\n", epc, eps, tol) > 0;
  for (int i = 0; ok && i < kv.outer_count; ++i) {
    const std::string name = "obj" + std::to_string(number) + "_o" + std::to_string(i + 1);
    if (LX_Refuse_Fenced_Write(kCaller, name)) {
      ok = false;
      break;
    }
    U_outcua(kv.outer[i], 0, name.c_str());
    ok = append_loop(dump, name, "Outer", i + 1);
  }
  // inner_counts holds a highest index, not a count: 0 means one inner loop, and -1 stands for
  // none and keeps the loop below from running.
  const int holes = kv.outer_count > 0 && kv.inner && kv.inner[0] ? kv.inner_counts[0] : -1;
  for (int j = 0; ok && j <= holes; ++j) {
    const std::string name = "obj" + std::to_string(number) + "_i" + std::to_string(j + 1);
    if (LX_Refuse_Fenced_Write(kCaller, name)) {
      ok = false;
      break;
    }
    U_outcua(kv.inner[0][j], kv.inner_curves[0][j], name.c_str());
    ok = append_loop(dump, name, "Inner", j + 1);
  }
  // Buffered text may reach the disk only at the close, so a failure here counts as a failed dump
  // as well.
  if (std::fclose(dump) != 0) ok = false;
  if (ok) ++*counter;
}

// One counter serves the whole walk, so patches are numbered from 1 across all objects and not
// afresh in each. A scene must be current, as curr_scene is followed without a test.
void LX_ListNlib_NURBData2File() {
  std::int16_t counter = 1;
  for (Comm_Type* o = curr_scene->objects.head; o; o = o->next)
    for (LX_Prim_Node* p = LX_Object_Of(o)->primitives; p; p = p->next)
      if (p->kind == LX_PRIM_NURBPATCH && p->data) {
        const auto* patch = static_cast<const LX_NurbPatch_Struct*>(p->data);
        // The last argument is 1 for a patch in adaptive mode and 0 otherwise; it is passed on to
        // the tolerance calculation.
        NLib_ListNURBData2File(p, patch, &counter, patch->mode == LX_NURB_MODE_ADAPTIVE ? 1 : 0);
      }
}

void NLib_ListTesselatedTrimCurvesToFile(const char* file_name, int, const LX_NurbPatch_Struct* patch, int own) {
  // The file is opened before the patch is converted, so a patch that fails to convert leaves an
  // empty file in place of any earlier contents.
  std::FILE* out = LX_Stream_Or_Shortage(std::fopen(file_name, "w"));
  if (!out) return;
  Memories mem;
  LX_Nurb_Kit_View kv;
  double epc = 0, eps = 0;
  if (LX_ConvertLumoraNURBS2NLib(patch, kv, &mem.surface, &mem.curves) == 0 &&
      LX_Nurb_Tolerances(patch, kv.surface, own, &epc, &eps) == 0) {
    auto curve_points = [&](const NL_Curve* curve) {
      double *u = nullptr, *v = nullptr;
      int last = -1;
      // On success last is the highest index of u and v, hence the <= below. If the kit fails, the
      // curve's heading stays in the file with no points under it.
      if (N_tesptc(&kv.surface, curve, epc, &u, &v, &last, &mem.work) != 0) return;
      for (int k = 0; k <= last; ++k) std::fprintf(out, "\t(%g, %g, %g)\n", u[k], v[k], 0.0);
    };
    for (int i = 0; i < kv.outer_count; ++i) {
      std::fprintf(out, "Boundary loop:\n\n");
      // outer_count is a true count, but outer_curves[i] is the highest curve index of loop i, so
      // a value of 0 still means one curve to list.
      for (int c = 0; c <= kv.outer_curves[i]; ++c) {
        std::fprintf(out, "Boundary trim loop %d, tesselated curve:\n\n", i);
        curve_points(kv.outer[i][c]);
      }
    }
    const int holes = kv.outer_count > 0 && kv.inner && kv.inner[0] ? kv.inner_counts[0] : -1;
    // Loops are numbered from 0 in these headings, while the kit dump above numbers its loops from
    // 1.
    for (int i = 0; i <= holes; ++i) {
      std::fprintf(out, "Inner loop:\n\n");
      for (int c = 0; c <= kv.inner_curves[0][i]; ++c) {
        std::fprintf(out, "Inner trim loop %d, tesselated curve:\n\n", i);
        curve_points(kv.inner[0][i][c]);
      }
    }
  }
  std::fclose(out);
}
