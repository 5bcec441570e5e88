// Shared by the NURBS kit's tests: a work memory per test, curves and
// surfaces from plain values, the loop arrays and meshes of the trimmed
// tessellation, and the scipy/numpy/gmsh reference script.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/nurbs/nlib.h"

namespace nurbs_test {

struct Memory {
  NL_Memory mem;
  Memory() { N_inurbs(&mem); }
  ~Memory() { N_enurbs(&mem); }
  NL_Memory* operator&() { return &mem; }
};

using P4 = std::array<double, 4>;  // Euclidean x, y, z and weight

// A curve from Euclidean points and weights (weight NL_NOWEIGHT: none).
inline NL_Curve curve(NL_Memory* mem, int p, const std::vector<double>& U, const std::vector<P4>& P) {
  NL_Curve c;
  U_inicur(&c);
  c.p = static_cast<short>(p);
  c.n = static_cast<int>(P.size()) - 1;
  c.Pw = static_cast<NL_HPoint*>(static_cast<void*>(S_getr1d(static_cast<int>(P.size()) * 4 - 1, mem)));
  c.U = S_getr1d(static_cast<int>(U.size()) - 1, mem);
  c.mem = mem;
  for (std::size_t i = 0; i < P.size(); ++i) {
    const double w = P[i][3] == NL_NOWEIGHT ? 1.0 : P[i][3];
    const double z = P[i][2] == NL_NOZ ? NL_NOZ : P[i][2] * w;
    c.Pw[i] = {P[i][0] * w, P[i][1] * w, z, P[i][3]};
  }
  for (std::size_t i = 0; i < U.size(); ++i) c.U[i] = U[i];
  return c;
}

inline NL_Point3 point(const NL_Curve& c, double t) {
  NL_Point3 q{};
  EXPECT_EQ(N_curevn(&c, t, 2, &q), 0) << "at " << t;
  return q;
}

inline double distance(const NL_Point3& a, const NL_Point3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

inline NL_Point3 at(const NL_Surface& s, double u, double v) {
  NL_Point3 p{}, su, sv, n;
  N_surnor(&s, u, v, 1, 1, &p, &su, &sv, &n);
  return p;
}

// Coefficient k (s^(k % 4) t^(k / 4)) of coordinate c of a bicubic
// polynomial, 16 per coordinate, re-expanded about the corner (du, dv): the
// coefficients of an IGES spline patch that starts there.
inline double shifted(const double (*poly)[16], double du, double dv, int c, int k) {
  auto binom = [](int n, int r) { return std::tgamma(n + 1) / (std::tgamma(r + 1) * std::tgamma(n - r + 1)); };
  const int i = k % 4, j = k / 4;
  double sum = 0;
  for (int a = i; a < 4; ++a)
    for (int b = j; b < 4; ++b)
      sum += poly[c][4 * b + a] * binom(a, i) * binom(b, j) * std::pow(du, a - i) * std::pow(dv, b - j);
  return sum;
}

inline double lo(const NL_Curve& c) { return c.U[c.p]; }
inline double hi(const NL_Curve& c) { return c.U[c.n + 1]; }

inline std::string last_error() {
  const char* routine = nullptr;
  int code = 0;
  E_GetNLibError(&routine, &code);
  return std::string(routine ? routine : "") + " " + std::to_string(code);
}

// JSON text of numbers and lists.
inline std::string json(const std::vector<double>& v) {
  std::ostringstream s;
  s.precision(17);
  s << '[';
  for (std::size_t i = 0; i < v.size(); ++i) s << (i ? "," : "") << v[i];
  s << ']';
  return s.str();
}

inline std::string json(const std::vector<P4>& v) {
  std::string s = "[";
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + json(std::vector<double>(v[i].begin(), v[i].end()));
  return s + "]";
}

// Runs the reference script; its output as numbers (empty when it failed).
inline std::vector<double> oracle(const std::string& command, const std::string& input) {
  const std::string path = ::testing::TempDir() + "nurbs_" + std::to_string(::getpid()) + "_" + command + ".json";
  std::ofstream(path) << input;
  const std::string cmd =
      "/usr/bin/python3 " + std::string(VX_FIXTURES_DIR) + "/nurbs/nurbs_oracle.py " + command + " " + path + " 2>&1";
  std::vector<double> out;
  std::string text;
  if (FILE* f = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
    ::pclose(f);
  }
  std::remove(path.c_str());
  std::istringstream in(text);
  double v;
  while (in >> v) out.push_back(v);
  if (out.empty()) ADD_FAILURE() << "the reference script did not run (python3-scipy, python3-gmsh): " << text;
  return out;
}

// The kit's loop arrays for one outer loop and its holes (one curve each).
struct Loops {
  NL_Curve*** outer;
  NL_Curve**** inner;
  int* outer_counts;
  int* inner_counts;
  int** inner_curve_counts;
  Loops(NL_Memory* mem, NL_Curve* boundary, const std::vector<NL_Curve*>& holes) {
    outer = S_getcub(0, mem);
    outer[0] = S_getcua(0, mem);
    outer[0][0] = boundary;
    outer_counts = S_geti1d(0, mem);
    outer_counts[0] = 0;
    inner = S_getcuc(0, mem);
    inner_counts = S_geti1d(0, mem);
    inner_counts[0] = static_cast<int>(holes.size()) - 1;
    inner_curve_counts = S_geti1p(0, mem);
    if (holes.empty()) return;
    inner[0] = S_getcub(static_cast<int>(holes.size()) - 1, mem);
    inner_curve_counts[0] = S_geti1d(static_cast<int>(holes.size()) - 1, mem);
    for (std::size_t h = 0; h < holes.size(); ++h) {
      inner[0][h] = S_getcua(0, mem);
      inner[0][h][0] = holes[h];
      inner_curve_counts[0][h] = 0;
    }
  }
};

struct Mesh {
  double* u = nullptr;
  double* v = nullptr;
  int last_vertex = -1;
  int* tri = nullptr;
  int last_tri = -1;
  int result = -1;
};

inline Mesh tessellate(const NL_Surface& s, Loops& L, double epc, double eps, NL_Memory* mem, bool fallback = false) {
  Mesh m;
  auto* fn = fallback ? N_tesesu : N_tessur;
  m.result = fn(&s, L.outer, L.inner, 0, L.outer_counts, L.inner_counts, L.inner_curve_counts, epc, eps, 1e-9, &m.u,
                &m.v, &m.last_vertex, &m.tri, &m.last_tri, mem);
  return m;
}

inline double uv_area(const Mesh& m) {
  double area = 0;
  for (int t = 0; t <= m.last_tri; ++t) {
    const int a = m.tri[3 * t], b = m.tri[3 * t + 1], c = m.tri[3 * t + 2];
    area += 0.5 * ((m.u[b] - m.u[a]) * (m.v[c] - m.v[a]) - (m.v[b] - m.v[a]) * (m.u[c] - m.u[a]));
  }
  return area;
}

}  // namespace nurbs_test
