// Readers and disposers of attribute sets, attributes, attribute set lists
// and caps.
#include "metafile3d/reader/attribute_records.h"

#include "metafile3d/reader/object_records.h"
#include "metafile3d/reader/record_frame.h"

using namespace mf3d_frame;

// Reads attribute records from a 3DMF stream into two kinds of storage. Single attributes, and the
// attribute set and set markers, use the one static record of their type declared here, so a later
// read of the same type overwrites what an earlier caller was handed. Attribute set lists, caps
// and cap attribute sets are allocated for each read and belong to the caller until the matching
// disposer frees them. Readers return an error code, with kMF3D_NoErr for success, and each reader
// is paired with a disposer that suits its storage.
MF3DAttributeSetObj qd3d_attribute_set_obj;
MF3DSetObj qd3d_set_obj;
MF3DAmbientCoefficientObj qd3d_ambient_coeff_obj;
MF3DDiffuseColorObj qd3d_diffuse_color_obj;
MF3DHighlightStateObj qd3d_highlight_state_obj;
MF3DNormalObj qd3d_normal_obj;
MF3DShadingUVObj qd3d_shading_uv_obj;
MF3DSpecularColorObj qd3d_specular_color_obj;
MF3DSpecularControlObj qd3d_specular_control_obj;
MF3DSurfaceTangentObj qd3d_surface_tangent_obj;
MF3DSurfaceUVObj qd3d_surface_uv_obj;
MF3DTransparencyColorObj qd3d_transparency_color_obj;

namespace {

// A static record is handed out only when all its reads succeeded.
template <class T>
std::int32_t HandOut(std::int32_t code, T& record, void** object) {
  // After a failed read the caller's pointer is left as it was, though the static record may
  // already hold part of the new values.
  if (code == kMF3D_NoErr) *object = &record;
  return code;
}

// The disposer for static records: they were never allocated, so freeing one would be an error.
// Reporting success lets callers dispose of every record in the same way.
std::int32_t Keep(void*) { return kMF3D_NoErr; }

std::int32_t ReleaseRecord(void* object) {
  MF3D_Free(object);
  return kMF3D_NoErr;
}

// Reads the layout shared by face, geometry and vertex lists: object count, packing, index count,
// then the indices. The inner lambda stops at the first error, and its code goes to Finish
// together with the record and a disposer.
std::int32_t ReadSetList(MF3DFile* s, void** o) {
  auto* r = New<MF3DAttributeSetListObj>();
  if (!r) return kMF3D_OutOfMemory;
  auto read = [&]() -> std::int32_t {
    if (std::int32_t code = MF3D_Uns32Read(s, &r->nObjects)) return code;
    if (std::int32_t code = MF3D_EnumRead(s, gMF3D_PackingEnum, &r->packing)) return code;
    if (std::int32_t code = MF3D_Uns32Read(s, &r->nIndices)) return code;
    // Tested before the array is allocated, so the index count can't exceed the object count: 5
    // indices for 4 objects are refused, 4 are accepted.
    if (r->nIndices > r->nObjects) return kMF3D_TooManyIndices;
    if (std::int32_t code = NewArray(s, r->nIndices, 4, 1, &r->indices)) return code;
    for (std::uint32_t i = 0; i < r->nIndices; ++i) {
      // Each index read is given nObjects, so the count must have been read before this loop.
      if (std::int32_t code = MF3D_VariableUnsRead(s, r->nObjects, &r->indices[i])) return code;
    }
    return kMF3D_NoErr;
  };
  // The face list's disposer serves all three kinds, since each of their disposers calls
  // DisposeSetList.
  return Finish(read(), r, o, MF3D_ObjFaceAttributeSetListDisposer);
}

std::int32_t DisposeSetList(void* o) {
  // The index array goes first, because its pointer is lost once the record is freed.
  if (auto* r = static_cast<MF3DAttributeSetListObj*>(o)) MF3D_Free(r->indices);
  return ReleaseRecord(o);
}

// Makes a cap attribute set record without reading anything from the file. The three cap readers
// share it and its record type, so which cap is meant follows from the reader called, not from a
// value set here.
std::int32_t NewMark(void** o) {
  auto* r = New<MF3DCapAttributeSetObj>();
  if (!r) return kMF3D_OutOfMemory;
  *o = r;
  return kMF3D_NoErr;
}

}  // namespace

// Nothing is read from the file, so this cannot fail and hands out the same static record each
// time.
std::int32_t MF3D_ObjAttributeSetReader(MF3DFile*, void** o) { return HandOut(kMF3D_NoErr, qd3d_attribute_set_obj, o); }
std::int32_t MF3D_ObjAttributeSetDisposer(void* o) { return Keep(o); }
std::int32_t MF3D_SetReader(MF3DFile*, void** o) { return HandOut(kMF3D_NoErr, qd3d_set_obj, o); }
std::int32_t MF3D_SetDisposer(void* o) { return Keep(o); }

