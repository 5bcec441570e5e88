// The render pipeline: per-frame flags, opening and closing a frame in the
// scene's render mode, the allocation of the shared temporary arrays, and the
// stage chain that every polygon of every primitive runs through.
#include "toolkit/render/pipeline.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <system_error>
#include <thread>
#include <type_traits>

#include "toolkit/render/custom_renderer.h"
#include "toolkit/render/display.h"
#include "toolkit/render/output_device.h"
#include "toolkit/render/raytrace_services.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/render/render_transforms.h"
#include "toolkit/render/shade.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/runtime/threads.h"
#include "toolkit/runtime/unfinished_files.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/walk.h"
#include "toolkit/surfaces/surface_blocks.h"

// Runs a frame from opening to closing and sends each polygon through a chain of stages.
// open_pipeline derives the frame's flags from the scene, opens the device and the rasteriser of
// the render mode, and allocates the shared temp arrays. render_polygon then rebuilds
// post_processor for each polygon and calls its first stage. close_pipeline finishes the
// rasteriser, flushes and closes the device and frees the arrays, or returns 1 to ask for another
// custom pass. All of this works on globals, so one frame is open at a time.
std::int16_t pipeline_clipping_on = 0;
std::int16_t shaded_render_mode = 0;
std::int16_t render_pass_number = 0;
std::int16_t drawing_bounding_box = 0;
std::int16_t max_polygon_vertices = 0;
std::int32_t num_polygons_processed = 0;
std::int32_t num_lines_drawn = 0;
// Polygons since the last interrupt poll. It is not reset with the frame's other counters, so the
// count carries over from one frame to the next.
std::int32_t interrupt_poll_count = 0;

LX_Render_Times frame_start_time, frame_end_time, scanout_start_time, scanout_end_time;
// Holds the chain of the polygon being rendered. The stages call one another through it, so it
// must not change while a polygon is under way.
LX_Pipeline_Stage post_processor[LX_PIPELINE_SLOTS] = {};

