// The ASCII "spline" block of model, face and ".spl" files.
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbdk/dk_header.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_spline.h"
#include "dbdk/dk_tokens.h"

namespace {

// A name from a table; an index outside it is written as the name its
// reader falls back to, said at verbosity 1.
const char* spline_table_name(const char* const* table, int size, int index, int fallback, const char* what) {
  if (index >= 0 && index < size) return table[index];
  // The text stays readable whatever the index: type 7 is written as LINEAR, even when the
  // verbosity hides the warning.
  if (dk_verbose()) std::fprintf(DK_option.stream, "Warning: spline %s %d unknown, written as %s\n", what, index, table[fallback]);
  return table[fallback];
}

int spline_lookup(const char* const* table, int size, const std::string& name, int fallback) {
  for (int i = 0; i < size; ++i)
    if (name == table[i]) return i;
  // The match is exact. With fallback 1 an unknown constraint becomes C0, while a spline with no
  // constraint word keeps the default 2, C1.
  return fallback;
}

}  // namespace

int DK_splineWriteAscii(DK_Stream* s, const DK_Spline* sp, const char* indentation) {
  if (!s || !sp) return 0;
  const char* i = indentation ? indentation : "";
  const int w = DK_FM, d = DK_FD;
  auto f = [](float v) { return static_cast<double>(v); };
  // Only a Bezier spline writes tangents, constraints and segments, so for other types those
  // fields come back as defaults after a round trip.
  const bool bezier = sp->type == DK_SPLINE_BEZIER;
  const int n = sp->keys && sp->nbKeys > 0 ? sp->nbKeys : 0;
  dk_printf(s, "\n%sspline\n", i);
  dk_printf(s, "%s{\n", i);
  dk_printf(s, "%s  name       \"%s\"\n", i, sp->name ? sp->name : "");
  dk_printf(s, "%s  type       %s\n", i, spline_table_name(DK_SplineTypeName, DK_SPLINE_TYPES, sp->type, 0, "type"));
  // The count has to precede controlPoints, because the reader allocates its keys from it when
  // that block opens. n is written rather than nbKeys so that the count matches the keys that
  // follow.
  dk_printf(s, "%s  nbKeys     %hd\n", i, static_cast<short>(n));
  dk_printf(s, "%s  tension    %*.*f\n", i, w, d, f(sp->tension));
  dk_printf(s, "%s  step       %hd\n", i, sp->step);
  // close and phantom are bare words whose presence means 1: a stored 5 reads back as 1, and 0
  // writes nothing.
  if (sp->close) dk_printf(s, "%s  close\n", i);
  if (sp->phantom) dk_printf(s, "%s  phantom\n", i);
  if (bezier) {
    dk_printf(s, "%s  constraint %s\n", i,
              spline_table_name(DK_BezConstraintName, DK_BEZ_CONSTRAINTS, sp->constraint, 1, "constraint"));
    dk_printf(s, "%s  segment    %s\n", i, spline_table_name(DK_BezSegmentName, DK_BEZ_SEGMENTS, sp->segment, 1, "segment"));
  }
  dk_printf(s, "\n%s  controlPoints\n", i);
  dk_printf(s, "%s  {\n", i);
  auto triple = [&](const char* label, const float* v) {
    dk_printf(s, "%s         %s   %*.*f  %*.*f  %*.*f\n", i, label, w, d, f(v[0]), w, d, f(v[1]), w, d, f(v[2]));
  };
  for (int k = 0; k < n; ++k) {
    const DK_SplineKey& key = sp->keys[k];
    // The reader advances on the leading bracket and ignores the number, so keys are matched by
    // order alone.
    dk_printf(s, "%s    [%1d]  position   %*.*f  %*.*f  %*.*f\n", i, k, w, d, f(key.position[0]), w, d,
              f(key.position[1]), w, d, f(key.position[2]));
    if (bezier) {
      triple("previous", key.previous);
      triple("next    ", key.next);
      dk_printf(s, "%s         constraint %s\n", i,
                spline_table_name(DK_BezConstraintName, DK_BEZ_CONSTRAINTS, key.constraint, 1, "constraint"));
      dk_printf(s, "%s         segment    %s\n", i,
                spline_table_name(DK_BezSegmentName, DK_BEZ_SEGMENTS, key.segment, 1, "segment"));
    }
    // The spaces inside the parentheses matter: the reader splits on white space and compares "(",
    // "SELECTED" and ")" as whole words. Other flag bits aren't written.
    if (key.flag & DK_SPLINE_KEY_SELECTED) dk_printf(s, "%s         flag    ( SELECTED )\n", i);
  }
  dk_printf(s, "%s  }\n", i);
  dk_printf(s, "%s}\n", i);
  return 1;
}

