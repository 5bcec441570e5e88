// Materials: records, the "MTRL" body, ".mtr" files.
#include "dbdk/dk_material.h"

#include <cstdio>
#include <cstdlib>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_element_io.h"
#include "dbdk/dk_fitting.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_texture.h"
#include "dbdk/dk_texture3d.h"
#include "dbdk/dk_udf.h"

// Creates, frees, writes and reads materials, from bare field values up to whole files. A
// prototype holds the list of field ids: the binary writer emits values in that order and the
// reader walks the list to know what comes next, so the prototype goes into the file ahead of the
// body. Textures and shaders are nested bodies that use the same prototype. The stream functions
// choose between the ASCII and binary forms, and the file functions wrap them around a local
// stream.
const char* const DK_MaterialTypeName[DK_MATERIAL_TYPES] = {"--------", "CONSTANT", "FLAT",  "LAMBERT",
                                                            "PHONG",    "BLINN",    "SHADOW"};

// The allocation is zeroed, so fields not set here, such as transparency, reflectivity and the
// lists, start at 0 or null.
DK_Material* DK_materialAllocate() {
  auto* m = static_cast<DK_Material*>(dk_calloc(1, sizeof(DK_Material)));
  if (!m) return nullptr;
  m->type = DK_MATERIAL_PHONG;
  for (int k = 0; k < 3; ++k) m->ambient[k] = 0.5f, m->diffuse[k] = 0.75f, m->specular[k] = 1.0f;
  m->exponent = 20.0f;
  m->refracIndex = 1.0f;
  m->motionTransparency = 0.5f;
  m->blurWidht = 1.0f;
  m->blurDecay = 3.0f;
  return m;
}

void DK_materialDispose(DK_Material** material) {
  if (!material) return;
  for (DK_Material* m = *material; m;) {
    DK_Material* next = m->next;
    std::free(m->name);
    std::free(m->prefix);
    DK_textureDispose(&m->textures);
    DK_texture3DDispose(&m->textures3D);
    DK_fcurveArrayDispose(m->fcurves, DK_MATERIAL_FCURVES);
    DK_actFcurveArrayDispose(m->activeFcurves, DK_MATERIAL_FCURVES);
    DK_udfDispose(&m->mat_shader);
    DK_udfDispose(&m->vol_shader);
    DK_udfDispose(&m->shdw_shader);
    DK_constraintDispose(&m->constraints);
    std::free(m);
    m = next;
  }
  *material = nullptr;
}

namespace {

// A texture list's count as the file gives it: its length, cut to what a
// 16-bit count holds (the entries written are always the ones counted).
template <typename T>
int list_length(const T* head) {
  int n = 0;
  // Stopping at 32767 keeps the 16-bit count positive: 40000 entries would be written as -25536.
  for (const T* t = head; t && n < 32767; t = t->next) ++n;
  return n;
}

}  // namespace

int DK_materialWriteBinary(DK_Stream* s, const DK_Material* m, const DK_Prototype* prototype) {
  int count = 0;
  // This list decides which fields go out and in what order. The ids themselves aren't written
  // here, so a reader needs the same list to tell one value from the next. With no stream,
  // material or list nothing is written and the result is still 1.
  const std::int16_t* list = DK_prototypeList(prototype, DK_PROTO_MATERIAL, &count);
  if (!s || !m || !list) return 1;
  auto i16 = [&](int v) { dk_writeI16(s, static_cast<std::int16_t>(v)); };
  auto f32 = [&](float v) { dk_writeF32(s, v); };
  auto rgb = [&](const float* v) { SI_RGB_fwrite(v, 12, 1, s); };
  for (int i = 0; i < count && list[i] != 0; ++i) {
    const std::int16_t id = list[i];
    switch (id) {
      case 1: DK_stringWriteBinary(s, m->name); break;
      case 2: i16(m->type); break;
      case 3: rgb(m->ambient); break;
      case 4: rgb(m->diffuse); break;
      case 5: rgb(m->specular); break;
      case 6: f32(m->exponent); break;
      case 7: f32(m->transparency); break;
      case 11: f32(m->refracIndex); break;
      case 13: f32(m->reflectivity); break;
      case 14: i16(m->glow); break;
      case 15: f32(m->coc); break;
      case 16: {
        const int n = list_length(m->textures);
        i16(n);
        int k = 0;
        for (const DK_Texture* t = m->textures; t && k < n; t = t->next, ++k) {
          // Flag 0 announces a full body; read_list takes any other value to mean a name.
          i16(0);
          DK_textureWriteBinary(s, t, prototype);
        }
        break;
      }
      case 17: {
        const int n = list_length(m->textures3D);
        i16(n);
        int k = 0;
        for (const DK_Texture3D* t = m->textures3D; t && k < n; t = t->next, ++k) {
          i16(0);
          DK_texture3DWriteBinary(s, t, prototype);
        }
        break;
      }
      case 18: i16(m->staticBlur); break;
      case 19: f32(m->blurWidht); break;
      case 20: f32(m->blurDecay); break;
      case 21: DK_udfWriteBinary(s, prototype, m->mat_shader); break;
      case 22: DK_udfWriteBinary(s, prototype, m->vol_shader); break;
      case 23: DK_udfWriteBinary(s, prototype, m->shdw_shader); break;
      default:
        if (dk_verbose()) std::fprintf(DK_option.stream, "Error: %s %d): illegal token: %hd\n", "tinyMaterial", 485, id);
    }
  }
  return 1;
}

