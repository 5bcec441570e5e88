// The animation token stream: tokens, indentation, values, vectors,
// positions and the material entry.
#include "dbdk/dk_anim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbdk/dk_material.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_spline.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_tokens.h"

// Reads and writes the blank-separated text form of animated values, vectors, positions and
// materials. The readers share DK_animToken as a one-token lookahead: a value or curve is
// recognised by the current token, and a finished value leaves the token after it current for the
// next reader. Vector and quoted-string readers do not look ahead, so their callers fetch the next
// token. Writers share the indentation level and its string. All this state is global, so only one
// stream can be handled at a time, and DK_animReset returns it to its start.
std::string DK_animToken;
// The readers ending in _na store here; when no token is left the former value stays.
short DK_animSValue = 0;
float DK_animFValue = 0.0f;
float DK_animFileVersion = DK_RELEASE_VERSION;
// Owned here: a line break plus three spaces per level, or null until DK_incIndent first builds
// it.
char* DK_animIndentString = nullptr;

namespace {
int g_level = 0;
bool anim_blank(int c) { return c == ' ' || c == '\t' || c == '\n'; }
// The pointer is good only until the next DK_incIndent or DK_animReset, which free the string.
const char* anim_indent() { return DK_animIndentString ? DK_animIndentString : ""; }
}  // namespace

void DK_animReset() {
  DK_animToken.clear();
  DK_animSValue = 0;
  DK_animFValue = 0.0f;
  DK_animFileVersion = DK_RELEASE_VERSION;
  std::free(DK_animIndentString);
  DK_animIndentString = nullptr;
  g_level = 0;
}

// At the end of the stream it answers 0 and the token is empty, which matches no keyword and so
// stops keyword loops. The blank that ends a token is consumed with it.
int DK_in_animToken(DK_Stream* s) {
  DK_animToken.clear();
  int c;
  while ((c = dk_getc(s)) != -1 && anim_blank(c)) {
  }
  if (c == -1) return 0;
  do DK_animToken.push_back(static_cast<char>(c));
  while ((c = dk_getc(s)) != -1 && !anim_blank(c));
  return 1;
}

int DK_in_animSValue(DK_Stream* s, short* value) {
  if (!DK_in_animToken(s)) return 0;
  // The cast keeps the low 16 bits: 70000 becomes 70000 - 65536 = 4464. A null value still
  // consumes the token.
  if (value) *value = static_cast<short>(dk_atoi(DK_animToken.c_str()));
  return 1;
}
int DK_in_animSValue_na(DK_Stream* s) { return DK_in_animSValue(s, &DK_animSValue); }
int DK_in_animFValue(DK_Stream* s, float* value) {
  if (!DK_in_animToken(s)) return 0;
  if (value) *value = dk_atof(DK_animToken.c_str());
  return 1;
}
int DK_in_animFValue_na(DK_Stream* s) { return DK_in_animFValue(s, &DK_animFValue); }
int DK_in_animLValue(DK_Stream* s, int* value) {
  if (!DK_in_animToken(s)) return 0;
  if (value) *value = dk_atoi(DK_animToken.c_str());
  return 1;
}

// The first non-blank character is taken as the opening quote and dropped without a check, so that
// quote must not have been read as part of a token. Answers a string the caller frees, or null for
// '' as well as at the end of the stream. DK_animToken is left as it was.
char* DK_stringReadAsciiAnimation(DK_Stream* s) {
  int c;
  while ((c = dk_getc(s)) != -1 && anim_blank(c)) {
  }
  if (c == -1) return nullptr;
  std::string text;
  // Characters past the limit are dropped but still read, so the stream ends up after the closing
  // quote.
  while ((c = dk_getc(s)) != -1 && c != '\'')
    if (text.size() < static_cast<std::size_t>(DK_QUOTED_STRING_MAX)) text.push_back(static_cast<char>(c));
  if (text.empty()) return nullptr;
  return dk_strndup(text.data(), text.size());
}

