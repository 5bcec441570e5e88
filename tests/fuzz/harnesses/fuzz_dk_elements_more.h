// The dk_elements cases of materials, textures, animation entries, NURBS
// curves and surfaces, faces and patches: each reads its input, writes what
// it read in every form and frees it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "dbdk/dk_anim.h"
#include "dbdk/dk_face.h"
#include "dbdk/dk_lattice.h"
#include "dbdk/dk_material.h"
#include "dbdk/dk_nurbs.h"
#include "dbdk/dk_patch.h"
#include "dbdk/dk_prototype.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_spline.h"
#include "dbdk/dk_texture.h"
#include "dbdk/dk_texture3d.h"

namespace dk_fuzz {

// The caller owns the returned prototype. The global DK_VERSION is set to 7 on the way and is not
// put back here.
inline DK_Prototype* every_list() {
  DK_Prototype* p = nullptr;
  DK_VERSION = 7;
  DK_prototypeInitModel(&p, 1);
  return p;
}

// Owns the material it is given: both values of the stream writer's flag and the animation text go
// into one stream, then the material is freed.
inline void write_material(DK_Material* m) {
  DK_Stream out;
  DK_materialWriteStream(&out, m, 0);
  DK_materialWriteStream(&out, m, 1);
  DK_materialWriteAsciiAnimation(&out, m);
  DK_materialDispose(&m);
}

// Frees the face but only borrows the prototype, which dk_elements_more disposes after its switch.
inline void write_face(DK_Face* f, const DK_Prototype* p) {
  DK_Stream out;
  DK_faceWriteBinary(&out, f, p);
  DK_faceWriteAscii(&out, f, "  ");
  DK_faceDispose(&f);
}

inline void write_surface(DK_NurbsSrf* f) {
  DK_Stream out;
  DK_nurbsSrfBinaryWrite(&out, f);
  DK_nurbsSrfAsciiWrite(&out, f, "");
  // The first trim is copied only if the surface exists and has one; otherwise the copy stays
  // null. Copy and surface are disposed separately, so a copy that shared storage with its
  // original would have it released twice.
  DK_NurbsCompCrv* copy = f && f->nbTrims > 0 ? DK_nurbsCompCrvCopy(f->trims[0]) : nullptr;
  DK_nurbsCompCrvDispose(&copy);
  DK_nurbsSrfDispose(&f);
}

}  // namespace dk_fuzz

// Cases 5 and up of the harness's first byte.
inline void dk_elements_more(int pick, const std::uint8_t* data, std::size_t size) {
  DK_Stream in(data, size);
  // Made for every pick, though only the face and patch cases and the default use it. Cases leave
  // the switch by break, not return, so that the dispose at the end is reached.
  DK_Prototype* p = dk_fuzz::every_list();
  // The harness passes its first byte modulo 32 when that is 5 or more, so 20 to 31 land in the
  // default: byte 40 gives 8, the binary material reader, and byte 52 gives 20, the default.
  switch (pick) {
    case 5: dk_fuzz::write_material(DK_materialReadStream(&in)); break;
    case 6: {
      DK_Texture* t = DK_textureReadStream(&in);
      DK_Stream out;
      DK_textureWriteStream(&out, t, 0);
      DK_textureWriteStream(&out, t, 1);
      DK_textureDispose(&t);
      break;
    }
    case 7: {
      DK_Texture3D* t = DK_texture3DReadStream(&in);
      DK_Stream out;
      DK_texture3DWriteStream(&out, t, 0);
      DK_texture3DWriteStream(&out, t, 1);
      DK_texture3DDispose(&t);
      break;
    }
    case 8: dk_fuzz::write_material(DK_materialReadBinary(&in, nullptr)); break;
    case 9: dk_fuzz::write_material(DK_materialReadAscii(&in)); break;
    case 10: {
      // An animation entry: a material, then a position, then a value.
      DK_animReset();
      // Here the reader fills an existing material instead of returning a new one, so it is
      // allocated first.
      DK_Material* m = DK_materialAllocate();
      DK_materialReadAsciiAnimation(&in, m);
      float position[3];
      // Null from the start, so that whatever the entry does not supply reaches the writer and the
      // disposals as null.
      DK_Fcurve *path = nullptr, *x = nullptr, *y = nullptr, *z = nullptr;
      DK_Spline* spline = nullptr;
      char *name = nullptr, *model = nullptr;
      short type = 0;
      // Goes on in the stream where the material's animation ended. The curves, spline and strings
      // it hands back belong to this case, which frees them after writing.
      DK_positionReadAsciiAnimation(&in, position, &path, &spline, &name, &type, &x, &y, &z, &model);
      DK_Stream out;
      DK_positionWriteAsciiAnimation(&out, position, path, spline, name, type, x, y, z, model);
      DK_fcurveDispose(&path), DK_fcurveDispose(&x), DK_fcurveDispose(&y), DK_fcurveDispose(&z);
      DK_splineDispose(&spline);
      std::free(name), std::free(model);
      dk_fuzz::write_material(m);
      DK_animReset();
      break;
    }
    case 11: {
      DK_NurbsCrv* c = DK_nurbsCrvBinaryRead(&in, nullptr);
      // The copy is written in binary and the original as ASCII, so both are walked before each is
      // freed on its own.
      DK_NurbsCrv* copy = DK_nurbsCrvCopy(c);
      DK_Stream out;
      DK_nurbsCrvBinaryWrite(&out, copy);
      DK_nurbsCrvAsciiWrite(&out, c, "");
      DK_nurbsCrvDispose(&copy);
      DK_nurbsCrvDispose(&c);
      break;
    }
    case 12: dk_fuzz::write_surface(DK_nurbsSrfBinaryRead(&in, nullptr)); break;
    case 13: dk_fuzz::write_surface(DK_nurbsSrfAsciiRead(&in)); break;
    case 14: dk_fuzz::write_face(DK_faceReadBinary(&in, nullptr), p); break;
    case 15: dk_fuzz::write_face(DK_faceReadAscii(&in), p); break;
    case 16: dk_fuzz::write_face(DK_nurbsFaceReadAscii(&in), p); break;
    case 17:
    case 18: {
      // Both forms share this body; only the reader depends on the pick, 17 for binary and 18 for
      // ASCII.
      DK_Patch* patch = pick == 17 ? DK_patchReadBinary(&in, nullptr) : DK_patchReadAscii(&in);
      DK_Stream out;
      DK_patchWriteBinary(&out, patch, p);
      DK_patchWriteAscii(&out, patch, "");
      DK_patchDispose(&patch);
      break;
    }
    case 19: {
      // The lattice section of the animation text, written again.
      DK_in_animToken(&in);
      short count = 0;
      DK_Lattice* chain = nullptr;
      DK_Fcurve* curve = nullptr;
      DK_latticeReadAsciiAnimation(&in, 0, &count, &chain, &curve);
      DK_Stream out;
      DK_latticeWriteAsciiAnimation(&out, count, chain, curve);
      DK_latticeDispose(&chain);
      DK_fcurveDispose(&curve);
      break;
    }
    default: {
      // A surface and a face read by the listed bodies of every kind.
      dk_fuzz::write_surface(DK_nurbsSrfBinaryRead(&in, p));
      // Reads on from where the surface reader left the stream, with the same prototype for
      // reading and writing.
      dk_fuzz::write_face(DK_faceReadBinary(&in, p), p);
      break;
    }
  }
  DK_prototypeDispose(&p);
}
