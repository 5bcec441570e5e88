// Fuzz harness of the NURBS kit with the data an IGES file hands it: a
// rational B-spline curve (126) and surface (128) from the input, every
// count and value as read (bytes for counts, raw little-endian doubles for
// values, zeros once the input ends). The curve goes through the curve
// tools and, as a hole in parameter space, through both tessellators.
#include <cstdint>
#include <cstring>
#include <vector>

#include "toolkit/nurbs/nlib.h"

namespace {

// One Cursor walks the input front to back and is shared by the curve reader, the surface reader
// and the driver, so the order of the reads decides what each byte means. What the readers build
// is allocated from one NL_Memory, opened before the first read and closed after the last use. A
// refused curve does not end the run: the surface is still read and tessellated, only without a
// hole.
struct Cursor {
  const std::uint8_t* data;
  std::size_t size;
  std::uint8_t byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  double real() {
    double v = 0;
    if (size >= sizeof v) {
      std::memcpy(&v, data, sizeof v);
      data += sizeof v;
      size -= sizeof v;
    } else {
      // A tail shorter than a double is dropped, so later byte reads give zero as well.
      size = 0;
    }
    return v;
  }
};

// Counts as a file gives them: a byte, with 255 meaning "very large".
int count(Cursor& in) {
  // Bytes 0 and 1 give -2 and -1, byte 2 gives 0 and byte 254 gives 252, so negative counts come
  // up too.
  const int b = in.byte();
  return b == 255 ? 1 << 30 : b - 2;
}

bool curve(Cursor& in, NL_Curve* out, NL_Memory* mem) {
  const int k = count(in), m = count(in);
  const bool uv = in.byte() & 1;
  // k is the last point index and m the degree: k = 4 and m = 1 need 7 knots. The sum is widened
  // first because two counts of 1 << 30 exceed an int.
  const long knots = static_cast<long>(k) + m + 2;
  if (k < 0 || m < 0 || k >= (1 << 30)) {
    // Refused sizes must fail without reading the arrays.
    double none[1] = {0};
    NL_Point3 p{0, 0, 0};
    double range[2] = {0, 1};
    N_igs126(k, m, none, none, &p, range, out, mem);
    return false;
  }
  // Bounds the vectors below; a huge m with a small k also ends here.
  if (knots > 200) return false;
  std::vector<double> U(knots), W(k + 1);
  std::vector<NL_Point3> P(k + 1);
  for (double& v : U) v = in.real();
  for (double& v : W) v = in.real();
  // Braced initializers run left to right, which fixes the byte order. A parameter-space point
  // takes NL_NOZ for z and consumes no input for it.
  for (NL_Point3& p : P) p = {in.real(), in.real(), uv ? NL_NOZ : in.real()};
  double range[2] = {in.real(), in.real()};
  return N_igs126(k, m, U.data(), W.data(), P.data(), range, out, mem) == 0;
}

bool surface(Cursor& in, NL_Surface* out, NL_Memory* mem) {
  // The remainder keeps the sign, so negative counts survive to the check below. Byte 255 gives 0
  // for k1 or k2 and 4 for m1 or m2.
  const int k1 = count(in) % 8, k2 = count(in) % 8, m1 = count(in) % 6, m2 = count(in) % 6;
  if (k1 < 0 || k2 < 0 || m1 < 0 || m2 < 0) return false;
  std::vector<double> U(k1 + m1 + 2), V(k2 + m2 + 2);
  for (double& v : U) v = in.real();
  for (double& v : V) v = in.real();
  double** W = S_getr2d(k1, k2, mem);
  NL_Point3** P = S_getp2d(k1, k2, mem);
  if (!W || !P) return false;
  for (int i = 0; i <= k1; ++i)
    for (int j = 0; j <= k2; ++j) {
      W[i][j] = in.real();
      P[i][j] = {in.real(), in.real(), in.real()};
    }
  double ur[2] = {in.real(), in.real()}, vr[2] = {in.real(), in.real()};
  return N_igs128(k1, k2, m1, m2, U.data(), V.data(), W, P, ur, vr, out, mem) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Cursor in{data, size};
  NL_Memory mem;
  N_inurbs(&mem);
  mem.ceiling = std::size_t{256} << 20;
  NL_Curve c, r, a, b, joined;
  NL_Surface s;
  const bool have_curve = curve(in, &c, &mem);
  if (have_curve) {
    N_currev(&c, &r, &mem);
    // Splits at the middle of the domain, which runs from U[p] to U[n + 1].
    N_toocsp(&c, 0.5 * (c.U[c.p] + c.U[c.n + 1]), &a, &b, &mem);
    NL_Curve* parts[2] = {&c, &r};
    N_igs102(1, parts, 2, 1e-6, &joined, &mem, &mem);
    NL_Curve reduced;
    N_toocra(&c, 1e-3, &reduced);
    N_curunc(&r);
  }
  if (surface(in, &s, &mem)) {
    NL_Point3 p, su, sv, n;
    N_surnor(&s, s.U[s.p], s.V[s.q], 1, 1, &p, &su, &sv, &n);
    // s is both source and result, so its knots must be read for the trim corners after this call.
    N_toosra(&s, 1e-3, 3, &s);
    const double eps = 0.001 + (in.byte() / 255.0);
    // Sizes are highest indexes, as with S_getr2d(k1, k2) above: 0 asks for one entry.
    NL_Curve** loop = S_getcua(0, &mem);
    NL_Curve*** holes = S_getcub(0, &mem);
    NL_Curve**** inner = S_getcuc(0, &mem);
    int* outer_counts = S_geti1d(0, &mem);
    int* inner_counts = S_geti1d(0, &mem);
    int** inner_curve_counts = S_geti1p(0, &mem);
    int* hole_counts = S_geti1d(0, &mem);
    NL_Curve box;
    const double u0 = s.U[s.p], u1 = s.U[s.n + 1], v0 = s.V[s.q], v1 = s.V[s.m + 1];
    // The outer trim is the whole domain as a closed polyline, the fifth corner repeating the
    // first.
    const NL_Point3 corners[] = {{u0, v0, NL_NOZ}, {u1, v0, NL_NOZ}, {u1, v1, NL_NOZ}, {u0, v1, NL_NOZ}, {u0, v0, NL_NOZ}};
    const double rk[] = {0, 0, 0.25, 0.5, 0.75, 1, 1}, rw[] = {1, 1, 1, 1, 1}, range[] = {0, 1};
    if (loop && holes && inner && outer_counts && inner_counts && inner_curve_counts && hole_counts &&
        N_igs126(4, 1, rk, rw, corners, range, &box, &mem) == 0) {
      NL_Curve** outer[1] = {loop};
      loop[0] = &box;
      outer_counts[0] = 0;
      inner[0] = holes;
      holes[0] = S_getcua(0, &mem);
      // These are last indexes too: 0 means one hole, -1 none.
      inner_counts[0] = have_curve && holes[0] ? 0 : -1;
      if (holes[0]) holes[0][0] = &c;
      hole_counts[0] = 0;
      inner_curve_counts[0] = hole_counts;
      for (auto* tess : {N_tessur, N_tesesu}) {
        double *u, *v;
        int last_vertex, *tri, last_tri, *t1, *t2, *t3, last;
        if (tess(&s, outer, inner, 0, outer_counts, inner_counts, inner_curve_counts, eps, eps, 1e-9, &u, &v,
                 &last_vertex, &tri, &last_tri, &mem) == 0 &&
            N_tesbat(tri, last_tri, last_vertex, &t1, &t2, &t3, &last, &mem) == 0) {
          for (int i = 0; i <= last_vertex && i < 64; ++i) N_surnor(&s, u[i], v[i], 1, 1, &p, &su, &sv, &n);
        }
      }
    }
  }
  // Comes last, since the curves, surface and triangles used above depend on mem.
  N_enurbs(&mem);
  return 0;
}
