// The actions of Lumscript's rendering statements: the global options that
// the "option" statement sets in the scene record, the render-method
// shorthands and the closing of the output device.
#pragma once

enum class Option_Code {
  shading, culling, field, processors, autoreflect_count, compute_autoreflect, processing_mode, max_polygons,
  triangles
};

void ls_show_options();
void ls_close_device();
void ls_render_method(float code);
void ls_option_code(Option_Code which, float value);
void ls_option_resolution(float x, float y);
void ls_option_linestyle(bool dashed, float dash);
void ls_toggle_option(float token, float on);
void ls_option_confirm(float kind, float on);
void ls_option_antialias(float on, float x, float y);
void ls_option_axes(float on, float scale);
// The float-list register holds the values.
void ls_option_subdivisions(float type);
