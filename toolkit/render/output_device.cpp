// The output-device layer: the driver list of the user-defined device with
// its frame driver for image files, single pixels and finished rows over
// the background, the device colours and the output-device record.
#include "toolkit/render/output_device.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/images/image_writer.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/images/output_drivers.h"
#include "toolkit/render/lines.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/polyfile.h"
#include "toolkit/render/postscript_device.h"
#include "toolkit/render/render_transforms.h"
#include "toolkit/render/staged_file.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/scene_record.h"

// Keeps the state of the open output device and carries finished pixels from the renderer to it.
// open_output_device builds open_drivers from the enabled client drivers, with the internal frame
// driver last, and LX_Set_Device_Color, set_pixel and DrawScanLine then loop over that list. The
// frame driver collects bytes in the shared frame, which flush_output_device hands to the image
// writers. Polygon-file and PostScript devices write through output_device_stream instead. The
// order is open, draw, flush, close; a device left open skips the driver set-up on the next open.
std::int16_t Lv_Device_Open = 0;
FILE* output_device_stream = nullptr;
LX_RGBA pixel_colour = {1, 1, 1, 1};

namespace {

constexpr int kFrameMin = 2, kFrameMax = 8192;

// Maps 0..1 to 0..255, rounding to nearest: 0.5 gives 127.5, plus one half is 128.
unsigned char to_byte(float v) {
  // Written as a negated comparison so that NaN, which fails every ordered test, becomes 0 along
  // with the negatives and never reaches the integer cast.
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  // lround of the float product, without the library call: the product
  // plus one half is exact in double, and it is positive here.
  return static_cast<unsigned char>(static_cast<int>(static_cast<double>(v * 255.0f) + 0.5));
}

// The frame the file drivers write at flush: rows from the top, r, g, b, a
// bytes (what the files take; a quarter of the memory of floats).
struct Free_Block {
  void operator()(unsigned char* p) const { Lx_Free_Memory(p); }
};
// A width or height of 0 means no frame is open, and frame_flush then succeeds without writing.
// The bounds tests in the plotting functions rely on the sizes matching the buffer.
struct Frame {
  int width = 0, height = 0;
  std::unique_ptr<unsigned char[], Free_Block> pixels;
  bool drawn = false;  // something reached it since the frame opened
};
Frame frame;

void put_bytes(unsigned char* p, const float* c) {
  for (int i = 0; i < 4; ++i) p[i] = to_byte(c[i]);
}

// Registered drivers, borrowed from their callers. This list outlives a single device opening,
// while open_drivers is rebuilt from it whenever a closed device is opened.
std::vector<LX_Output_Driver_Struct*> client_drivers;
std::vector<LX_Output_Driver_Struct*> open_drivers;  // of the open device
// One static record, so its address can sit in open_drivers and be compared there to tell the
// internal driver from a client's.
LX_Output_Driver_Struct frame_driver{};

// Drops points outside the frame, so lines may run past the edges without being clipped first. The
// colour replaces what was there; alpha is stored, not blended.
void frame_plot(int x, int y, const LX_RGBA& c) {
  if (x < 0 || y < 0 || x >= frame.width || y >= frame.height || !frame.pixels) return;
  put_bytes(&frame.pixels[(static_cast<std::size_t>(y) * frame.width + x) * 4], &c.r);
  frame.drawn = true;
}

void frame_set_pixel(LX_Rodi_Struct*, int x, int y, const LX_RGBA* colour) { frame_plot(x, y, *colour); }

// Draws the outline in pixel_colour, not a fill. An open line of n points gives n - 1 segments.
void frame_draw_polygon(LX_Rodi_Struct*, LX_OD_Polyline_Info* p) {
  if (!p || !p->pixels || p->count < 1) return;
  const auto plot = [](int x, int y) { frame_plot(x, y, pixel_colour); };
  for (int i = 0; i + 1 < p->count; ++i)
    bres_line(p->pixels[i][0], p->pixels[i][1], p->pixels[i + 1][0], p->pixels[i + 1][1], plot);
  // The closing edge is drawn from three points up; with two it would retrace the one segment
  // there is. A single point has no segment at all and is plotted by itself below.
  if (p->closed && p->count > 2)
    bres_line(p->pixels[p->count - 1][0], p->pixels[p->count - 1][1], p->pixels[0][0], p->pixels[0][1], plot);
  if (p->count == 1) plot(p->pixels[0][0], p->pixels[0][1]);
}

// Row 0 is the top of the frame. A row longer than the frame is cut, and a shorter one leaves the
// pixels to its right as they were.
void frame_write_row(LX_Rodi_Struct*, int row, const float* rgba, int width) {
  if (row < 0 || row >= frame.height || !frame.pixels) return;
  unsigned char* p = &frame.pixels[static_cast<std::size_t>(row) * frame.width * 4];
  const int n = std::min(width, frame.width);
  for (int x = 0; x < n; ++x) put_bytes(p + x * 4, rgba + x * 4);
  frame.drawn = true;
}

// Writes the frame through every enabled file driver; 0 on success.
int frame_flush(LX_Rodi_Struct*) {
  if (frame.width < 1 || frame.height < 1) return 0;
  // A frame with a size but no buffer counts as a failure, unlike the frame without a size above.
  if (!frame.pixels) return 1;
  LdImage image{};
  image.width = frame.width;
  image.height = frame.height;
  image.channels = 4;
  image.orientation = 0;
  // A writer that runs short of memory leaves by exception: its files go.
  struct Abandon {
    // The destructor runs on every way out of the function, so the early return after a failed
    // header is covered as well as an exception.
    LdImage* image;
    ~Abandon() { LX_Abandon_Image_Save(image); }
  } abandon{&image};
  int status = 0;
  Lx_Image_Save(&image, &status, Lt_WRITEHEADER, Lt_CMDEND);
  if (status) return 1;
  // The frame's rows are already what the writers take.
  for (int y = 0; y < frame.height && !status; ++y)
    status = LX_Image_Save_RGBA_Row(&image, &frame.pixels[static_cast<std::size_t>(y) * frame.width * 4]);
  // The close request is made even after a failed row, and has its own status so that it cannot
  // overwrite the row's error. Either one makes the flush fail.
  int closed = 0;
  Lx_Image_Save(&image, &closed, Lt_CLOSE, Lt_CMDEND);
  return status || closed;
}

bool file_drivers_enabled() {
  for (const LX_Output_Driver_Record* d : LX_Output_Drivers())
    if (d->enabled && d->kind == Lt_FILE) return true;
  return false;
}

// Fills the frame with the background, atmosphere and solarize included,
// as DrawScanLine would send it.
void fill_frame_background() {
  frame.drawn = false;
  const int width = frame.width, height = frame.height;
  const std::size_t count = static_cast<std::size_t>(width) * height;
  LX_RGBA first;
  int constant = 0;
  // Asks for the top-left pixel: background rows count from the bottom, so frame row 0 is
  // background row height - 1. If the answer is constant, this one lookup serves the whole frame.
  get_bg_colour(&first, 0, height - 1, 1, &constant);
  if (constant) {
    unsigned char bytes[4];
    put_bytes(bytes, &first.r);
    std::uint32_t word;
    // Copying the four bytes into a word keeps r, g, b, a in memory order whatever the machine's
    // byte order, and lets the fill store a pixel at a time.
    std::memcpy(&word, bytes, 4);
    std::fill_n(reinterpret_cast<std::uint32_t*>(frame.pixels.get()), count, word);
    return;
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      LX_RGBA c;
      int constant = 0;
      // The background's rows count from the bottom.
      get_bg_colour(&c, x, height - 1 - y, 1, &constant);
      put_bytes(&frame.pixels[(static_cast<std::size_t>(y) * width + x) * 4], &c.r);
    }
}

void open_frame(int width, int height) {
  frame.width = width;
  frame.height = height;
  // Every byte is written by the background, so it is taken in huge pages:
  // a 640 x 480 frame is then one page fault instead of three hundred.
  const std::size_t count = static_cast<std::size_t>(width) * height;
  // Four bytes a pixel: 640 x 480 takes 1,228,800 bytes. The product is formed in size_t, so it is
  // not computed in int.
  frame.pixels.reset(static_cast<unsigned char*>(LX_Alloc_Huge_Block(count * 4)));
  // A render without its frame has nothing to show for it: the run ends
  // here, the old frame kept.
  if (!frame.pixels) LX_Report_Memory_Shortage(LX_FATAL, "open_frame()", static_cast<long long>(count * 4));
  if (frame.pixels) fill_frame_background();
}

// Called before each driver callback, because a callback finds out through Lv_Rodi which driver it
// is being called for. Without a record it does nothing.
void with_driver(LX_Output_Driver_Struct* d) {
  if (Lv_Rodi) Lv_Rodi->active_driver = d;
}

// Kept between DrawScanLine calls so that rows of the same width reuse one allocation;
// close_output_device gives the memory back.
std::vector<float> composite_row;

// Cubical environment-map faces take rows while the scene renders one.
void (*cubical_row_store)(int row, const float* rgba, int width) = nullptr;

// The polygon file is written under a temporary name beside its target and
// renamed when it is complete.
LX_Staged_File polyfile;

bool open_polyfile() {
  const std::string target = curr_scene->output_file_name;
  if (!target.empty() && !polyfile.open(target, "open_output_device()")) return false;
  // A scene without a file name reaches this branch without opening anything, and gets the same
  // error report as a header that could not be written.
  if (target.empty() || initialize_polyfile(polyfile.stream()) != 0) {
    polyfile.discard();
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_POLYFILE_OPEN", "open_output_device()", target.c_str());
    return false;
  }
  output_device_stream = polyfile.stream();
  return true;
}

void close_polyfile() {
  if (!polyfile.is_open()) return;
  // A render given up leaves the old file.
  if (Lv_Doing_Abort) {
    polyfile.discard();
    return;
  }
  // The name is copied before the file is finished or discarded, since the error report below
  // still needs it.
  const std::string target = polyfile.target();
  if (finish_polyfile(polyfile.stream()) != 0) {
    polyfile.discard();
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_POLYFILE_OPEN", "close_output_device()", target.c_str());
    return;
  }
  // Reached only when the ending was written, so a half-written file does not take the place of
  // the target.
  polyfile.commit();
}

bool postscript_device() { return curr_scene && curr_scene->output_device == LX_DEVICE_POSTSCRIPT; }

}  // namespace

