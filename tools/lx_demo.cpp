// Shows the toolkit runtime at work until the vx program can translate:
// interns the keyword tokens and looks a few up.
#include <cstdio>
#include <initializer_list>

#include "toolkit/runtime/lumora.h"

int main() {
  LX_Init_Tokens();
  std::printf("Lumora toolkit runtime: %d keyword tokens interned.\n", LX_KEYWORD_COUNT - 2);
  for (const char* word : {"surface", "zbuffer", "lookattimingpath"}) {
    LdToken t = LX_Lookup_Token("lx_demo", word);
    std::printf("  \"%s\" -> token %p (node-kind code %d)\n", word, static_cast<const void*>(t),
                LX_TranslateFromToken(t));
  }
  return 0;
}