namespace {

// A texture list of a body: count, then per entry a flag and a body (flag
// 0) or a name that is dropped. The entries the count announces must each
// have at least their flag in the stream.
template <typename T, typename Read>
void read_list(DK_Stream* s, const DK_Prototype* prototype, T** head, short* count, Read read) {
  std::int16_t n = 0;
  if (!dk_readI16(s, &n)) return;
  // A count of 500 needs at least 1000 bytes of flags; if they aren't there, the list is given up
  // before any entry is made.
  if (n > 0 && !dk_fits(s, n, 2)) {
    s->hitEnd = true;
    return;
  }
  // New entries go after those already in the list, so a repeated field adds to it instead of
  // replacing it.
  T** tail = head;
  while (*tail) tail = &(*tail)->next;
  // A negative count runs no turn. Entries can be dropped on the way, so the stored count is taken
  // from the list afterwards and not from n.
  for (int k = 0; k < n && !dk_ended(s); ++k) {
    std::int16_t flag = 0;
    if (!dk_readI16(s, &flag)) break;
    if (flag != 0) {
      std::free(DK_stringReadBinary(s));
      continue;
    }
    T* t = read(s, prototype);
    if (!t) continue;
    *tail = t;
    tail = &t->next;
  }
  *count = static_cast<short>(list_length(*head));
}

}  // namespace

DK_Material* DK_materialReadBinary(DK_Stream* s, const DK_Prototype* prototype) {
  DK_Material* m = DK_materialAllocate();
  // With no stream the caller gets a material of defaults.
  if (!m || !s) return m;
  auto i16 = [&](short* v) {
    std::int16_t x;
    if (dk_readI16(s, &x)) *v = x;
  };
  auto f32 = [&](float* v) { dk_readF32(s, v); };
  auto rgb = [&](float* v) {
    // Read into a temporary, so a colour cut off by the end of the stream leaves the old one
    // whole.
    float x[3];
    if (SI_RGB_fread(x, 12, 1, s) != 1) return false;
    v[0] = x[0], v[1] = x[1], v[2] = x[2];
    return true;
  };
  float dropped = 0;
  DK_FieldWalk walk = DK_fieldWalk(prototype, DK_PROTO_MATERIAL);
  for (std::int16_t id; (id = walk.next(s)) != 0;) {
    switch (id) {
      case 1: std::free(m->name), m->name = DK_stringReadBinary(s); break;
      case 2: {
        short v = 0;
        i16(&v);
        m->type = v;
        break;
      }
      case 3: rgb(m->ambient); break;
      case 4: rgb(m->diffuse); break;
      case 5: rgb(m->specular); break;
      case 6: f32(&m->exponent); break;
      case 7: f32(&m->transparency); break;
      // Ids 8 and 10 have no field in the record; their floats are read to reach the next value.
      case 8: case 10: f32(&dropped); break;
      case 9: {
        float c[3];
        // A colour becomes one number, its mean: 0.2, 0.4 and 0.6 give 0.4. Id 13 sets the same
        // field, so the later of the two wins.
        if (rgb(c)) m->reflectivity = (c[0] + c[1] + c[2]) / 3;
        break;
      }
      case 11: f32(&m->refracIndex); break;
      case 13: f32(&m->reflectivity); break;
      case 14: i16(&m->glow); break;
      case 15: f32(&m->coc); break;
      case 16: read_list(s, prototype, &m->textures, &m->nbTextures, DK_textureReadBinary); break;
      case 17: read_list(s, prototype, &m->textures3D, &m->nbTextures3D, DK_texture3DReadBinary); break;
      case 18: {
        short v = 0;
        i16(&v);
        m->staticBlur = v;
        break;
      }
      case 19: f32(&m->blurWidht); break;
      case 20: f32(&m->blurDecay); break;
      case 21: case 22: case 23: {
        DK_Udf** slot = id == 21 ? &m->mat_shader : id == 22 ? &m->vol_shader : &m->shdw_shader;
        DK_udfDispose(slot);
        *slot = DK_udfReadBinary(s, prototype);
        break;
      }
      default:
        // When an unknown field can't be skipped there is no telling where the next one starts, so
        // dk_fail is called on the stream.
        if (!DK_fileSkipField(s, id)) dk_fail(s);
    }
  }
  return m;
}

