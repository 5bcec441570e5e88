// 2D textures: records, the "TXMP" body, ".txt" files.
#include "dbdk/dk_texture.h"

#include <cstdio>
#include <cstdlib>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_element_io.h"
#include "dbdk/dk_fitting.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_udf.h"

// Turns a 2D texture into the binary "TXMP" body and back, and picks the ASCII or binary form for
// whole streams and files. A prototype, a list of field ids, drives both directions, so the two
// switches must move the same bytes for an id or everything after it is read out of step. Reading
// starts from the defaults of DK_textureAllocate, which stay for fields the file does not list.
// The file calls wrap the stream calls around a stream in memory, so nothing is saved when
// building the data fails.
const char* const DK_TextureMethodName[DK_TEXTURE_METHODS] = {
    "--------", "XY", "XZ", "YZ", "UV", "CYLINDRICAL", "SPHERICAL", "AFTER_REFLECT", "WITHOUT_REFLECT"};
const char* const DK_TextureAnimName[DK_TEXTURE_ANIMS] = {"STATIC", "SEQUENCE", "LIST"};

// Sets only the defaults that differ from zero and leaves the rest as dk_calloc gives it. The
// reader builds on these values, so changing one changes how files without that field load.
DK_Texture* DK_textureAllocate() {
  auto* t = static_cast<DK_Texture*>(dk_calloc(1, sizeof(DK_Texture)));
  if (!t) return nullptr;
  t->method = 1;
  t->repeat[0] = t->repeat[1] = 1;
  t->scaling[0] = t->scaling[1] = 1.0f;
  t->reflMap = 1.0f;
  t->mask = 3;
  t->effect = 2;
  t->blending = 1.0f;
  // extraA shares its storage with supportSize, so this gives both their default.
  for (int k = 0; k < 3; ++k) t->extraA[k] = 1.0f, t->txtsup_scal[k] = 1.0f;
  for (int k = 0; k < 4; ++k) t->matrix[k][k] = 1.0f;
  return t;
}

void DK_textureDispose(DK_Texture** texture) {
  if (!texture) return;
  for (DK_Texture* t = *texture; t;) {
    // The link is read before the node that holds it is freed.
    DK_Texture* next = t->next;
    std::free(t->name);
    std::free(t->glbname);
    std::free(t->prefix);
    DK_fcurveArrayDispose(t->fcurves, DK_TEXTURE_FCURVES);
    DK_actFcurveArrayDispose(t->activeFcurves, DK_TEXTURE_FCURVES);
    DK_udfDispose(&t->txt2d_shader);
    DK_constraintDispose(&t->constraints);
    std::free(t);
    t = next;
  }
  *texture = nullptr;
}

// Returns 1 on every path; with a null stream or texture, or no texture list in the prototype,
// nothing is written.
int DK_textureWriteBinary(DK_Stream* s, const DK_Texture* t, const DK_Prototype* prototype) {
  int count = 0;
  const std::int16_t* list = DK_prototypeList(prototype, DK_PROTO_TEXTURE, &count);
  if (!s || !t || !list) return 1;
  auto i16 = [&](int v) { dk_writeI16(s, static_cast<std::int16_t>(v)); };
  auto f32 = [&](float v) { dk_writeF32(s, v); };
  auto vec = [&](const float* v) { SI_Vector_fwrite(v, 12, 1, s); };
  // The list ends at its count or at the first id 0, whichever comes first.
  for (int i = 0; i < count && list[i] != 0; ++i) {
    const std::int16_t id = list[i];
    switch (id) {
      case 1: DK_stringWriteBinary(s, t->name); break;
      case 2: i16(t->anim); break;
      case 3: i16(t->repeat[0]); break;
      case 4: i16(t->repeat[1]); break;
      case 5: f32(t->scaling[0]); break;
      case 6: f32(t->scaling[1]); break;
      case 7: f32(t->offset[0]); break;
      case 8: f32(t->offset[1]); break;
      case 9: i16(t->pixelInterp); break;
      case 10: i16(t->method); break;
      case 11: f32(t->ambient); break;
      case 12: f32(t->diffuse); break;
      case 13: f32(t->specular); break;
      case 14: f32(t->roughness); break;
      case 15: f32(t->transp); break;
      case 16: f32(t->reflMap); break;
      // No member backs field 17: a zero keeps its place here, and the reader drops the value.
      case 17: f32(0.0f); break;
      case 18: f32(t->rotation); break;
      // The reader takes a 1 here as alpha masking at full blending, so fields 20 and 30 must come
      // later in the list for their own values to last.
      case 19: i16(1); break;
      case 20: f32(t->blending); break;
      case 21: i16(t->cropping); break;
      // Each carries two values of c1, c2, c3, c4, 0 from the one it names.
      case 22: i16(t->crop[0]), i16(t->crop[1]); break;
      // With crop 10, 20, 30, 40, fields 22 to 25 write the pairs 10 20, 30 40, 20 30 and 40 0.
      case 23: i16(t->crop[2]), i16(t->crop[3]); break;
      case 24: i16(t->crop[1]), i16(t->crop[2]); break;
      case 25: i16(t->crop[3]), i16(0); break;
      case 26: i16(t->uvswap); break;
      case 27: i16(t->uAlternate); break;
      case 28: i16(t->vAlternate); break;
      case 29: f32(t->reflect); break;
      case 30: i16(t->mask); break;
      case 31: i16(t->effect); break;
      case 32: vec(t->txtsup_rot); break;
      case 33: vec(t->txtsup_scal); break;
      case 34: vec(t->txtsup_trans); break;
      case 35: i16(t->option35); break;
      case 36: DK_udfWriteBinary(s, prototype, t->txt2d_shader); break;
      case 37: i16(t->displacement); break;
      case 50: DK_stringWriteBinary(s, t->glbname); break;
      default:
        if (dk_verbose()) std::fprintf(DK_option.stream, "Error: %s %d): illegal token: %hd\n", "tinyTexture", 532, id);
    }
  }
  return 1;
}

