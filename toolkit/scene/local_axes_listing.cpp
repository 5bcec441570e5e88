// The text listing of a local-axes record, which the object and instance
// listings print.
#include "toolkit/runtime/text_output.h"
#include "toolkit/scene/render_params.h"

// Prints the axes, origin, scale and three flags of a local-axes record to the console, one
// labelled line each, and prints nothing for a null record.
void LX_List_LdAxes_Structure(const LdAxes* axes) {
  if (!axes) return;
  static const char* const rows[4] = {"\t\t\tX axis = ", "\t\t\tY axis = ", "\t\t\tZ axis = ", "\t\t\tOrigin = "};
  for (int i = 0; i < 4; ++i) {
    more_printf("%s", rows[i]);
    // Label i belongs to matrix row i, so the origin comes from the fourth row; the fourth column
    // is not shown.
    const LdVector v{axes->axes.m[i][0], axes->axes.m[i][1], axes->axes.m[i][2]};
    LX_Print_Vector(&v, 1);
  }
  more_printf("\t\t\tScale = %g\n", static_cast<double>(axes->scale));
  more_printf("\t\t\t'Axes valid' flag is ");
  print_on_off(axes->axes_valid);
  more_printf("\n\t\t\t'Origin valid' flag is ");
  print_on_off(axes->origin_valid);
  more_printf("\n\t\t\t'Aligned to Global Axes' flag is ");
  print_on_off(axes->aligned_to_global);
  more_printf("\n");
}
