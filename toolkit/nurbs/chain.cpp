// The order in which pieces of a curve listed out of chain order join end
// to end: the rule the trimmed tessellation and the IGES composite curve
// share for a loop whose curves meet in another order than listed.
#include <cmath>

#include "toolkit/nurbs/nlib.h"

namespace {

double gap(const NL_Chain_Ends& a, int a_end, const NL_Chain_Ends& b, int b_end) {
  return std::hypot(a.at[a_end][0] - b.at[b_end][0], a.at[a_end][1] - b.at[b_end][1]);
}

// From the first piece, taken as it stands or turned, each next the
// unused piece with an end nearest the chain's end.
bool chain_from(const std::vector<NL_Chain_Ends>& ends, double tol, bool first_reversed,
                std::vector<NL_Chain_Link>* order) {
  order->assign(1, {0, first_reversed});
  std::vector<bool> used(ends.size(), false);
  used[0] = true;
  for (std::size_t step = 1; step < ends.size(); ++step) {
    const NL_Chain_Link& last = order->back();
    const int tail = last.reversed ? 0 : 1;
    std::size_t best = ends.size();
    bool best_reversed = false;
    double nearest = tol;
    for (std::size_t i = 0; i < ends.size(); ++i) {
      if (used[i]) continue;
      for (int end = 0; end < 2; ++end) {
        const double d = gap(ends[static_cast<std::size_t>(last.piece)], tail, ends[i], end);
        if (d <= nearest) best = i, best_reversed = end == 1, nearest = d;
      }
    }
    if (best == ends.size()) return false;
    used[best] = true;
    order->push_back({static_cast<int>(best), best_reversed});
  }
  return true;
}

}  // namespace

bool N_chain_by_ends(const std::vector<NL_Chain_Ends>& ends, double tol, std::vector<NL_Chain_Link>* order) {
  order->clear();
  if (ends.empty() || !(tol >= 0.0)) return false;
  return chain_from(ends, tol, false, order) || chain_from(ends, tol, true, order);
}