// Gives back a texture even when the data breaks off or can't be followed; the caller has to look
// at the stream's failed flag, as DK_textureReadStream does.
DK_Texture* DK_textureReadBinary(DK_Stream* s, const DK_Prototype* prototype) {
  DK_Texture* t = DK_textureAllocate();
  if (!t || !s) return t;
  // The member is assigned only after a successful read, so a short file leaves the default in
  // place.
  auto i16 = [&](short* v) {
    std::int16_t x;
    if (dk_readI16(s, &x)) *v = x;
  };
  // For members that are int in memory but 16 bits in the file.
  auto i16int = [&](int* v) {
    std::int16_t x;
    if (dk_readI16(s, &x)) *v = x;
  };
  auto f32 = [&](float* v) { dk_readF32(s, v); };
  // Reads into a local first, so a vector cut short changes none of the three components.
  auto vec = [&](float* v) {
    float x[3];
    if (SI_Vector_fread(x, 12, 1, s) == 1) v[0] = x[0], v[1] = x[1], v[2] = x[2];
  };
  // Both values are read before either is stored. A null b still consumes the second value, which
  // field 25 needs for its trailing 0.
  auto pair = [&](short* a, short* b) {
    std::int16_t x, y;
    if (dk_readI16(s, &x) && dk_readI16(s, &y)) {
      *a = x;
      if (b) *b = y;
    }
  };
  DK_FieldWalk walk = DK_fieldWalk(prototype, DK_PROTO_TEXTURE);
  for (std::int16_t id; (id = walk.next(s)) != 0;) {
    switch (id) {
      // The old string is freed first, so a list that names the field twice does not leak.
      case 1: std::free(t->name), t->name = DK_stringReadBinary(s); break;
      case 2: i16int(&t->anim); break;
      case 3: i16(&t->repeat[0]); break;
      case 4: i16(&t->repeat[1]); break;
      case 5: f32(&t->scaling[0]); break;
      case 6: f32(&t->scaling[1]); break;
      case 7: f32(&t->offset[0]); break;
      case 8: f32(&t->offset[1]); break;
      case 9: i16(&t->pixelInterp); break;
      case 10: i16int(&t->method); break;
      case 11: f32(&t->ambient); break;
      case 12: f32(&t->diffuse); break;
      case 13: f32(&t->specular); break;
      case 14: f32(&t->roughness); break;
      case 15: f32(&t->transp); break;
      case 16: f32(&t->reflMap); break;
      case 17: {
        float dropped;
        // Read only to move past the value.
        f32(&dropped);
        break;
      }
      case 18: f32(&t->rotation); break;
      case 19: {
        // Starting from 0 means a failed read leaves mask and blending alone.
        short alpha = 0;
        i16(&alpha);
        if (alpha == 1) t->mask = DK_TEXTURE_ALPHA, t->blending = 1.0f;
        break;
      }
      case 20: f32(&t->blending); break;
      case 21: i16(&t->cropping); break;
      // Fields 22 to 25 overlap: crop[1] comes from 22 and 24, crop[2] from 23 and 24, and the one
      // read last wins.
      case 22: pair(&t->crop[0], &t->crop[1]); break;
      case 23: pair(&t->crop[2], &t->crop[3]); break;
      case 24: pair(&t->crop[1], &t->crop[2]); break;
      case 25: pair(&t->crop[3], nullptr); break;
      case 26: i16(&t->uvswap); break;
      case 27: i16(&t->uAlternate); break;
      case 28: i16(&t->vAlternate); break;
      case 29: f32(&t->reflect); break;
      case 30: i16(&t->mask); break;
      case 31: i16(&t->effect); break;
      case 32: vec(t->txtsup_rot); break;
      case 33: vec(t->txtsup_scal); break;
      case 34: vec(t->txtsup_trans); break;
      case 35: i16(&t->option35); break;
      case 36:
        // Releases the shader of an earlier field 36 before the pointer is overwritten.
        DK_udfDispose(&t->txt2d_shader);
        t->txt2d_shader = DK_udfReadBinary(s, prototype);
        break;
      case 37: i16int(&t->displacement); break;
      case 50: std::free(t->glbname), t->glbname = DK_stringReadBinary(s); break;
      default:
        // An unknown field that can't be stepped over leaves the position of the next one unknown,
        // so reading stops here.
        if (!DK_fileSkipField(s, id)) dk_fail(s);
    }
  }
  return t;
}

