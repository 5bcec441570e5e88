// Import I/O surfaces, textures and animation channels: surfaces and image
// textures defined under saved unique names, the default key-frame
// channels of an instance or a camera, and dropping constant channels.
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_io.h"

// Defines surfaces and image textures under names from Import_IO_MakeAndSaveUniqueName, and
// handles the animation channels of instances and cameras. The name in use is the returned one,
// not the one requested. A texture needs its name translation in place before the surface that
// uses it is added, because the surface looks it up once and is otherwise left without a texture
// layer. The channel functions first collect channel ids into cleared slots, then walk those
// slots, so a channel that was not found stays null and is skipped.
const char* Import_IO_Add_Surface(const char* name, const float* colour, const char* texture_source) {
  const char* surface = Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, name);
  if (colour)
    Lx_Surface(surface, Lt_COLOR, Lt_RGB, colour, Lt_CMDEND);
  else
    Lx_Surface(surface, Lt_CMDEND);
  if (const char* texture = Import_IO_TranslateName(Lt_TEXTURE, texture_source))
    Lx_Surface(surface, Lt_TEXTURE, "layer 1", Lt_ENABLED, Lt_ON, Lt_TEXTURELINK, texture, Lt_CMDEND);
  return surface;
}

const char* Import_IO_Add_Texture(const char* name, LdToken image_type, const char* image_file,
                                  const std::string& folder) {
  const char* texture = Import_IO_MakeAndSaveUniqueName(Lt_TEXTURE, name);
  // The unique name is already taken here, so a null name or image file still yields a defined
  // texture, only without an image.
  if (name && image_file)
    Lx_Texture(texture, Lt_IMAGE, Lt_TEXTUREIMAGE, image_type, image_file, Lt_CMDSEP, Lt_FROM, folder.c_str(),
               Lt_CMDEND);
  else
    Lx_Texture(texture, Lt_CMDEND);
  return texture;
}

namespace {

// Asks for the controllers of the channels in record order, each only while
// every earlier request succeeded; a TCB key-frame controller is created
// where a channel has none. The first channel must exist.
int get_controllers(void* const* channels, void** controllers, int count) {
  // Slot 0 is X translation in both records. When it is null, no controller is created for the
  // others either.
  if (!channels[0]) return 0;
  for (int i = 0; i < count; ++i) {
    // A missing later channel is no failure: with only slot 3 null, the result is still 1 and
    // controller 3 stays unset, so callers must test each slot.
    if (!channels[i]) continue;
    LdInt found = 0;
    // A failure at slot 5 returns 0 but leaves controllers 0 to 4 filled in.
    if (Lx_Inquire_AnimChannel(&found, Lt_CHANNELID, channels[i], Lt_GETCTRLRID, &controllers[i], Lt_AUTOCREATE,
                               Lt_KFTCB, Lt_CMDEND) != 0 ||
        !found)
      return 0;
  }
  return 1;
}

void optimise(void* const* channels, int count) {
  for (int i = 0; i < count; ++i)
    if (channels[i]) {
      LdInt found = 0;
      Lx_AnimChannel(&found, Lt_CHANNELID, channels[i], Lt_OPTIMIZE, Lt_CMDEND);
    }
}

}  // namespace

int Import_IO_Get_DefaultAnimationChannelPtrs(const char* instance, Import_IO_Instance_Channels* record) {
  *record = {};
  void** c = record->channel;
  // The call's result is not checked: slots it leaves null make get_controllers return 0. Each
  // controller gets the index of its channel, so this order fixes the layout of both arrays.
  Lx_Inquire_Instance(instance, Lt_ANIMCHAN, Lt_GETCHANNELID, Lt_XTRANSLATE, &c[0], Lt_GETCHANNELID, Lt_YTRANSLATE,
                      &c[1], Lt_GETCHANNELID, Lt_ZTRANSLATE, &c[2], Lt_GETCHANNELID, Lt_XSCALE, &c[3],
                      Lt_GETCHANNELID, Lt_YSCALE, &c[4], Lt_GETCHANNELID, Lt_ZSCALE, &c[5], Lt_GETCHANNELID,
                      Lt_XROTATE, &c[6], Lt_GETCHANNELID, Lt_YROTATE, &c[7], Lt_GETCHANNELID, Lt_ZROTATE, &c[8],
                      Lt_GETCHANNELID, Lt_QUATROTATE, &c[9], Lt_CMDEND);
  return get_controllers(record->channel, record->controller, 10);
}

int Import_IO_Get_DefaultCameraAnimationChannelPtrs(const char* camera, Import_IO_Camera_Channels* record) {
  *record = {};
  void** c = record->channel;
  Lx_Inquire_Camera(camera, Lt_ANIMCHAN, Lt_GETCHANNELID, Lt_XTRANSLATE, &c[0], Lt_GETCHANNELID, Lt_YTRANSLATE,
                    &c[1], Lt_GETCHANNELID, Lt_ZTRANSLATE, &c[2], Lt_GETCHANNELID, Lt_XLOOKAT, &c[3],
                    Lt_GETCHANNELID, Lt_YLOOKAT, &c[4], Lt_GETCHANNELID, Lt_ZLOOKAT, &c[5], Lt_GETCHANNELID, Lt_ROLL,
                    &c[6], Lt_GETCHANNELID, Lt_FOV, &c[7], Lt_CMDEND);
  // The count must match the slots filled above, 0 to 7.
  return get_controllers(record->channel, record->controller, 8);
}

void Import_IO_OptimizeTransformationChannels(const char* instance) {
  void* c[4] = {};
  // Asks for whole groups such as Lt_TRANSLATE, not single axes, so four slots cover the
  // transformation.
  Lx_Inquire_Instance(instance, Lt_ANIMCHAN, Lt_GETCHANNELID, Lt_TRANSLATE, &c[0], Lt_GETCHANNELID, Lt_EULERROTATE,
                      &c[1], Lt_GETCHANNELID, Lt_QUATROTATE, &c[2], Lt_GETCHANNELID, Lt_SCALE, &c[3], Lt_CMDEND);
  optimise(c, 4);
}

void Import_IO_OptimizeCameraTransformationChannels(const char* camera) {
  void* c[4] = {};
  Lx_Inquire_Camera(camera, Lt_ANIMCHAN, Lt_GETCHANNELID, Lt_TRANSLATE, &c[0], Lt_GETCHANNELID, Lt_LOOKAT, &c[1],
                    Lt_GETCHANNELID, Lt_ROLL, &c[2], Lt_GETCHANNELID, Lt_FOV, &c[3], Lt_CMDEND);
  optimise(c, 4);
}