// Sets the number alone; the string follows at the next DK_incIndent, for which a delta of 0 is
// enough.
void DK_setIndentLength(int level) { g_level = level < 0 ? 0 : level; }

void DK_incIndent(int delta) {
  const long level = static_cast<long>(g_level) + delta;
  // The level is held within 0 to 10000. From level 1 a delta of 1 gives 2: a line break and 6
  // spaces.
  g_level = level < 1 ? 0 : level > 10000 ? 10000 : static_cast<int>(level);
  std::string text = "\n" + std::string(static_cast<std::size_t>(g_level) * 3, ' ');
  std::free(DK_animIndentString);
  DK_animIndentString = dk_strndup(text.data(), text.size());
}

// ---------------------------------------------------------------- vectors and values

namespace {

// The indent string begins with a line break, so each vector starts its own line. %g keeps six
// significant digits: 0.1234567 is written as 0.123457.
int write_vector(DK_Stream* s, const float* v, int n) {
  if (!v) return 0;
  DK_incIndent(1);
  dk_printf(s, "%s", anim_indent());
  for (int k = 0; k < n; ++k) dk_printf(s, "%g ", static_cast<double>(v[k]));
  DK_incIndent(-1);
  return 1;
}

// Takes n tokens and no more. A number missing at the end of the stream becomes 0 and the answer
// is still 1, so v is always filled: "5" alone gives 5 0 0.
int read_vector(DK_Stream* s, float* v, int n) {
  if (!v) return 0;
  for (int k = 0; k < n; ++k) {
    float x = 0.0f;
    DK_in_animFValue(s, &x);
    v[k] = x;
  }
  return 1;
}

// A curve only where one starts: anything else stays the current token.
int curve_if_present(DK_Stream* s, DK_Fcurve** slot) {
  if (DK_animToken != "CURVE_TYPE") return 1;
  return DK_fcurveReadAsciiAnimation(s, slot);
}

}  // namespace

int DK_vectorWriteAsciiAnimation(DK_Stream* s, const float* v) { return write_vector(s, v, 3); }
int DK_hvectorWriteAsciiAnimation(DK_Stream* s, const float* v) { return write_vector(s, v, 4); }
int DK_vectorReadAsciiAnimation(DK_Stream* s, float* v) { return read_vector(s, v, 3); }
int DK_hvectorReadAsciiAnimation(DK_Stream* s, float* v) { return read_vector(s, v, 4); }

int DK_valueWriteAsciiAnimation(DK_Stream* s, float value, const DK_Fcurve* curve) {
  // The curve replaces the number in the text: when a curve is written, value is not.
  if (curve && DK_WRITE_ANIMATION) return DK_fcurveWriteAsciiAnimation(s, curve), 1;
  dk_printf(s, "%g ", static_cast<double>(value));
  return 1;
}

int DK_value3WriteAsciiAnimation(DK_Stream* s, float x, float y, float z, const DK_Fcurve* cx, const DK_Fcurve* cy,
                                 const DK_Fcurve* cz) {
  // Curves go out for all three or for none, because the reader decides from the first token
  // whether the whole triple is curves or numbers. With cx alone, three plain numbers are written.
  if (cx && cy && cz && DK_WRITE_ANIMATION) {
    DK_fcurveWriteAsciiAnimation(s, cx);
    DK_fcurveWriteAsciiAnimation(s, cy);
    DK_fcurveWriteAsciiAnimation(s, cz);
  } else {
    dk_printf(s, "%g %g %g ", static_cast<double>(x), static_cast<double>(y), static_cast<double>(z));
  }
  return 1;
}