// ---------------------------------------------------------------- files

int DK_fdtextureWriteBinaryFile(DK_Stream* s, const DK_Texture* t) {
  DK_newheaderWriteBinary(s, DK_MAGIC_TXT, nullptr);
  DK_Prototype* prototype = nullptr;
  const DK_Prototype_Guard guard{&prototype};  // a shortage that unwinds too
  // The header is already in the stream at this point, so a caller that gets 0 must discard what
  // was written.
  if (!DK_prototypeInitTexture(&prototype, 1)) return 0;
  // The list stored in the file is the one that drives the body below, which is how a reader knows
  // the fields and their order.
  DK_prototypeWrite(s, prototype);
  dk_writeTag(s, "TXMP");
  const int ok = DK_textureWriteBinary(s, t, prototype);
  return ok;
}

DK_Texture* DK_fdtextureReadBinaryFile(DK_Stream* s) {
  DK_Prototype* prototype = nullptr;
  const DK_Prototype_Guard guard{&prototype};  // a shortage that unwinds too
  DK_Texture* t = nullptr;
  // The body is read while the guard still holds the prototype; if the start is not accepted, the
  // result stays null.
  if (dk_binaryElementStart(s, "TXMP", &prototype)) t = DK_textureReadBinary(s, prototype);
  return t;
}

int DK_textureWriteStream(DK_Stream* s, const DK_Texture* t, int mode) {
  // Bad arguments are turned away before any byte is written.
  if (!s || !t || (mode != 0 && mode != 1)) return 0;
  if (mode == 1) return DK_fdtextureWriteBinaryFile(s, t);
  DK_headerWriteAscii(s, "TXMP");
  return DK_textureWriteAscii(s, t, "", 0);
}

// The first word decides the form: the "TXMP" tag means ASCII, either of two magic numbers means
// binary, and anything else gives null.
DK_Texture* DK_textureReadStream(DK_Stream* s) {
  const std::uint32_t magic = dk_peekWord(s);
  DK_Texture* t = nullptr;
  if (magic == static_cast<std::uint32_t>(DK_tag("TXMP"))) {
    if (dk_asciiElementStart(s, "TXMP", "texture")) t = DK_textureReadAscii(s);
  } else if (magic == DK_MAGIC_HRCH || magic == DK_MAGIC_TXT) {
    t = DK_fdtextureReadBinaryFile(s);
  }
  // Data that couldn't be followed in step gives no texture.
  if (t && s->failed) DK_textureDispose(&t);
  // Disposing cleared t, so damaged data comes back as null.
  return t;
}

int DK_textureWriteFile(const char* baseName, const DK_Texture* t, int mode) {
  DK_Stream s;
  // The null name is tested first, and a failed write returns before a file is touched.
  if (!baseName || !DK_textureWriteStream(&s, t, mode)) return 0;
  return dk_saveElement(s, baseName, ".txt");
}

DK_Texture* DK_textureReadFile(const char* baseName) {
  DK_Stream s;
  return dk_loadElement(baseName, ".txt", &s) ? DK_textureReadStream(&s) : nullptr;
}
