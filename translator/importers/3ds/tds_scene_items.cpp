// Cameras, lights, the background and the atmosphere the importer read,
// made in the scene through Lx_Camera, Lx_Light, Lx_Background and
// Lx_Atmosphere.
#include "translator/importers/3ds/tds_import.h"

namespace {

// The options every camera gets; the active flag goes in a separate call
// when the camera is not to be made active.
int camera_call(const TDS_Camera_Item& item) {
  const float focal = 1.0f;
  const float window[2] = {item.window, item.window};
  const float twist = item.twist;
  const LdToken projection = item.perspective ? Lt_PERSPECTIVE : Lt_ORTHOGRAPHIC;
  if (item.make_active)
    return Lx_Camera(item.name.c_str(), Lt_ACTIVE, Lt_CMDSEP, Lt_FOCALLENGTH, &focal, Lt_CMDSEP,
                     Lt_FORMMAPPINGTYPE, Lt_TYPE5, Lt_CMDSEP, Lt_LOOKFROM, &item.from, Lt_CMDSEP, Lt_LOOKAT,
                     &item.at, Lt_CMDSEP, Lt_LOOKUP, &item.up, Lt_CMDSEP, Lt_PROJECTION, projection, Lt_CMDSEP,
                     Lt_TWIST, &twist, Lt_CMDSEP, Lt_WINDOW, window, Lt_CMDEND);
  return Lx_Camera(item.name.c_str(), Lt_FOCALLENGTH, &focal, Lt_CMDSEP, Lt_FORMMAPPINGTYPE, Lt_TYPE5, Lt_CMDSEP,
                   Lt_LOOKFROM, &item.from, Lt_CMDSEP, Lt_LOOKAT, &item.at, Lt_CMDSEP, Lt_LOOKUP, &item.up,
                   Lt_CMDSEP, Lt_PROJECTION, projection, Lt_CMDSEP, Lt_TWIST, &twist, Lt_CMDSEP, Lt_WINDOW, window,
                   Lt_CMDEND);
}

}  // namespace

bool tds_make_camera(const TDS_Camera_Item& item) { return camera_call(item) == 0; }

bool tds_camera_exists(const std::string& name) {
  int exists = 0;
  return Lx_Handle_Name_Exists(name.c_str(), &exists, Lt_CAMERA, Lt_CMDEND) == 0 && exists != 0;
}

// A default view naming a camera that was not made (absent from the file,
// or not selected) would otherwise create a fresh camera of that name.
bool tds_activate_camera(const std::string& name) {
  return tds_camera_exists(name) && Lx_Camera(name.c_str(), Lt_ACTIVE, Lt_CMDEND) == 0;
}

bool tds_make_light(const TDS_Light_Item& item) {
  const char* name = item.name.c_str();
  const LdToken on_off = item.enabled ? Lt_ON : Lt_OFF;
  // The ambient light only takes its colour and switch.
  if (item.type == 1)
    return Lx_Light(name, Lt_COLOR, Lt_RGB, item.color, Lt_CMDSEP, Lt_ENABLED, on_off, Lt_CMDSEP, Lt_MODEL,
                    Lt_AMBIENT, Lt_CMDEND) == 0;
  const std::int32_t no_decay = 0;
  // A hotspot wider than the falloff would give a negative delta, which the
  // light command refuses along with the whole light: keep the light with a
  // hard edge instead.
  const float delta = item.delta > 0.0f ? item.delta : 0.0f;
  const LdToken model = item.type == 3 ? Lt_SPOT : Lt_POINT;
  if (Lx_Light(name, Lt_COLOR, Lt_RGB, item.color, Lt_CMDSEP, Lt_CUTOFF, &item.cutoff, Lt_CMDSEP, Lt_DECAY,
               &no_decay, Lt_CMDSEP, Lt_DELTA, &delta, Lt_CMDSEP, Lt_ENABLED, on_off, Lt_CMDSEP, Lt_INTENSITY,
               &item.intensity, Lt_CMDSEP, Lt_MODEL, model, Lt_CMDSEP, Lt_SHINEAT, &item.target, Lt_CMDSEP,
               Lt_SHINEFROM, &item.position, Lt_CMDEND) != 0)
    return false;
  if (item.attenuate) {
    const std::int32_t decay = 1;
    Lx_Light(name, Lt_DISTANCE, &item.distance, Lt_CMDSEP, Lt_DECAY, &decay, Lt_CMDSEP, Lt_DECAYDISTANCEDIVISOR,
             &item.decay_divisor, Lt_CMDEND);
  }
  if (item.type == 3 && item.shadows) {
    const float bias1 = item.bias + 0.3f;
    Lx_Light(name, Lt_SHADOWMAP, "default", Lt_ENABLED, Lt_ON, Lt_BIAS0, &item.bias, Lt_BIAS1, &bias1,
             Lt_RESFACTOR, &item.range, Lt_SHADOWMAPSIZE, &item.map_size, Lt_USEGLOBALVALUES, Lt_ENABLED,
             item.use_global ? Lt_ON : Lt_OFF, Lt_CMDEND);
    Lx_Option(Lt_SHADOWS, Lt_ENABLED, Lt_ON, Lt_CMDEND);
  } else {
    Lx_Light(name, Lt_SHADOWMAP, "default", Lt_ENABLED, Lt_OFF, Lt_CMDEND);
  }
  return true;
}

