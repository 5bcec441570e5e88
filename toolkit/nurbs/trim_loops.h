// Inside the NURBS kit: trim loops as closed polylines in (u, v), the rules
// the trimmed tessellation, the usability check of trim loops and the loops
// made from curves in space share.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "toolkit/nurbs/nlib_internal.h"

namespace nlib {

using UV = std::array<double, 2>;

// Budget of the points all the loops of one request may flatten into.
inline constexpr std::size_t kMaxLoopPoints = std::size_t{1} << 17;

// Trim curves flattened into polylines whose images on the surface keep
// within epc of the curve's own.
struct Flattener {
  const NL_Surface& sur;
  double epc;
  std::size_t budget = kMaxLoopPoints;  // of all the points it makes
  std::size_t made = 0;
  bool exhausted = false;

  // The curve from its start to its end, appended to out.
  bool flatten(const NL_Curve& cur, std::vector<UV>& out);
};

double uv_distance(const UV& a, const UV& b);

// Repeated points of a closed loop add nothing.
void drop_repeats(std::vector<UV>& loop);

// One closed loop from a chain of curves. Gaps up to gap_tol are closed.
// Curves given backwards are turned, and a loop whose curves meet end to
// end in another order than listed is chained by their ends. A corner of
// the loop (an end of a curve, or where a curve turns at a knot) that lies
// on another part of the loop within gap_tol becomes a point of that part:
// the loop touches itself there. Such corners are looked for only in a loop
// that would otherwise cross itself.
bool build_loop(Flattener& fl, NL_Curve* const* curves, int last, double gap_tol, std::vector<UV>& loop);

// True when loops cross or overlap, one another or themselves. Where a loop
// passes one point twice (or two loops share one), it crosses there only
// when its two ways through the point interleave around it.
bool loops_cross(const std::vector<std::vector<UV>>& loops);

}  // namespace nlib