namespace {

// Enough for polygons of 64 vertices, as check_pipe_length keeps room for twice the count; larger
// ones make the arrays grow.
constexpr std::int32_t kInitialArraySize = 128;

bool mode_in(std::int16_t mode, std::initializer_list<std::int16_t> modes) {
  for (std::int16_t m : modes)
    if (m == mode) return true;
  return false;
}

// Used by both open_pipeline and close_pipeline, so the modes that start the z-scanline pass are
// the same ones that end it.
bool scanline_mode(std::int16_t mode) {
  return mode_in(mode, {LX_RENDER_HIDDENRAS, LX_RENDER_ZSCANLINE, LX_RENDER_SHADOWMAP});
}

// The wall time has whole-second resolution; the user and system times come from get_cpu_time.
void take_time(LX_Render_Times* t) {
  t->wall = static_cast<long>(std::time(nullptr));
  get_cpu_time(&t->user, &t->system);
}

// Whether some surface of the scene carries texture layers.
bool scene_has_textures() {
  // Environment and reflection maps are looked up through the same
  // per-sample corners as texture layers.
  for (const Surface_Type* s = curr_scene->surfaces; s; s = s->next) {
    // A texture layer counts by being present, while the maps below must also be enabled. One
    // match is enough, so the search stops there.
    if (s->layers) return true;
    if ((s->cubical_map && s->cubical_map->enabled) || (s->spherical_map && s->spherical_map->enabled) ||
        (s->reflection_map && s->reflection_map->enabled) || (s->chrome && s->chrome->enabled))
      return true;
  }
  return false;
}

// The custom renderer asked for no output device.
bool custom_without_device(std::int16_t mode) { return mode == LX_RENDER_CUSTOM && !udr_cbi.wants_device; }

// The element count must be the one used for the allocation, because the bytes taken off the
// scene's memory count are worked out from it.
template <typename T>
void free_array(T*& array, std::int32_t elements) {
  // A null array is passed over before the accounting, so arrays already freed, or a texture array
  // that was never needed, are not subtracted.
  if (!array) return;
  std::free(array);
  array = nullptr;
  if (LX_Memory_Stats* stats = curr_scene ? &curr_scene->memory_stats : nullptr)
    stats->current -= static_cast<std::int64_t>(elements) * static_cast<std::int64_t>(sizeof(T));
}

// Overwrites the array pointers, so the old arrays must be freed first.
// Lv_Render.txtr_coords_needed must be settled before the call, since it decides whether a texture
// array exists.
void allocate_shared_arrays(std::int32_t n, const char* caller) {
  const auto alloc = [&](auto*& array, std::int32_t count) {
    using T = std::remove_reference_t<decltype(*array)>;
    array = static_cast<T*>(LX_Alloc_Mem(caller, 0, 0, static_cast<std::int64_t>(count) * sizeof(T)));
  };
  alloc(temp_vertex_array, n);
  alloc(temp_colour_array, n);
  alloc(temp_ndc_array, n);
  // Has one element more than the others; free_shared_arrays must pass the same n + 1 to keep the
  // byte count right.
  alloc(temp_pixel_array, n + 1);
  alloc(temp_normal_array, n);
  alloc(temp_tangentu_array, n);
  alloc(temp_tangentv_array, n);
  if (Lv_Render.txtr_coords_needed) alloc(temp_texture_array, n);
  alloc(normals_loc, n);
  temp_array_size = n;
}

// Leaves temp_array_size as it was, so the size alone does not prove the arrays exist;
// check_pipe_length tests the pointer too.
void free_shared_arrays() {
  const std::int32_t n = temp_array_size;
  free_array(temp_vertex_array, n);
  free_array(temp_colour_array, n);
  free_array(temp_ndc_array, n);
  free_array(temp_pixel_array, n + 1);
  free_array(temp_normal_array, n);
  free_array(temp_tangentu_array, n);
  free_array(temp_tangentv_array, n);
  free_array(temp_texture_array, n);
  free_array(normals_loc, n);
}

// Takes the instance being walked, or in direct delivery the one named by the delivery record. The
// fixed text keeps a null name out of the reports.
const char* instance_name_for_reports() {
  const Comm_Type* i = Lv_Render.current_instance;
  if (!i && Lv_Render.send_poly_data) i = Lv_Render.send_poly_data->instance;
  return i && i->name ? i->name : "(none)";
}

}  // namespace

std::int16_t LX_Render_Mode() { return curr_scene ? curr_scene->render_level : 0; }

// Frees before it allocates, so arrays left by an earlier frame are not lost. Numbering the passes
// starts at 1, which the test for further passes in close_pipeline counts on.
void open_pipeline_common_init() {
  max_polygon_vertices = 0;
  drawing_bounding_box = 0;
  render_pass_number = 1;
  free_shared_arrays();
  allocate_shared_arrays(kInitialArraySize, "open_pipeline_common_init()");
}

// The size goes to 0 here because free_shared_arrays leaves it, and the next check_pipe_length
// would otherwise see the old capacity.
void close_pipeline_common_deinit() {
  shutdown_post_processors();
  free_shared_arrays();
  temp_array_size = 0;
}

