// The text mode of the Imagine builder: the world written as Lumscript
// statements (root node, camera, lights, objects with their meshes,
// instances and links, the surfaces list) instead of scene items. Names
// are escaped for Lumscript strings, and a surface is named one way
// ("<root>_surf<n>") wherever it is defined or used.
#include "translator/importers/imagine/ima_builder.h"

namespace {

// Prints a converted Imagine world as Lumscript statements on ima.out. The header defines the null
// root to which the rest is attached, then an object contributes a begin, a body if it has
// geometry, and its links; lamps add light statements, and the footer defines the surfaces last.
// The functions share the global ima: root prefixes the surface names, indent grows for the length
// of a body, and the order of surf_list gives the surface numbers. Bodies name surfaces before the
// footer defines them, so the numbering in both places must agree.
void vec(const TDDD_Vec3& v) { std::fprintf(ima.out, "%s(%g, %g, %g)", ima.indent.c_str(), v.x, v.y, v.z); }

// Scales bytes to 0..1, so 51 prints as 0.2; the caller writes the parentheses.
void colour(const TDDD_RGB& c) { std::fprintf(ima.out, "%g, %g, %g", c[0] / 255.0, c[1] / 255.0, c[2] / 255.0); }

// The number is the 1-based place in ima.surf_list that ima_find_surface returns. The result is
// escaped already and must not be escaped again.
std::string surface_name(int number) { return ima_text_escape(ima.root) + "_surf" + std::to_string(number); }

}  // namespace

// A quote or backslash gets a backslash in front, so a"b becomes a\"b. Escape a name once: a
// second pass would double the backslashes.
std::string ima_text_escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

void ima_text_header(const TDDD_World& world, const char* path) {
  FILE* out = ima.out;
  if (path && *path) std::fprintf(out, "#\n# Imagine model converted by DIRE2VI from file '%s'\n#\n\n", path);
  const std::string r = ima_text_escape(ima.root);
  std::fprintf(out, "listscript = off;\noption (quiet=on);\n\n");
  std::fprintf(out, "# Create the root object to hold all sub-objects and instances\n");
  std::fprintf(out, "nullnode (object = \"null %s\");\n", r.c_str());
  // The root is both an object and an instance of the same name; ima_text_links attaches top-level
  // nulls to the object.
  std::fprintf(out, "add instance (instance = \"null %s\", object = \"null %s\");\n", r.c_str(), r.c_str());
  std::fprintf(out, "attach (childinstance = \"null %s\");\n\n", r.c_str());
  if (world.info && world.info->observer) {
    std::fprintf(out, "camera \"default\" (lookfrom = ");
    vec(world.info->observer->camera);
    std::fprintf(out, ima.y_up ? ", lookup = (0, 1, 0));\n" : ", lookup = (0, 0, 1));\n");
  }
}

void ima_text_light(const TDDD_Desc& d, bool directional) {
  FILE* out = ima.out;
  // make_light has already counted this lamp, so numbering starts at light1.
  std::fprintf(out, "light \"light%ld\" (", ima.lights);
  if (d.colour) {
    std::fprintf(out, "colour = (");
    colour(*d.colour);
    std::fprintf(out, "), ");
  }
  TDDD_Vec3 p = ima_axes(d.position.value_or(TDDD_Vec3{}));
  if (directional)
    std::fprintf(out, "model=direction, shinedir=(%g, %g, %g));\n", -p.x, -p.y, -p.z);
  else
    std::fprintf(out, "model=point, shinefrom=(%g, %g, %g));\n", p.x, p.y, p.z);
}

// With geometry this opens a brace that ima_text_object_body closes, so the two calls must stay
// paired. Without it just the comment line is written.
void ima_text_object_begin(const std::string& object, bool geometry, int position, int level, int hierarchy) {
  if (geometry) std::fprintf(ima.out, "define object \"%s\" {", ima_text_escape(object).c_str());
  std::fprintf(ima.out, "\t   /* Object %d at level %d of hierarchy %d */\n", position, level, hierarchy);
}

