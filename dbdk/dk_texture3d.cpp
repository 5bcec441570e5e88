// 3D textures: records, the "TX3D" body and its older form, ".t3D" files.
#include "dbdk/dk_texture3d.h"

#include <cstdlib>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_element_io.h"
#include "dbdk/dk_fitting.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_udf.h"

// Creates and frees 3D texture records and moves them through streams and ".t3D" files. The binary
// writer and reader both follow the field list of a prototype, so the ids in their two switches
// have to agree in meaning and size. A binary file is written as header, prototype, tag and body,
// in that order, and the reader takes the prototype back from the file before it touches the body.
// The stream functions choose between ASCII and binary, by mode when writing and by the first word
// when reading, and the file functions wrap them around a local stream.
const char* const DK_Texture3DTypeName[DK_TEXTURE3D_TYPES] = {"MARBLE", "WOOD", "CLOUD"};

DK_Texture3D* DK_texture3DAllocate() {
  // Fields not set below count on the zero fill. The null pointers let the readers free or dispose
  // of name and txt3d_shader before anything was stored there.
  auto* t = static_cast<DK_Texture3D*>(dk_calloc(1, sizeof(DK_Texture3D)));
  if (!t) return nullptr;
  t->spacing = 1.0f;
  t->nbIterations = 1;
  t->power = 1.0f;
  // 3 is neither ALPHA (1) nor INTENSITY (2), so the ASCII writer leaves out the mask line and a
  // reader that meets no such line keeps this 3.
  t->mask = 3;
  t->effect = 1;
  t->blending = 1.0f;
  t->factor[0] = 0.25f, t->factor[1] = 0.5f, t->factor[2] = 0.75f;
  t->scaling[0] = t->scaling[1] = t->scaling[2] = 1.0f;
  return t;
}

void DK_texture3DDispose(DK_Texture3D** texture) {
  if (!texture) return;
  for (DK_Texture3D* t = *texture; t;) {
    // The link is saved first because the record that holds it is freed before the loop moves on.
    DK_Texture3D* next = t->next;
    std::free(t->name);
    std::free(t->prefix);
    DK_fcurveArrayDispose(t->fcurves, DK_TEXTURE3D_FCURVES);
    DK_actFcurveArrayDispose(t->activeFcurves, DK_TEXTURE3D_FCURVES);
    DK_udfDispose(&t->txt3d_shader);
    DK_constraintDispose(&t->constraints);
    std::free(t);
    t = next;
  }
  *texture = nullptr;
}

// Only values go out here, with no ids between them, in the order of the prototype's list. A
// reader can therefore make sense of the body only with the same list. The result is 1 on the
// early return too.
int DK_texture3DWriteBinary(DK_Stream* s, const DK_Texture3D* t, const DK_Prototype* prototype) {
  int count = 0;
  const std::int16_t* list = DK_prototypeList(prototype, DK_PROTO_TEXTURE3D, &count);
  if (!s || !t || !list) return 1;
  auto i16 = [&](int v) { dk_writeI16(s, static_cast<std::int16_t>(v)); };
  auto f32 = [&](float v) { dk_writeF32(s, v); };
  auto vec = [&](const float* v) { SI_Vector_fwrite(v, 12, 1, s); };
  // An id of 0 ends the list before count is reached, just as 0 ends the reader's walk.
  for (int i = 0; i < count && list[i] != 0; ++i) {
    switch (list[i]) {
      case 1: DK_stringWriteBinary(s, t->name); break;
      case 2: i16(t->type); break;
      case 3: i16(t->nbIterations); break;
      case 4: f32(t->strength); break;
      case 5: f32(t->spacing); break;
      // No field stands behind ids 6 and 20. A constant fills their place so that the values after
      // them stay where the reader expects them, and the reader drops it.
      case 6: f32(1.0f); break;
      // Ids 7 to 9 are the three-colour form: rows 0, 2 and 4 of the five, as 12-byte triples
      // without alpha.
      case 7: vec(t->colour[0]); break;
      case 8: vec(t->colour[2]); break;
      case 9: vec(t->colour[4]); break;
      case 10: f32(t->factor[0]); break;
      case 11: vec(t->scaling); break;
      case 12: vec(t->rotation); break;
      case 13: vec(t->translation); break;
      case 14: f32(t->ambient); break;
      case 15: f32(t->diffuse); break;
      case 16: f32(t->specular); break;
      case 17: f32(t->roughness); break;
      case 18: f32(t->transp); break;
      case 19: f32(t->reflect); break;
      case 20: f32(0.0f); break;
      case 21: f32(t->power); break;
      // The row is the id less 22, so id 24 writes colour[2], here with its alpha as 16 bytes.
      case 22: case 23: case 24: case 25: case 26: SI_RGBA_fwrite(t->colour[list[i] - 22], 16, 1, s); break;
      case 27: f32(t->factor[1]); break;
      case 28: f32(t->factor[2]); break;
      case 29: f32(t->taper); break;
      case 30: i16(1); break;
      case 31: f32(t->blending); break;
      case 32: i16(t->mask); break;
      case 33: i16(t->effect); break;
      case 34: DK_udfWriteBinary(s, prototype, t->txt3d_shader); break;
      case 35: i16(t->displacement); break;
      default: break;
    }
  }
  return 1;
}

