// Fuzz harness of the Softimage scene elements. First byte % 6: 0 a setup
// file read into a scene (the rendering settings copied, the scene
// disposed), 1 a camera file (binary header and chunk), 2 a light file
// (the second byte picks the output version of the writer), 3 the wave
// section of an ASCII animation, 4 a text header, 5 a binary header. What
// is read is written again. Seeds by dk_tool.py setup-seeds.
#include <cstdint>
#include <cstdlib>

#include "dbdk/dk_anim.h"
#include "dbdk/dk_camera.h"
#include "dbdk/dk_dbfile_header.h"
#include "dbdk/dk_host.h"
#include "dbdk/dk_light.h"
#include "dbdk/dk_scene.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_setup.h"
#include "dbdk/dk_wave.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  DK_settingsReset();
  DK_animReset();
  DK_hostReset();
  SI_setupReset();
  DK_option.verbosity = 0;
  DK_Stream in(data + 1, size - 1);
  switch (data[0] % 6) {
    case 0: {
      SI_standaloneRenderer = data[1] & 1;
      DK_Scene* scene = DK_sceneAllocate();
      SIDK_GlbScn = scene;
      DK_setupReadStream(&in);
      SIDK_GlbScn = nullptr;
      DK_sceneDispose(&scene);
      break;
    }
    case 1: {
      DK_Scene* scene = DK_sceneAllocate();
      SI_dbfileReadBinHeader(&in, nullptr, nullptr);
      DK_cameraBinaryRead(&in, &scene->camera);
      DK_Stream out;
      DK_cameraBinaryWrite(&out, &scene->camera);
      DK_sceneDispose(&scene);
      break;
    }
    case 2: {
      static const float versions[] = {2.6f, 2.62f, 2.65f, 3.7f};
      SI_dbfileReadBinHeader(&in, nullptr, nullptr);
      DK_Light* light = nullptr;
      DK_lightBinaryRead(&in, &light);
      SI_versionOutput = versions[data[1] % 4];
      DK_Stream out;
      DK_lightBinaryWrite(&out, light);
      DK_lightDispose(&light);
      break;
    }
    case 3: {
      char* group = nullptr;
      DK_Wave* waves = nullptr;
      DK_waveReadAsciiAnimation(&in, &group, &waves);
      DK_Stream out;
      DK_waveWriteAsciiAnimation(&out, group, waves);
      std::free(group);
      DK_waveDispose(&waves);
      break;
    }
    case 4: SI_dbfileReadAscHeader(&in, nullptr, nullptr); break;
    default: {
      char comment[80];
      SI_dbfileReadBinHeader(&in, nullptr, comment);
    }
  }
  SI_setupReset();
  DK_animReset();
  return 0;
}