// Needs a current scene. Returns 1 with the frame open, or 0 after a refused custom renderer or a
// device that failed to open; in those cases close_pipeline has already cleaned up.
int open_pipeline(std::int16_t eye_token) {
  LX_Scene* s = curr_scene;
  frame_start_time = frame_end_time = scanout_start_time = scanout_end_time = {};
  // Set before anything can fail: close_pipeline returns at once while this is 0, so the failure
  // paths below would otherwise clean up nothing.
  Lv_Render.pipeline_open = 1;
  Lv_Render.current_instance = nullptr;
  Lv_Shaded_Pixel_Count = 0;
  if (!s->quiet) Lx_Report_Error(LX_INFO, "INFO_PIPELINE_OPEN", "open_pipeline()");
  End_SendPolyDataDirectlyToHost();

  const std::int16_t mode = s->render_level;
  const bool polyfile = s->output_device == LX_DEVICE_POLYFILE;
  const bool fast_wireframe = mode == LX_RENDER_WIREFRAME && s->fast_wireframe;
  // Clipping is off for ray tracing, and for wireframe when neither the view volume nor the
  // bounding boxes are to be clipped. Shutdown_Clipper depends on the same flag at the close.
  pipeline_clipping_on = 1;
  if (mode == LX_RENDER_RAYTRACE || (mode == LX_RENDER_WIREFRAME && !s->view_volume_clipping && !s->bbox_clipping))
    pipeline_clipping_on = 0;
  // Says whether colours and normals matter in this frame. render_polygon checks their counts only
  // when it is set, so plain wireframe skips that test.
  Lv_Render.attributes_needed =
      polyfile || (mode == LX_RENDER_WIREFRAME && (s->show_normals || s->show_tangents)) ||
      mode_in(mode, {LX_RENDER_ZSCANLINE, LX_RENDER_RAYTRACE, LX_RENDER_ZBUFFER, LX_RENDER_PAINTERS,
                     LX_RENDER_SHADOWMAP, LX_RENDER_CUSTOM, LX_RENDER_IRISPIPE});
  const bool has_textures = scene_has_textures();
  // A shadow map takes texture coordinates whenever the scene has textures, whatever the texturing
  // switch and the shading say. The other modes need the switch, and smooth shading unless a
  // polygon file is written.
  if (mode == LX_RENDER_SHADOWMAP) {
    Lv_Render.txtr_coords_needed = has_textures;
  } else if (s->texturing && has_textures) {
    Lv_Render.txtr_coords_needed =
        polyfile || (mode_in(mode, {LX_RENDER_ZBUFFER, LX_RENDER_ZSCANLINE, LX_RENDER_PAINTERS, LX_RENDER_CUSTOM,
                                    LX_RENDER_RAYTRACE}) &&
                     s->shading == LX_CODE_SMOOTH);
  } else {
    Lv_Render.txtr_coords_needed = 0;
  }
  // (Image maps that failed to load are tried again once texture layers
  // carry their images.)
  shaded_render_mode = mode_in(mode, {LX_RENDER_ZSCANLINE, LX_RENDER_RAYTRACE, LX_RENDER_ZBUFFER,
                                      LX_RENDER_CUSTOM, LX_RENDER_PAINTERS});
  Lv_Render.world_space_data = 0;
  s->image_save = 0;
  LX_Init_Rodi();

  if (mode == LX_RENDER_CUSTOM) {
    // A custom frame with nothing to call is refused, not called through null.
    if (!LX_Custom_Renderer()) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_UDR_NO_CALLBACK", "open_pipeline()");
      close_pipeline();
      return 0;
    }
    // Reset before the query so that answers from an earlier frame do not linger. The wishes read
    // below, and the number of passes read at the close, come from this record.
    reset_udr_callback_info(&udr_cbi);
    if (Send_CustomRenderer_Request(&udr_cbi, LX_UDR_QUERY) != 0) {
      close_pipeline();
      return 0;
    }
    if (!udr_cbi.wants_texture_coords) Lv_Render.txtr_coords_needed = 0;
    // Must come before the device is opened: open_output_device does not set the size in custom
    // mode and takes the record as it finds it.
    LX_Set_Rodi(nullptr, udr_cbi.x_resolution, udr_cbi.y_resolution, udr_cbi.pixel_aspect);
  }

  // The depth pass opens no device: its raster is the light camera's
  // resolution override, the map's size, not the default device's.
  if (mode == LX_RENDER_SHADOWMAP) LX_Set_Rodi(nullptr, -1, -1, 1.0f);
  // The device opens before the eye and the scaling are set up, since opening it can set the image
  // size and the window-fit factors.
  if (mode != LX_RENDER_SHADOWMAP && !custom_without_device(mode)) {
    FILE* stream = nullptr;
    if (!open_output_device(&stream)) {
      close_pipeline();
      return 0;
    }
  }
  // Sent after the device has opened, because LX_Set_Device_Color reaches the drivers that are
  // open at that moment.
  if (fast_wireframe) {
    const LX_RGBA white{1, 1, 1, 1}, clear{0, 0, 0, 0};
    LX_Set_Device_Color(&white, 1);
    LX_Set_Device_Color(&clear, 0);
  }
  Camera_Type* camera = LX_Active_Camera();
  const std::int16_t shade = mode == LX_RENDER_WIREFRAME ? 0 : 1;
  if (camera) {
    setup_eye(camera, eye_token, 1, shade, shade);
    if (mode != LX_RENDER_RAYTRACE) setup_scaling(camera);
  }
  if (pipeline_clipping_on) SetUpCurrCameraClipping();
  Reset_Random_Seeds(&s->random_seeds);

  // A polygon file needs no rasteriser, so none is started. close_pipeline makes the same test
  // before it ends one.
  if (!polyfile) {
    if (mode == LX_RENDER_ZBUFFER || mode == LX_RENDER_PAINTERS) {
      open_zbuffer();
    } else if (scanline_mode(mode)) {
      StartZScanline();
    } else if (mode == LX_RENDER_CUSTOM) {
      udr_cbi.pass_number = 1;
      udr_cbi.window_scale_x = Lv_Projection.window_fit_x;
      udr_cbi.window_scale_y = Lv_Projection.window_fit_y;
      // Copied after setup_eye has run, here and again before each further pass, so the renderer
      // is handed the matrix of the current eye.
      udr_cbi.world_to_eye = s->world_to_eye;
      Init_CustomRenderer_Callback(&udr_cbi);
    } else if (mode == LX_RENDER_RAYTRACE) {
      take_time(&scanout_start_time);
    }
  }
  // Placed after the flags above are final, as the texture array is allocated only if
  // txtr_coords_needed is set, and a custom renderer may have switched that off.
  open_pipeline_common_init();
  num_polygons_processed = 0;
  num_lines_drawn = 0;
  s->memory_stats.peak = 0;
  s->memory_stats.current = 0;

  // These modes work row by row, so the handler is told the number of rows to expect; the others
  // pass -1 for no row count.
  if (mode_in(mode, {LX_RENDER_HIDDENRAS, LX_RENDER_ZSCANLINE, LX_RENDER_SHADOWMAP, LX_RENDER_RAYTRACE}))
    LX_Tell_User_Interrupt_Handler(LX_INTERRUPT_BEGIN, 0, Lv_Rodi ? Lv_Rodi->render_height : 0, nullptr);
  else
    LX_Tell_User_Interrupt_Handler(LX_INTERRUPT_BEGIN, -1, -1, nullptr);
  // Fast wireframe skips the clock calls, so its frame times keep the zeros set at the start.
  if (!fast_wireframe) {
    take_time(&frame_start_time);
    take_time(&scanout_start_time);
  }
  return 1;
}