// Gives null only when the allocation fails; a null stream yields a record with the defaults.
// Values that cannot be read leave their field mostly as it was, and the caller has to look at the
// stream's failed flag, as DK_texture3DReadStream does.
DK_Texture3D* DK_texture3DReadBinary(DK_Stream* s, const DK_Prototype* prototype) {
  DK_Texture3D* t = DK_texture3DAllocate();
  if (!t || !s) return t;
  auto i16 = [&](short* v) {
    std::int16_t x;
    if (dk_readI16(s, &x)) *v = x;
  };
  auto f32 = [&](float* v) { dk_readF32(s, v); };
  // The triple is read into a local first, so a short read changes none of the three components.
  auto vec = [&](float* v) {
    float x[3];
    if (SI_Vector_fread(x, 12, 1, s) == 1) v[0] = x[0], v[1] = x[1], v[2] = x[2];
  };
  bool oldForm = false;
  float dropped = 0;
  DK_FieldWalk walk = DK_fieldWalk(prototype, DK_PROTO_TEXTURE3D);
  for (std::int16_t id; (id = walk.next(s)) != 0;) {
    switch (id) {
      // The earlier name is freed first, since a list may hold the same id twice.
      case 1: std::free(t->name), t->name = DK_stringReadBinary(s); break;
      case 2: {
        // type is an int while the helper fills a short, hence the detour. A failed read gives
        // type 0.
        short v = 0;
        i16(&v);
        t->type = v;
        break;
      }
      case 3: i16(&t->nbIterations); break;
      case 4: f32(&t->strength); break;
      case 5: f32(&t->spacing); break;
      case 6: case 20: f32(&dropped); break;
      case 7: case 8: case 9: {
        // Ids 7, 8 and 9 land in rows 0, 2 and 4. Rows 1 and 3 are filled after the loop, once all
        // the fields they depend on have been read.
        float* c = t->colour[(id - 7) * 2];
        vec(c);
        c[3] = 0.0f;
        if (id == 7) oldForm = true;
        break;
      }
      case 10: f32(&t->factor[0]); break;
      case 11: vec(t->scaling); break;
      case 12: vec(t->rotation); break;
      case 13: vec(t->translation); break;
      case 14: f32(&t->ambient); break;
      case 15: f32(&t->diffuse); break;
      case 16: f32(&t->specular); break;
      case 17: f32(&t->roughness); break;
      case 18: f32(&t->transp); break;
      case 19: f32(&t->reflect); break;
      case 21: f32(&t->power); break;
      case 22: case 23: case 24: case 25: case 26: {
        float c[4];
        if (SI_RGBA_fread(c, 16, 1, s) == 1)
          for (int k = 0; k < 4; ++k) t->colour[id - 22][k] = c[k];
        break;
      }
      case 27: f32(&t->factor[1]); break;
      case 28: f32(&t->factor[2]); break;
      case 29: f32(&t->taper); break;
      case 30: {
        short alpha = 0;
        i16(&alpha);
        // Sets both fields at once; ids 31 and 32 overwrite them if they come later in the list.
        if (alpha == 1) t->mask = 1, t->blending = 1.0f;
        break;
      }
      case 31: f32(&t->blending); break;
      case 32: i16(&t->mask); break;
      case 33: i16(&t->effect); break;
      case 34:
        DK_udfDispose(&t->txt3d_shader);
        t->txt3d_shader = DK_udfReadBinary(s, prototype);
        break;
      case 35: {
        short v = 0;
        i16(&v);
        t->displacement = v;
        break;
      }
      default:
        // A field that cannot be skipped hides where the next one starts, so the stream is marked
        // as failed instead of reading on from a wrong place.
        if (!DK_fileSkipField(s, id)) dk_fail(s);
    }
  }
  if (oldForm) {
    // Three colours and one position spread over five and three.
    for (int k = 0; k < 3; ++k) {
      // Each inserted colour is the mean of its neighbours: reds of 0.2 in row 0 and 0.6 in row 2
      // give 0.4 in row 1.
      t->colour[1][k] = static_cast<float>(static_cast<double>(t->colour[0][k] + t->colour[2][k]) * 0.5);
      t->colour[3][k] = static_cast<float>(static_cast<double>(t->colour[2][k] + t->colour[4][k]) * 0.5);
    }
    t->colour[1][3] = t->colour[3][3] = 0.0f;
    // The single position is copied before factor[0] is overwritten. It becomes the middle one,
    // with the others halfway to 0 and to 1: 0.4 turns into 0.2, 0.4 and 0.7.
    const float f = t->factor[0];
    t->factor[1] = f;
    t->factor[0] = static_cast<float>(static_cast<double>(f) * 0.5);
    t->factor[2] = static_cast<float>(static_cast<double>(f) + (1.0 - static_cast<double>(f)) * 0.5);
  }
  return t;
}

