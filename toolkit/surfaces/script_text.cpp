// Token names, colours and matrices in Lumscript text, written through
// Export_IO_fprintf so that they take the same line endings as the lines
// around them.
#include "toolkit/surfaces/script_text.h"

#include "toolkit/runtime/lumscript_vocabulary.h"
#include "toolkit/runtime/remote_io.h"

void lx_script_token_name(FILE* stream, int code) {
  const char* word = token_to_word(code);
  if (!word || !*word) return;
  const char first = *word >= 'a' && *word <= 'z' ? static_cast<char>(*word - 'a' + 'A') : *word;
  Export_IO_fprintf(stream, "%c%s", first, word + 1);
}

void lx_script_colour(FILE* stream, const LX_RGBA* c) {
  Export_IO_fprintf(stream, "(rgb, %g, %g, %g)", static_cast<double>(c->r), static_cast<double>(c->g),
                    static_cast<double>(c->b));
}

void lx_script_matrix(FILE* stream, const char* prefix, const LdMatrix* m) {
  Export_IO_fprintf(stream, "%smatrix (\n", prefix);
  for (int r = 0; r < 4; ++r)
    Export_IO_fprintf(stream, "%s\t(%-8.3g, %-8.3g, %-8.3g)%s\n", prefix, static_cast<double>(m->m[r][0]),
                      static_cast<double>(m->m[r][1]), static_cast<double>(m->m[r][2]), r < 3 ? ", " : "");
  Export_IO_fprintf(stream, "%s),\n", prefix);
}