namespace {

// Holes nest blocks in blocks; past this depth a block is passed over by
// its braces rather than read, so a deep nest can't exhaust the stack.
constexpr int kMaxDepth = 16;

struct SplineAsciiReader {
  DK_Stream* s;
  std::string word;

  // Each call overwrites word, so a keyword must be tested before its value is read.
  bool next() { return dk_readWord(s, &word); }
  float real() { return next() ? dk_atof(word.c_str()) : 0.0f; }
  short count16() {
    const int n = next() ? dk_atoi(word.c_str()) : 0;
    // Clamped before the narrowing: -3 becomes 0 and 40000 becomes 32767, where a plain cast would
    // give -25536.
    return static_cast<short>(n < 0 ? 0 : n > 32767 ? 32767 : n);
  }
  short int16() {
    const int n = next() ? dk_atoi(word.c_str()) : 0;
    return static_cast<short>(n < -32768 ? -32768 : n > 32767 ? 32767 : n);
  }
  void triple(float* v) {
    for (int k = 0; k < 3; ++k) v[k] = real();
  }

  void skip_block() {
    if (!next() || word != "{") return;
    // Depth starts at 1 for the brace just read. In "{ a { b } }" it runs 1, 2, 1, 0 and stops
    // after the outer brace; the end of the stream stops it too.
    for (long depth = 1; depth > 0 && next();) {
      if (word == "{") ++depth;
      else if (word == "}") --depth;
    }
  }

  // Keys kept as far as they go; new ones take their defaults.
  static void resize(DK_Spline* sp, int n) {
    DK_SplineKey* keys = DK_splineKeyAllocate(n);
    // Going from 5 keys to 3 keeps the first 3; going to 8 keeps 5 and leaves 3 at their defaults.
    // The old array is freed only after the copy.
    const int keep = !sp->keys ? 0 : sp->nbKeys < n ? sp->nbKeys : n;
    if (keys && sp->keys && keep > 0) std::memcpy(keys, sp->keys, sizeof(DK_SplineKey) * static_cast<std::size_t>(keep));
    std::free(sp->keys);
    sp->keys = keys;
    sp->nbKeys = keys ? static_cast<short>(n) : 0;
  }

  // A "flag" without "(" leaves the block.
  void key_block(DK_Spline* sp, short wanted) {
    std::free(sp->keys);
    sp->keys = DK_splineKeyAllocate(wanted);
    sp->nbKeys = sp->keys ? wanted : 0;
    if (!next() || word != "{") return;
    // scratch takes the values of entries that have no key, so their words are still consumed and
    // the parser stays in step. As at starts at -1, that includes values ahead of the first
    // bracket.
    DK_SplineKey scratch{};
    int at = -1;
    while (next() && word != "}") {
      if (word[0] == '[') {
        ++at;
        continue;
      }
      // Entries beyond the count are read and dropped.
      DK_SplineKey* k = at >= 0 && at < sp->nbKeys ? &sp->keys[at] : &scratch;
      if (word == "position") triple(k->position);
      else if (word == "previous") triple(k->previous);
      else if (word == "next") triple(k->next);
      else if (word == "constraint") k->constraint = static_cast<short>(next() ? spline_lookup(DK_BezConstraintName, DK_BEZ_CONSTRAINTS, word, 1) : 1);
      else if (word == "segment") k->segment = static_cast<short>(next() ? spline_lookup(DK_BezSegmentName, DK_BEZ_SEGMENTS, word, 1) : 1);
      else if (word == "flag") {
        if (!next() || word != "(") return;
        while (next() && word != ")")
          if (word == "SELECTED") k->flag = static_cast<short>(k->flag | DK_SPLINE_KEY_SELECTED);
      }
    }
  }

