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

// Atmosphere: fog and mist values, stored when the statement ends.
void ls_atmosphere_begin();
void ls_fog_value(int which, float value);  // the colour register for the colour
void ls_mist_value(int which, float value);
void ls_atmosphere_end();
// Background options, each stored at once.
void ls_background_colour();
void ls_background_colourmap();  // path register
void ls_background_enabled(float on);
void ls_background_gradient(int which, float value);
void ls_background_pattern(int which, float value);
void ls_background_surface();  // path register
// Output drivers: the driver's name in the node-name register.
void ls_outputdriver_begin();
void ls_outputdriver_file(float type);  // the name in the path register
void ls_outputdriver_polyfile();
void ls_outputdriver_framebuffer(float which);
void ls_outputdriver_devicefilename();
void ls_outputdriver_gamma(float gamma);
void ls_outputdriver_switch(float item, float on);
void ls_outputdriver_quantize_count(float count);
void ls_outputdriver_mode(float mode);
void ls_outputdriver_optionstring();  // second-name register
void ls_outputdriver_rgbshades();     // point 1
void ls_outputdriver_debug(bool with_list);  // the float-list register
void ls_savewindow();                 // path register
void ls_make_envmap(bool cubical, float recompute);  // instance_name, path
void ls_flush(float what, int form);  // names in the registers by form
// Texture projection of an object or instance.
void ls_txtrparam_begin(bool instance);  // node_name
void ls_txtrparam_value(int which, float value);
void ls_txtrparam_point(int which);  // point 1
void ls_txtrparam_end();

// Automatic environment and reflection maps: the record the common options
// go to (0 the scene's cubic, 1 the scene's planar, 2 and 3 those of the
// instance of the current "instance" statement), then its values.
void ls_automap_target(int which);
// 0 antialias override, 1 antialias (with the two oversampling values),
// 2 culling override, 3 frame count, 4 image resolution, 5 shadows, 6
// shadows override, 7 texture, 8 texture override, 9 use global values.
void ls_automap_value(int which, float value, float x = 0, float y = 0);
void ls_automap_origin_offset();  // point 1
void ls_automap_disabled(bool remove);  // the instance's name in the second-name register
// Global shadow-map values (see ls_shadowmap_value for the numbering).
void ls_option_shadowmap(int which, float value);
// Normal or tangent display: colour register, enabled, scale.
void ls_option_show(bool tangents, int which, float value);
void ls_option_raytrace(int which, float value);
// texture(...): 0 enabled, 1 filter override, 2 compressmipmap, 3 preload,
// 4 savemipmap.
void ls_option_texture(int which, float value);
void ls_option_zbuffer_cheap(float on);
void ls_option_depthmap(float on);  // path register
// The support values of a sampling method written "ewa(support [,
// parameter])" (count 1 or 2), or none (count 0) for any other form.
void ls_sampling_support(int count, float support, float parameter);
// texture(filteroverride = ewa(...)): the values given, if any, set the EWA
// filter's support (and parameter) for the current kernel.
void ls_option_texture_ewa_support();
// filter(ewa(kernel = support [, list])): the list (float-list register,
// when given) continues the support with the kernel's parameter, the
// window code and the window's parameter.
void ls_option_ewa_filter(float kernel, float support, bool with_list);
// solarize(enabled, filename): the map's name in the path register when
// named; an empty name releases the scene's map.
void ls_option_solarize(float on, bool named);
