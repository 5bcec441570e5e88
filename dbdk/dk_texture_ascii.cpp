// The ASCII "texture" block of materials, models and ".txt" files.
#include <cstdlib>

#include "dbdk/dk_element_io.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_texture.h"
#include "dbdk/dk_udf.h"

// Writes and reads a 2D texture as a braced block of keyword lines, in the same manner as the 3D
// texture block. Reals go out with the width DK_FM and precision DK_FD, switches as bare words,
// and some lines only when their field is set. The reader drops the index, expects "{" and matches
// words until "}", so the order of lines is free and an absent line leaves what DK_textureAllocate
// put there. Both functions have to agree on the keywords and on the order of the values behind
// them.
int DK_textureWriteAscii(DK_Stream* s, const DK_Texture* t, const char* indentation, int index) {
  if (!s || !t) return 0;
  const char* i = indentation ? indentation : "";
  const int w = DK_FM, d = DK_FD;
  auto f = [](float v) { return static_cast<double>(v); };
  dk_printf(s, "\n%stexture    [%1hd]\n", i, static_cast<short>(index));
  dk_printf(s, "%s{\n", i);
  dk_printf(s, "%s  name       \"%s\"\n", i, t->name ? t->name : "");
  dk_printf(s, "%s  glbname    \"%s\"\n", i, t->glbname ? t->glbname : "");
  dk_printf(s, "%s  anim       %s\n", i, dk_tableName(DK_TextureAnimName, DK_TEXTURE_ANIMS, t->anim, 0, "texture anim"));
  // The fallback passed here is 1, where anim has 0. The reader uses the same two numbers, also
  // when the value is missing at the end of the input.
  dk_printf(s, "%s  method     %s\n", i,
            dk_tableName(DK_TextureMethodName, DK_TEXTURE_METHODS, t->method, 1, "texture method"));
  dk_printf(s, "%s  repeat     %hd  %hd\n", i, t->repeat[0], t->repeat[1]);
  dk_printf(s, "%s  scaling    %*.*f  %*.*f\n", i, w, d, f(t->scaling[0]), w, d, f(t->scaling[1]));
  dk_printf(s, "%s  offset     %*.*f  %*.*f\n", i, w, d, f(t->offset[0]), w, d, f(t->offset[1]));
  // Switches are written only when set. The reader stores 1 for each word it meets and has no word
  // that clears one.
  if (t->pixelInterp) dk_printf(s, "%s  pixelInterp\n", i);
  if (t->uvswap) dk_printf(s, "%s  uvswap\n", i);
  if (t->uAlternate) dk_printf(s, "%s  uAlternate\n", i);
  if (t->vAlternate) dk_printf(s, "%s  vAlternate\n", i);
  // A value other than these two has no word, so its line is left out; the same holds for mask.
  if (t->effect == DK_TEXTURE_ALPHA) dk_printf(s, "%s  effect     ALPHA\n", i);
  else if (t->effect == DK_TEXTURE_INTENSITY) dk_printf(s, "%s  effect     INTENSITY\n", i);
  if (t->mask == DK_TEXTURE_ALPHA) dk_printf(s, "%s  mask       ALPHA\n", i);
  else if (t->mask == DK_TEXTURE_INTENSITY) dk_printf(s, "%s  mask       INTENSITY\n", i);
  // Each entry holds a whole format string, and a single call prints them all. A new entry must
  // take its arguments in the same order: indentation, width, precision, value.
  const struct {
    const char* line;
    float value;
  } reals[] = {{"%s  blending   %*.*f\n", t->blending}, {"%s  ambient    %*.*f\n", t->ambient},
               {"%s  diffuse    %*.*f\n", t->diffuse},  {"%s  specular   %*.*f\n", t->specular},
               {"%s  reflect    %*.*f\n", t->reflect},  {"%s  transp     %*.*f\n", t->transp},
               {"%s  roughness  %*.*f\n", t->roughness}, {"%s  reflMap    %*.*f\n", t->reflMap},
               {"%s  rotation   %*.*f\n", t->rotation}};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // The format comes from the table and not from a literal, which is what the warning switched off
  // around this line is about.
  for (const auto& r : reals) dk_printf(s, r.line, i, w, d, f(r.value));
#pragma GCC diagnostic pop
  // The middle two values are swapped in the file: crop {10, 20, 30, 40} is written as 10 30 20
  // 40, and the reader swaps them back.
  if (t->cropping)
    dk_printf(s, "%s  cropping   %hd  %hd  %hd  %hd\n", i, t->crop[0], t->crop[2], t->crop[1], t->crop[3]);
  auto triple = [&](const char* label, const float* v) {
    dk_printf(s, "%s  %s %*.*f %*.*f %*.*f\n", i, label, w, d, f(v[0]), w, d, f(v[1]), w, d, f(v[2]));
  };
  triple("txtsup_rot  ", t->txtsup_rot);
  triple("txtsup_trans", t->txtsup_trans);
  triple("txtsup_scal ", t->txtsup_scal);
  DK_udfWriteAscii(s, t->txt2d_shader, i, "txt2d_shader");
  if (t->displacement) dk_printf(s, "%s  displacement\n", i);
  dk_printf(s, "%s}\n", i);
  return 1;
}

