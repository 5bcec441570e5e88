// The VRML exporter's DEF/USE name table and the camera orientation as an
// axis and angle from the look-from, look-at and up vectors.
#include <cctype>
#include <cmath>
#include <string>
#include <unordered_map>

#include "translator/exporters/vrml/vrml_export.h"
#include "translator/frontend/export_io.h"

namespace {

// Scene name and kind to the name last written for it; a later DEF of the
// same scene name replaces the earlier one, as USE wants the most recent.
struct VRML_Name_Key_Hash {
  std::size_t operator()(const std::pair<std::string, LX_VRML_Name_Kind>& k) const {
    // Mixing in the kind spreads a surface and an instance of the same name over different hash
    // values; the pair's own equality still tells keys apart when hashes collide.
    return std::hash<std::string>()(k.first) * 3 + static_cast<std::size_t>(k.second);
  }
};
std::unordered_map<std::pair<std::string, LX_VRML_Name_Kind>, std::string, VRML_Name_Key_Hash> vrml_def_names;
// Shared by both kinds of name and counted up on each VRML 1.0 DEF, until lx_vrml_free_def_names
// resets it.
long vrml_def_counter = 0;

bool vrml_blank(char c) { return c == ' ' || c == '\t'; }

using Quat = double[4];  // x, y, z, w

// Builds the rotation from the cosine of its angle; `axis` must have unit length. A cosine of 0
// means 90 degrees, so the axis is scaled by sin 45 = 0.707 and w is 0.707. The clamp stops
// rounding such as 1.0000001 from making acos return NaN.
void quat_from_axis_cos(Quat q, const double axis[3], double cosine) {
  cosine = std::fmax(-1.0, std::fmin(1.0, cosine));
  const double half = std::acos(cosine) / 2.0;
  const double s = std::sin(half);
  q[0] = axis[0] * s;
  q[1] = axis[1] * s;
  q[2] = axis[2] * s;
  q[3] = std::cos(half);
}

// The product applies b first, then a. Results are held in locals until the end, so `out` may be
// the same array as an operand.
void quat_multiply(Quat out, const Quat a, const Quat b) {
  const double x = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
  const double y = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
  const double z = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
  const double w = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = w;
}

void quat_to_axis_angle(const Quat q, double axis[3], double* angle) {
  const double w = std::fmax(-1.0, std::fmin(1.0, q[3]));
  *angle = 2.0 * std::acos(w);
  // This is the sine of the half angle, the factor the axis was scaled by. Near 0 there is no
  // usable axis, and a zero vector is returned instead of dividing by it.
  const double s = std::sin(std::acos(w));
  for (int i = 0; i < 3; ++i) axis[i] = std::fabs(s) < 1e-8 ? 0.0 : q[i] / s;
}

void normalise(double v[3]) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector is left as it is, which avoids a division by zero.
  if (length > 0.0)
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

}  // namespace