void LX_Set_Cubical_Row_Store(void (*store)(int row, const float* rgba, int width)) { cubical_row_store = store; }

// A driver already registered is ignored, which also leaves the scene's device unchanged. One
// added while the device is open receives nothing until the device has been closed and opened
// again.
void LX_Add_Device_Driver(LX_Output_Driver_Struct* driver) {
  if (!driver || std::find(client_drivers.begin(), client_drivers.end(), driver) != client_drivers.end()) return;
  client_drivers.push_back(driver);
  if (curr_scene) curr_scene->output_device = LX_DEVICE_USERDEFINED;
}

// Taken off both lists, so the loops over the open device stop calling it too, and the record is
// not left pointing at it as the active driver.
void LX_Remove_Device_Driver(LX_Output_Driver_Struct* driver) {
  std::erase(client_drivers, driver);
  std::erase(open_drivers, driver);
  if (Lv_Rodi && Lv_Rodi->active_driver == driver) Lv_Rodi->active_driver = nullptr;
}

int LX_Device_Driver_Count() { return static_cast<int>(open_drivers.size()); }
LX_Output_Driver_Struct* LX_Device_Driver(int index) {
  return index >= 0 && index < static_cast<int>(open_drivers.size()) ? open_drivers[index] : nullptr;
}

