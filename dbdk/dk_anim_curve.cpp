// Function curves and splines in the animation token stream.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbdk/dk_anim.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_spline.h"
#include "dbdk/dk_tokens.h"

namespace {

// An index into each of these tables is the value stored in the curve, key or spline, so the order
// of the words is part of the data: "SPLINE" stands for interpolation 2, "KEYPATH" for key type 2.
// Moving an entry would change the meaning of values already held in memory.
const char* const kInterpolation[] = {"CONSTANT", "LINEAR", "SPLINE"};
const char* const kKeyType[] = {"FREEFORM", "KEYFRAME", "KEYPATH", "RAWDATA"};
const char* const kSelection[] = {"UNSELECTED", "NODE_SELECTED", "INHERIT_SELECTED", "BRANCH_SELECTED"};

// The indent string is null until the first DK_incIndent or DK_setIndentLength, and printing null
// through %s is undefined, hence the empty string.
const char* curve_indent() { return DK_animIndentString ? DK_animIndentString : ""; }

// Returns the index of the first match, or -1, which callers take as "keep the present value".
// Null entries are skipped because comparing a std::string with a null pointer is undefined.
int anim_lookup(const char* const* table, int n, const std::string& word) {
  for (int i = 0; i < n; ++i)
    if (table[i] && word == table[i]) return i;
  return -1;
}

// The format has to hold exactly one %s, which receives the word.
void anim_say(const char* format, const std::string& word) {
  if (dk_verbose()) std::fprintf(DK_option.stream, format, word.c_str());
}

// Writes one key, a level deeper than its curve. The order matters to DK_FcvkeyReadAsciiAnimation,
// which stops at KEYTYPE: whatever is written after that word would no longer belong to this key.
void write_key(DK_Stream* s, const DK_FcurveKey& k) {
  DK_incIndent(1);
  // The indent string starts with a line feed, so printing it twice leaves a blank line before
  // each key.
  dk_printf(s, "%s%s", curve_indent(), curve_indent());
  dk_printf(s, "TIME %g     VALUE %g ", static_cast<double>(k.time), static_cast<double>(k.value));
  dk_printf(s, "%sLEFT_SLOPE %g     RIGHT_SLOPE %g ", curve_indent(), static_cast<double>(k.leftSlope),
            static_cast<double>(k.rightSlope));
  dk_printf(s, "%sINTERPOLATION ", curve_indent());
  if (k.interpolation >= 0 && k.interpolation < 3) dk_printf(s, "%s ", kInterpolation[k.interpolation]);
  dk_printf(s, "    FLAG %d ", k.flag);
  // The index is written for KEYPATH keys alone; for the others the reader falls back to -1.
  if (k.keyType == 2) dk_printf(s, "    SPLINE_INDEX %d ", k.splineIndex);
  dk_printf(s, "%sKEYTYPE ", curve_indent());
  if (k.keyType >= 0 && k.keyType < 4) dk_printf(s, "%s ", kKeyType[k.keyType]);
  DK_incIndent(-1);
}

}  // namespace

// Writes the head of the curve, then KEYS with the count and the keys. KEYS has to come last,
// since the reader leaves its loop once the key list is done.
int DK_fcurveWriteAsciiAnimation(DK_Stream* s, const DK_Fcurve* c) {
  if (!s || !c) return 0;
  DK_incIndent(1);
  // An id without a name is written as its number, which the reader takes.
  const char* name = DK_fcvName(c->type);
  if (name && name[0]) dk_printf(s, "%sCURVE_TYPE %s ", curve_indent(), name);
  else dk_printf(s, "%sCURVE_TYPE %d ", curve_indent(), c->type);
  dk_printf(s, "%sPRE_EXTRAPOLATION %d     POST_EXTRAPOLATION %d ", curve_indent(), c->preExtrapolation,
            c->postExtrapolation);
  dk_printf(s, "%sFLAGS %d ", curve_indent(), c->flags);
  dk_printf(s, "%sINTERPOLATION ", curve_indent());
  if (c->interpolation >= 0 && c->interpolation < 3) dk_printf(s, "%s ", kInterpolation[c->interpolation]);
  // A missing key array or a count below one is written as KEYS 0, which the reader takes as no
  // curve at all.
  const int n = c->keys && c->nbKeys > 0 ? c->nbKeys : 0;
  dk_printf(s, "%sKEYS %d ", curve_indent(), n);
  for (int i = 0; i < n; ++i) write_key(s, c->keys[i]);
  DK_incIndent(-1);
  return 1;
}

