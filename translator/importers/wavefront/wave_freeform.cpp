// The Wavefront parser's free-form statements (cstype, curv2, curv, deg,
// bmat, step, param, surf, trim, hole, end): they fill the curve records
// and the surface being defined, which the NURB patch builder turns into
// a patch object at the surface's end.
#include <cmath>
#include <cstring>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/wavefront/wave_import.h"
#include "translator/importers/wavefront/wave_numbers.h"

namespace {

using wave_numbers::scan_reals;
using wave_numbers::scan_word;

// The next token of a statement's token loop: false at the end of the
// statement (its line end, or a token beginning with '#' or '!').
bool next_token(char*& cursor, const char*& token) {
  // The skipper follows continuation lines, so one statement's tokens may come from several lines
  // of the file.
  if (!WAVE_Skip_White_Space(&cursor)) return false;
  if (*cursor == '#' || *cursor == '!') return false;
  // The token is not terminated: it points into the line, and its end is where the cursor stops. A
  // backslash ends it too, as it may start a continuation. A '#' inside a token does not.
  token = cursor;
  while (*cursor && *cursor != ' ' && *cursor != '\t' && *cursor != '\\') ++cursor;
  return true;
}

// Needs at least one record in the list. WAVE_Parse_End keeps this true by adding a fresh record
// after a curve and by resetting the same one after a surface.
WAVE_Curve& current_curve() { return wave.curves.back(); }

// Turns a number from the file into a 1-based parameter-vertex number. Fractions are cut, and
// negative numbers count back from the vertices read so far: with 10 of them, -1 gives 10, -10
// gives 1, and -11 gives 0, which is replaced by 1. A number above the count is returned as it is.
long resolve_parameter(double value) {
  const long count = static_cast<long>(wave.parameter_vertices.size());
  // Out of the index range (or not a number): the cast alone would be undefined.
  if (!(std::fabs(value) < 2147483647.0)) value = value > 0 ? 2147483647.0 : -2147483648.0;
  long number = static_cast<long>(value);
  if (number < 0) number += count + 1;
  if (number < 1) {
    if (obj_print_warnings) WAVE_Parse_Error("Control point indices must be greater than 0\n");
    number = 1;
  }
  return number;
}

// 'u' or 'v' after bmat and param; anything else is taken as 'u'.
bool direction_is_v(char*& cursor, const char* expecting) {
  // The letter must be followed by a blank. Otherwise the cursor stays put, so in "bmat 1 0" the 1
  // is still read as the first matrix value.
  if ((cursor[0] == 'u' || cursor[0] == 'v') && (cursor[1] == ' ' || cursor[1] == '\t')) {
    const bool v = cursor[0] == 'v';
    cursor += 2;
    return v;
  }
  WAVE_Parse_Error(expecting);
  return false;
}

// The next number of a trim or hole statement.
bool read_trim_value(char*& cursor, double& out) {
  for (;;) {
    const char* token = nullptr;
    // Only the end of the statement gives false. A malformed token is reported and passed over,
    // and the next good number takes its place, so "0 x 1 2" yields the triple 0, 1, 2.
    if (!next_token(cursor, token)) return false;
    if (scan_word(token, cursor, out)) return true;
    WAVE_Parse_Error("'trim' or 'hole' statement requires 1 or more single-valued index values.");
  }
}

constexpr char kTrimAdvice[] =
    " File does not conform to Wavefront NURB standard (if exported from Rhino program, please obtain updated Rhino "
    "copy). The problem has been corrected.\n";

// Triples u0, u1, curve number until one is missing; the sound ones go to
// entries. With one kept and some dropped, the kept one names the last curve.
void read_trim_triples(char*& cursor, std::vector<WAVE_Trim_Entry>& entries, const char* kind) {
  // Taken before any token is read, so all warnings of the statement cite the same line.
  const long line = wave.line_number;
  long kept = 0, dropped = 0;
  for (;;) {
    double u0 = 0, u1 = 0, curve = 0;
    // A triple cut short by the end of the statement is discarded without a warning and does not
    // count as dropped.
    if (!read_trim_value(cursor, u0) || !read_trim_value(cursor, u1) || !read_trim_value(cursor, curve)) break;
    const double number = std::trunc(curve);
    // Only the case where both ends are near 0 is refused here; a range from 0 to 1 passes.
    if (std::fabs(u0) < 1e-5 && std::fabs(u1) < 1e-5) {
      WAVE_Warn(LX_Format("Bad %s curve u0/u1 found on line # %ld (both are 0).%s", kind, line, kTrimAdvice));
    } else if (u0 > u1) {
      WAVE_Warn(LX_Format("Bad %s curve u0/u1 values found on line # %ld (u0 is greater than u1).%s", kind, line,
                          kTrimAdvice));
    } else if (std::fabs(u0) > 100000.0 || std::fabs(u1) > 100000.0) {
      WAVE_Warn(LX_Format("Bad %s curve u0/u1 values found on line # %ld (beyond 100000 in magnitude).%s", kind, line,
                          kTrimAdvice));
    } else if (!(std::fabs(number) <= static_cast<double>(wave.num_curves))) {
      // Guards the cast to int; a number too large for it, or not a number, is shown as 0.
      const int shown = std::fabs(number) < 2e9 ? static_cast<int>(number) : 0;
      WAVE_Warn(LX_Format("Bad %s curve offset found on line # %ld (value is %d which is out of range).%s", kind, line,
                          shown, kTrimAdvice));
    } else {
      entries.push_back({u0, u1, static_cast<std::int32_t>(number)});
      ++kept;
      continue;
    }
    ++dropped;
  }
  // The list was created for this statement, so its last entry is the one kept.
  if (kept == 1 && dropped > 0) entries.back().curve = -1;
}

}  // namespace

