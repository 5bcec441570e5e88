// The patch, face and NURBS geometry and the material and texture records
// as the model, shape and cluster files reach them.
#include "dbdk/dk_model_records.h"

#include <cstring>

#include "dbdk/dk_face.h"
#include "dbdk/dk_material.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_nurbs.h"
#include "dbdk/dk_patch.h"
#include "dbdk/dk_texture.h"
#include "dbdk/dk_texture3d.h"

// Lets callers handle geometry as a void pointer plus a type number, and materials and textures as
// incomplete types, so they need none of the concrete record headers. The geometry functions
// switch on the type and cast to the matching struct, so the type passed with a pointer must be
// the one it was read as; nothing here checks it. An unmatched type makes the writers return 0
// without touching the stream, while the readers differ by form. The material and texture
// functions forward their arguments unchanged, and the next-link functions expose the chain field
// that those callers cannot name.
int dk_foreignGeometryWriteBinary(DK_Stream* s, int type, const void* g, const DK_Prototype* proto) {
  switch (type) {
    case DK_MODEL_PATCH: return DK_patchWriteBinary(s, static_cast<const DK_Patch*>(g), proto);
    case DK_MODEL_FACE: return DK_faceWriteBinary(s, static_cast<const DK_Face*>(g), proto);
    // The NURBS writers take no prototype, although their binary readers below do.
    case DK_MODEL_NURBS_CRV: return DK_nurbsCrvBinaryWrite(s, static_cast<const DK_NurbsCrv*>(g));
    case DK_MODEL_NURBS_SRF: return DK_nurbsSrfBinaryWrite(s, static_cast<const DK_NurbsSrf*>(g));
    default: return 0;
  }
}

void* dk_foreignGeometryReadBinary(DK_Stream* s, int type, const DK_Prototype* proto) {
  switch (type) {
    case DK_MODEL_PATCH: return DK_patchReadBinary(s, proto);
    case DK_MODEL_FACE: return DK_faceReadBinary(s, proto);
    case DK_MODEL_NURBS_CRV: return DK_nurbsCrvBinaryRead(s, proto);
    case DK_MODEL_NURBS_SRF: return DK_nurbsSrfBinaryRead(s, proto);
    // Fails the stream as well as returning null, because the length of an unknown binary body
    // isn't known here and the next read would start inside it.
    default: dk_fail(s); return nullptr;
  }
}

int dk_foreignGeometryWriteAscii(DK_Stream* s, int type, const void* g, const char* in) {
  switch (type) {
    case DK_MODEL_PATCH: return DK_patchWriteAscii(s, static_cast<const DK_Patch*>(g), in);
    case DK_MODEL_FACE: return DK_faceWriteAscii(s, static_cast<const DK_Face*>(g), in);
    case DK_MODEL_NURBS_CRV: return DK_nurbsCrvAsciiWrite(s, static_cast<const DK_NurbsCrv*>(g), in);
    case DK_MODEL_NURBS_SRF: return DK_nurbsSrfAsciiWrite(s, static_cast<const DK_NurbsSrf*>(g), in);
    default: return 0;
  }
}

void* dk_foreignGeometryReadAscii(DK_Stream* s, int type, const char* keyword) {
  switch (type) {
    case DK_MODEL_PATCH: return DK_patchReadAscii(s);
    case DK_MODEL_FACE:
      // The keyword has to match in full, colon included; "face", a null keyword or anything else
      // goes to the plain face reader.
      return keyword && std::strcmp(keyword, "NURBS_face:") == 0 ? DK_nurbsFaceReadAscii(s) : DK_faceReadAscii(s);
    case DK_MODEL_NURBS_CRV: return DK_nurbsCrvAsciiRead(s);
    case DK_MODEL_NURBS_SRF: return DK_nurbsSrfAsciiRead(s);
    // Braces delimit an ASCII block, so an unknown type can be stepped over and reading can go on
    // after it, with no failure set here.
    default: dk_skipBracedBlock(s); return nullptr;
  }
}

// Takes the address of the caller's pointer and leaves it null, so a second call returns at the
// first check.
void dk_foreignGeometryDispose(int type, void** g) {
  if (!g || !*g) return;
  switch (type) {
    case DK_MODEL_PATCH: DK_patchDispose(reinterpret_cast<DK_Patch**>(g)); break;
    case DK_MODEL_FACE: DK_faceDispose(reinterpret_cast<DK_Face**>(g)); break;
    case DK_MODEL_NURBS_CRV: DK_nurbsCrvDispose(reinterpret_cast<DK_NurbsCrv**>(g)); break;
    case DK_MODEL_NURBS_SRF: DK_nurbsSrfDispose(reinterpret_cast<DK_NurbsSrf**>(g)); break;
    default: break;
  }
  *g = nullptr;
}

// Differs from the function it calls only in the case of the prefix, so this is a forward and not
// a recursion.
int dk_materialWriteBinary(DK_Stream* s, const DK_Material* m, const DK_Prototype* p) {
  return DK_materialWriteBinary(s, m, p);
}
DK_Material* dk_materialReadBinary(DK_Stream* s, const DK_Prototype* p) { return DK_materialReadBinary(s, p); }
int dk_materialWriteAscii(DK_Stream* s, const DK_Material* m, const char* in, int index) {
  return DK_materialWriteAscii(s, m, in, index);
}
DK_Material* dk_materialReadAscii(DK_Stream* s) { return DK_materialReadAscii(s); }
// Returns the address of the link, not the next record, so a caller can store through it to
// append; null in gives null out.
DK_Material** dk_materialNextLink(DK_Material* m) { return m ? &m->next : nullptr; }
void dk_materialListDispose(DK_Material** head) { DK_materialDispose(head); }

int dk_textureWriteBinary(DK_Stream* s, const DK_Texture* t, const DK_Prototype* p) {
  return DK_textureWriteBinary(s, t, p);
}
DK_Texture* dk_textureReadBinary(DK_Stream* s, const DK_Prototype* p) { return DK_textureReadBinary(s, p); }
int dk_textureWriteAscii(DK_Stream* s, const DK_Texture* t, const char* in, int index) {
  return DK_textureWriteAscii(s, t, in, index);
}
DK_Texture* dk_textureReadAscii(DK_Stream* s) { return DK_textureReadAscii(s); }
// As for materials, the result points into the texture itself and is valid only while that texture
// exists.
DK_Texture** dk_textureNextLink(DK_Texture* t) { return t ? &t->next : nullptr; }
void dk_textureListDispose(DK_Texture** head) { DK_textureDispose(head); }

int dk_texture3DWriteBinary(DK_Stream* s, const DK_Texture3D* t, const DK_Prototype* p) {
  return DK_texture3DWriteBinary(s, t, p);
}
DK_Texture3D* dk_texture3DReadBinary(DK_Stream* s, const DK_Prototype* p) { return DK_texture3DReadBinary(s, p); }
int dk_texture3DWriteAscii(DK_Stream* s, const DK_Texture3D* t, const char* in, int index) {
  return DK_texture3DWriteAscii(s, t, in, index);
}
DK_Texture3D* dk_texture3DReadAscii(DK_Stream* s) { return DK_texture3DReadAscii(s); }
DK_Texture3D** dk_texture3DNextLink(DK_Texture3D* t) { return t ? &t->next : nullptr; }
// Takes the head by address, as the other list disposers do.
void dk_texture3DListDispose(DK_Texture3D** head) { DK_texture3DDispose(head); }