std::int32_t MF3D_ObjAmbientCoefficientReader(MF3DFile* s, void** o) {
  // The read is an argument of HandOut, so it has finished, and the record is filled, before the
  // code is tested.
  return HandOut(MF3D_Float32Read(s, &qd3d_ambient_coeff_obj.coefficient), qd3d_ambient_coeff_obj, o);
}
std::int32_t MF3D_ObjAmbientCoefficientDisposer(void* o) { return Keep(o); }
std::int32_t MF3D_ObjDiffuseColorReader(MF3DFile* s, void** o) {
  return HandOut(MF3D_RGBColorRead(s, qd3d_diffuse_color_obj.color), qd3d_diffuse_color_obj, o);
}
std::int32_t MF3D_ObjDiffuseColorDisposer(void* o) { return Keep(o); }
std::int32_t MF3D_ObjHighlightStateReader(MF3DFile* s, void** o) {
  return HandOut(MF3D_BooleanRead(s, &qd3d_highlight_state_obj.state), qd3d_highlight_state_obj, o);
}
std::int32_t MF3D_ObjHighlightStateDisposer(void* o) { return Keep(o); }
std::int32_t MF3D_ObjNormalReader(MF3DFile* s, void** o) {
  return HandOut(MF3D_Vector3DRead(s, qd3d_normal_obj.normal), qd3d_normal_obj, o);
}
std::int32_t MF3D_ObjNormalDisposer(void* o) { return Keep(o); }
std::int32_t MF3D_ObjShadingUVReader(MF3DFile* s, void** o) {
  return HandOut(MF3D_Param2DRead(s, qd3d_shading_uv_obj.uv), qd3d_shading_uv_obj, o);
}
std::int32_t MF3D_ObjShadingUVDisposer(void* o) { return Keep(o); }
std::int32_t MF3D_ObjSpecularColorReader(MF3DFile* s, void** o) {
  return HandOut(MF3D_RGBColorRead(s, qd3d_specular_color_obj.color), qd3d_specular_color_obj, o);
}
std::int32_t MF3D_ObjSpecularColorDisposer(void* o) { return Keep(o); }
std::int32_t MF3D_ObjSpecularControlReader(MF3DFile* s, void** o) {
  return HandOut(MF3D_Float32Read(s, &qd3d_specular_control_obj.control), qd3d_specular_control_obj, o);
}
std::int32_t MF3D_ObjSpecularControlDisposer(void* o) { return Keep(o); }
std::int32_t MF3D_ObjSurfaceTangentReader(MF3DFile* s, void** o) {
  std::int32_t code = MF3D_Vector3DRead(s, qd3d_surface_tangent_obj.uTangent);
  // The v tangent is read only if the u tangent succeeded, so the first error is the one returned.
  if (!code) code = MF3D_Vector3DRead(s, qd3d_surface_tangent_obj.vTangent);
  return HandOut(code, qd3d_surface_tangent_obj, o);
}
std::int32_t MF3D_ObjSurfaceTangentDisposer(void* o) { return Keep(o); }
std::int32_t MF3D_ObjSurfaceUVReader(MF3DFile* s, void** o) {
  return HandOut(MF3D_Param2DRead(s, qd3d_surface_uv_obj.uv), qd3d_surface_uv_obj, o);
}
std::int32_t MF3D_ObjSurfaceUVDisposer(void* o) { return Keep(o); }
std::int32_t MF3D_ObjTransparencyColorReader(MF3DFile* s, void** o) {
  return HandOut(MF3D_RGBColorRead(s, qd3d_transparency_color_obj.color), qd3d_transparency_color_obj, o);
}
std::int32_t MF3D_ObjTransparencyColorDisposer(void* o) { return Keep(o); }

std::int32_t MF3D_ObjFaceAttributeSetListReader(MF3DFile* s, void** o) { return ReadSetList(s, o); }
std::int32_t MF3D_ObjFaceAttributeSetListDisposer(void* o) { return DisposeSetList(o); }
std::int32_t MF3D_ObjGeometryAttributeSetListReader(MF3DFile* s, void** o) { return ReadSetList(s, o); }
std::int32_t MF3D_ObjGeometryAttributeSetListDisposer(void* o) { return DisposeSetList(o); }
std::int32_t MF3D_ObjVertexAttributeSetListReader(MF3DFile* s, void** o) { return ReadSetList(s, o); }
std::int32_t MF3D_ObjVertexAttributeSetListDisposer(void* o) { return DisposeSetList(o); }

std::int32_t MF3D_ObjCapsReader(MF3DFile* s, void** o) {
  auto* r = New<MF3DCapsObj>();
  if (!r) return kMF3D_OutOfMemory;
  // Caps hold no array of their own, so plain ReleaseRecord is enough as the disposer here.
  return Finish(MF3D_FlagsRead(s, gMF3D_CapsFlags, &r->flags), r, o, ReleaseRecord);
}
std::int32_t MF3D_ObjCapsDisposer(void* o) { return ReleaseRecord(o); }
std::int32_t MF3D_ObjBottomCapAttributeSetReader(MF3DFile*, void** o) { return NewMark(o); }
// Cap attribute sets are allocated by NewMark, so they are freed here rather than kept like the
// static attribute set.
std::int32_t MF3D_ObjBottomCapAttributeSetDisposer(void* o) { return ReleaseRecord(o); }
std::int32_t MF3D_ObjFaceCapAttributeSetReader(MF3DFile*, void** o) { return NewMark(o); }
std::int32_t MF3D_ObjFaceCapAttributeSetDisposer(void* o) { return ReleaseRecord(o); }
std::int32_t MF3D_ObjTopCapAttributeSetReader(MF3DFile*, void** o) { return NewMark(o); }
std::int32_t MF3D_ObjTopCapAttributeSetDisposer(void* o) { return ReleaseRecord(o); }