void ima_text_object_body(const TDDD_Desc& d, int object_surface, bool sphere, bool ground,
                          const std::vector<Ima_Triangle>& triangles, const double box[6], bool face_lists) {
  FILE* out = ima.out;
  ima.indent.push_back('\t');
  // Points into ima.indent, so it is taken after the push and the indent must not change again
  // until the last use of it.
  const char* in = ima.indent.c_str();
  if (object_surface) std::fprintf(out, "%ssurface = \"%s\";\n", in, surface_name(object_surface).c_str());
  if (sphere) {
    std::fprintf(out, "%ssphere (radius=%g, centervertex = ", in, d.size ? d.size->x : 1.0);
    vec(d.position.value_or(TDDD_Vec3{}));
    std::fprintf(out, ");\n");
  } else if (ground) {
    std::fprintf(out, "%srectangle (width=10000, length=10000, offset=%g, upaxis=%s);\n", in,
                 d.position ? d.position->z : 0.0, ima.y_up ? "yaxis" : "zaxis");
  }
  // Not an else branch: a sphere or ground with valid triangles gets its polygons as well.
  if (!triangles.empty()) {
    const long n = static_cast<long>(triangles.size());
    std::fprintf(out, "%sindexedpolygons (\n", in);
    std::fprintf(out, "%snumpolygons = %ld,\n", in, n);
    std::fprintf(out, "%snumindices = %ld,\n", in, 3 * n);
    std::fprintf(out, "%snumvertices = %ld,\n", in, static_cast<long>(d.point_count()));
    std::fprintf(out, "%scalcnormals (enabled = %s, angle=%g),\n", in, imagine_compute_normals ? "on" : "off",
                 static_cast<double>(imagine_smoothing_angle));
    // The box arrives in the file's axes, minima in 0..2 and maxima in 3..5.
    const TDDD_Vec3 lo = ima_axes({box[0], box[1], box[2]});
    const TDDD_Vec3 hi = ima_axes({box[3], box[4], box[5]});
    std::fprintf(out, "%sboundingbox = ((%g, %g, %g), (%g, %g, %g)),\n", in, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
    std::fprintf(out, "%svertices = (\n", in);
    for (const TDDD_Vec3& p : d.points) {
      vec(p);
      std::fprintf(out, ",\n");
    }
    std::fprintf(out, "%s), indices = (\n", in);
    int previous = 0;
    for (const Ima_Triangle& t : triangles) {
      // Lumscript indices are written from 1, so points 0, 1, 2 print as 1, 2, 3.
      std::fprintf(out, "%s3, (%u, %u, %u", in, unsigned(t.p[0] + 1), unsigned(t.p[1] + 1), unsigned(t.p[2] + 1));
      // A surface is named where it changes: the run 2, 2, 5 names it on the first and third
      // triangle.
      if (face_lists && t.surface && t.surface != previous)
        std::fprintf(out, ", surface = \"%s\"", surface_name(t.surface).c_str());
      previous = t.surface;
      std::fprintf(out, "),\n");
    }
    std::fprintf(out, "\t)\n\t);\n");
    ima.polygons += n;
  }
  std::fprintf(out, "}\n\n");
  if (!ima.indent.empty()) ima.indent.pop_back();
}

void ima_text_links(const std::string& instance, const std::string& object, bool geometry, int parent_number,
                    const std::string* parent_name) {
  FILE* out = ima.out;
  const std::string i = ima_text_escape(instance);
  const std::string r = ima_text_escape(ima.root);
  if (geometry)
    std::fprintf(out, "add instance (instance = \"%s\", object = \"%s\");\n", i.c_str(),
                 ima_text_escape(object).c_str());
  std::fprintf(out, "nullnode (instance = \"null %s\");\n", i.c_str());
  if (geometry) std::fprintf(out, "attach (childinstance = \"%s\", parentinstance = \"null %s\");\n", i.c_str(), i.c_str());
  // The parent's null name is rebuilt, not looked up, so these patterns must match the instance
  // names made in convert_object. Under root "car", parent "wheel" gives "null car_wheel_inst" and
  // nameless parent 4 gives "null car_inst4"; number 0 means top level.
  if (parent_number == 0)
    std::fprintf(out, "attach (childinstance = \"null %s\", parentobject = \"null %s\");\n", i.c_str(), r.c_str());
  else if (parent_name)
    std::fprintf(out, "attach (childinstance = \"null %s\", parentinstance = \"null %s_%s_inst\");\n", i.c_str(),
                 r.c_str(), ima_text_escape(*parent_name).c_str());
  else
    std::fprintf(out, "attach (childinstance = \"null %s\", parentinstance = \"null %s_inst%d\");\n", i.c_str(),
                 r.c_str(), parent_number);
  std::fprintf(out, "\n");
}

void ima_text_footer() {
  FILE* out = ima.out;
  int number = 0;
  for (const Ima_Surface& s : ima.surf_list) {
    // Counts from 1 in list order, which reproduces the numbers the bodies used.
    std::fprintf(out, "surface \"%s\" (", surface_name(++number).c_str());
    std::fprintf(out, "colour = (%g, %g, %g), ", s.colour[0] / 255.0, s.colour[1] / 255.0, s.colour[2] / 255.0);
    // Filter is the inverse of opacity: 0 gives 1, 51 gives 0.8 and 255 gives 0.
    std::fprintf(out, "opacity (facecoeff = %g));\n", 1.0 - s.filter / 255.0);
  }
  std::fprintf(out, "option (quiet=off);\n\nlistscript = on;\n");
}
