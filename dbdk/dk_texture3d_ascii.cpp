// The ASCII "texture3D" block of materials, models and ".t3D" files.
#include <cstdlib>

#include "dbdk/dk_element_io.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_texture3d.h"
#include "dbdk/dk_udf.h"

// Writes and reads a 3D texture as a braced block of keyword lines. The writer emits the keyword
// "texture3D" and an index itself, while the reader starts after that keyword and drops the index.
// The reader picks a field by each word until "}", so lines may come in any order and a missing
// line keeps the allocator's default. A keyword changed on one side has to be changed on the
// other.
int DK_texture3DWriteAscii(DK_Stream* s, const DK_Texture3D* t, const char* indentation, int index) {
  if (!s || !t) return 0;
  const char* i = indentation ? indentation : "";
  const int w = DK_FM, d = DK_FD;
  auto f = [](float v) { return static_cast<double>(v); };
  auto real = [&](const char* label, float v) { dk_printf(s, "%s  %s%*.*f\n", i, label, w, d, f(v)); };
  auto colour = [&](int k) {
    const float* c = t->colour[k];
    dk_printf(s, "%s  colour%d   %*.*f %*.*f %*.*f %*.*f\n", i, k, w, d, f(c[0]), w, d, f(c[1]), w, d, f(c[2]), w, d,
              f(c[3]));
  };
  auto triple = [&](const char* label, const float* v) {
    dk_printf(s, "%s  %s%*.*f  %*.*f  %*.*f\n", i, label, w, d, f(v[0]), w, d, f(v[1]), w, d, f(v[2]));
  };
  dk_printf(s, "\n%stexture3D   [%1hd]\n", i, static_cast<short>(index));
  dk_printf(s, "%s{\n", i);
  dk_printf(s, "%s  name       \"%s\"\n", i, t->name ? t->name : "");
  // The type is stored as a name and looked up in the same table on reading, so renaming an entry
  // affects blocks already written.
  dk_printf(s, "%s  type       %s\n", i, dk_tableName(DK_Texture3DTypeName, DK_TEXTURE3D_TYPES, t->type, 0, "3D texture type"));
  dk_printf(s, "%s  nbIterations    %hd\n", i, t->nbIterations);
  real("strength   ", t->strength);
  real("spacing    ", t->spacing);
  real("power      ", t->power);
  real("taper      ", t->taper);
  if (t->effect == 1) dk_printf(s, "%s  effect     ALPHA\n", i);
  else if (t->effect == 2) dk_printf(s, "%s  effect     INTENSITY\n", i);
  // Only 1 and 2 have a word. The default mask of 3 is kept by writing no line at all.
  if (t->mask == 1) dk_printf(s, "%s  mask       ALPHA\n", i);
  else if (t->mask == 2) dk_printf(s, "%s  mask       INTENSITY\n", i);
  real("blending   ", t->blending);
  colour(0);
  colour(1);
  // The number in the keyword is one above the array index: factor1 is factor[0], the position of
  // colour1, and so on up to factor3.
  real("factor1   ", t->factor[0]);
  colour(2);
  real("factor2   ", t->factor[1]);
  colour(3);
  real("factor3   ", t->factor[2]);
  colour(4);
  triple("scaling    ", t->scaling);
  triple("rotation   ", t->rotation);
  triple("translation  ", t->translation);
  real("ambient    ", t->ambient);
  real("diffuse    ", t->diffuse);
  real("specular   ", t->specular);
  real("reflect    ", t->reflect);
  real("transp     ", t->transp);
  real("roughness  ", t->roughness);
  DK_udfWriteAscii(s, t->txt3d_shader, i, "txt3d_shader");
  // A bare word without a value: its presence alone sets the field to 1 on reading.
  if (t->displacement) dk_printf(s, "%s  displacement\n", i);
  dk_printf(s, "%s}\n", i);
  return 1;
}

DK_Texture3D* DK_texture3DReadAscii(DK_Stream* s) {
  DK_Texture3D* t = DK_texture3DAllocate();
  if (!t || !s) return t;
  // A shortage (a word, a list) unwinds: what was read so far goes.
  return dk_readOwned(t, DK_texture3DDispose, [&](DK_Texture3D*) {
    DK_WordReader r(s);
    r.next();  // the index
    // Without an opening brace nothing is stored and the record stays at its defaults.
    if (!r.next() || r.word != "{") return;
    struct Real {
      const char* word;
      float* field;
    };
    // Keywords followed by one real share this table of pointers into the record; a new one needs
    // only an entry here and a line in the writer.
    const Real reals[] = {{"strength", &t->strength}, {"spacing", &t->spacing},     {"power", &t->power},
                          {"taper", &t->taper},       {"blending", &t->blending},   {"factor1", &t->factor[0]},
                          {"factor2", &t->factor[1]}, {"factor3", &t->factor[2]},   {"ambient", &t->ambient},
                          {"diffuse", &t->diffuse},   {"specular", &t->specular},   {"reflect", &t->reflect},
                          {"transp", &t->transp},     {"roughness", &t->roughness}};
    // A word that matches no keyword is passed over, and the words after it are then tried as
    // keywords in turn.
    while (r.next() && r.word != "}") {
      // This is a reference to the reader's own word, which the next read replaces. The branches
      // below therefore choose their target before they fetch a value.
      const std::string& w = r.word;
      float* field = nullptr;
      for (const Real& real : reals)
        if (w == real.word) field = real.field;
      if (field) {
        *field = r.real();
        continue;
      }
      if (w == "name") dk_replaceString(&t->name, DK_stringReadAscii(s));
      else if (w == "type") t->type = r.next() ? dk_tableLookup(DK_Texture3DTypeName, DK_TEXTURE3D_TYPES, r.word, 0) : 0;
      else if (w == "nbIterations") t->nbIterations = r.int16();
      else if (w.size() == 7 && w.compare(0, 6, "colour") == 0 && w[6] >= '0' && w[6] <= '4') {
        // Only the digits 0 to 4 get here, so the index stays within the five rows: "colour3"
        // gives '3' - '0' = 3.
        float* c = t->colour[w[6] - '0'];
        for (int k = 0; k < 4; ++k) c[k] = r.real();
      } else if (w == "scaling" || w == "rotation" || w == "translation") {
        float* v = w == "scaling" ? t->scaling : w == "rotation" ? t->rotation : t->translation;
        for (int k = 0; k < 3; ++k) v[k] = r.real();
      } else if (w == "alpha") {
        // The single word does the same as binary field 30 with value 1; a later mask or blending
        // line overrides it.
        t->mask = 1, t->blending = 1.0f;
      } else if (w == "mask" || w == "effect") {
        short* field = w == "mask" ? &t->mask : &t->effect;
        // Any other word after the keyword is consumed and leaves the field as it was.
        if (r.next()) {
          if (r.word == "ALPHA") *field = 1;
          else if (r.word == "INTENSITY") *field = 2;
        }
      } else if (w == "txt3d_shader") {
        // A block that repeats the shader would otherwise lose the first one without freeing it.
        DK_udfDispose(&t->txt3d_shader);
        t->txt3d_shader = DK_udfReadAscii(s);
      } else if (w == "displacement") {
        t->displacement = 1;
      }
    }
  });
}