DK_Texture* DK_textureReadAscii(DK_Stream* s) {
  DK_Texture* t = DK_textureAllocate();
  // A null stream gives a texture with the allocator's values; null comes back only when the
  // allocation fails.
  if (!t || !s) return t;
  // A shortage (a word, a list) unwinds: what was read so far goes.
  return dk_readOwned(t, DK_textureDispose, [&](DK_Texture*) {
    DK_WordReader r(s);
    r.next();  // the index
    // A block that does not open with a brace leaves the record as allocated.
    if (!r.next() || r.word != "{") return;
    // Serves both mask and effect. It always takes one word when there is one, but an unknown word
    // leaves the field untouched.
    auto mask_name = [&](short* field) {
      if (!r.next()) return;
      if (r.word == "ALPHA") *field = DK_TEXTURE_ALPHA;
      else if (r.word == "INTENSITY") *field = DK_TEXTURE_INTENSITY;
    };
    while (r.next() && r.word != "}") {
      // A reference, not a copy: as soon as a branch reads a value, w holds that newer word.
      const std::string& w = r.word;
      // The tests must remain one else-if chain, because after a value is read w would be compared
      // with the wrong word. The comma operators in the pairs below fix the order of the reads, so
      // the first word goes to index 0 and the second to index 1.
      if (w == "name") dk_replaceString(&t->name, DK_stringReadAscii(s));
      else if (w == "glbname") dk_replaceString(&t->glbname, DK_stringReadAscii(s));
      else if (w == "anim") t->anim = r.next() ? dk_tableLookup(DK_TextureAnimName, DK_TEXTURE_ANIMS, r.word, 0) : 0;
      else if (w == "method") t->method = r.next() ? dk_tableLookup(DK_TextureMethodName, DK_TEXTURE_METHODS, r.word, 1) : 1;
      else if (w == "repeat") t->repeat[0] = r.int16(), t->repeat[1] = r.int16();
      else if (w == "scaling") t->scaling[0] = r.real(), t->scaling[1] = r.real();
      else if (w == "offset") t->offset[0] = r.real(), t->offset[1] = r.real();
      else if (w == "pixelInterp") t->pixelInterp = 1;
      else if (w == "uvswap") t->uvswap = 1;
      else if (w == "uAlternate") t->uAlternate = 1;
      else if (w == "vAlternate") t->vAlternate = 1;
      else if (w == "displacement") t->displacement = 1;
      else if (w == "ambient") t->ambient = r.real();
      else if (w == "diffuse") t->diffuse = r.real();
      else if (w == "specular") t->specular = r.real();
      else if (w == "reflect") t->reflect = r.real();
      else if (w == "transp") t->transp = r.real();
      else if (w == "roughness") t->roughness = r.real();
      else if (w == "reflMap") t->reflMap = r.real();
      else if (w == "rotation") t->rotation = r.real();
      else if (w == "blending") t->blending = r.real();
      else if (w == "alpha") t->mask = DK_TEXTURE_ALPHA, t->blending = 1.0f;
      else if (w == "mask") mask_name(&t->mask);
      else if (w == "effect") mask_name(&t->effect);
      else if (w == "cropping") {
        // The keyword itself turns cropping on, since the writer leaves out the line when it is
        // off.
        t->cropping = 1;
        // The words go to indexes 0, 2, 1 and 3, so 10 30 20 40 restores {10, 20, 30, 40}. The
        // comma operator guarantees the reads run left to right.
        t->crop[0] = r.int16(), t->crop[2] = r.int16(), t->crop[1] = r.int16(), t->crop[3] = r.int16();
      } else if (w == "txtsup_rot" || w == "txtsup_trans" || w == "txtsup_scal") {
        // The target is chosen before the loop, as the reads in it change the word that w refers
        // to.
        float* v = w == "txtsup_rot" ? t->txtsup_rot : w == "txtsup_trans" ? t->txtsup_trans : t->txtsup_scal;
        for (int k = 0; k < 3; ++k) v[k] = r.real();
      } else if (w == "txt2d_shader") {
        // Any shader from an earlier block is released before its pointer is replaced.
        DK_udfDispose(&t->txt2d_shader);
        t->txt2d_shader = DK_udfReadAscii(s);
      }
    }
  });
}