// Sets the two globals that WAVE_Parse_End copies into each record, so one cstype serves all the
// curves and surfaces up to the next.
void WAVE_Parse_Basis_Type(char* cursor) {
  constexpr char kPremature[] = "Premature end of line while parsing a curve/surface basis type ('cstype')";
  if (!WAVE_Skip_White_Space(&cursor)) return WAVE_Parse_Error(kPremature);
  if (std::strncmp(cursor, "rat", 3) == 0 && (cursor[3] == ' ' || cursor[3] == '\t')) {
    // Set before the basis is known: a line holding just "cstype rat" changes this flag and leaves
    // the previous basis in force.
    wave_rational = 1;
    cursor += 4;
    if (!WAVE_Skip_White_Space(&cursor)) return WAVE_Parse_Error(kPremature);
  } else {
    wave_rational = 0;
  }
  static constexpr const char* kBases[] = {"bezier", "bmatrix", "bspline", "cardinal", "taylor"};
  bool known = false;
  for (int i = 0; i < 5 && !known; ++i) {
    // Compares only the leading letters, so trailing text is accepted. The stored number is the
    // table position plus one: "bspline" at index 2 gives 3.
    if (std::strncmp(cursor, kBases[i], std::strlen(kBases[i])) == 0) {
      wave_basis_type = i + 1;
      known = true;
    }
  }
  if (!known) WAVE_Parse_Error("Unknown spline type specified to 'cstype' parameter.");
  // Looks at the stored basis, which after an unknown word is still the previous one. An
  // unsupported basis is reported but stays stored.
  if (wave_basis_type != 1 && wave_basis_type != 3)
    WAVE_Parse_Error("Only Bezier and B-Spline curves & surface types are supported.");
}

void WAVE_Parse_Curve_2D(char* cursor) {
  WAVE_Curve& curve = current_curve();
  const char* token = nullptr;
  while (next_token(cursor, token)) {
    float value = 0.0f;
    if (!scan_word(token, cursor, value)) {
      WAVE_Parse_Error("'curv2' statement requires 1 or more single-valued index values.");
      continue;
    }
    // A fractional index discards everything collected so far, yet reading goes on: "5 1.5 3 4"
    // leaves just 3 and 4. The tolerance lets through values within 0.001 above a whole number.
    if (std::fabs(value - std::trunc(value)) > 0.001f) {
      WAVE_Warn(
          "This Wavefront OBJ file was written using a buggy version of Rhino which uses incorrect 'curv2' "
          "parameters. Please update to a new verison of Rhino and re-export the OBJ file.\n");
      curve.indices.clear();
      continue;
    }
    curve.indices.push_back(static_cast<std::int32_t>(resolve_parameter(value)));
  }
  // An empty curve is not counted in num_curves, the limit that trim and hole entries are checked
  // against.
  if (curve.indices.empty())
    WAVE_Parse_Error("'curv2' index list is empty");
  else
    ++wave.num_curves;
}

// The points are read past, not stored; the loop is there to consume the statement, its
// continuation lines included. The curve is still counted, and WAVE_Parse_End marks it not valid.
void WAVE_Parse_Curve_3D(char* cursor) {
  current_curve().curve_3d = true;
  const char* token = nullptr;
  while (next_token(cursor, token)) {
  }
  ++wave.num_curves;
}