  // Takes ownership of hole: it ends up in the array or is disposed of. The count is a short, so
  // the array is full at 32767.
  void add_hole(DK_Spline* hole, short* nbHoles, DK_Spline*** holes) {
    if (!hole) return;
    if (!nbHoles || !holes || *nbHoles < 0 || *nbHoles == 32767) {
      DK_splineDispose(&hole);
      return;
    }
    const std::size_t n = static_cast<std::size_t>(*nbHoles) + 1;
    auto* grown = static_cast<DK_Spline**>(dk_realloc(*holes, n * sizeof(DK_Spline*)));
    // *holes and *nbHoles are still unchanged here, so only the new hole is lost and the earlier
    // ones stay with the caller.
    if (!grown) {
      DK_splineDispose(&hole);
      return;
    }
    grown[n - 1] = hole;
    *holes = grown;
    *nbHoles = static_cast<short>(n);
  }

  DK_Spline* block(short* nbHoles, DK_Spline*** holes, int depth) {
    DK_Spline* sp = DK_splineAllocate();
    if (!sp) return nullptr;
    // A shortage (a word, a list) unwinds: what was read so far goes.
    return dk_readOwned(sp, DK_splineDispose, [&](DK_Spline*) {
      // Without an opening brace the default spline is returned, with that word already consumed.
      if (!next() || word != "{") return;
      bool keyBlock = false;
      while (next() && word != "}") {
        if (word == "name") {
          dk_replaceString(&sp->name, DK_stringReadAscii(s));
        } else if (word == "type") {
          sp->type = next() ? DK_splineGetTypeByName(word.c_str()) : 0;
        } else if (word == "phantom") {
          sp->phantom = 1;
        } else if (word == "close") {
          sp->close = 1;
        } else if (word == "nbKeys") {
          // Before the key block the count is only noted, and key_block allocates by it later.
          const short n = count16();
          // A count after the key block resizes the keys it gave.
          if (keyBlock) resize(sp, n);
          else sp->nbKeys = n;
        } else if (word == "step") {
          sp->step = int16();
        } else if (word == "tension") {
          sp->tension = real();
        } else if (word == "constraint") {
          sp->constraint = static_cast<short>(next() ? spline_lookup(DK_BezConstraintName, DK_BEZ_CONSTRAINTS, word, 1) : 1);
        } else if (word == "segment") {
          sp->segment = static_cast<short>(next() ? spline_lookup(DK_BezSegmentName, DK_BEZ_SEGMENTS, word, 1) : 1);
        } else if (word == "controlPoints") {
          key_block(sp, sp->nbKeys);
          keyBlock = true;
        } else if (word == "hole") {
          next();  // the hole's number
          // The outer block is depth 0. A hole inside a hole is still parsed, to keep the braces
          // matched, but with null arguments for its list add_hole frees it.
          if (depth >= kMaxDepth) skip_block();
          else add_hole(block(nullptr, nullptr, depth + 1), nbHoles, holes);
        }
      }
      // Keys and their count stay in step: a count with no key block gives none.
      if (!sp->keys) sp->nbKeys = 0;
    });
  }
};

}  // namespace

DK_Spline* DK_splineReadAscii(DK_Stream* stream, short* nbHoles, DK_Spline*** holes) {
  // A null stream gives a default spline rather than null, and the caller owns it like one that
  // was read.
  if (!stream) return DK_splineAllocate();
  SplineAsciiReader r{stream, {}};
  return r.block(nbHoles, holes, 0);
}