// ---------------------------------------------------------------- files

int DK_fdtexture3DWriteBinaryFile(DK_Stream* s, const DK_Texture3D* t) {
  DK_newheaderWriteBinary(s, DK_MAGIC_TXT3D, nullptr);
  DK_Prototype* prototype = nullptr;
  const DK_Prototype_Guard guard{&prototype};  // a shortage that unwinds too
  if (!DK_prototypeInitTexture3D(&prototype, 1)) return 0;
  // The prototype goes ahead of the body and is the same one that drives the body writer, so the
  // file describes its own field order.
  DK_prototypeWrite(s, prototype);
  dk_writeTag(s, "TX3D");
  const int ok = DK_texture3DWriteBinary(s, t, prototype);
  return ok;
}

DK_Texture3D* DK_fdtexture3DReadBinaryFile(DK_Stream* s) {
  DK_Prototype* prototype = nullptr;
  const DK_Prototype_Guard guard{&prototype};  // a shortage that unwinds too
  DK_Texture3D* t = nullptr;
  if (dk_binaryElementStart(s, "TX3D", &prototype)) t = DK_texture3DReadBinary(s, prototype);
  return t;
}

int DK_texture3DWriteStream(DK_Stream* s, const DK_Texture3D* t, int mode) {
  if (!s || !t || (mode != 0 && mode != 1)) return 0;
  if (mode == 1) return DK_fdtexture3DWriteBinaryFile(s, t);
  DK_headerWriteAscii(s, "TX3D");
  return DK_texture3DWriteAscii(s, t, "", 0);
}

DK_Texture3D* DK_texture3DReadStream(DK_Stream* s) {
  // The word is only peeked at, because the branch chosen below starts from the beginning of the
  // stream itself. A word that matches neither form gives null.
  const std::uint32_t magic = dk_peekWord(s);
  DK_Texture3D* t = nullptr;
  if (magic == static_cast<std::uint32_t>(DK_tag("TX3D"))) {
    if (dk_asciiElementStart(s, "TX3D", "texture3D")) t = DK_texture3DReadAscii(s);
  } else if (magic == DK_MAGIC_HRCH || magic == DK_MAGIC_TXT3D) {
    t = DK_fdtexture3DReadBinaryFile(s);
  }
  // A record from a failed stream is not handed out. The dispose call also clears t, so the return
  // below gives null.
  if (t && s->failed) DK_texture3DDispose(&t);
  return t;
}

int DK_texture3DWriteFile(const char* baseName, const DK_Texture3D* t, int mode) {
  DK_Stream s;
  // The element is built completely in the local stream first; saving starts only after the stream
  // writer has returned nonzero.
  if (!baseName || !DK_texture3DWriteStream(&s, t, mode)) return 0;
  return dk_saveElement(s, baseName, ".t3D");
}

DK_Texture3D* DK_texture3DReadFile(const char* baseName) {
  DK_Stream s;
  return dk_loadElement(baseName, ".t3D", &s) ? DK_texture3DReadStream(&s) : nullptr;
}
