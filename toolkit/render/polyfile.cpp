// The polygon dump file's header, one block per primitive and trailer, in
// the statements of the script language.
#include "toolkit/render/polyfile.h"

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/scene/pipeline_polygon.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Writes polygons and lines as indented text statements to a stream the caller opened: a header,
// one block per primitive and a trailer. initialize_polyfile has to run first and finish_polyfile
// last, because with the script format one opens the object definition that the other ends. In
// between, append_to_polyfile moves the record's arrays by the current scene's two matrices and
// prints the moved values. All three return through written, which turns a missing stream or a
// stream error into a report and the result 1.
constexpr const char* kAppend = "append_to_polyfile()";

// Asked again by the header and by the trailer, so scene and format must stay the same between
// them or the definition and its end no longer pair up.
bool script_format() { return curr_scene && curr_scene->polyfile_format == LX_POLYFILE_SCRIPT_FORMAT; }

// 0, or 1 after a report when the stream took an error.
int written(std::FILE* stream, const char* caller) {
  // One test after a group of prints stands for all of them, which is why the print calls go
  // unchecked.
  if (!stream || REMOTE_FERROR(stream)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_POLYFILE_WRITE", caller);
    return 1;
  }
  return 0;
}

// Row vectors; the translation scaled by w, which stays as it is.
void transform_point(LdHVector& p, const LdMatrix* m) {
  if (!m) return;
  // The old components are copied first because each result needs all of them. With a translation
  // row of (5, 0, 0), x = 2 becomes 7 for w = 1 but stays 2 for w = 0.
  const float x = p.x, y = p.y, z = p.z, w = p.w;
  p.x = x * m->m[0][0] + y * m->m[1][0] + z * m->m[2][0] + w * m->m[3][0];
  p.y = x * m->m[0][1] + y * m->m[1][1] + z * m->m[2][1] + w * m->m[3][1];
  p.z = x * m->m[0][2] + y * m->m[1][2] + z * m->m[2][2] + w * m->m[3][2];
}

// Leaves out the matrix's fourth row, so moving an object does not tilt its normals. Lengths are
// not restored afterwards.
void transform_direction(LdHVector& d, const LdMatrix* m) {
  if (!m) return;
  const float x = d.x, y = d.y, z = d.z;
  d.x = x * m->m[0][0] + y * m->m[1][0] + z * m->m[2][0];
  d.y = x * m->m[0][1] + y * m->m[1][1] + z * m->m[2][1];
  d.z = x * m->m[0][2] + y * m->m[1][2] + z * m->m[2][2];
}

void write_point(std::FILE* stream, const LdHVector& p) {
  REMOTE_FPRINTF(stream, "(%g, %g, %g)", static_cast<double>(p.x), static_cast<double>(p.y),
                 static_cast<double>(p.z));
}

void write_colour(std::FILE* stream, const char* lead, const LdHVector& c) {
  REMOTE_FPRINTF(stream, "%scolour %g %g %g %g\n", lead, static_cast<double>(c.x), static_cast<double>(c.y),
                 static_cast<double>(c.z), static_cast<double>(c.w));
}

}  // namespace

int initialize_polyfile(std::FILE* stream) {
  if (!stream) return written(stream, "initialize_polyfile()");
  REMOTE_FPRINTF(stream, "# %s", "File exported from the Lumora Rendering Library\n\n");
  if (script_format()) REMOTE_FPRINTF(stream, "define object lumora_obj\n");
  return written(stream, "initialize_polyfile()");
}

int append_to_polyfile(std::FILE* stream, LX_Poly_Pipeline_Info* polygon, int vertex_count, int normal_count,
                       int colour_count, int texture) {
  // Bad arguments take the same way out as a failed write: the null stream makes written report
  // and return 1.
  if (!stream || !polygon || vertex_count <= 0 || !polygon->vertices) return written(nullptr, kAppend);
  const LdMatrix* points = curr_scene ? curr_scene->point_xform : nullptr;
  const LdMatrix* directions = curr_scene ? curr_scene->normal_xform : nullptr;
  for (int i = 0; i < vertex_count; ++i) transform_point(polygon->vertices[i], points);
  for (int i = 0; polygon->normals && i < normal_count; ++i) transform_direction(polygon->normals[i], directions);
  const bool tangents = polygon->has_tangents && polygon->utangents && polygon->vtangents;
  // Tangents have no count of their own, so both arrays must hold vertex_count entries.
  for (int i = 0; tangents && i < vertex_count; ++i) {
    transform_direction(polygon->utangents[i], directions);
    transform_direction(polygon->vtangents[i], directions);
  }
  const bool colours = colour_count > 0 && polygon->colours;
  // Two vertices make a line statement, which carries the first colour at most; normals, texture
  // coordinates and tangents are left out.
  if (vertex_count == 2) {
    if (colours) write_colour(stream, "\t", polygon->colours[0]);
    REMOTE_FPRINTF(stream, "\tline ");
    write_point(stream, polygon->vertices[0]);
    REMOTE_FPRINTF(stream, " ");
    write_point(stream, polygon->vertices[1]);
    REMOTE_FPRINTF(stream, "\n");
    return written(stream, kAppend);
  }
  REMOTE_FPRINTF(stream, "\tpolygon\n");
  for (int i = 0; i < vertex_count; ++i) {
    // Attributes come before their vertex. With one colour and four vertices, a single colour line
    // precedes the first vertex.
    if (colours && i < colour_count) write_colour(stream, "\t\t", polygon->colours[i]);
    if (normal_count > 0 && polygon->normals && i < normal_count) {
      REMOTE_FPRINTF(stream, "\t\tnormal ");
      write_point(stream, polygon->normals[i]);
      REMOTE_FPRINTF(stream, "\n");
    }
    if (texture && polygon->textures)
      REMOTE_FPRINTF(stream, "\t\ttexture %g %g\n", static_cast<double>(polygon->textures[i].x),
                     static_cast<double>(polygon->textures[i].y));
    if (tangents) {
      const LdHVector& u = polygon->utangents[i];
      const LdHVector& v = polygon->vtangents[i];
      REMOTE_FPRINTF(stream, "\t\ttangents %g %g %g  %g %g %g\n", static_cast<double>(u.x), static_cast<double>(u.y),
                     static_cast<double>(u.z), static_cast<double>(v.x), static_cast<double>(v.y),
                     static_cast<double>(v.z));
    }
    REMOTE_FPRINTF(stream, "\t\tvertex ");
    write_point(stream, polygon->vertices[i]);
    REMOTE_FPRINTF(stream, "\n");
  }
  REMOTE_FPRINTF(stream, "\tend\n");
  return written(stream, kAppend);
}

int finish_polyfile(std::FILE* stream) {
  if (stream && script_format()) REMOTE_FPRINTF(stream, "end\n");
  // Flushed before the error test, so a failure that shows only when buffered text goes out is
  // still reported. The stream stays open.
  if (stream) REMOTE_FFLUSH(stream);
  return written(stream, "finish_polyfile()");
}
