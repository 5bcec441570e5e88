// The lattice section of the ASCII animation form: each lattice's switch,
// counts, interpolation, box and scaling, and its points after "KEYS"; a
// function curve after "ANIMATION".
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbdk/dk_anim.h"
#include "dbdk/dk_element_io.h"
#include "dbdk/dk_lattice.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"

namespace {

// Writes and reads lattices as keywords followed by their values, using the shared token
// DK_animToken and the shared indent string. The writer sends the points last, after KEYS, because
// the reader collects the settings in a local record and makes a lattice only when it meets KEYS.
// Reading goes on while the current token is one of the section's keywords; the first other word
// ends it. An ANIMATION curve is handed to the caller apart from the lattices. A null indent
// string prints as empty text.
const char* line_start() { return DK_animIndentString ? DK_animIndentString : ""; }

// A word added to the reader below must be listed here too, or the loop there stops at it.
bool lattice_keyword(const std::string& w) {
  return w == "ACTIVE" || w == "NB_KEYS" || w == "INTERPOLATION" || w == "MINIMUM" || w == "MAXIMUM" ||
         w == "SCALING" || w == "KEYS" || w == "ANIMATION";
}

}  // namespace

int DK_latticeWriteAsciiAnimation(DK_Stream* s, int count, const DK_Lattice* lattice, const DK_Fcurve* curve) {
  // Only the low 16 bits count: 65537 writes one lattice, 65536 none.
  const short n = static_cast<short>(count);
  if (!s || n <= 0 || !lattice) return 0;
  // Raises the indent for the section; the call with -1 below has to match it on every way out.
  DK_incIndent(1);
  const DK_Lattice* l = lattice;
  for (short i = 0; i < n && l; ++i, l = l->next) {
    dk_printf(s, "%sACTIVE %s ", line_start(), l->active ? "YES" : "NO");
    dk_printf(s, "%sNB_KEYS %d %d %d ", line_start(), l->nbKeys[0], l->nbKeys[1], l->nbKeys[2]);
    dk_printf(s, "%sINTERPOLATION %d %d %d ", line_start(), l->interpolation[0], l->interpolation[1],
              l->interpolation[2]);
    dk_printf(s, "%sMINIMUM ", line_start());
    DK_vectorWriteAsciiAnimation(s, l->minimum);
    dk_printf(s, "%sMAXIMUM ", line_start());
    DK_vectorWriteAsciiAnimation(s, l->maximum);
    dk_printf(s, "%sSCALING ", line_start());
    DK_vectorWriteAsciiAnimation(s, l->scaling);
    const long long points = static_cast<long long>(l->nbKeys[0]) * l->nbKeys[1] * l->nbKeys[2];
    if (points > 0 && l->points) {
      dk_printf(s, "%sKEYS ", line_start());
      for (long long p = 0; p < points; ++p) DK_vectorWriteAsciiAnimation(s, l->points[p]);
    }
    dk_printf(s, "\n");
  }
  if (curve) {
    dk_printf(s, "%sANIMATION ", line_start());
    DK_fcurveWriteAsciiAnimation(s, curve);
  }
  DK_incIndent(-1);
  return 1;
}

int DK_latticeReadAsciiAnimation(DK_Stream* s, int /*treeFlag*/, short* count, DK_Lattice** first,
                                 DK_Fcurve** curve) {
  if (!s) return 0;
  DK_Lattice current{};
  DK_Lattice** tail = first;
  if (tail)
    while (*tail) tail = &(*tail)->next;
  bool any = false;
  while (lattice_keyword(DK_animToken)) {
    any = true;
    const std::string word = DK_animToken;
    if (word == "ANIMATION") {
      // The curve reader is called with the token after ANIMATION already current.
      DK_in_animToken(s);
      DK_Fcurve* read = nullptr;
      DK_fcurveReadAsciiAnimation(s, &read);
      if (curve) {
        // The caller's earlier curve is freed before the new one takes its place, so with several
        // ANIMATION entries the last one stays.
        DK_fcurveDispose(curve);
        *curve = read;
      } else {
        DK_fcurveDispose(&read);
      }
      continue;  // the curve reader stopped at the next token
    }
    if (word == "ACTIVE") {
      DK_in_animToken(s);
      // Any word other than these two leaves active as it was.
      if (DK_animToken == "YES") current.active = 1;
      else if (DK_animToken == "NO") current.active = 0;
      else if (dk_verbose())
        std::fprintf(DK_option.stream, "DK_LatticeReadAsciiAnimation: error, unknown active DK_animToken '%s'.\n",
                     DK_animToken.c_str());
    } else if (word == "NB_KEYS") {
      for (short& k : current.nbKeys) DK_in_animSValue(s, &k);
    } else if (word == "INTERPOLATION") {
      for (int& v : current.interpolation) {
        short value = 0;
        DK_in_animSValue(s, &value);
        v = value;
      }
    } else if (word == "MINIMUM") {
      DK_vectorReadAsciiAnimation(s, current.minimum);
    } else if (word == "MAXIMUM") {
      DK_vectorReadAsciiAnimation(s, current.maximum);
    } else if (word == "SCALING") {
      DK_vectorReadAsciiAnimation(s, current.scaling);
    } else if (word == "KEYS") {
      const long long n = static_cast<long long>(current.nbKeys[0]) * current.nbKeys[1] * current.nbKeys[2];
      // Each point takes at least three numbers of the text.
      const bool fits = n >= 1 && n <= INT_MAX / 12 && dk_textCanHold(s, n, 6);
      const bool keep = fits && count && first;
      // Each allocation depends on the one before, so non-null flags mean that all three exist;
      // that is why flags alone decides below.
      DK_Lattice* l = keep ? DK_latticeAllocate() : nullptr;
      auto* points = l ? static_cast<float(*)[3]>(dk_calloc(static_cast<std::size_t>(n), 12)) : nullptr;
      auto* flags = points ? static_cast<short*>(dk_calloc(static_cast<std::size_t>(n), 2)) : nullptr;
      float dropped[3];
      // A shortage (a word) unwinds: the lattice being read goes.
      try {
        // Points that can't be kept are still parsed, into dropped, so that the next token is the
        // word after them. A count that doesn't fit reads none.
        for (long long p = 0; fits && p < n; ++p) DK_vectorReadAsciiAnimation(s, flags ? points[p] : dropped);
      } catch (...) {
        std::free(l);
        std::free(points);
        std::free(flags);
        throw;
      }
      if (flags) {
        *l = current;
        l->points = points;
        l->pointFlags = flags;
        l->next = nullptr;
        *tail = l;
        tail = &l->next;
        ++*count;
      } else {
        std::free(l);
        std::free(points);
      }
      // Interpolation, box and scaling carry over to the next lattice.
      current.active = 0;
      current.nbKeys[0] = current.nbKeys[1] = current.nbKeys[2] = 0;
    }
    if (!DK_in_animToken(s)) break;
  }
  // With no keyword at all one token is still consumed, so the call moves the text forward.
  if (!any) DK_in_animToken(s);
  return 1;
}
