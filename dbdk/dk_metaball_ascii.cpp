// The ASCII "metaball" and "metasystem" blocks.
#include <cstdlib>
#include <memory>
#include <string>

#include "dbdk/dk_header.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_metaball.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_tokens.h"

namespace {

// A missing word gives 0.0, and so does a word that strtod can't convert. Either way the caller's
// field gets a defined value, and the word read is used up.
double mba_real(DK_Stream* s) {
  std::string word;
  if (!dk_readWord(s, &word)) return 0.0;
  return std::strtod(word.c_str(), nullptr);
}

// The float fields go through dk_atof instead of strtod. When the words run out the value is 0,
// which overwrites whatever the allocation had put there.
float mba_real32(DK_Stream* s) {
  std::string word;
  return dk_readWord(s, &word) ? dk_atof(word.c_str()) : 0.0f;
}

}  // namespace

// Writes the keyword and a braced block that DK_metaballReadAscii can take back once its caller
// has consumed the keyword. A null indentation counts as an empty one.
int DK_metaballWriteAscii(DK_Stream* s, const DK_Metaball* m, const char* indentation) {
  if (!s || !m) return 0;
  const std::string in = indentation ? indentation : "";
  const std::string inner = in + "  ";
  // Each %*.*f takes three arguments in the order width, precision, value. The first two must be
  // ints, so the settings are copied into int variables.
  const int w = DK_FM, d = DK_FD;
  dk_printf(s, "\n%smetaball\n", in.c_str());
  dk_printf(s, "%s{\n", in.c_str());
  dk_printf(s, "%sweight    %*.*f\n", inner.c_str(), w, d, m->weight);
  dk_printf(s, "%sratio     %*.*f\n", inner.c_str(), w, d, m->ratio);
  dk_printf(s, "%sexponent  %*.*f  %*.*f  %*.*f\n", inner.c_str(), w, d, m->exponent[0], w, d, m->exponent[1], w, d,
            m->exponent[2]);
  for (int r = 0; r < 4; ++r) {
    const float* row = m->centerMat[r];
    // Only row 0 carries the keyword. The other rows start with ten spaces, as wide as "centerMat
    // ", so the columns line up. The reader expects 16 numbers in this row order and no further
    // keyword.
    dk_printf(s, r == 0 ? "%scenterMat %*.*f  %*.*f  %*.*f  %*.*f\n" : "%s          %*.*f  %*.*f  %*.*f  %*.*f\n",
              inner.c_str(), w, d, static_cast<double>(row[0]), w, d, static_cast<double>(row[1]), w, d,
              static_cast<double>(row[2]), w, d, static_cast<double>(row[3]));
  }
  dk_printf(s, "%s}\n", in.c_str());
  return 1;
}

DK_Metaball* DK_metaballReadAscii(DK_Stream* s) {
  DK_Metaball* m = DK_metaballAllocate();
  // Without a stream the caller still gets the metaball as allocated, and null only when the
  // allocation failed.
  if (!m || !s) return m;
  // A shortage (a word, a list) unwinds: what was read so far goes.
  return dk_readOwned(m, DK_metaballDispose, [&](DK_Metaball*) {
    std::string word;
    if (!dk_readWord(s, &word) || word != "{") return;
    // The loop ends at the closing brace or when the words run out. A word that matches no keyword
    // is passed over by itself.
    while (dk_readWord(s, &word) && word != "}") {
      if (word == "weight") {
        m->weight = mba_real(s);
      } else if (word == "ratio") {
        m->ratio = mba_real(s);
      } else if (word == "exponent") {
        for (double& e : m->exponent) e = mba_real(s);
      } else if (word == "centerMat") {
        for (auto& row : m->centerMat)
          for (float& v : row) v = mba_real32(s);
      }
    }
  });
}

