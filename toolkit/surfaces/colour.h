// Colour utilities of the toolkit: conversion from the twelve colour models
// to RGB, blending, scaling, clamping, byte packing and the printed forms.
// Every colour stored in a scene is RGB in 0..1 with alpha 1.
#pragma once
#include <cstdint>
#include <cstdio>

#include "toolkit/runtime/api/lx_types.h"

struct Data_Type;

// Colour-model codes that records and API calls carry.
inline constexpr std::int16_t LX_MODEL_RGB = 264;
inline constexpr std::int16_t LX_MODEL_HSV = 265;
inline constexpr std::int16_t LX_MODEL_HLS = 266;
inline constexpr std::int16_t LX_MODEL_CMY = 267;
inline constexpr std::int16_t LX_MODEL_XYZ1 = 268;
inline constexpr std::int16_t LX_MODEL_YIQ = 269;
inline constexpr std::int16_t LX_MODEL_RGB2 = 498;
inline constexpr std::int16_t LX_MODEL_XYZ2 = 499;
inline constexpr std::int16_t LX_MODEL_XYZ3 = 500;
inline constexpr std::int16_t LX_MODEL_XYY1 = 501;
inline constexpr std::int16_t LX_MODEL_XYY2 = 502;
inline constexpr std::int16_t LX_MODEL_XYY3 = 503;
inline constexpr std::int16_t LX_MODEL_COLORNAME = 545;

// Converts the first three components in place from the colour model of
// the code (264 RGB, 265 HSV, ...) to RGB.
int convert_colour(std::int16_t model, LX_RGBA* colour);
// Fills r, g, b from the colour-name database and alpha 1; an unknown name
// is reported and gives white.
int lookup_colour(const char* name, LX_RGBA* colour);

// The conversion matrices, row by row: red = m[0][0] a + m[0][1] b + m[0][2] c.
using LX_Colour_Matrix = float[3][3];
extern const LX_Colour_Matrix Lv_YIQ_Matrix;
extern const LX_Colour_Matrix Lv_XYZ1_Matrix;
extern const LX_Colour_Matrix Lv_XYZ2_Matrix;
extern const LX_Colour_Matrix Lv_XYZ3_Matrix;

// out's r, g, b = matrix times (a, b, c).
void xform_colour(float a, float b, float c, LX_RGBA* out, const LX_Colour_Matrix& matrix);
// Hue in degrees (any finite value; others count as 0).
void hsv_to_rgb(float h, float s, float v, LX_RGBA* out);
void hls_to_rgb(float h, float s, float l, LX_RGBA* out);

// f clamped to 0..1; out = c1 + (c2 - c1) f, clamped.
void LX_Blend_Color(const LX_RGBA* c1, const LX_RGBA* c2, float f, LX_RGBA* out);
void scale_copy_colour(const LX_RGBA* src, LX_RGBA* dst, float f);
void scale_colour(LX_RGBA* colour, float f);
// r, g, b into 0..1 (a NaN passes unchanged); alpha untouched.
void clamp_colour(LX_RGBA* colour);
// r, g, b and alpha 1.
void set_colour(LX_RGBA* colour, float r, float g, float b);

// Byte colours: byte 0 alpha, 1 blue, 2 green, 3 red.
void set_char_colour(unsigned char bytes[4], int r, int g, int b);
void colour_to_char(const LX_RGBA* colour, unsigned char bytes[4]);

// The four floats of the data element at *cursor; the cursor moves on.
void get_colour(LX_RGBA* colour, Data_Type** cursor);
// Copies as many floats as the current scene's colour-component count.
void LX_Copy_Color(const LX_RGBA* source, LX_RGBA* target);

// Printed forms: console "(r g b)" and "(r g b a)", file "r g b a" and the
// script form "(rgb, r, g, b)"; a non-zero flag ends the text.
void LX_Print_Colour(const LX_RGBA* colour, std::int16_t flag);
void print_colour(const LX_RGBA* colour, std::int16_t flag);
void print_colour_to_file(FILE* stream, const LX_RGBA* colour, std::int16_t flag);
void LX_Lumscript_Print_Color2File(FILE* stream, const LX_RGBA* colour, std::int16_t flag);