// Returns 0 when the polygon file or PostScript stream cannot be opened, and then leaves
// Lv_Device_Open at 0. A driver that fails is reported and left out, but the device still opens.
int open_output_device(FILE** stream) {
  if (stream) *stream = nullptr;
  LX_Make_Rodi("open_output_device()");
  // Sets the default size unless a driver is already active. Custom mode is left alone because
  // open_pipeline has already filled the record with the resolution the custom renderer asked for.
  if (!Lv_Rodi->active_driver && LX_Render_Mode() != LX_RENDER_CUSTOM) LX_Set_Rodi(nullptr, -1, -1, -1.0f);
  // The stream, the driver list and the frame are reused as they stand, so the new image size does
  // not reach the frame here. PostScript still needs a new page for each frame.
  if (Lv_Device_Open) {
    // Kept open from the last frame (closedevice off).
    if (postscript_device()) LX_PS_Begin_Page(output_device_stream, Lv_Rodi->image_width, Lv_Rodi->image_height);
    if (stream) *stream = output_device_stream;
    with_driver(open_drivers.empty() ? nullptr : open_drivers.front());
    return 1;
  }
  open_drivers.clear();
  if (curr_scene && curr_scene->output_device == LX_DEVICE_POLYFILE) {
    if (!open_polyfile()) return 0;
    if (stream) *stream = output_device_stream;
  }
  if (postscript_device()) {
    output_device_stream = LX_PS_Open(curr_scene->output_file_name);
    if (!output_device_stream) return 0;
    LX_PS_Begin_Page(output_device_stream, Lv_Rodi->image_width, Lv_Rodi->image_height);
    if (stream) *stream = output_device_stream;
  }
  if (curr_scene && curr_scene->output_device == LX_DEVICE_USERDEFINED) {
    for (LX_Output_Driver_Struct* d : client_drivers) {
      if (!d->enabled) continue;
      with_driver(d);
      // A driver without an Open callback counts as opened. After a failure the loop goes on, so
      // one bad driver does not stop the others.
      if (d->Open && d->Open(Lv_Rodi) != 0) {
        Lx_Report_Error(LX_RECOVERABLE, "OUTERR_OD_OPEN", "open_output_device()", d->name ? d->name : "");
        continue;
      }
      d->opened = 1;
      open_drivers.push_back(d);
    }
    // The image files take 2 to 8192 pixels a side: a larger frame is
    // refused here rather than allocated and then cut down.
    const int w = Lv_Rodi->image_width, h = Lv_Rodi->image_height;
    // Both sides must be in range: 8192 x 2 fits, 8193 x 480 does not. A misfit costs the image
    // files alone, and client drivers opened above stay open.
    const bool fits = w >= kFrameMin && h >= kFrameMin && w <= kFrameMax && h <= kFrameMax;
    if (file_drivers_enabled() && !fits)
      Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FRAME_SIZE", "open_output_device()", w, h, kFrameMin, kFrameMax);
    if (file_drivers_enabled() && fits) {
      // Cleared first so that callbacks not set below stay null and are skipped, and origin is 0,
      // which makes DrawScanLine send rows counted from the top.
      frame_driver = {};
      frame_driver.name = "LUMORA___FRAME";
      frame_driver.opened = frame_driver.enabled = 1;
      frame_driver.y_resolution = Lv_Rodi->image_height;
      frame_driver.SetPixel = frame_set_pixel;
      frame_driver.DrawPolygon = frame_draw_polygon;
      frame_driver.WriteScanline = frame_write_row;
      frame_driver.Flush = frame_flush;
      open_frame(Lv_Rodi->image_width, Lv_Rodi->image_height);
      open_drivers.push_back(&frame_driver);
    }
    with_driver(open_drivers.empty() ? nullptr : open_drivers.front());
  }
  Lv_Device_Open = 1;
  return 1;
}