namespace {

// Frees the ray tracer's frame data on a thread beside the caller. Whoever
// comes first frees it: on a busy machine the thread may not have started
// by the time the caller finishes. Joined also when a report's handler
// throws out of the caller's work.
class Release_Beside {
 public:
  Release_Beside() = default;
  // Not copyable, because the thread holds this object's address.
  Release_Beside(const Release_Beside&) = delete;
  Release_Beside& operator=(const Release_Beside&) = delete;
  ~Release_Beside() { finish(); }

  // If no thread can be made, finish sees nothing to join and the data is left in place for the
  // caller's normal clean-up.
  void start() {
    try {
      // With the ending signals held for good (unfinished_files.h).
      const LX_Ending_Signals_Held held;
      thread_ = std::thread([this] { once(); });
    } catch (const std::system_error&) {
      // No thread: end_raytracing_mode frees everything.
    }
  }
  // Does the work itself if the thread has not claimed it, then waits. The join is needed either
  // way: when the thread came first, it may still be freeing. A second call, as from the
  // destructor, finds nothing to join.
  void finish() {
    if (!thread_.joinable()) return;
    once();
    thread_.join();
  }

 private:
  void once() {
    // The exchange is atomic, so exactly one of the two threads sees false and releases the data.
    if (!taken_.exchange(true)) Lv_Render_Raytrace_Seam.release_raytracing_data();
  }
  std::atomic<bool> taken_{false};
  std::thread thread_;
};

}  // namespace

