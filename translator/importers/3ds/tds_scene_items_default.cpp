// Cameras, lights, the background and the atmosphere cannot be made in
// this build yet: the toolkit has no camera, light, background or
// atmosphere commands. Until it has, each kind is reported once per import
// as not available and the items the file held are kept in
// tds_unmade_items (the statistics do not count them). The code that
// makes them through the toolkit replaces this file.
#include "translator/importers/3ds/tds_import.h"

TDS_Unmade_Items tds_unmade_items;

namespace {

enum Kind { kCameras, kLights, kBackground, kAtmosphere };

void not_available(Kind kind) {
  static constexpr const char* kWhat[] = {"3D Studio cameras", "3D Studio lights", "the 3D Studio background",
                                          "the 3D Studio fog and distance cueing"};
  if (tds_unmade_items.reported[kind]) return;
  tds_unmade_items.reported[kind] = true;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_NOT_IN_BUILD", kTdsEntryName, kWhat[kind]);
}

}  // namespace

bool tds_make_camera(const TDS_Camera_Item& item) {
  tds_unmade_items.cameras.push_back(item);
  not_available(kCameras);
  return false;
}

bool tds_activate_camera(const std::string& name) {
  tds_unmade_items.activations.push_back(name);
  return false;
}

bool tds_camera_exists(const std::string&) { return false; }

bool tds_make_light(const TDS_Light_Item& item) {
  tds_unmade_items.lights.push_back(item);
  not_available(kLights);
  return false;
}

bool tds_set_background(const TDS_Background_Item& item) {
  tds_unmade_items.backgrounds.push_back(item);
  not_available(kBackground);
  return false;
}

bool tds_set_fog(const TDS_Fog_Item& item) {
  tds_unmade_items.fogs.push_back(item);
  not_available(kAtmosphere);
  return false;
}