// Ends the page or writes the frame but leaves the device open. A driver's failure is reported and
// the remaining drivers are still flushed.
void flush_output_device() {
  if (postscript_device()) LX_PS_End_Page(output_device_stream);
  for (LX_Output_Driver_Struct* d : open_drivers) {
    with_driver(d);
    if (d->Flush && d->Flush(Lv_Rodi) != 0)
      Lx_Report_Error(LX_RECOVERABLE, "OUTERR_OD_FLUSH", "flush_output_device()", d->name ? d->name : "");
  }
  with_driver(open_drivers.empty() ? nullptr : open_drivers.front());
}

// Closes the drivers while the record still exists for their callbacks, then settles the files,
// then drops the frame and the stream. On an abort the polygon file is discarded, not committed.
void close_output_device() {
  for (LX_Output_Driver_Struct* d : open_drivers) {
    with_driver(d);
    if (d->Close && d->Close(Lv_Rodi) != 0)
      Lx_Report_Error(LX_RECOVERABLE, "OUTERR_OD_CLOSE", "close_output_device()", d->name ? d->name : "");
    d->opened = 0;
  }
  open_drivers.clear();
  if (Lv_Rodi) Lv_Rodi->active_driver = nullptr;
  close_polyfile();
  LX_PS_Close(!Lv_Doing_Abort);
  // Assigning an empty frame frees the pixel buffer and sets the size to 0, so late pixel writes
  // are refused.
  frame = {};
  composite_row.clear();
  composite_row.shrink_to_fit();
  output_device_stream = nullptr;
  Lv_Device_Open = 0;
}

