// The output-device record and the calls scene life makes of the
// output-device layer (output_device_record.cpp).
#pragma once
#include <cstdint>

struct LX_Scene;

struct LX_Rodi_Struct {
  void* active_driver;  // null for none
  std::int16_t aborting;
  std::int32_t image_width, image_height;
  std::int32_t render_width, render_height;
};

extern LX_Rodi_Struct* Lv_Rodi;

// Allocates Lv_Rodi (first word cleared) unless it exists.
void LX_Make_Rodi(const char* caller);
void LX_Init_Rodi();
int LX_Init_Background_Variables(LX_Scene* scene);
void LX_Delete_All_Odi_Nodes(LX_Scene* scene);
void LX_Delete_OutputDriver(const char* name);