// Cuts from the last '#', trims blanks, then makes the rest a plain identifier: "Red Ball#2"
// becomes "Red_Ball", "3ds" becomes "n_3ds", and a null or empty name becomes "a".
std::string lx_vrml_clean_name(const char* source) {
  std::string name = source ? source : "";
  const std::size_t hash = name.rfind('#');
  if (hash != std::string::npos) name.erase(hash);
  std::size_t first = 0, last = name.size();
  while (first < last && vrml_blank(name[first])) ++first;
  while (last > first && vrml_blank(name[last - 1])) --last;
  name = name.substr(first, last - first);
  if (name.empty()) name = "a";
  if (std::isdigit(static_cast<unsigned char>(name[0]))) name.insert(0, "n_");
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

void lx_vrml_write_def_name(const char* name, LX_VRML_Name_Kind kind) {
  Export_IO_File& out = *vrml_out;
  if (vrml_version != 10) {
    Export_IO_Output_ASCII_String(out, name ? name : "", 0, 0);
    return;
  }
  std::string written = lx_vrml_clean_name(name);
  // The first name of a file stays bare and later ones get the running count: "Red_Ball" written
  // as the fourth DEF becomes "Red_Ball3". The table is keyed by the uncleaned name, which is what
  // a USE passes in.
  if (vrml_def_counter != 0) written += std::to_string(vrml_def_counter);
  ++vrml_def_counter;
  out.Put(written);
  vrml_def_names[{name ? name : "", kind}] = std::move(written);
}

void lx_vrml_write_use_name(const char* name, LX_VRML_Name_Kind kind) {
  Export_IO_File& out = *vrml_out;
  if (vrml_version != 10) {
    Export_IO_Output_ASCII_String(out, name ? name : "", 0, 0);
    return;
  }
  auto found = vrml_def_names.find({name ? name : "", kind});
  // A surface never defined (a reserved one reaching a polygon) would leave
  // the USE without a name, which no reader takes: the default surface's
  // definition stands in.
  if (found == vrml_def_names.end()) found = vrml_def_names.find({"default", kind});
  Export_IO_Output_ASCII_String(out, found == vrml_def_names.end() ? "default" : found->second.c_str(), 0, 0);
}

// Ends the life of the names of one file; without it, the next would start with a suffix and could
// resolve a USE to a name it never defined.
void lx_vrml_free_def_names() {
  vrml_def_names.clear();
  vrml_def_counter = 0;
}

// Finds the turn from VRML's default camera, which looks along -z with +y up. q1 aims the view and
// q2 rolls it about z. Returns 0 when the resulting axis is zero, meaning no rotation is needed,
// otherwise 1; the angle is in radians.
int lx_vrml_camera_orientation(const double from[3], const double at[3], const double up[3], double axis[3],
                               double* angle) {
  double d[3] = {at[0] - from[0], at[1] - from[1], at[2] - from[2]};
  normalise(d);
  double u[3] = {up[0], up[1], up[2]};
  normalise(u);
  const double ud = u[0] * d[0] + u[1] * d[1] + u[2] * d[2];
  // Removes the part of up that lies along the view direction, leaving the up vector as seen in
  // the image plane.
  double u2[3] = {u[0] - d[0] * ud, u[1] - d[1] * ud, u[2] - d[2] * ud};
  normalise(u2);

  Quat q1;
  const double planar = d[0] * d[0] + d[1] * d[1];
  // Looking along z leaves no direction for the cross product below. Facing +z takes a half turn
  // about y; facing -z, or a zero direction, takes no turn.
  if (planar < 1e-8) {
    q1[0] = 0;
    q1[1] = d[2] > 0 ? 1 : 0;
    q1[2] = 0;
    q1[3] = d[2] > 0 ? 0 : 1;
  } else {
    const double r = std::sqrt(planar);
    // This is the cross product of -z and d, at unit length. For d = (1, 0, 0) it gives (0, -1, 0)
    // with cosine 0, a 90 degree turn.
    const double a[3] = {d[1] / r, -d[0] / r, 0.0};
    quat_from_axis_cos(q1, a, -d[2]);
  }
  // The default up turned by q1.
  const Quat y = {0, 1, 0, 0};
  const Quat conj = {-q1[0], -q1[1], -q1[2], q1[3]};
  Quat t, v;
  quat_multiply(t, q1, y);
  quat_multiply(v, t, conj);
  const double z_axis[3] = {0, 0, 1};
  Quat q2, q;
  quat_from_axis_cos(q2, z_axis, v[0] * u2[0] + v[1] * u2[1] + v[2] * u2[2]);
  // The roll is applied first, in the camera's own frame, and the aim after it; swapping the
  // operands would roll about the world's z axis.
  quat_multiply(q, q1, q2);
  quat_to_axis_angle(q, axis, angle);
  return (std::fabs(axis[0]) < 1e-6 && std::fabs(axis[1]) < 1e-6 && std::fabs(axis[2]) < 1e-6) ? 0 : 1;
}