// Closes the frame with the abort flags raised, which makes close_pipeline skip the drawing and
// the flush. The destructor restores the earlier flags even if the closing throws.
void LX_Abandon_Frame() {
  struct Aborting {
    std::int16_t was = Lv_Doing_Abort;
    Aborting() { set(1); }
    ~Aborting() { set(was); }
    // The same state is kept in a global and in the output-device record, so both are set
    // together.
    void set(std::int16_t on) {
      Lv_Doing_Abort = on;
      if (Lv_Rodi) Lv_Rodi->aborting = on;
    }
  } aborting;
  close_pipeline();
}

// Returns 1 when a custom renderer wants another pass; the pipeline is then still open and the
// caller must send the scene again and call this once more. Returns 0 when the frame is closed, or
// when none was open.
int close_pipeline() {
  End_SendPolyDataDirectlyToHost();
  if (!Lv_Render.pipeline_open || !curr_scene) return 0;
  LX_Scene* s = curr_scene;
  const std::int16_t mode = s->render_level;
  const bool aborting = Lv_Doing_Abort != 0;
  const bool polyfile = s->output_device == LX_DEVICE_POLYFILE;
  const bool fast_wireframe = mode == LX_RENDER_WIREFRAME && s->fast_wireframe;

  if (!aborting && Lv_Device_Open && s->axes_display) display_axes();
  // The rasteriser's remaining output has to reach the device before the flush below writes the
  // frame. An aborted frame skips this, and a polygon file has no rasteriser.
  if (!aborting && !polyfile) {
    if (scanline_mode(mode)) {
      take_time(&scanout_start_time);
      EndZScanline();
    } else if (mode == LX_RENDER_PAINTERS) {
      Do_Painters_Zbuffer();
      close_zbuffer_pixel_buf();
    } else if (mode == LX_RENDER_ZBUFFER) {
      close_zbuffer_pixel_buf();
    } else if (mode == LX_RENDER_CUSTOM && LX_Custom_Renderer()) {
      Send_CustomRenderer_Request(&udr_cbi, LX_UDR_END_PASS);
    }
  }
  ++render_pass_number;
  // With passes = 2 the first close raises the number from 1 to 2 and 2 >= 2 asks for another
  // pass; the second raises it to 3 and falls through to the real closing.
  if (!aborting && mode == LX_RENDER_CUSTOM && LX_Custom_Renderer() && udr_cbi.passes >= render_pass_number) {
    if (Camera_Type* camera = LX_Active_Camera()) setup_eye(camera, LX_EYE_SHOW, 1, 1, 1);
    udr_cbi.world_to_eye = s->world_to_eye;
    udr_cbi.pass_number = render_pass_number;
    Send_CustomRenderer_Request(&udr_cbi, LX_UDR_NEXT_PASS);
    return 1;
  }
  if (!fast_wireframe) {
    take_time(&frame_end_time);
    take_time(&scanout_end_time);
  }
  // The ray tracer's grids (tens of MB at a million triangles) are freed
  // on a thread of their own while the frame is written.
  Release_Beside release;
  // Starts after the last use of the grids for this frame's pixels and before the flush, so the
  // freeing overlaps with the file writing.
  if (mode == LX_RENDER_RAYTRACE && !aborting && !polyfile) release.start();
  // A frame given up (a fatal report, memory run short) is not written: the
  // old file stays, and the device closes without it.
  if (!aborting && mode != LX_RENDER_SHADOWMAP && !custom_without_device(mode)) flush_output_device();
  // The thread must be done before end_raytracing_mode runs further down, or both would work on
  // the ray tracer's data at once.
  release.finish();
  // With close_device off the device stays open for the next frame, and open_output_device then
  // reuses it. An abort closes it regardless.
  if (Lv_Device_Open && (s->close_device || aborting) && !custom_without_device(mode)) close_output_device();
  close_pipeline_common_deinit();
  if (mode != LX_RENDER_RAYTRACE) finish_walk_tree(&render_wt_info);
  if (!polyfile) {
    if (mode == LX_RENDER_ZBUFFER || mode == LX_RENDER_PAINTERS) {
      // The z-buffer may never have been opened, for instance when open_pipeline gave up at the
      // device.
      if (LX_Zbuffer_Is_Open()) {
        close_zbuffer();
        Shutdown_PolyZBuffer();
      }
    } else if (scanline_mode(mode) || mode == LX_RENDER_RAYTRACE) {
      if (mode == LX_RENDER_RAYTRACE) Lv_Render_Raytrace_Seam.end_raytracing_mode();
      else Finish_ZScanline();
      // A frame broken off in the middle of making a shadow or environment map would leave that
      // creation mode on for the next frame.
      if (aborting) {
        LX_End_Shadowmap_Creation();
        LX_End_AutoEnvMap_Creation();
      }
    } else if (mode == LX_RENDER_CUSTOM && LX_Custom_Renderer()) {
      Shutdown_CustomRenderer_Callback(&udr_cbi);
    }
  }
  if (pipeline_clipping_on) Shutdown_Clipper();
  if (doing_area_render && aborting) end_area_render();
  shutdown_background();
  Stop_ZScanline_Threads();
  LX_Tell_User_Interrupt_Handler(LX_INTERRUPT_END, -1, -1, nullptr);
  // These requests hold for one frame, so they are cleared here for the next one to start without
  // them.
  displaying_pick_changed = 0;
  displaying_selected = 0;
  doing_area_render = 0;
  // The instances may go before the next frame.
  Lv_Render.current_instance = nullptr;
  Lv_Render.pipeline_open = 0;
  // Said once the pipeline is closed: the saying may run short of memory.
  // A frame given up closes without a word.
  if (!s->quiet && !aborting) Lx_Report_Error(LX_INFO, "INFO_PIPELINE_CLOSED", "close_pipeline()");
  return 0;
}

