// Printed forms of colours (console, data file and script text) and the
// colour copies that read the scene's data lists and component count.
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/surfaces/colour.h"

// Writes colours as text to the console or a stream, and copies components between colour records.
// The printers use %g, and a non-zero flag ends the output: a full stop and line end on the
// console, a line end alone in a stream. print_colour and print_colour_to_file include alpha, the
// other two leave it out.
void LX_Print_Colour(const LX_RGBA* c, std::int16_t flag) {
  more_printf("(%g %g %g)", static_cast<double>(c->r), static_cast<double>(c->g), static_cast<double>(c->b));
  if (flag) more_printf(".\n");
}

void print_colour(const LX_RGBA* c, std::int16_t flag) {
  more_printf("(%g %g %g %g)", static_cast<double>(c->r), static_cast<double>(c->g), static_cast<double>(c->b),
              static_cast<double>(c->a));
  if (flag) more_printf(".\n");
}

void print_colour_to_file(FILE* stream, const LX_RGBA* c, std::int16_t flag) {
  REMOTE_FPRINTF(stream, "%g %g %g %g", static_cast<double>(c->r), static_cast<double>(c->g),
                 static_cast<double>(c->b), static_cast<double>(c->a));
  if (flag) REMOTE_FPRINTF(stream, "\n");
}

void LX_Lumscript_Print_Color2File(FILE* stream, const LX_RGBA* c, std::int16_t flag) {
  REMOTE_FPRINTF(stream, "(rgb, %g, %g, %g)", static_cast<double>(c->r), static_cast<double>(c->g),
                 static_cast<double>(c->b));
  if (flag) REMOTE_FPRINTF(stream, "\n");
}

// Takes one node as r, g, b, a and moves the cursor on, so repeated calls walk the list. The node
// at the cursor must not be null.
void get_colour(LX_RGBA* colour, Data_Type** cursor) {
  const Data_Type* node = *cursor;
  *colour = {node->values[0], node->values[1], node->values[2], node->values[3]};
  *cursor = node->next;
}

// Steps through r, g, b, a as adjacent floats. With three components, as without a scene, the
// target keeps its own alpha.
void LX_Copy_Color(const LX_RGBA* source, LX_RGBA* target) {
  int n = curr_scene ? curr_scene->colour_components : 3;
  if (n < 0) n = 0;
  if (n > 4) n = 4;  // an LX_RGBA holds four
  const float* from = &source->r;
  float* to = &target->r;
  for (int i = 0; i < n; ++i) to[i] = from[i];
}
