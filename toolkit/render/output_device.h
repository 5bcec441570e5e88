// The output-device layer: opening, flushing and closing the scene's output
// device, the output-device record set-up from the active camera, the
// device colours, single pixels, finished rows over the background, and the
// drivers behind the user-defined device (263).
//
// The driver list holds the drivers a client registers with their
// callbacks, and, when the image registry has enabled file drivers, one
// frame driver of our own: it takes SetPixel, DrawPolygon and rows into a
// frame that Lx_Image_Save writes through the file drivers at flush.
#pragma once
#include <cstdint>
#include <cstdio>

#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/scene/images_services.h"

// The device-open flag of the current frame (written by the layer).
extern std::int16_t Lv_Device_Open;
// The device's output stream (PostScript, DXF lines, polygon file) or null.
extern FILE* output_device_stream;
// The colour set_pixel writes; the foreground colour of the device.
extern LX_RGBA pixel_colour;

// What a driver's DrawPolygon callback receives (with Lv_Rodi, whose
// active driver is the driver called).
struct LX_OD_Polyline_Info {
  std::int16_t (*pixels)[2];
  std::int16_t count;
  std::int16_t closed;
  std::int16_t reserved;
  std::int16_t selection;
  std::int16_t picked;
  const char* instance_name;
  const char* object_name;
  std::uint8_t x_axis, y_axis, z_axis;
  std::uint8_t answer;  // a driver sets it to ask for the instance's local axes
};

struct LX_Output_Driver_Struct {
  const char* name;
  std::int16_t opened;
  std::int16_t enabled;
  std::int16_t origin;  // 1: rows counted from the bottom
  std::int32_t y_resolution;
  void* client;
  // Each callback may be null. Open and Close answer 0 on success.
  int (*Open)(LX_Rodi_Struct* rodi);
  void (*SetPixel)(LX_Rodi_Struct* rodi, int x, int y, const LX_RGBA* colour);
  void (*DrawPolygon)(LX_Rodi_Struct* rodi, LX_OD_Polyline_Info* polyline);
  void (*DisplayAxes)(LX_Rodi_Struct* rodi, void* axes);
  void (*SetColor)(LX_Rodi_Struct* rodi, const LX_RGBA* colour, int which);
  // One finished row, counted from the top, of width r, g, b, a floats.
  void (*WriteScanline)(LX_Rodi_Struct* rodi, int row, const float* rgba, int width);
  int (*Flush)(LX_Rodi_Struct* rodi);
  int (*Close)(LX_Rodi_Struct* rodi);
};

// A client's driver joins the list (and the user-defined device becomes the
// scene's device); removing it takes it off. The record stays the caller's.
void LX_Add_Device_Driver(LX_Output_Driver_Struct* driver);
void LX_Remove_Device_Driver(LX_Output_Driver_Struct* driver);
// The drivers of the open device, in order; the frame driver last.
int LX_Device_Driver_Count();
LX_Output_Driver_Struct* LX_Device_Driver(int index);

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
// Writes pixel_colour at (x, y), rows counted from the top, through every
// enabled driver's SetPixel.
void set_pixel(int x, int y, int unused1, int unused2);
// Composites a row of premultiplied r, g, b, a floats (image width long;
// row 0 at the bottom, or null for background only) over the background
// of the frame row and hands it on.
void DrawScanLine(int output_row, int frame_row, const float* pixels);
// True when the open device is our frame alone (image files), so that the
// z-buffer family may write finished pixels straight into it with
// output_frame_pixel instead of keeping a float buffer for DrawScanLine.
// Puts the background back first when the frame was drawn on (a device
// kept open from the last frame).
bool output_frame_takes_pixels();
// Writes one premultiplied r, g, b, a pixel at (x, row), rows counted from
// the bottom, composited over the background as DrawScanLine would.
void output_frame_pixel(int x, int row, const float* rgba);
// The background at a pixel; *constant set when it is the same everywhere.
void get_bg_colour(LX_RGBA* colour, int x, int y, int effects, int* constant);
void shutdown_background();
// While the scene renders a cubical environment-map face (device 637),
// finished rows go to this store instead of the drivers; null drops them.
void LX_Set_Cubical_Row_Store(void (*store)(int row, const float* rgba, int width));