// Looks for a size in this order: the arguments, the camera's override, the scene's resolution. If
// none gives a positive size, the values left by LX_Init_Rodi stand.
void LX_Set_Rodi(void* driver, std::int32_t x, std::int32_t y, float) {
  LX_Make_Rodi("LX_Set_Rodi()");
  LX_Init_Rodi();
  Lv_Rodi->active_driver = driver;
  const Camera_Type* camera = LX_Active_Camera();
  // The fallbacks apply only when both sizes are missing; a call with one positive size changes
  // that side and keeps the other from LX_Init_Rodi.
  if (x <= 0 && y <= 0) {
    if (camera && camera->resolution_x >= 1) {
      x = camera->resolution_x;
      y = camera->resolution_y;
    } else if (curr_scene && curr_scene->resolution_x > 0 && curr_scene->resolution_y > 0) {
      x = curr_scene->resolution_x;
      y = curr_scene->resolution_y;
    }
  }
  if (x > 0) Lv_Rodi->render_width = Lv_Rodi->image_width = x;
  if (y > 0) Lv_Rodi->render_height = Lv_Rodi->image_height = y;
  // Set to 1 first, so a scene without an active camera does not keep the factors of an earlier
  // frame. With one, they follow from the image's aspect, 640 / 480 = 1.333.
  Lv_Projection.window_fit_x = Lv_Projection.window_fit_y = 1.0f;
  if (camera)
    LX_Compute_Window_Scale_Values(camera, static_cast<float>(Lv_Rodi->image_width) / Lv_Rodi->image_height,
                                   &Lv_Projection.window_fit_x, &Lv_Projection.window_fit_y);
}

void LX_Set_Device_Color(const LX_RGBA* colour, int which) {
  if (!colour) return;
  // Remembered even when no driver is open, since set_pixel and the frame's polygons read it
  // later. A background colour goes to the drivers but is not stored here.
  if (which) pixel_colour = *colour;
  for (LX_Output_Driver_Struct* d : open_drivers) {
    if (!d->enabled || !d->SetColor) continue;
    with_driver(d);
    d->SetColor(Lv_Rodi, colour, which);
  }
}

void set_pixel(int x, int y, int, int) {
  for (LX_Output_Driver_Struct* d : open_drivers) {
    if (!d->enabled || !d->SetPixel) continue;
    with_driver(d);
    // The driver's own height is used for the flip when it is at least 2, otherwise the render
    // height. With height 480 and origin 1, y = 0 becomes row 479.
    const int h = d->y_resolution >= 2 ? d->y_resolution : (Lv_Rodi ? Lv_Rodi->render_height : 1);
    d->SetPixel(Lv_Rodi, x, d->origin == 1 ? h - 1 - y : y, &pixel_colour);
  }
}

