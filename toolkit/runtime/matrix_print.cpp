// Matrix text: the plain four-row form for listings and the console, the
// matrix value of the script language, and the listing of the renderer's
// matrices.
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/scene_access.h"
#include "toolkit/runtime/text_output.h"

// Three significant digits, padded on the right to eight characters: 1234.5 shows as 1.23e+03. The
// text is for reading and does not keep the full float values.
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

// Takes its depth in tabs from the caller; an indent of 0 or less adds none.
void Lx_Matrix_Display(const LdMatrix* m, std::int16_t indent) {
  for (const auto& row : m->m) {
    for (int i = 0; i < indent; ++i) more_printf("\t");
    more_printf("%-8.3g %-8.3g %-8.3g %-8.3g \n", double(row[0]), double(row[1]), double(row[2]),
                double(row[3]));
  }
}

void LX_Lumscript_Show_Matrix2File(FILE* stream, const char* indent, const LdMatrix* m) {
  REMOTE_FPRINTF(stream, "%smatrix (\n", indent);
  // Writes the first three columns only, so the fourth is lost and the translation is the last
  // row. A comma follows each row but the last.
  for (int r = 0; r < 4; ++r)
    REMOTE_FPRINTF(stream, "%s\t(%-8.3g, %-8.3g, %-8.3g)%s\n", indent, double(m->m[r][0]),
                   double(m->m[r][1]), double(m->m[r][2]), r < 3 ? ", " : "");
  REMOTE_FPRINTF(stream, "%s),\n", indent);
}

void list_matrices(const char* file_name) {
  const LdMatrix* matrices[9];
  int confirm = 0;
  // Without matrices to list it returns before a file is opened, so an existing one is left alone.
  if (!LX_Scene_Matrices_For_Listing(matrices, &confirm)) return;
  FILE* stream = stdout;
  if (file_name) {
    stream = LX_Search_Open_File(file_name, "w", confirm, nullptr, nullptr);
    if (!stream) {
      Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", "list_matrices()", "matrix list", file_name);
      return;
    }
  }
  static const char* const kHeadings[9] = {
      "Primitive space to eye space for last primitive rendered:\n",
      "Eye space to primitive space for last primitive rendered:\n",
      "World space to Eye space:\n",
      "Eye space to World space:\n",
      "World space to Ndc screen space:\n",
      "Eye Space to Ndc screen space:\n",
      "Ndc screen space to Eye Space:\n",
      "2D Texture map space to Ndc screen space:\n",
      "Ndc screen space to 2D Texture map space:\n",
  };
  // Chooses the output the same way as show_matrix_to_file, so headings and matrices reach the
  // same place in order.
  auto text = [stream](const char* line) {
    if (stream == stdout)
      more_printf("%s", line);
    else
      REMOTE_FPUTS(line, stream);
  };
  text("\nInternal system matrices (not initialized until first rendering):\n\n");
  for (int i = 0; i < 9; ++i) {
    // Headings and matrices are paired by index alone, so a change of order in
    // LX_Scene_Matrices_For_Listing must be made in kHeadings too.
    text(kHeadings[i]);
    show_matrix_to_file(stream, matrices[i]);
  }
  // Only a stream opened here is closed; stdout stays open for the rest of the program.
  if (stream != stdout) REMOTE_FCLOSE(stream);
}