// ---------------------------------------------------------------- files

int DK_fdmaterialWriteBinaryFile(DK_Stream* s, const DK_Material* m) {
  DK_newheaderWriteBinary(s, DK_MAGIC_MTRL, nullptr);
  DK_Prototype* prototype = nullptr;
  if (!DK_prototypeInitMaterial(&prototype, 1)) return 0;
  // Texture bodies are written with this prototype too, so both texture lists must be in it before
  // it goes to the stream.
  if (!DK_prototypeList(prototype, DK_PROTO_TEXTURE3D, nullptr) && !DK_prototypeInitTexture3D(&prototype, 0)) return 0;
  if (!DK_prototypeList(prototype, DK_PROTO_TEXTURE, nullptr) && !DK_prototypeInitTexture(&prototype, 0)) return 0;
  DK_prototypeWrite(s, prototype);
  dk_writeTag(s, "MTRL");
  const int ok = DK_materialWriteBinary(s, m, prototype);
  DK_prototypeDispose(&prototype);
  return ok;
}

DK_Material* DK_fdmaterialReadBinaryFile(DK_Stream* s) {
  DK_Prototype* prototype = nullptr;
  DK_Material* m = nullptr;
  if (dk_binaryElementStart(s, "MTRL", &prototype)) m = DK_materialReadBinary(s, prototype);
  DK_prototypeDispose(&prototype);
  return m;
}

int DK_materialWriteStream(DK_Stream* s, const DK_Material* m, int mode) {
  // Mode 0 is ASCII and 1 is binary; any other value is refused before anything is written.
  if (!s || !m || (mode != 0 && mode != 1)) return 0;
  if (mode == 1) return DK_fdmaterialWriteBinaryFile(s, m);
  DK_headerWriteAscii(s, "MTRL");
  return DK_materialWriteAscii(s, m, "", 0);
}

DK_Material* DK_materialReadStream(DK_Stream* s) {
  // The first word tells the forms apart: the MTRL tag for ASCII, or either of two magics for
  // binary. Any other word gives null.
  const std::uint32_t magic = dk_peekWord(s);
  DK_Material* m = nullptr;
  if (magic == static_cast<std::uint32_t>(DK_tag("MTRL"))) {
    if (dk_asciiElementStart(s, "MTRL", "material")) m = DK_materialReadAscii(s);
  } else if (magic == DK_MAGIC_HRCH || magic == DK_MAGIC_MTRL) {
    m = DK_fdmaterialReadBinaryFile(s);
  }
  // Part of a material is not returned: a failed stream turns it into null.
  if (m && s->failed) DK_materialDispose(&m);
  return m;
}

int DK_materialWriteFile(const char* baseName, const DK_Material* m, int mode) {
  DK_Stream s;
  // The whole element is built in the stream first, so a failed write never reaches
  // dk_saveElement.
  if (!baseName || !DK_materialWriteStream(&s, m, mode)) return 0;
  return dk_saveElement(s, baseName, ".mtr");
}

DK_Material* DK_materialReadFile(const char* baseName) {
  DK_Stream s;
  return dk_loadElement(baseName, ".mtr", &s) ? DK_materialReadStream(&s) : nullptr;
}