// readFirst is 1 when the current token is still the keyword, and 0 when an earlier read has
// already made this value's first token current.
int DK_valueReadAsciiAnimation(DK_Stream* s, float* value, DK_Fcurve** curve, int readFirst) {
  if (readFirst && !DK_in_animToken(s)) return 0;
  if (DK_animToken == "CURVE_TYPE") return DK_fcurveReadAsciiAnimation(s, curve);
  if (value) *value = dk_atof(DK_animToken.c_str());
  // Reaching the end here is no failure: the value is kept and the token is empty.
  DK_in_animToken(s);
  return 1;
}

int DK_value3ReadAsciiAnimation(DK_Stream* s, float* x, float* y, float* z, DK_Fcurve** cx, DK_Fcurve** cy,
                                DK_Fcurve** cz) {
  if (!DK_in_animToken(s)) return 0;
  if (DK_animToken == "CURVE_TYPE") {
    // Each curve read leaves the following token current, so the next curve is recognised without
    // fetching another.
    int r = DK_fcurveReadAsciiAnimation(s, cx);
    r |= curve_if_present(s, cy);
    r |= curve_if_present(s, cz);
    return r;
  }
  float v[3] = {dk_atof(DK_animToken.c_str()), 0.0f, 0.0f};
  DK_in_animFValue(s, &v[1]);
  DK_in_animFValue(s, &v[2]);
  if (x) *x = v[0];
  if (y) *y = v[1];
  if (z) *z = v[2];
  DK_in_animToken(s);
  return 1;
}

// ---------------------------------------------------------------- positions

int DK_positionWriteAsciiAnimation(DK_Stream* s, const float* position, const DK_Fcurve* pathCurve,
                                   const DK_Spline* pathSpline, const char* constraintName, short constraintType,
                                   const DK_Fcurve* x, const DK_Fcurve* y, const DK_Fcurve* z,
                                   const char* pathModelName) {
  static const float origin[3] = {0, 0, 0};
  const float* p = position ? position : origin;
  // One form is written, the first that applies: constraint, path model, path spline, three
  // curves, then the fixed point. A constraint name thus hides any curves given with it. With
  // animation off it is the fixed point whatever else is passed, and a null position stands for
  // the origin.
  if (!DK_WRITE_ANIMATION) {
    dk_printf(s, "%s ", "STATIC");
    DK_vectorWriteAsciiAnimation(s, p);
  } else if (constraintName) {
    dk_printf(s, "%s %d '%s' ", "CONSTRAINT", constraintType, constraintName);
  } else if (pathModelName) {
    dk_printf(s, "%s ", "PATH_MODEL");
    DK_fcurveWriteAsciiAnimation(s, pathCurve);
    DK_incIndent(1);
    dk_printf(s, "%s%s '%s' ", anim_indent(), "NAME", pathModelName);
    DK_incIndent(-1);
  } else if (pathSpline) {
    dk_printf(s, "%s ", "PATH");
    DK_fcurveWriteAsciiAnimation(s, pathCurve);
    DK_splineWriteAsciiAnimation(s, pathSpline);
  } else if (x && y && z) {
    dk_printf(s, "%s ", "EXPLICIT");
    DK_fcurveWriteAsciiAnimation(s, x);
    DK_fcurveWriteAsciiAnimation(s, y);
    DK_fcurveWriteAsciiAnimation(s, z);
  } else {
    dk_printf(s, "%s ", "STATIC");
    DK_vectorWriteAsciiAnimation(s, p);
  }
  return 1;
}