// With use_shared the record points into the shared arrays and owns nothing. If check_pipe_length
// later returns 1 those pointers are stale and the record must be set up again. The texture
// pointer is null when the frame needs no coordinates.
void init_poly_pipeline_info(LX_Poly_Pipeline_Info* r, std::int16_t use_shared) {
  *r = {};
  r->closed = 1;
  r->picked = curr_scene ? curr_scene->inherited_picked : 0;
  if (use_shared) {
    r->vertices = temp_vertex_array;
    r->normals = temp_normal_array;
    r->colours = temp_colour_array;
    r->utangents = temp_tangentu_array;
    r->vtangents = temp_tangentv_array;
    r->textures = temp_texture_array;
  }
}

// Call before filling the shared arrays, as growing them discards their contents. Returns 0 when
// they are large enough, 1 when they were replaced, so that pointers must be fetched again, and -1
// when the polygon is refused.
int check_pipe_length(std::int32_t vertices, std::int32_t normals) {
  // A record counts its vertices in 16 bits: refuse rather than wrap.
  if (vertices > LX_PIPE_MAX_VERTICES || normals > LX_PIPE_MAX_VERTICES) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_PIPE_TOO_MANY_VERTICES", "check_pipe_length()",
                    static_cast<long long>(vertices > normals ? vertices : normals), LX_PIPE_MAX_VERTICES);
    if (Lv_Render.send_poly_data) ++Lv_Render.send_poly_data->refused;
    return -1;
  }
  const std::int32_t biggest = vertices > normals ? vertices : normals;
  // Room for twice the larger count is required: 64 vertices fit the initial 128 elements, while
  // 65 need 130 and cause a new allocation.
  if (temp_array_size >= 2 * biggest && temp_vertex_array) return 0;
  free_shared_arrays();
  allocate_shared_arrays(2 * biggest, "check_pipe_length()");
  return 1;
}

