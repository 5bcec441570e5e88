// The ASCII "material" block of models and ".mtr" files.
#include <cstdlib>
#include <string>

#include "dbdk/dk_element_io.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_material.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_texture.h"
#include "dbdk/dk_texture3d.h"
#include "dbdk/dk_udf.h"

// Every line starts with a keyword that DK_materialReadAscii looks up by name, so the order here
// is free as far as that reader goes, except that each value must follow its keyword. A result of
// 0 means a null stream or material, with nothing written.
int DK_materialWriteAscii(DK_Stream* s, const DK_Material* m, const char* indentation, int index) {
  if (!s || !m) return 0;
  const char* i = indentation ? indentation : "";
  const std::string i2 = std::string(i) + "  ";
  // Held as int because each * in %*.*f takes an int argument: w is the least width and d the
  // digits after the point.
  const int w = DK_FM, d = DK_FD;
  auto f = [](float v) { return static_cast<double>(v); };
  auto rgb = [&](const char* label, const float* v) {
    dk_printf(s, "%s  %s%*.*f  %*.*f  %*.*f\n", i, label, w, d, f(v[0]), w, d, f(v[1]), w, d, f(v[2]));
  };
  auto real = [&](const char* label, float v) { dk_printf(s, "%s  %s%*.*f\n", i, label, w, d, f(v)); };
  dk_printf(s, "\n%smaterial     [%1hd]\n", i, static_cast<short>(index));
  dk_printf(s, "%s{\n", i);
  dk_printf(s, "%s  name          \"%s\"\n", i, m->name ? m->name : "");
  dk_printf(s, "%s  type          %s\n", i, dk_tableName(DK_MaterialTypeName, DK_MATERIAL_TYPES, m->type, 1, "material type"));
  // An unknown type is written as CONSTANT, so its lines are CONSTANT's.
  const int type = m->type >= 0 && m->type < DK_MATERIAL_TYPES ? m->type : DK_MATERIAL_CONSTANT;
  // Only the lines that apply to the type go out. For a key left out, the reader keeps what
  // DK_materialAllocate set.
  if (type == DK_MATERIAL_LAMBERT || type == DK_MATERIAL_PHONG) rgb("ambient       ", m->ambient);
  if (type != DK_MATERIAL_SHADOW) {
    rgb("diffuse       ", m->diffuse);
    rgb("specular      ", m->specular);
    real("exponent      ", m->exponent);
  }
  real("reflectivity  ", m->reflectivity);
  real("transparency  ", m->transparency);
  real("refracIndex   ", m->refracIndex);
  dk_printf(s, "%s  glow   %hd\n", i, m->glow);
  real("coc   ", m->coc);
  // A zero staticBlur drops its width and decay too.
  if (m->staticBlur) {
    dk_printf(s, "%s  staticBlur   %hd\n", i, static_cast<short>(m->staticBlur));
    real("blurWidht   ", m->blurWidht);
    real("blurDecay   ", m->blurDecay);
  }
  DK_udfWriteAscii(s, m->mat_shader, i, "mat_shader");
  DK_udfWriteAscii(s, m->vol_shader, i, "vol_shader");
  DK_udfWriteAscii(s, m->shdw_shader, i, "shdw_shader");
  int k = 0;
  // The list is followed by its next links; nbTextures isn't consulted, and the reader counts
  // afresh. Numbering starts at 0 here and again for the 3D textures.
  for (const DK_Texture* t = m->textures; t; t = t->next) DK_textureWriteAscii(s, t, i2.c_str(), k++);
  k = 0;
  for (const DK_Texture3D* t = m->textures3D; t; t = t->next) DK_texture3DWriteAscii(s, t, i2.c_str(), k++);
  dk_printf(s, "%s}\n", i);
  return 1;
}

// A null stream or a missing "{" still gives a material, holding only what DK_materialAllocate
// set, so a non-null result doesn't prove that a block was read.
DK_Material* DK_materialReadAscii(DK_Stream* s) {
  DK_Material* m = DK_materialAllocate();
  if (!m || !s) return m;
  // A shortage (a word, a list) unwinds: what was read so far goes.
  return dk_readOwned(m, DK_materialDispose, [&](DK_Material*) {
    DK_WordReader r(s);
    r.next();  // the index
    if (!r.next() || r.word != "{") return;
    // Each tail points at the link to fill next: first m->textures, then the next field of the
    // last texture added. This keeps the file's order without walking the list, and whatever has
    // been linked is already within reach of m's disposal if a later read throws.
    DK_Texture** texTail = &m->textures;
    DK_Texture3D** tex3Tail = &m->textures3D;
    // Running out of words ends the block just as "}" does. An unknown word is passed over alone,
    // so whatever follows it is tried as a keyword.
    while (r.next() && r.word != "}") {
      // A reference, not a copy: r.next() puts another word behind w, so a branch must choose its
      // target before it reads on.
      const std::string& w = r.word;
      if (w == "name") {
        dk_replaceString(&m->name, DK_stringReadAscii(s));
      } else if (w == "type") {
        // With no word left the type is 1, CONSTANT, which is also the writer's fallback.
        m->type = r.next() ? dk_tableLookup(DK_MaterialTypeName, DK_MATERIAL_TYPES, r.word, 1) : 1;
      } else if (w == "ambient" || w == "diffuse" || w == "specular") {
        float* v = w == "ambient" ? m->ambient : w == "diffuse" ? m->diffuse : m->specular;
        for (int k = 0; k < 3; ++k) v[k] = r.real();
      } else if (w == "exponent") m->exponent = r.real();
      else if (w == "reflectivity") m->reflectivity = r.real();
      else if (w == "transparency") m->transparency = r.real();
      else if (w == "refracIndex") m->refracIndex = r.real();
      else if (w == "coc") m->coc = r.real();
      else if (w == "blurWidht") m->blurWidht = r.real();
      else if (w == "blurDecay") m->blurDecay = r.real();
      else if (w == "glow") m->glow = static_cast<short>(r.int32());
      else if (w == "staticBlur") m->staticBlur = r.int32();
      else if (w == "mat_shader" || w == "vol_shader" || w == "shdw_shader") {
        DK_Udf** slot = w == "mat_shader" ? &m->mat_shader : w == "vol_shader" ? &m->vol_shader : &m->shdw_shader;
        // A repeated keyword replaces the earlier shader, which is disposed of before its pointer
        // is overwritten.
        DK_udfDispose(slot);
        *slot = DK_udfReadAscii(s);
      } else if (w == "texture") {
        DK_Texture* t = DK_textureReadAscii(s);
        // The count is a short, so it stops at 32767; a further texture is still read, to get past
        // its text, and then dropped.
        if (t && m->nbTextures < 32767) {
          *texTail = t;
          texTail = &t->next;
          ++m->nbTextures;
        } else {
          DK_textureDispose(&t);
        }
      } else if (w == "texture3D") {
        DK_Texture3D* t = DK_texture3DReadAscii(s);
        if (t && m->nbTextures3D < 32767) {
          *tex3Tail = t;
          tex3Tail = &t->next;
          ++m->nbTextures3D;
        } else {
          DK_texture3DDispose(&t);
        }
      }
    }
  });
}