void WAVE_Parse_Degree(char* cursor) {
  if (!WAVE_Skip_White_Space(&cursor))
    return WAVE_Parse_Error("Premature end of line while parsing a 'degree' parameter");
  float values[2];
  // Both values are checked before either is stored, so a refused statement leaves the record
  // unchanged. With one value, degree_v keeps what it had.
  const int n = scan_reals(cursor, values, 2);
  if (n <= 0) return WAVE_Parse_Error("The 'deg' (degree) statement requires 1 or 2 values");
  // The record keeps degrees in 16 bits; a degree beyond them (or below 0,
  // or no number) is refused rather than cut.
  for (int i = 0; i < n; ++i)
    if (!(values[i] >= 0.0f && values[i] < 32768.0f))
      return WAVE_Parse_Error("The 'deg' (degree) values must lie between 0 and 32767");
  WAVE_Curve& curve = current_curve();
  curve.degree_u = static_cast<std::int16_t>(values[0]);
  if (n == 2) curve.degree_v = static_cast<std::int16_t>(values[1]);
}

void WAVE_Parse_Basis_Matrix(char* cursor) {
  if (!WAVE_Skip_White_Space(&cursor))
    return WAVE_Parse_Error("Premature end of line while parsing a 'bmat' spline matrix.");
  const bool v = direction_is_v(cursor, "Expecting a 'u' or 'v' parameter after 'bmat' argument. Assuming 'u'.");
  WAVE_Curve& curve = current_curve();
  // Values fill the chosen matrix from its first element. A statement with fewer than 16 leaves
  // the remaining elements as they were, and each value beyond 16 is reported and ignored.
  double* matrix = v ? curve.basis_v : curve.basis_u;
  int count = 0;
  const char* token = nullptr;
  while (next_token(cursor, token)) {
    double value = 0.0;
    if (!scan_word(token, cursor, value)) {
      // A word that only begins as a number is said; other words are passed over.
      if (wave_numbers::malformed_word(token, cursor))
        WAVE_Parse_Error("'bmat' statement requires 1 or more single-valued matrix values.");
      continue;
    }
    if (count < 16)
      matrix[count++] = value;
    else
      WAVE_Parse_Error("'bmat' statement requires 1 or more single-valued matrix values.");
  }
  if (count == 0) return WAVE_Parse_Error("'bmat' matrix values list is empty");
  (v ? curve.basis_v_given : curve.basis_u_given) = true;
}

void WAVE_Parse_Step(char* cursor) {
  if (!WAVE_Skip_White_Space(&cursor))
    return WAVE_Parse_Error("Premature end of line while parsing a 'step' parameter");
  float values[2];
  const int n = scan_reals(cursor, values, 2);
  if (n <= 0) return WAVE_Parse_Error("The 'step' statement requires 1 or 2 values");
  WAVE_Curve& curve = current_curve();
  // As with the degree, a single value leaves the v step untouched.
  curve.step_u = values[0];
  if (n == 2) curve.step_v = values[1];
}

void WAVE_Parse_Knots(char* cursor) {
  if (!WAVE_Skip_White_Space(&cursor))
    return WAVE_Parse_Error("Premature end of line while parsing a 'param' NURB knot array.");
  const bool v = direction_is_v(cursor, "Expecting a 'u' or 'v' parameter after 'param' argument. Assuming 'u'.");
  WAVE_Curve& curve = current_curve();
  // Knots are appended, so a second param for the same direction extends the vector. The check for
  // an empty list therefore looks at all the knots gathered, not just this statement's.
  std::vector<double>& knots = v ? curve.knots_v : curve.knots_u;
  const char* token = nullptr;
  while (next_token(cursor, token)) {
    double value = 0.0;
    if (scan_word(token, cursor, value))
      knots.push_back(value);
    else
      WAVE_Parse_Error("'param' statement requires 1 or more single-valued knot values.");
  }
  if (knots.empty()) WAVE_Parse_Error("'param' knot vector list is empty");
}

