// Faces: records, the binary body, the ASCII blocks.
#include "dbdk/dk_face.h"

#include <cstdlib>
#include <string>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_element_io.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_nurbs.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_spline.h"

// Builds, frees, writes and reads faces, whose flag decides which half of the record counts: an
// outline with holes, or an array of NURBS curves. A new face is flagged as a spline face, because
// zeroed memory would mean DK_FACE_NURBS. In the binary form the prototype's list gives the order
// of the fields, and the flag picks those that carry data. In the ASCII form each kind has its own
// block and its own reader. Null entries in a face are written as freshly allocated empty curves,
// so the counts in the file agree with what follows them.
DK_Face* DK_faceAllocate() {
  auto* f = static_cast<DK_Face*>(dk_calloc(1, sizeof(DK_Face)));
  if (f) f->flag = DK_FACE_SPLINE;
  return f;
}

namespace {

// Leaves a null array with a count of 0, so the readers can call it before storing a new array and
// the face can be disposed of at any point.
void free_holes(DK_Face* f) {
  for (int i = 0; f->holes && i < f->nbHoles; ++i) DK_splineDispose(&f->holes[i]);
  std::free(f->holes);
  f->holes = nullptr;
  f->nbHoles = 0;
}

void free_curves(DK_Face* f) {
  for (int i = 0; f->curves && i < f->nbCurves; ++i) DK_nurbsCrvDispose(&f->curves[i]);
  std::free(f->curves);
  f->curves = nullptr;
  f->nbCurves = 0;
}

}  // namespace

void DK_faceDispose(DK_Face** face) {
  if (!face || !*face) return;
  // Both halves are freed whatever the flag says, since a face switched from one kind to the other
  // may still hold data of the first.
  DK_splineDispose(&(*face)->outline);
  free_holes(*face);
  free_curves(*face);
  std::free(*face);
  *face = nullptr;
}

int DK_faceWriteBinary(DK_Stream* s, const DK_Face* f, const DK_Prototype* prototype) {
  int count = 0;
  const std::int16_t* list = DK_prototypeList(prototype, DK_PROTO_FACE, &count);
  if (!s || !f || !list) return 0;
  const bool spline = f->flag == DK_FACE_SPLINE;
  // The list's order is the file's order, and an id of 0 ends it early. Fields of the other kind
  // of face write nothing, not even a count.
  for (int i = 0; i < count && list[i] != 0; ++i) {
    switch (list[i]) {
      case 1:
        if (spline) {
          // A face handed over without an outline still writes one.
          DK_Spline* empty = f->outline ? nullptr : DK_splineAllocate();
          DK_splineWriteBinary(s, f->outline ? f->outline : empty, prototype);
          DK_splineDispose(&empty);
        }
        break;
      case 2:
        if (spline) {
          // A count without an array is written as 0, so the reader doesn't wait for holes that
          // never come.
          const int n = f->holes && f->nbHoles > 0 ? f->nbHoles : 0;
          dk_writeI16(s, static_cast<std::int16_t>(n));
          for (int k = 0; k < n; ++k) {
            DK_Spline* empty = f->holes[k] ? nullptr : DK_splineAllocate();
            DK_splineWriteBinary(s, f->holes[k] ? f->holes[k] : empty, prototype);
            DK_splineDispose(&empty);
          }
        }
        break;
      case 3: dk_writeI16(s, static_cast<std::int16_t>(f->flag)); break;
      case 4:
        if (!spline) {
          const int n = f->curves && f->nbCurves > 0 ? f->nbCurves : 0;
          dk_writeI16(s, static_cast<std::int16_t>(n));
          for (int k = 0; k < n; ++k) {
            DK_NurbsCrv* empty = f->curves[k] ? nullptr : DK_nurbsCrvAllocate();
            DK_nurbsCrvBinaryWrite(s, f->curves[k] ? f->curves[k] : empty);
            DK_nurbsCrvDispose(&empty);
          }
        }
        break;
      default: break;
    }
  }
  return 1;
}

