// The custom render mode's request record and the calls that hand it to the
// client's callback, keeping the client's two words in the scene between
// requests.
#include "toolkit/render/custom_renderer.h"

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/scene_record.h"

// Passes one request record between the render code and the client callback of the current scene.
// A render resets the record, then each step goes through Send_CustomRenderer_Request, where the
// client's answers, its error word included, come back in the same record. Init and shutdown are
// sends with a report of their own on top.
LX_UDR_Callback_Info udr_cbi;

LX_UDR_Callback LX_Custom_Renderer() {
  return curr_scene ? reinterpret_cast<LX_UDR_Callback>(curr_scene->custom_renderer_callback) : nullptr;
}

// Needs a current scene, since the client words are read from it. Clearing the whole record first
// keeps members not set below from carrying over an earlier render's values.
void reset_udr_callback_info(LX_UDR_Callback_Info* info) {
  *info = {};
  info->request = LX_UDR_QUERY;
  info->client_word1 = curr_scene->custom_renderer_param[0];
  info->client_word2 = curr_scene->custom_renderer_param[1];
  info->polygon = nullptr;
  info->wants_device = 0;
  info->passes = 1;
  info->wants_texture_coords = 0;
  info->wants_tangents = 0;
  // On by default: the display traversal keeps its box tests unless the client clears this.
  info->wants_box_clipping = 1;
  info->x_resolution = info->y_resolution = -1;
  info->pixel_aspect = -1.0f;
}

int Send_CustomRenderer_Request(LX_UDR_Callback_Info* info, std::int16_t code) {
  LX_UDR_Callback callback = LX_Custom_Renderer();
  if (!callback) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_UDR_NO_CALLBACK", "Send_CustomRenderer_Request()");
    return 1;
  }
  // The record is reused, so an error left from an earlier request would fail this one too.
  info->error = 0;
  info->request = code;
  info->client_word1 = curr_scene->custom_renderer_param[0];
  info->client_word2 = curr_scene->custom_renderer_param[1];
  callback(Lv_Rodi, info);
  // Stored before the error test, so the client's words survive a failed request as well.
  curr_scene->custom_renderer_param[0] = info->client_word1;
  curr_scene->custom_renderer_param[1] = info->client_word2;
  if (info->error) {
    Lx_Report_Error(LX_FATAL, "ERR_UDR_REQUEST", "Send_CustomRenderer_Request()", static_cast<int>(code));
    return 1;
  }
  return 0;
}

int Init_CustomRenderer_Callback(LX_UDR_Callback_Info* info) {
  if (Send_CustomRenderer_Request(info, LX_UDR_INIT) == 0) return 0;
  // A missing callback also gives 1 but leaves the error word untouched; a client failure is
  // reported twice, here and in the send.
  if (info->error) Lx_Report_Error(LX_FATAL, "ERR_UDR_INIT", "Init_CustomRenderer_Callback()");
  return 1;
}

int Shutdown_CustomRenderer_Callback(LX_UDR_Callback_Info* info) {
  if (Send_CustomRenderer_Request(info, LX_UDR_SHUTDOWN) == 0) return 0;
  if (info->error) Lx_Report_Error(LX_RECOVERABLE, "ERR_UDR_SHUTDOWN", "Shutdown_CustomRenderer_Callback()");
  return 1;
}