void WAVE_Parse_Surface(char* cursor) {
  WAVE_Data& d = wave;
  if (!WAVE_Skip_White_Space(&cursor))
    return WAVE_Parse_Error("Premature end of line while parsing a 'surf' statement");
  // This mark makes WAVE_Parse_End build a patch instead of closing a curve.
  current_curve().surface = true;
  d.defining_surface = true;
  WAVE_Patch_Info& patch = d.patch;
  // The first four good numbers fill these in order. A malformed one is reported without using up
  // a place, so the tokens after the fourth good number are the control points.
  double* ranges[4] = {&patch.u_min, &patch.u_max, &patch.v_min, &patch.v_max};
  int ranges_read = 0;
  const auto vertex_count = static_cast<long long>(d.vertices.size());
  const char* token = nullptr;
  while (next_token(cursor, token)) {
    if (ranges_read < 4) {
      if (scan_word(token, cursor, *ranges[ranges_read]))
        ++ranges_read;
      else
        WAVE_Parse_Error("The 'surf' statement requires 4 min/max parameters");
      continue;
    }
    // A control point in one of the forms of a face corner.
    long long v = 0, t = 0, n = 0;
    bool has_t = false, has_n = false;
    const char* p = token;
    // Accepts v, v/t, v//n and v/t/n. A texture or normal number that cannot be read is treated as
    // not given, while the point itself is kept.
    if (!wave_numbers::scan_integer(p, v)) {
      WAVE_Parse_Error("'surf' statement requires 1 or more single-valued index values.");
      continue;
    }
    if (*p == '/') {
      const char* q = p + 1;
      if (*q == '/') {
        ++q;
        has_n = wave_numbers::scan_integer(q, n);
      } else if ((has_t = wave_numbers::scan_integer(q, t)) && *q == '/') {
        ++q;
        has_n = wave_numbers::scan_integer(q, n);
      }
    }
    // With 8 vertices read, -1 becomes 8, and -9 becomes 0 and is replaced by vertex 1. There is
    // no check against the vertex count, so a higher number is stored as it stands.
    if (v < 0) v += vertex_count + 1;
    if (v < 1 || v > INT32_MAX) {
      if (obj_print_warnings) WAVE_Parse_Error("NURB vertex indices must be greater than 0\n");
      v = 1;
    }
    // Unlike the vertex number, the result is not forced to 1 when it falls below the table. One
    // that does not fit 32 bits becomes the not-given mark.
    auto other = [](bool given, long long number, long long count) -> std::int32_t {
      if (!given) return kWaveIndexNotGiven;
      if (number <= 0) number += count + 1;
      return number < INT32_MIN || number > INT32_MAX ? kWaveIndexNotGiven : static_cast<std::int32_t>(number);
    };
    // The record's order is vertex, normal, texture, whereas the file writes the texture before
    // the normal.
    patch.indices.push_back({static_cast<std::int32_t>(v),
                             other(has_n, n, static_cast<long long>(d.normals.size())),
                             other(has_t, t, static_cast<long long>(d.texture_vertices.size()))});
  }
  if (patch.indices.empty()) WAVE_Parse_Error("'surf' index list is empty");
}

void WAVE_Parse_Trim(char* cursor, bool hole) {
  WAVE_Data& d = wave;
  // Each trim opens a new group, and the holes after it join that group. A hole with no group open
  // starts a hole-only one, which later holes share until the next trim.
  if (!hole || !d.current_trim) {
    d.patch.trims.emplace_front();
    // The pointer stays good when more groups are added, because inserting at the front of a deque
    // does not move its elements.
    d.current_trim = &d.patch.trims.front();
    d.current_trim->hole_only = hole;
  }
  if (!hole) return read_trim_triples(cursor, d.current_trim->entries, "trim");
  d.current_trim->holes.emplace_front();
  read_trim_triples(cursor, d.current_trim->holes.front().entries, "hole");
}

void WAVE_Parse_End() {
  WAVE_Data& d = wave;
  WAVE_Curve& curve = current_curve();
  curve.basis = static_cast<std::int16_t>(wave_basis_type);
  curve.rational = wave_rational != 0;
  if (curve.surface) {
    // The builder needs the patch data, so it runs before the release. The record is then reset in
    // place rather than followed by a new one, so a surface takes up no position in the curve
    // list.
    WAVE_Build_NURB_Patch();
    WAVE_Free_Patch_Info();
    curve = WAVE_Curve{};
    return;
  }
  // Only B-splines have their counts checked: knots must equal control points plus degree plus 1.
  // A cubic with 4 points needs 8 knots, as 4 + 1 equals 8 - 3. Other 2-D curves are marked valid
  // without a check.
  if (curve.curve_3d) {
    curve.valid = false;
  } else if (curve.basis == 3 &&
             static_cast<long>(curve.indices.size()) + 1 != static_cast<long>(curve.knots_u.size()) - curve.degree_u) {
    WAVE_Parse_Error("Curve is not valid. Either the number of knots, control points or its degree is wrong.");
    curve.valid = false;
  } else {
    curve.valid = true;
  }
  // Added for invalid curves too, so later curves keep their positions in file order.
  d.curves.emplace_back();
}

void WAVE_Free_Patch_Info() {
  WAVE_Data& d = wave;
  d.patch = WAVE_Patch_Info{};
  // It pointed into the trim list just replaced, so it must be cleared along with it.
  d.current_trim = nullptr;
  d.defining_surface = false;
}

// Leaves no record at all, so one must be added before the next free-form statement. The count in
// num_curves is not reset here.
void WAVE_Free_Curve_List() { wave.curves.clear(); }
