// Matrix text: the plain four-row form for listings and the console, and
// the matrix value of the script language.
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_output.h"

void show_matrix(const LdMatrix* m) {
  for (const auto& row : m->m)
    more_printf("\t\t\t%-8.3g %-8.3g %-8.3g %-8.3g \n", double(row[0]), double(row[1]), double(row[2]),
                double(row[3]));
}

void show_matrix_to_file(FILE* stream, const LdMatrix* m) {
  // The console goes through more_printf, which a listing may redirect.
  if (stream == stdout) {
    show_matrix(m);
    return;
  }
  for (const auto& row : m->m)
    REMOTE_FPRINTF(stream, "\t\t\t%-8.3g %-8.3g %-8.3g %-8.3g \n", double(row[0]), double(row[1]),
                   double(row[2]), double(row[3]));
}

void Lx_Matrix_Display(const LdMatrix* m, std::int16_t indent) {
  for (const auto& row : m->m) {
    for (int i = 0; i < indent; ++i) more_printf("\t");
    more_printf("%-8.3g %-8.3g %-8.3g %-8.3g \n", double(row[0]), double(row[1]), double(row[2]),
                double(row[3]));
  }
}

void LX_Lumscript_Show_Matrix2File(FILE* stream, const char* indent, const LdMatrix* m) {
  REMOTE_FPRINTF(stream, "%smatrix (\n", indent);
  for (int r = 0; r < 4; ++r)
    REMOTE_FPRINTF(stream, "%s\t(%-8.3g, %-8.3g, %-8.3g)%s\n", indent, double(m->m[r][0]),
                   double(m->m[r][1]), double(m->m[r][2]), r < 3 ? ", " : "");
  REMOTE_FPRINTF(stream, "%s),\n", indent);
}