// Reads one key, beginning at the current token and leaving the token after the key as the current
// one, so that calls can follow each other without a fetch in between. With a null key the text is
// still consumed, into a scratch key. Returns 0 when the tokens run out.
int DK_FcvkeyReadAsciiAnimation(DK_Stream* s, DK_FcurveKey* key) {
  DK_FcurveKey scratch{};
  DK_FcurveKey* k = key ? key : &scratch;
  *k = DK_FcurveKey{};
  // A key that lacks these words is LINEAR and has no spline index; its key type stays 0,
  // FREEFORM.
  k->interpolation = 1;
  k->splineIndex = -1;
  for (;;) {
    const std::string word = DK_animToken;
    if (word == "TIME" || word == "VALUE" || word == "LEFT_SLOPE" || word == "RIGHT_SLOPE") {
      float* f = word == "TIME" ? &k->time : word == "VALUE" ? &k->value : word == "LEFT_SLOPE" ? &k->leftSlope
                                                                                                  : &k->rightSlope;
      DK_in_animFValue(s, f);
    } else if (word == "INTERPOLATION") {
      DK_in_animToken(s);
      const int v = anim_lookup(kInterpolation, 3, DK_animToken);
      if (v >= 0) k->interpolation = static_cast<short>(v);
      else anim_say("DK_FcvkeyReadAsciiAnimation: error, unknown interp DK_animToken '%s'.\n", DK_animToken);
    } else if (word == "FLAG") {
      DK_in_animSValue(s, &k->flag);
      // In files up to 2.02 the key is over here. In later ones FLAG is an ordinary field and the
      // loop goes on to KEYTYPE.
      if (DK_animFileVersion <= 2.02f) return DK_in_animToken(s) ? 1 : 0;
    } else if (word == "SPLINE_INDEX") {
      DK_in_animSValue(s, &k->splineIndex);
    } else if (word == "KEYTYPE") {
      DK_in_animToken(s);
      const int v = anim_lookup(kKeyType, 4, DK_animToken);
      if (v >= 0) k->keyType = static_cast<short>(v);
      else anim_say("DK_FcvkeyReadAsciiAnimation: error, unknown keytype DK_animToken '%s'.\n", DK_animToken);
      return DK_in_animToken(s) ? 1 : 0;
    } else {
      // An unknown word ends the key without being consumed. If KEYS says 3 but only two keys
      // follow, the third call returns here at once with the default values, and the word is left
      // for the caller.
      return 1;
    }
    if (!DK_in_animToken(s)) return 0;
  }
}