int DK_metaSystemWriteAscii(DK_Stream* s, const DK_MetaSystem* sys, const char* indentation) {
  if (!s || !sys) return 0;
  const char* in = indentation ? indentation : "";
  const int w = DK_FM, d = DK_FD;
  dk_printf(s, "\n%smetasystem\n", in);
  dk_printf(s, "%s{\n", in);
  dk_printf(s, "%s  wfResolution   %*.*f\n", in, w, d, static_cast<double>(sys->wfResolution));
  dk_printf(s, "%s  renResolution   %*.*f\n", in, w, d, static_cast<double>(sys->renResolution));
  // The keyword is the whole value: it is written for a nonzero flag, and finding it sets 1 again.
  // A flag of 2 therefore comes back as 1.
  if (sys->showSurface) dk_printf(s, "%sshowSurface\n", in);
  for (const DK_MetaGroup* g = sys->groups; g; g = g->next) {
    dk_printf(s, "\n%s  group\n", in);
    dk_printf(s, "%s  {\n", in);
    dk_printf(s, "%s    name     \"%s\"\n", in, g->name ? g->name : "");
    for (const DK_MetaPrimitive* p = g->primitives; p; p = p->next)
      dk_printf(s, "%s    primitive  \"%s\"\n", in, p->name ? p->name : "");
    dk_printf(s, "%s  }\n", in);
  }
  for (const DK_MetaUnblend* u = sys->unblends; u; u = u->next)
    dk_printf(s, "\n%s  unblend \"%s\" \"%s\"\n", in, u->name1 ? u->name1 : "", u->name2 ? u->name2 : "");
  dk_printf(s, "%s}\n", in);
  return 1;
}

// The block is consumed even when no group could be allocated, so the stream stays in step for the
// caller. The result tells whether there is a group, not whether its block opened.
int DK_metaGroupReadAscii(DK_Stream* s, DK_MetaSystem* sys) {
  DK_MetaGroup* g = DK_metaGroupAllocate(sys);
  std::string word;
  if (!dk_readWord(s, &word) || word != "{") return g ? 1 : 0;
  while (dk_readWord(s, &word) && word != "}") {
    if (word == "name") {
      char* name = DK_stringReadAscii(s);
      // The group takes over the name that was read; without a group it is freed here.
      if (g) dk_replaceString(&g->name, name);
      else std::free(name);
    } else if (word == "primitive") {
      char* name = DK_stringReadAscii(s);
      // The name is only lent for this call and freed right after it, whether or not it was added.
      if (g && name) DK_metaGroupAddPrimitive(g, name);
      std::free(name);
    }
  }
  return g ? 1 : 0;
}

DK_MetaSystem* DK_metaSystemReadAscii(DK_Stream* s) {
  DK_MetaSystem* sys = DK_metaSystemAllocate();
  if (!sys || !s) return sys;
  // A shortage (a word, a list) unwinds: what was read so far goes.
  return dk_readOwned(sys, DK_metaSystemDispose, [&](DK_MetaSystem*) {
    std::string word;
    if (!dk_readWord(s, &word) || word != "{") return;
    while (dk_readWord(s, &word) && word != "}") {
      if (word == "wfResolution") {
        sys->wfResolution = mba_real32(s);
      } else if (word == "renResolution") {
        sys->renResolution = mba_real32(s);
      } else if (word == "showSurface") {
        sys->showSurface = 1;
      } else if (word == "group") {
        // The result isn't needed: a group that couldn't be allocated has still had its block
        // read, and the next keyword follows.
        DK_metaGroupReadAscii(s, sys);
      } else if (word == "unblend") {
        // The first name held while the second is read, which may run short.
        std::unique_ptr<char, decltype(&std::free)> a(DK_stringReadAscii(s), &std::free);
        char* b = DK_stringReadAscii(s);
        // The first name is released only once the second has been read, because from here on both
        // belong to the callee.
        DK_metaGroupsUnblend(sys, a.release(), b);
      }
    }
  });
}
