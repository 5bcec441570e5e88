// The actions of Lumscript's "surface" statement: a new surface is built in
// a working record that becomes the surface at the end; an existing one is
// changed in place. Texture layers of the surface are made or changed the
// same way.
#pragma once

void ls_surface_begin();  // the surface's name in the second-name register
void ls_surface_colour(int which, float enabled);  // 0 colour, 1 ambient, 2 specular, 3 luminous
void ls_surface_flag(int which, float on);          // 0 shadow catcher, 1 pass to children
void ls_surface_opacity(int which, float value);    // face, reflect, edge, exponent, edge enabled
void ls_surface_specular(float model);
void ls_surface_specular_value(int which, float value);  // 0 shininess, 1 metal, 2 c3, 3 index of refraction
void ls_surface_coefficient(float which, float value);
// An index of refraction is no 0..1 coefficient: above 0, with a warning
// outside the range of real materials.
void ls_surface_ior(float value);
void ls_surface_shading_override(float code);
void ls_surface_end();
void ls_surface_abort();
// solarizeoverride: the switch's code; the map's name in the path
// register when named, an empty name releases the map.
void ls_surface_solarize(float code, bool named);
// The surface's maps and render model: each block gets its defaults (when
// the surface has none) as its option starts; the maps are checked at the end.
enum { LX_LS_MAP_REFLECT, LX_LS_MAP_CHROME, LX_LS_MAP_CUBICAL, LX_LS_MAP_SPHERICAL, LX_LS_MAP_RENDER_MODEL };
void ls_surface_map_begin(int map);
void ls_surface_map_end(int map);
// 0 automatic, 1 enabled, 2 reflect coefficient, 3 filter, 4 image (its
// type; the name in the path register).
void ls_reflectmap(int which, float value);
// 0..3 colour1..colour4 (colour register), 4 enabled, 5 reflect
// coefficient, 6 reset matrix, 7 rotate (axis, angle).
void ls_chrome(int which, float value, float angle);
// 0 automatic, 1 enabled, 2 load from a ".cub" file (path register), 3
// reflect coefficient, 4 filter, 5 the image (type) of a side (its keyword).
void ls_cubicalmap(int which, float value, float side);
// 0 enabled, 1 reflect coefficient, 2 u offset, 3 v offset, 4 u scale, 5 v
// scale, 6 reset matrix, 7 rotate (axis, angle), 8 texture link (path
// register).
void ls_sphenvmap(int which, float value, float angle);
// 0 enabled (all four models); outline: 1 enabled, 2 colour; polygon wire:
// 3 enabled, 4 line width, 5 mode, 6 minimum interior area; extrusion: 7
// enabled, 8 depth, 9 side colour, 10 back colour, 11 face switches (point
// 2), 12 end of the extrusion's options, 13 vanishing point (point 1); fake
// shadow: 14 enabled, 15 plane switches (point 1), 16 plane offsets (point
// 2), 17 scale, 18..20 colour1..colour3. Colours in the colour register.
void ls_render_model(int which, float value);
// An option this build cannot apply: reported, and the rest of the option
// skipped. lookahead: the parser's look-ahead token, negative when none was
// read. True when the look-ahead was part of what was skipped.
bool ls_skip_option(float code, int lookahead);

void ls_layer_name();  // the layer's name in the node-name register
void ls_layer_begin();
void ls_layer_texturelink();  // the texture's name in the path register
void ls_layer_value(int which, float value);  // 0 u offset, 1 v offset, 2 u scale, 3 v scale, 4 world space, 5 enabled
void ls_layer_matte(float on);  // the colour register
void ls_layer_matrix();          // the matrix register
void ls_layer_matrix_op(float op, float axis, float angle, int form);
// Blends, mixes, modulation and factors of the layer; channels and
// targets come as their keywords' codes.
void ls_layer_blend_mask(float which, float source);
void ls_layer_blend(float which, float weight);
void ls_layer_mix(float which, float weight);
void ls_layer_modulate(float which, float on, bool invert);
void ls_layer_source(float channel, float source);
void ls_layer_factor_target(bool multiplier);  // for the ls_layer_factor calls that follow
void ls_layer_factor(float channel, float value);  // a colour channel's value in point 1
void ls_layer_end();
void ls_layer_remove();
void ls_layer_rename();  // new name in the second-name register

// The "texture" statement: a working record, given to the texture list's
// update at the end.
void ls_texture_begin();  // the texture's name in the second-name register
void ls_texture_kind(bool procedural);
void ls_texture_colour(int which);  // the colour register
void ls_texture_procedure(float code);
// 0 enabled, 1 frequency, 2..7 param1..param6, 8 octaves, 9 turbscale,
// 10 mipmap blur, 11 wrap u, 12 wrap v, 13 compute map, 14 filter.
void ls_texture_value(int which, float value);
void ls_texture_colourmap();  // path register
void ls_texture_image(float type);  // path register
void ls_texture_cropwindow(float a, float b, float c, float d);
// alphachansrc: 0 type (its keyword's code), 1 invert, 2 chroma-key colour
// (the colour register), 3 chroma-key tolerance (point 1).
void ls_texture_alpha(int which, float value);
void ls_texture_end();