// Collects the head words in whatever order they come until KEYS or an unknown word, then stores
// the curve in the slot if it has keys.
int DK_fcurveReadAsciiAnimation(DK_Stream* s, DK_Fcurve** slot) {
  DK_Fcurve* c = DK_fcurveAllocate();
  if (!c) return 0;
  // The new curve is allocated first, so a failed allocation leaves the slot's old curve in place.
  if (slot) DK_fcurveDispose(slot);
  int result = 1;
  bool first = true;
  // A shortage (a word, a list) unwinds: the curve read so far goes.
  try {
    for (;; first = false) {
      const std::string word = DK_animToken;
      if (word == "CURVE_TYPE") {
        DK_in_animToken(s);
        const int id = anim_lookup(DK_fcv_name, DK_FCV_NAME_SLOTS, DK_animToken);
        // Index 0 isn't accepted as a name. A token made only of digits is then taken as the type
        // number, provided it is below DK_FCV_NAME_SLOTS; otherwise the type stays as allocated.
        if (id > 0) {
          c->type = static_cast<short>(id);
        } else if (!DK_animToken.empty() && DK_animToken.find_first_not_of("0123456789") == std::string::npos) {
          const int v = dk_atoi(DK_animToken.c_str());
          if (v < DK_FCV_NAME_SLOTS) c->type = static_cast<short>(v);
        }
      } else if (word == "PRE_EXTRAPOLATION") {
        DK_in_animSValue(s, &c->preExtrapolation);
      } else if (word == "POST_EXTRAPOLATION") {
        DK_in_animSValue(s, &c->postExtrapolation);
      } else if (word == "FLAGS") {
        DK_in_animSValue(s, &c->flags);
      } else if (word == "INTERPOLATION") {
        DK_in_animToken(s);
        const int v = anim_lookup(kInterpolation, 3, DK_animToken);
        if (v >= 0) c->interpolation = static_cast<short>(v);
        else anim_say("DK_FcurveReadAsciiAnimation: error, unknown interp DK_animToken '%s'.\n", DK_animToken);
      } else if (word == "KEYS") {
        short n = 0;
        // A count that fails the check below becomes 0, so no key array is allocated and no key is
        // read for it.
        DK_in_animSValue(s, &n);
        // Each key takes a few bytes of text at least.
        if (n > 0 && !dk_fits(s, n, 2)) n = 0;
        // Steps from the count to the first word of the first key, where the key reader expects to
        // start. With no keys, this is already the token after the curve.
        if (!DK_in_animToken(s)) result = 0;
        c->keys = n > 0 ? DK_fcvkeyAllocate(n) : nullptr;
        c->nbKeys = c->keys ? n : 0;
        // If the key array is missing, the keys are read with a null target, which keeps the
        // stream in step.
        for (int i = 0; i < n && result; ++i) result = DK_FcvkeyReadAsciiAnimation(s, c->keys ? &c->keys[i] : nullptr);
        break;
      } else {
        // An unknown word in first place is skipped so that the call moves forward by at least one
        // token. Later on, such a word belongs to the caller and stays current.
        if (first) DK_in_animToken(s);
        break;
      }
      if (!DK_in_animToken(s)) {
        result = 0;
        break;
      }
    }
  } catch (...) {
    DK_fcurveDispose(&c);
    throw;
  }
  // A curve without keys is dropped, but the slot's former curve is already gone by then, so
  // reading KEYS 0 empties the slot.
  if (!c->keys || c->nbKeys <= 0 || !slot) {
    DK_fcurveDispose(&c);
  } else {
    DK_fcurveKeysChanged(c);
    *slot = c;
  }
  return result;
}

// ---------------------------------------------------------------- splines

