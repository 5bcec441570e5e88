// Geometry by model type: the kit's own records here, the others through
// dk_model_records.h.
#include "dbdk/dk_geometry.h"

#include "dbdk/dk_mesh.h"
#include "dbdk/dk_metaball.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_model_records.h"
#include "dbdk/dk_spline.h"

// Routes each geometry operation to the code that owns the record, chosen by model type. Mesh,
// spline, metasystem and metaball go to their own functions, while patch, face and the two NURBS
// types go through the dk_foreignGeometry calls. Geometry travels as an untyped pointer, so the
// type passed with it must be the one it was created for. An ASCII reader first turns the block's
// keyword into a type, then reads the block with both.
bool DK_geometryHasRecord(int type) { return (type >= 1 && type <= 10) && type != 3 && type != 5; }

int DK_geometryWriteBinary(DK_Stream* s, int type, const void* g, const DK_Prototype* proto) {
  // Missing geometry writes nothing and gives 0, the same result as a type without a record.
  if (!g) return 0;
  switch (type) {
    case DK_MODEL_MESH: return DK_meshWriteBinary(s, static_cast<const DK_Mesh*>(g), proto);
    case DK_MODEL_SPLINE: return DK_splineWriteBinary(s, static_cast<const DK_Spline*>(g), proto);
    case DK_MODEL_METASYSTEM: return DK_metaSystemWriteBinary(s, static_cast<const DK_MetaSystem*>(g), proto);
    case DK_MODEL_METABALL: return DK_metaballWriteBinary(s, static_cast<const DK_Metaball*>(g), proto);
    case DK_MODEL_PATCH:
    case DK_MODEL_FACE:
    case DK_MODEL_NURBS_CRV:
    case DK_MODEL_NURBS_SRF: return dk_foreignGeometryWriteBinary(s, type, g, proto);
    default: return 0;
  }
}

void* DK_geometryReadBinary(DK_Stream* s, int type, const DK_Prototype* proto) {
  switch (type) {
    case DK_MODEL_MESH: return DK_meshReadBinary(s, proto);
    case DK_MODEL_SPLINE: return DK_splineReadBinary(s, proto);
    case DK_MODEL_METASYSTEM: return DK_metaSystemReadBinary(s, proto);
    case DK_MODEL_METABALL: return DK_metaballReadBinary(s, proto);
    case DK_MODEL_PATCH:
    case DK_MODEL_FACE:
    case DK_MODEL_NURBS_CRV:
    case DK_MODEL_NURBS_SRF: return dk_foreignGeometryReadBinary(s, type, proto);
    // Nothing is consumed from the stream for such a type, so the caller still stands at the start
    // of the data.
    default: return nullptr;
  }
}

int DK_geometryWriteAscii(DK_Stream* s, int type, const void* g, const char* in) {
  if (!g) return 0;
  switch (type) {
    case DK_MODEL_MESH: return DK_meshWriteAscii(s, static_cast<const DK_Mesh*>(g), in);
    case DK_MODEL_SPLINE: return DK_splineWriteAscii(s, static_cast<const DK_Spline*>(g), in);
    case DK_MODEL_METASYSTEM: return DK_metaSystemWriteAscii(s, static_cast<const DK_MetaSystem*>(g), in);
    case DK_MODEL_METABALL: return DK_metaballWriteAscii(s, static_cast<const DK_Metaball*>(g), in);
    case DK_MODEL_PATCH:
    case DK_MODEL_FACE:
    case DK_MODEL_NURBS_CRV:
    case DK_MODEL_NURBS_SRF: return dk_foreignGeometryWriteAscii(s, type, g, in);
    default: return 0;
  }
}

// The match is exact, including case and the colon of "NURBS_face:". Both face words give the same
// type.
int DK_geometryTypeOfKeyword(const std::string& k) {
  if (k == "mesh") return DK_MODEL_MESH;
  if (k == "patch") return DK_MODEL_PATCH;
  if (k == "face" || k == "NURBS_face:") return DK_MODEL_FACE;
  if (k == "spline") return DK_MODEL_SPLINE;
  if (k == "metaball") return DK_MODEL_METABALL;
  if (k == "metasystem") return DK_MODEL_METASYSTEM;
  if (k == "Nurbs_Curve") return DK_MODEL_NURBS_CRV;
  if (k == "Nurbs_Surface") return DK_MODEL_NURBS_SRF;
  return -1;
}

void* DK_geometryReadAscii(DK_Stream* s, int type, const std::string& keyword) {
  switch (type) {
    case DK_MODEL_MESH: return DK_meshReadAscii(s);
    case DK_MODEL_SPLINE: return DK_splineReadAscii(s, nullptr, nullptr);
    case DK_MODEL_METASYSTEM: return DK_metaSystemReadAscii(s);
    case DK_MODEL_METABALL: return DK_metaballReadAscii(s);
    // Unlike the binary reader, this passes any remaining type on, even -1. The keyword goes along
    // because the type alone can't tell the two face words apart.
    default: return dk_foreignGeometryReadAscii(s, type, keyword.c_str());
  }
}

void DK_geometryDispose(int type, void** g) {
  if (!g || !*g) return;
  switch (type) {
    case DK_MODEL_MESH: {
      // The typed local gives the dispose function a pointer of its own kind to work on; the
      // caller's untyped pointer is cleared separately at the end.
      auto* m = static_cast<DK_Mesh*>(*g);
      DK_meshDispose(&m);
      break;
    }
    case DK_MODEL_SPLINE: {
      auto* sp = static_cast<DK_Spline*>(*g);
      DK_splineDispose(&sp);
      break;
    }
    case DK_MODEL_METASYSTEM: {
      auto* sys = static_cast<DK_MetaSystem*>(*g);
      DK_metaSystemDispose(&sys);
      break;
    }
    case DK_MODEL_METABALL: {
      auto* ball = static_cast<DK_Metaball*>(*g);
      DK_metaballDispose(&ball);
      break;
    }
    default: dk_foreignGeometryDispose(type, g);
  }
  *g = nullptr;
}

void dk_skipBracedBlock(DK_Stream* s) {
  std::string word;
  // A first word other than an opening brace is consumed all the same, and nothing after it is
  // skipped.
  if (!dk_readWord(s, &word) || word != "{") return;
  long depth = 1;
  // For "{ a { b } c }" depth runs 1, 2, 1, 0 and the loop stops just after the outer closing
  // brace. Braces count only as words of their own, and the end of the stream also ends the loop.
  while (depth > 0 && dk_readWord(s, &word)) {
    if (word == "{") ++depth;
    else if (word == "}") --depth;
  }
}
