// The kit's text form of surfaces and curves, for diagnostic dumps.
#include <cstdio>
#include <memory>

#include "toolkit/nurbs/nlib_internal.h"
#include "toolkit/runtime/remote_io.h"

using namespace nlib;

namespace {

// Writes a surface, or an array of curves, to a named file as plain text: a header line, then
// knots one per line, then control points one per line. Both entry points check their input before
// opening the file and share the point and knot writers. The unique_ptr closes the stream on each
// return after a successful open.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

void put_point(std::FILE* f, const NL_HPoint& h) {
  auto value = [&](double v) {
    // Marker values are matched exactly and written as words; other values get 17 significant
    // digits, enough to read back the same double.
    if (v == NL_NOZ)
      std::fputs(" noz", f);
    else if (v == NL_NOWEIGHT)
      std::fputs(" now", f);
    else
      std::fprintf(f, " %.17g", v);
  };
  value(h.x), value(h.y), value(h.z), value(h.w);
  std::fputc('\n', f);
}

void put_knots(std::FILE* f, const char* name, const double* K, int count) {
  std::fprintf(f, "%s %d\n", name, count);
  for (int i = 0; i < count; ++i) std::fprintf(f, "%.17g\n", K[i]);
}

}  // namespace

int U_outsur(const NL_Surface* sur, const char* file_name) {
  if (!surface_ok(sur) || !file_name) return fail("U_OUTSUR", NL_ERR_INPUT);
  std::unique_ptr<std::FILE, FileCloser> f(LX_Stream_Or_Shortage(std::fopen(file_name, "w")));
  if (!f) return fail("U_OUTSUR", NL_ERR_INPUT);
  std::fprintf(f.get(), "surface n %d m %d p %d q %d rational %d\n", sur->n, sur->m, sur->p, sur->q, U_issurr(sur));
  // n and p are highest index and degree, so n = 3, p = 3 gives 8 knots.
  put_knots(f.get(), "u knots", sur->U, sur->n + sur->p + 2);
  put_knots(f.get(), "v knots", sur->V, sur->m + sur->q + 2);
  for (int i = 0; i <= sur->n; ++i) {
    std::fprintf(f.get(), "row %d\n", i);
    for (int j = 0; j <= sur->m; ++j) put_point(f.get(), sur->Pw[i][j]);
  }
  if (std::ferror(f.get())) return fail("U_OUTSUR", NL_ERR_INPUT);
  return 0;
}

int U_outcua(NL_Curve* const* curves, int n, const char* file_name) {
  if (!curves || n < 0 || !file_name) return fail("U_OUTCUA", NL_ERR_INPUT);
  // n is the last index, so 0 means one curve. Checking them all before fopen keeps a bad curve
  // from truncating an existing file.
  for (int k = 0; k <= n; ++k)
    if (!curve_ok(curves[k])) return fail("U_OUTCUA", NL_ERR_INPUT);
  std::unique_ptr<std::FILE, FileCloser> f(LX_Stream_Or_Shortage(std::fopen(file_name, "w")));
  if (!f) return fail("U_OUTCUA", NL_ERR_INPUT);
  for (int k = 0; k <= n; ++k) {
    const NL_Curve* c = curves[k];
    std::fprintf(f.get(), "curve %d n %d p %d rational %d\n", k, c->n, c->p, U_iscurr(c));
    put_knots(f.get(), "knots", c->U, c->n + c->p + 2);
    for (int i = 0; i <= c->n; ++i) put_point(f.get(), c->Pw[i]);
  }
  if (std::ferror(f.get())) return fail("U_OUTCUA", NL_ERR_INPUT);
  return 0;
}