int DK_splineWriteAsciiAnimation(DK_Stream* s, const DK_Spline* sp) {
  if (!s || !sp) return 0;
  DK_incIndent(1);
  dk_printf(s, "%sNAME '%s' ", curve_indent(), sp->name ? sp->name : "");
  dk_printf(s, "%sSPLINE ", curve_indent());
  if (sp->type >= 0 && sp->type < DK_SPLINE_TYPES) dk_printf(s, "%s ", DK_SplineTypeName[sp->type]);
  dk_printf(s, "%sCLOSE %d ", curve_indent(), sp->close);
  dk_printf(s, "%sTENSION %g ", curve_indent(), static_cast<double>(sp->tension));
  dk_printf(s, "%sSTEP %d ", curve_indent(), sp->step);
  dk_printf(s, "%sPHANTOM %d ", curve_indent(), sp->phantom);
  // Written only when the flag is 1; other values leave no trace in the file.
  if (sp->keyFrameFlag == 1) dk_printf(s, "%sKEYFRAME %d ", curve_indent(), 1);
  const int n = sp->keys && sp->nbKeys > 0 ? sp->nbKeys : 0;
  dk_printf(s, "%sKEYLIST %d ", curve_indent(), n);
  for (int i = 0; i < n; ++i) {
    const DK_SplineKey& k = sp->keys[i];
    DK_incIndent(1);
    dk_printf(s, "%s", curve_indent());
    dk_printf(s, "%sPREVIOUS ", curve_indent());
    DK_vectorWriteAsciiAnimation(s, k.previous);
    dk_printf(s, "%sPOSITION ", curve_indent());
    DK_vectorWriteAsciiAnimation(s, k.position);
    dk_printf(s, "%sNEXT ", curve_indent());
    DK_vectorWriteAsciiAnimation(s, k.next);
    // FLAG closes the key for read_spline_key, so a new key field would have to be written before
    // it.
    dk_printf(s, "%sCONSTRAINT %d     SEGMENT %d     FLAG %d ", curve_indent(), k.constraint, k.segment, k.flag);
    DK_incIndent(-1);
  }
  dk_printf(s, "%sWIRE_COLOUR %d ", curve_indent(), sp->wireColour);
  dk_printf(s, "%sLINE_TYPE %d ", curve_indent(), sp->lineType);
  dk_printf(s, "%sSELECTED ", curve_indent());
  if (sp->selected >= 0 && sp->selected < 4) dk_printf(s, "%s ", kSelection[sp->selected]);
  DK_incIndent(-1);
  return 1;
}

namespace {

// Keys of a KEYLIST: each ends at its FLAG or at a word it doesn't know.
int read_spline_key(DK_Stream* s, DK_SplineKey* k) {
  for (;;) {
    // A copy, because the word is compared again after the value reads below have moved on through
    // the stream.
    const std::string word = DK_animToken;
    if (word == "PREVIOUS" || word == "POSITION" || word == "NEXT") {
      float v[3];
      DK_vectorReadAsciiAnimation(s, v);
      // The target is null when the key array could not be allocated; the numbers are then read
      // and dropped.
      if (k) std::memcpy(word == "PREVIOUS" ? k->previous : word == "POSITION" ? k->position : k->next, v, sizeof v);
    } else if (word == "CONSTRAINT" || word == "SEGMENT") {
      short v = 0;
      DK_in_animSValue(s, &v);
      if (k) (word == "CONSTRAINT" ? k->constraint : k->segment) = v;
    } else if (word == "FLAG") {
      short v = 0;
      DK_in_animSValue(s, &v);
      if (k) k->flag = v;
      // Moves on to the first word of the next key, or to the word after the list.
      return DK_in_animToken(s) ? 1 : 0;
    } else {
      return 1;
    }
    if (!DK_in_animToken(s)) return 0;
  }
}

}  // namespace