bool tds_set_background(const TDS_Background_Item& item) {
  constexpr const char* kTexture = "LUMORA___BG_TEXTURE_NAME";
  constexpr const char* kSurface = "LUMORA___BG_SURFACE_NAME";
  switch (item.kind) {
    case 1:
      Lx_Background(Lt_COLORSCHEME, Lt_COLOR, Lt_RGB, item.solid, Lt_CMDEND);
      Lx_Background(Lt_ENABLED, Lt_ON, Lt_CMDEND);
      return true;
    case 2: {
      const float zero = 0.0f, one = 1.0f;
      Lx_Texture(kTexture, Lt_IMAGE, Lt_TEXTUREIMAGE, item.bitmap_type ? item.bitmap_type : Lt_TIFF,
                 item.bitmap.c_str(), Lt_CMDSEP, Lt_FILTER, Lt_MIPMAP, Lt_CMDSEP, Lt_WRAPU, Lt_ENABLED, Lt_ON,
                 Lt_CMDSEP, Lt_WRAPV, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_FROM, Import_IO_Input_Folder().c_str(), Lt_CMDEND);
      Lx_Surface(kSurface, Lt_TEXTURE, "layer_1", Lt_ENABLED, Lt_ON, Lt_TEXTURELINK, kTexture, Lt_UOFFSET, &zero,
                 Lt_VOFFSET, &zero, Lt_USCALE, &one, Lt_VSCALE, &one, Lt_CMDSEP, Lt_CMDEND);
      Lx_Background(Lt_COLORSCHEME, Lt_SURFACELINK, kSurface, Lt_CMDEND);
      Lx_Background(Lt_ENABLED, Lt_ON, Lt_CMDEND);
      return true;
    }
    case 3: {
      const float midpoint = item.midpoint;
      Lx_Background(Lt_COLORSCHEME, Lt_GRADIENT, Lt_COLOR1, Lt_RGB, item.top, Lt_COLOR3, Lt_RGB, item.middle,
                    Lt_COLOR4, Lt_RGB, item.bottom, Lt_HORIZTOP, Lt_ENABLED, Lt_OFF, Lt_HORIZBOT, Lt_ENABLED, Lt_ON,
                    Lt_HORIZPOS, &midpoint, Lt_CMDEND);
      // The file's "use gradient" chunk asks for it like the other kinds.
      Lx_Background(Lt_ENABLED, Lt_ON, Lt_CMDEND);
      return true;
    }
    default:
      return false;
  }
}

// Fog and distance cueing set the same toolkit fog: the later one wins.
bool tds_set_fog(const TDS_Fog_Item& item) {
  const float black[3] = {0, 0, 0};
  return Lx_Atmosphere(Lt_FOG, Lt_ENABLED, Lt_ON, Lt_FOGTYPE, Lt_LINEAR, Lt_COLOR, Lt_RGB,
                       item.distance_cue ? black : item.color, Lt_NEARDISTANCE, &item.near_plane, Lt_FARDISTANCE,
                       &item.far_plane, Lt_NEARBLEND, &item.near_blend, Lt_FARBLEND, &item.far_blend, Lt_BGFOGGED,
                       Lt_ENABLED, item.background ? Lt_ON : Lt_OFF, Lt_USEBGCOLOR, Lt_ENABLED, Lt_OFF,
                       Lt_CMDEND) == 0;
}