// output_row says where the row goes, frame_row which background row lies behind it; the two are
// passed separately and are not checked against each other.
void DrawScanLine(int output_row, int frame_row, const float* pixels) {
  if (!Lv_Rodi || !curr_scene) return;
  const int width = Lv_Rodi->image_width, height = Lv_Rodi->image_height;
  const std::int16_t mode = curr_scene->render_level;
  // The z-buffer and painter's modes do not report progress here; render_polygon polls for them.
  // For the others the count rises from top to bottom: at height 480, row 479 reports 1 and row 0
  // reports 480.
  if (mode != LX_RENDER_ZBUFFER && mode != LX_RENDER_PAINTERS) {
    if (LX_Tell_User_Interrupt_Handler(LX_INTERRUPT_PROGRESS, height - output_row, height, nullptr))
      Lx_Report_Error(LX_FATAL, "FATAL_USER_ABORT", "DrawScanLine()");
  }
  if (width < 1) return;
  composite_row.resize(static_cast<std::size_t>(width) * 4);
  // A constant background (the atmosphere included) is taken once a row.
  LX_RGBA bg{};
  int constant = 0;
  bool have_bg = false;
  for (int x = 0; x < width; ++x) {
    const float* p = pixels ? pixels + static_cast<std::size_t>(x) * 4 : nullptr;
    float* out = &composite_row[static_cast<std::size_t>(x) * 4];
    // Opaque pixels are copied without asking for the background, so a row that is fully covered
    // never computes one.
    if (p && p[3] >= 1.0f) {
      std::memcpy(out, p, sizeof(float) * 4);
      continue;
    }
    // A varying background is looked up again for each pixel that needs it. have_bg forces the
    // first lookup, when constant is not yet known.
    if (!have_bg || !constant) get_bg_colour(&bg, x, frame_row, 1, &constant);
    have_bg = true;
    // Zero, negative and NaN alpha all take the background whole, and the pixel's colour is
    // dropped.
    if (!p || !(p[3] > 0.0f)) {
      out[0] = bg.r, out[1] = bg.g, out[2] = bg.b, out[3] = bg.a;
    } else {
      // Colours are already multiplied by alpha, so only the background is scaled. Red 0.25 at
      // alpha 0.25 over an opaque 0.4 gives 0.25 + 0.4 * 0.75 = 0.55, and alpha comes to 1.
      const float k = 1.0f - p[3];
      out[0] = p[0] + bg.r * k, out[1] = p[1] + bg.g * k, out[2] = p[2] + bg.b * k, out[3] = p[3] + bg.a * k;
    }
  }
  if (curr_scene->output_device == LX_DEVICE_CUBICALENVMAP) {
    if (cubical_row_store) cubical_row_store(output_row, composite_row.data(), width);
    return;
  }
  for (LX_Output_Driver_Struct* d : open_drivers) {
    if (!d->enabled || !d->WriteScanline) continue;
    with_driver(d);
    d->WriteScanline(Lv_Rodi, d->origin == 1 ? output_row : height - 1 - output_row, composite_row.data(), width);
  }
}

// Not a pure query: asking may repaint the background and so erase the frame. Ask once before the
// first pixel of a frame, not between pixels.
bool output_frame_takes_pixels() {
  if (!Lv_Device_Open || !curr_scene || curr_scene->output_device == LX_DEVICE_CUBICALENVMAP) return false;
  // With a client driver open as well, the answer is no, since pixels written straight into the
  // frame would bypass that driver's WriteScanline.
  if (open_drivers.size() != 1 || open_drivers.front() != &frame_driver || !frame.pixels) return false;
  if (frame.drawn) fill_frame_background();
  return true;
}

void output_frame_pixel(int x, int row, const float* p) {
  if (x < 0 || row < 0 || x >= frame.width || row >= frame.height || !frame.pixels) return;
  // Turns the bottom-based row into the frame's top-based one: in a frame 480 high, row 0 is y =
  // 479.
  const int y = frame.height - 1 - row;
  unsigned char* out = &frame.pixels[(static_cast<std::size_t>(y) * frame.width + x) * 4];
  frame.drawn = true;
  if (p[3] >= 1.0f) {
    put_bytes(out, p);
    return;
  }
  LX_RGBA bg;
  int constant = 0;
  // Blends with the background computed afresh, not with the bytes in the frame, so writing the
  // same pixel twice replaces the first result instead of adding to it.
  get_bg_colour(&bg, x, row, 1, &constant);
  float c[4] = {bg.r, bg.g, bg.b, bg.a};
  if (p[3] > 0.0f) {
    const float k = 1.0f - p[3];
    c[0] = p[0] + bg.r * k, c[1] = p[1] + bg.g * k, c[2] = p[2] + bg.b * k, c[3] = p[3] + bg.a * k;
  }
  put_bytes(out, c);
}