DK_Face* DK_faceReadBinary(DK_Stream* s, const DK_Prototype* prototype) {
  DK_Face* f = DK_faceAllocate();
  if (!f || !s) return f;
  auto count = [&]() -> int {
    std::int16_t n = 0;
    if (!dk_readI16(s, &n) || n <= 0) return 0;
    // Each entry needs at least 2 bytes, so a count the rest of the stream can't hold is refused
    // before memory is asked for, and the stream is marked as ended to stop further reading.
    if (!dk_fits(s, n, 2)) {
      s->hitEnd = true;
      return 0;
    }
    return n;
  };
  DK_FieldWalk walk = DK_fieldWalk(prototype, DK_PROTO_FACE);
  for (std::int16_t id; (id = walk.next(s)) != 0;) {
    switch (id) {
      case 1:
        // The test uses the flag as it stands at this moment, and a new face starts as a spline
        // face.
        if (f->flag == DK_FACE_SPLINE) {
          DK_splineDispose(&f->outline);
          f->outline = DK_splineReadBinary(s, prototype);
        }
        break;
      case 2:
        if (f->flag == DK_FACE_SPLINE) {
          const int n = count();
          // A repeated field replaces the holes read before instead of leaking them.
          free_holes(f);
          f->holes = n ? static_cast<DK_Spline**>(dk_calloc(static_cast<std::size_t>(n), sizeof(DK_Spline*))) : nullptr;
          f->nbHoles = f->holes ? static_cast<short>(n) : 0;
          // When the stream ends early the remaining entries stay null from the zeroed array; the
          // writers put an empty spline in their place.
          for (int k = 0; k < f->nbHoles && !dk_ended(s); ++k) f->holes[k] = DK_splineReadBinary(s, prototype);
        }
        break;
      case 3: {
        std::int16_t v = 0;
        // The fields that follow are judged by the new flag, so a NURBS face needs id 3 ahead of
        // ids 1, 2 and 4 in its prototype.
        if (dk_readI16(s, &v)) f->flag = v;
        break;
      }
      case 4:
        if (f->flag != DK_FACE_SPLINE) {
          const int n = count();
          free_curves(f);
          f->curves = n ? static_cast<DK_NurbsCrv**>(dk_calloc(static_cast<std::size_t>(n), sizeof(DK_NurbsCrv*))) : nullptr;
          f->nbCurves = f->curves ? static_cast<short>(n) : 0;
          for (int k = 0; k < f->nbCurves && !dk_ended(s); ++k) f->curves[k] = DK_nurbsCrvBinaryRead(s, prototype);
        }
        break;
      default:
        if (!DK_fileSkipField(s, id)) dk_fail(s);
    }
  }
  return f;
}

// ---------------------------------------------------------------- ASCII

namespace {

// A spline's settings and keys inside a face block, at the depth given by
// the extra indentation (the outline "", a hole "  ").
void write_face_spline(DK_Stream* s, const char* i, const DK_Spline* sp, const char* more) {
  const int w = DK_FM, d = DK_FD;
  auto f = [](float v) { return static_cast<double>(v); };
  const bool bezier = sp->type == DK_SPLINE_BEZIER;
  const int n = sp->keys && sp->nbKeys > 0 ? sp->nbKeys : 0;
  // A value outside the table is written as the name at index 1, and an unknown spline type below
  // as the name at index 0.
  auto constraint = [](int v) { return dk_tableName(DK_BezConstraintName, DK_BEZ_CONSTRAINTS, v, 1, "spline constraint"); };
  auto segment = [](int v) { return dk_tableName(DK_BezSegmentName, DK_BEZ_SEGMENTS, v, 1, "spline segment"); };
  dk_printf(s, "%s  %stype       %s\n", i, more, dk_tableName(DK_SplineTypeName, DK_SPLINE_TYPES, sp->type, 0, "spline type"));
  dk_printf(s, "%s  %snbKeys     %hd\n", i, more, static_cast<short>(n));
  dk_printf(s, "%s  %stension    %*.*f\n", i, more, w, d, f(sp->tension));
  dk_printf(s, "%s  %sstep       %hd\n", i, more, sp->step);
  // Constraint and segment lines belong to Bezier splines alone, here for the whole spline and
  // below for each key.
  if (bezier) {
    dk_printf(s, "%s  %sconstraint %s\n", i, more, constraint(sp->constraint));
    dk_printf(s, "%s  %ssegment    %s\n", i, more, segment(sp->segment));
  }
  dk_printf(s, "\n%s  %scontrolPoints\n", i, more);
  dk_printf(s, "%s  %s{\n", i, more);
  // Prints a labelled point under its key; the two labels are padded to the same length to keep
  // the numbers in columns.
  auto triple = [&](const char* label, const float* v) {
    dk_printf(s, "%s         %s%s   %*.*f  %*.*f  %*.*f\n", i, more, label, w, d, f(v[0]), w, d, f(v[1]), w, d, f(v[2]));
  };
  for (int k = 0; k < n; ++k) {
    const DK_SplineKey& key = sp->keys[k];
    dk_printf(s, "%s    %s[%1d]  position   %*.*f  %*.*f  %*.*f\n", i, more, k, w, d, f(key.position[0]), w, d,
              f(key.position[1]), w, d, f(key.position[2]));
    if (bezier) {
      triple("previous", key.previous);
      triple("next    ", key.next);
      dk_printf(s, "%s         %sconstraint %s\n", i, more, constraint(key.constraint));
      dk_printf(s, "%s         %ssegment    %s\n", i, more, segment(key.segment));
    }
    // Written just for selected keys; a key without the line is an unselected one.
    if (key.flag & DK_SPLINE_KEY_SELECTED) dk_printf(s, "%s         %sflag    ( SELECTED )\n", i, more);
  }
  dk_printf(s, "%s  %s}\n", i, more);
}

}  // namespace