// Returns what the first stage returns, or 1 for a polygon whose colour or normal count does not
// match. The record's texture fields are changed during the call and put back afterwards.
int render_polygon(LX_Poly_Pipeline_Info* r) {
  LX_Scene* s = curr_scene;
  const std::int16_t mode = s->render_level;
  const std::int16_t kinds = r->texture_kinds;
  const std::int16_t texture_flag = r->has_texture_coords;

  // Most modes poll on every 501st polygon to keep the cost down. The z-buffer and painter's modes
  // poll on each one, because DrawScanLine does not poll for them.
  if (++interrupt_poll_count > 500 || mode == LX_RENDER_ZBUFFER || mode == LX_RENDER_PAINTERS) {
    if (LX_Tell_User_Interrupt_Handler(LX_INTERRUPT_PROGRESS, -1, -1, nullptr))
      Lx_Report_Error(LX_FATAL, "FATAL_USER_ABORT", "render_polygon()");
    interrupt_poll_count = 0;
  }
  LX_SendPolyData_Info* delivery = Lv_Render.send_poly_data;
  std::int16_t effective_kinds = kinds, effective_flag = texture_flag;
  // Without active textures the stages see no coordinates, even if the record has some. Direct
  // delivery keeps them for the receiver.
  if (!Lv_Render.active_textures && !delivery) effective_kinds = effective_flag = 0;

  if (Lv_Render.attributes_needed) {
    const char* key = nullptr;
    // One colour stands for the whole polygon and none is allowed too; otherwise there must be one
    // per vertex. For 4 vertices, 0, 1 or 4 colours pass and 3 are refused. Normals follow the
    // same rule.
    if (r->num_colours > 1 && r->num_colours != r->num_vertices) key = "ERR_COLOURS_NE";
    else if (r->num_normals > 1 && r->num_normals != r->num_vertices) key = "ERR_NORM_NE";
    if (key) {
      // On the export road a bad polygon costs that polygon, not the run.
      if (delivery) {
        Lx_Report_Error(LX_RECOVERABLE, key, "render_polygon()", instance_name_for_reports());
        ++delivery->refused;
      } else {
        Lx_Report_Error(LX_FATAL, key, "render_polygon()", instance_name_for_reports());
      }
      return 1;
    }
  }

  // The order of the slots is the order of the work. Extrusion in wireframe with normals shown
  // gives extrude_processor, show_normals_processor, then the final stage.
  int slot = 0;
  // The render model's stages also run in direct delivery; the normal and
  // tangent displays draw on the output device, which delivery never opens.
  if (const Surface_Type* surface = s->curr_surface; surface && surface->render_model) {
    const LX_RenderModel_Params* rm = surface->render_model;
    if (rm->outline_fill && (Lv_Render.attributes_needed || mode != LX_RENDER_WIREFRAME))
      post_processor[slot++] = polywire_processor;
    if (rm->extrude) post_processor[slot++] = extrude_processor;
    if (rm->fake_shadow) post_processor[slot++] = fake_shadow_processor;
  }
  if (mode == LX_RENDER_WIREFRAME && !delivery) {
    if (s->show_tangents) post_processor[slot++] = show_tangents_processor;
    if (s->show_normals) post_processor[slot++] = show_normals_processor;
  }
  // One final stage ends the chain: delivery to the host goes before the mode, so nothing is drawn
  // while polygons are being exported.
  if (delivery) post_processor[slot++] = SendPolyDataDirectlyToHost;
  else if (mode == LX_RENDER_WIREFRAME && s->fast_wireframe) post_processor[slot++] = fast_wireframe_process_poly_arrays;
  else post_processor[slot++] = process_poly_arrays;
  // Clears what a longer chain of an earlier polygon left behind, since a null slot marks the end
  // for a stage looking for its successor.
  for (int i = slot; i < LX_PIPELINE_SLOTS; ++i) post_processor[i] = nullptr;

  r->texture_kinds = effective_kinds;
  r->has_texture_coords = effective_flag;
  // The second argument is the index of the stage to call next, so each stage can go on from there
  // without knowing its own place.
  const int result = post_processor[0](r, 1);
  // The caller may send the same record again, so it gets back its own values and not the ones
  // reduced for this polygon.
  r->texture_kinds = kinds;
  r->has_texture_coords = texture_flag;
  return result;
}
