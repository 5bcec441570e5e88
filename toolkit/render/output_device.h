// What the renderer uses of the output-device layer: opening, flushing and
// closing the scene's output device, the output-device record set-up from
// the active camera, the device colours and the background. Not written
// yet: output_device_default.cpp answers for them until the image library's
// output-device code replaces it.
#pragma once
#include <cstdint>
#include <cstdio>

#include "toolkit/runtime/api/lx_types.h"

// The device-open flag of the current frame (written by the layer).
extern std::int16_t Lv_Device_Open;

// Opens the scene's output device and stores its stream (PostScript,
// DXF lines, polygon file) in *stream; 0 on failure.
int open_output_device(FILE** stream);
void flush_output_device();
void close_output_device();
// Fills the output-device record (-1 and -1.0: defaults) and the window-fit
// factors of the projection.
void LX_Set_Rodi(void* driver, std::int32_t x_resolution, std::int32_t y_resolution, float pixel_aspect);
// Foreground colour when which is non-zero, background when 0.
void LX_Set_Device_Color(const LX_RGBA* colour, int which);
void shutdown_background();