// Answers 0 only when there is no keyword to read. A null output still has its part of the text
// consumed, and the name and spline outputs must hold null or something owned, since the old one
// is released.
int DK_positionReadAsciiAnimation(DK_Stream* s, float* position, DK_Fcurve** pathCurve, DK_Spline** pathSpline,
                                  char** constraintName, short* constraintType, DK_Fcurve** x, DK_Fcurve** y,
                                  DK_Fcurve** z, char** pathModelName) {
  if (!DK_in_animToken(s)) return 0;
  const std::string word = DK_animToken;
  if (word == "CONSTRAINT") {
    DK_in_animSValue_na(s);
    if (constraintType) *constraintType = DK_animSValue;
    char* name = DK_stringReadAsciiAnimation(s);
    // The new name replaces the old one even when it is null, as for ''.
    if (constraintName) std::free(*constraintName), *constraintName = name;
    else std::free(name);
    DK_in_animToken(s);
  } else if (word == "PATH") {
    DK_in_animToken(s);
    curve_if_present(s, pathCurve);
    DK_Spline* spline = DK_splineAllocate();
    // A shortage (a word, a list) unwinds: the path read so far goes.
    try {
      DK_splineReadAsciiAnimation(s, spline);
    } catch (...) {
      DK_splineDispose(&spline);
      throw;
    }
    // The caller's spline is replaced only after the new one has been read whole, so a throw
    // leaves the old one in place.
    if (pathSpline) DK_splineDispose(pathSpline), *pathSpline = spline;
    else DK_splineDispose(&spline);
  } else if (word == "EXPLICIT") {
    DK_in_animToken(s);
    curve_if_present(s, x);
    curve_if_present(s, y);
    curve_if_present(s, z);
  } else if (word == "PATH_MODEL") {
    DK_in_animToken(s);
    curve_if_present(s, pathCurve);
    // NAME is the current token by now, whether or not a curve came before it, so the stream
    // stands at the quoted name.
    char* name = DK_stringReadAsciiAnimation(s);
    if (pathModelName) std::free(*pathModelName), *pathModelName = name;
    else std::free(name);
    DK_in_animToken(s);
  } else if (word == "STATIC") {
    float v[3];
    DK_vectorReadAsciiAnimation(s, v);
    if (position) std::memcpy(position, v, sizeof v);
    DK_in_animToken(s);
  } else {
    if (dk_verbose())
      std::fprintf(DK_option.stream, "PositionReadAsciiAnimation: error, unknown DK_animToken '%s'.\n", word.c_str());
    // An unknown word is stepped over and still answers 1.
    DK_in_animToken(s);
  }
  return 1;
}

// ---------------------------------------------------------------- the material entry

int DK_materialWriteAsciiAnimation(DK_Stream* s, const DK_Material* m) {
  if (!s || !m) return 0;
  DK_incIndent(1);
  const char* i = anim_indent();
  // The indent string is fetched anew for each line, since a DK_incIndent made by a called writer
  // would free an earlier pointer.
  auto line = [&](const char* keyword) { dk_printf(s, "%s%s ", anim_indent(), keyword); };
  (void)i;
  line("MATERIAL_NAME");
  dk_printf(s, "'%s' ", m->name ? m->name : "");
  // A triple uses three consecutive curve slots from the one given: DIFFUSE at 3 takes 3, 4 and 5.
  // The reader must use the same slots.
  auto triple = [&](const char* keyword, const float* v, int slot) {
    line(keyword);
    DK_value3WriteAsciiAnimation(s, v[0], v[1], v[2], m->fcurves[slot], m->fcurves[slot + 1], m->fcurves[slot + 2]);
  };
  triple("AMBIENT", m->ambient, 0);
  triple("DIFFUSE", m->diffuse, 3);
  triple("SPECULAR", m->specular, 6);
  // The exponent has no keyword of its own: it must directly follow the SPECULAR triple, where the
  // reader expects it.
  DK_valueWriteAsciiAnimation(s, m->exponent, m->fcurves[12]);
  triple("ATTENUATION", m->attenuation, 9);
  line("TRANSPARENCY");
  DK_valueWriteAsciiAnimation(s, m->transparency, m->fcurves[15]);
  DK_valueWriteAsciiAnimation(s, m->transparency2, m->fcurves[16]);
  line("REFLECTION");
  DK_valueWriteAsciiAnimation(s, m->reflectivity, m->fcurves[13]);
  DK_valueWriteAsciiAnimation(s, m->reflection2, m->fcurves[14]);
  line("REFRACTION");
  DK_valueWriteAsciiAnimation(s, m->refracIndex, m->fcurves[17]);
  line("MOTION_TRANSPARENCY");
  dk_printf(s, "%g ", static_cast<double>(m->motionTransparency));
  DK_incIndent(-1);
  return 1;
}