int DK_faceWriteAscii(DK_Stream* s, const DK_Face* face, const char* indentation) {
  if (!s || !face) return 0;
  const char* i = indentation ? indentation : "";
  if (face->flag != DK_FACE_SPLINE) {
    const int n = face->curves && face->nbCurves > 0 ? face->nbCurves : 0;
    dk_printf(s, "\n%sNURBS_face: ", i);
    // The exterior is not counted as a hole: 3 curves give "holes 2". An empty face gives "holes
    // -1", which read_nurbs_face turns back into 0 curves.
    dk_printf(s, "holes %d\n", n - 1);
    dk_printf(s, "%s{\n", i);
    for (int k = 0; k < n; ++k) {
      if (k == 0) dk_printf(s, "\n%s  exterior   \n", i);
      else dk_printf(s, "\n%s  hole     %d\n", i, k);
      DK_NurbsCrv* empty = face->curves[k] ? nullptr : DK_nurbsCrvAllocate();
      DK_nurbsCrvAsciiWrite(s, face->curves[k] ? face->curves[k] : empty, i);
      DK_nurbsCrvDispose(&empty);
    }
    dk_printf(s, "%s}\n", i);
    return 1;
  }
  // One empty spline stands in for a missing outline and for every missing hole; it is only read
  // from, and is freed once at the end.
  DK_Spline* empty = DK_splineAllocate();
  dk_printf(s, "\n%sface\n", i);
  dk_printf(s, "%s{\n", i);
  write_face_spline(s, i, face->outline ? face->outline : empty, "");
  const int n = face->holes && face->nbHoles > 0 ? face->nbHoles : 0;
  for (int h = 0; h < n; ++h) {
    dk_printf(s, "\n%s  hole     [%1hd]\n", i, static_cast<short>(h));
    dk_printf(s, "%s  {\n", i);
    write_face_spline(s, i, face->holes[h] ? face->holes[h] : empty, "  ");
    dk_printf(s, "%s  }\n", i);
  }
  dk_printf(s, "%s}\n", i);
  DK_splineDispose(&empty);
  return 1;
}

DK_Face* DK_faceReadAscii(DK_Stream* s) {
  // A shortage (a word, a list) unwinds: what was read so far goes.
  return dk_readOwned(DK_faceAllocate(), DK_faceDispose, [&](DK_Face* f) {
    f->outline = DK_splineReadAscii(s, &f->nbHoles, &f->holes);
    // The text written for a face has no line for closure, so the outline and each hole are marked
    // closed here.
    if (f->outline) f->outline->close = 1;
    for (int k = 0; f->holes && k < f->nbHoles; ++k)
      if (f->holes[k]) f->holes[k]->close = 1;
  });
}

namespace {

// The curves of a NURBS face into f; false when the text is not one.
bool read_nurbs_face(DK_Stream* s, DK_Face* f) {
  DK_WordReader r(s);
  r.next();  // "holes"
  const int holes = r.int32();
  if (!r.next() || r.word != "{") return false;
  // Widened before adding the exterior, so that the largest int can't overflow. The limit of 32767
  // below is what nbCurves, a short, can hold.
  const long long n = static_cast<long long>(holes) + 1;
  // Each curve takes a heading and a block: far more than 8 bytes.
  if (n > 0 && n <= 32767 && dk_fits(s, n, 8)) {
    f->curves = static_cast<DK_NurbsCrv**>(dk_calloc(static_cast<std::size_t>(n), sizeof(DK_NurbsCrv*)));
    if (f->curves) f->nbCurves = static_cast<short>(n);
  } else if (n > 0) {
    return false;
  }
  for (int k = 0; k < f->nbCurves; ++k) {
    if (!r.next() || (r.word != "exterior" && r.word != "hole")) return false;
    // The number is read to get past it but not compared: the order in the text decides where a
    // curve goes.
    if (r.word == "hole") r.next();  // its number
    if (!r.next() || r.word != "Nurbs_Curve") return false;
    // The curve reader takes its words straight from the stream, so the word reader must not be
    // holding one back at this point.
    f->curves[k] = DK_nurbsCrvAsciiRead(s);
  }
  r.next();  // "}"
  return true;
}

}  // namespace

DK_Face* DK_nurbsFaceReadAscii(DK_Stream* s) {
  DK_Face* f = DK_faceAllocate();
  if (!f || !s) return f;
  f->flag = DK_FACE_NURBS;
  bool read = false;
  // A shortage (a word, a list) unwinds: what was read so far goes.
  f = dk_readOwned(f, DK_faceDispose, [&](DK_Face* face) { read = read_nurbs_face(s, face); });
  // A block of the wrong form gives null instead of a partly filled face. DK_faceDispose accepts a
  // face that is already null.
  if (!read) DK_faceDispose(&f);
  return f;
}