// Reads into the caller's spline, or into a temporary one that is disposed of at the end when none
// is given. Words that don't occur leave the caller's fields as they were. Returns 0 when the
// tokens run out, with what was read so far kept in the caller's spline.
int DK_splineReadAsciiAnimation(DK_Stream* s, DK_Spline* spline) {
  DK_Spline* sp = spline ? spline : DK_splineAllocate();
  if (!sp) return 0;
  bool points = false;
  int result = 1;
  bool first = true;
  // Reads a list length. Zero, a negative number or a count that dk_fits refuses all give 0.
  auto count = [&]() {
    short n = 0;
    DK_in_animSValue(s, &n);
    return n > 0 && dk_fits(s, n, 2) ? n : short{0};
  };
  // A shortage (a word, a list) unwinds: a spline of its own read so far goes.
  try {
    for (;; first = false) {
      const std::string word = DK_animToken;
      if (word == "NAME") {
        // The new name is read before the old one is freed, so an exception during the read leaves
        // the spline with a valid name.
        char* name = DK_stringReadAsciiAnimation(s);
        std::free(sp->name);
        sp->name = name;
      } else if (word == "SPLINE") {
        DK_in_animToken(s);
        const int v = anim_lookup(DK_SplineTypeName, DK_SPLINE_TYPES, DK_animToken);
        if (v >= 0) sp->type = v;
        else anim_say("DK_SplineReadAsciiAnimation: error, unknown spline type DK_animToken '%s'.\n", DK_animToken);
        // This is a start value for cardinal splines: a TENSION after SPLINE replaces it, while
        // one before it is lost.
        if (sp->type == DK_SPLINE_CARDINAL) sp->tension = 0.5f;
      } else if (word == "KEYLIST" || word == "POINTS") {
        const short n = count();
        std::free(sp->keys);
        sp->keys = DK_splineKeyAllocate(n);
        sp->nbKeys = sp->keys ? n : 0;
        // POINTS is a bare list of four-number vectors. The first three numbers become the
        // position, and the fourth is dropped.
        if (word == "POINTS") {
          points = true;
          for (int i = 0; i < n; ++i) {
            float h[4];
            DK_hvectorReadAsciiAnimation(s, h);
            if (sp->keys) std::memcpy(sp->keys[i].position, h, sizeof(float) * 3), sp->keys[i].flag = 0;
          }
        } else {
          points = false;
          if (!DK_in_animToken(s)) {
            result = 0;
            break;
          }
          for (int i = 0; i < n && result; ++i) result = read_spline_key(s, sp->keys ? &sp->keys[i] : nullptr);
          if (!result) break;
          // Going through the fetch at the bottom of the loop would skip that token.
          continue;  // the token after the last key is current
        }
      } else if (word == "CLOSE" || word == "STEP" || word == "PHANTOM" || word == "KEYFRAME" ||
                 word == "WIRE_COLOUR") {
        short v = 0;
        DK_in_animSValue(s, &v);
        (word == "CLOSE" ? sp->close : word == "STEP" ? sp->step : word == "PHANTOM" ? sp->phantom
                                       : word == "KEYFRAME" ? sp->keyFrameFlag : sp->wireColour) = v;
      } else if (word == "LINE_TYPE") {
        short v = 0;
        DK_in_animSValue(s, &v);
        sp->lineType = v;
      } else if (word == "TENSION") {
        DK_in_animFValue(s, &sp->tension);
      } else if (word == "WIRE_COLOUR_INDEX") {
        // Two numbers follow this word. Neither is stored, and the wire colour becomes 490
        // whatever they are.
        DK_in_animSValue(s, nullptr);
        DK_in_animSValue(s, nullptr);
        sp->wireColour = 490;
      } else if (word == "SELECTED") {
        DK_in_animToken(s);
        const int v = anim_lookup(kSelection, 4, DK_animToken);
        if (v >= 0) sp->selected = static_cast<short>(v);
        else anim_say("DK_SplineReadAsciiAnimation: error, unknown select DK_animToken '%s'.\n", DK_animToken);
        // SELECTED ends the spline, and the token after its value becomes current for the caller.
        result = DK_in_animToken(s);
        break;
      } else {
        // As with curves, only an unknown first word is consumed.
        if (first) DK_in_animToken(s);
        break;
      }
      if (!DK_in_animToken(s)) {
        result = 0;
        break;
      }
    }
  } catch (...) {
    // A spline passed in still belongs to the caller, so only the temporary one is disposed of.
    if (!spline) DK_splineDispose(&sp);
    throw;
  }
  // Done after the loop because SPLINE may come after POINTS, so the type is not settled earlier.
  // If several lists occur, the last one decides.
  if (points && sp->type == DK_SPLINE_BEZIER) DK_splineShrinkBezier(sp);
  if (!spline) DK_splineDispose(&sp);
  return result;
}