// Fetches its own first token, so the stream must stand before the entry. Keywords may come in any
// order, and the first unknown one ends the entry and stays current for the caller. Without a
// material the entry is read into scratch, which keeps the stream in step.
int DK_materialReadAsciiAnimation(DK_Stream* s, DK_Material* m) {
  DK_Material scratch{};
  DK_Material* t = m ? m : &scratch;
  bool handled = false;
  // What a read without a material keeps goes at the end, or with a
  // shortage that unwinds.
  auto drop_scratch = [&] {
    if (m) return;
    std::free(scratch.name);
    DK_fcurveArrayDispose(scratch.fcurves, DK_MATERIAL_FCURVES);
  };
  DK_in_animToken(s);
  try {
    for (;;) {
      // A copy, because the value readers overwrite DK_animToken while word is still needed for
      // the SPECULAR test below.
      const std::string word = DK_animToken;
      int r = 1;
      if (word == "MATERIAL_NAME") {
        char* name = DK_stringReadAsciiAnimation(s);
        // An empty name leaves the material's present name alone.
        if (name) std::free(t->name), t->name = name;
        r = DK_in_animToken(s);
      } else if (word == "AMBIENT" || word == "DIFFUSE" || word == "ATTENUATION" || word == "SPECULAR") {
        float* v = word == "AMBIENT" ? t->ambient : word == "DIFFUSE" ? t->diffuse : word == "SPECULAR" ? t->specular
                                                                                                          : t->attenuation;
        const int slot = word == "AMBIENT" ? 0 : word == "DIFFUSE" ? 3 : word == "SPECULAR" ? 6 : 9;
        r = DK_value3ReadAsciiAnimation(s, &v[0], &v[1], &v[2], &t->fcurves[slot], &t->fcurves[slot + 1],
                                        &t->fcurves[slot + 2]);
        // The triple has already fetched the exponent's token, hence readFirst 0. In "SPECULAR 1 1
        // 1 50 ATTENUATION" the triple takes the ones and stops on 50; the exponent takes 50 and
        // stops on ATTENUATION.
        if (r && word == "SPECULAR") r = DK_valueReadAsciiAnimation(s, &t->exponent, &t->fcurves[12], 0);
      } else if (word == "TRANSPARENCY") {
        r = DK_valueReadAsciiAnimation(s, &t->transparency, &t->fcurves[15], 1);
        // The first value was read with readFirst 1 to get past the keyword and left this one
        // current.
        if (r) r = DK_valueReadAsciiAnimation(s, &t->transparency2, &t->fcurves[16], 0);
      } else if (word == "REFLECTION") {
        r = DK_valueReadAsciiAnimation(s, &t->reflectivity, &t->fcurves[13], 1);
        if (r) r = DK_valueReadAsciiAnimation(s, &t->reflection2, &t->fcurves[14], 0);
      } else if (word == "REFRACTION") {
        r = DK_valueReadAsciiAnimation(s, &t->refracIndex, &t->fcurves[17], 1);
      } else if (word == "MOTION_TRANSPARENCY") {
        r = DK_valueReadAsciiAnimation(s, &t->motionTransparency, nullptr, 1);
      } else {
        break;
      }
      handled = true;
      if (!r) break;
    }
  } catch (...) {
    drop_scratch();
    throw;
  }
  // If the very first word was unknown, one more token is fetched so that a caller looping over
  // entries still moves forward.
  if (!handled) DK_in_animToken(s);
  drop_scratch();
  return 1;
}
