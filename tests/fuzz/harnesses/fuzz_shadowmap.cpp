// Fuzz harness of the shadow-map file reader: the input is read into a
// shadow map of a spot light; what was read is written again (from the
// scratch folder, under a relative name), read back, and looked up at a
// few points in front of, on and behind its stored depths.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "toolkit/render/shade.h"
#include "toolkit/render/shade_services.h"
#include "toolkit/render/shadowmap_face.h"
#include "toolkit/render/shadowmap_file.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/shadowmap_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx_fuzz::Reset_Scene();
  Lx_Set_Error_Handler(Lx_Ignore_Err_Handler);
  vx_fuzz::Write_Scratch_File("fuzz.map", data, size);
  if (::chdir(vx_fuzz::Scratch_Folder().c_str()) != 0) return 0;
  LX_Light_Struct light{};
  init_light_to_default(&light);
  LX_Shadowmap_Node* node = add_shadowmap_node("fuzz", "again.map", &light);
  if (!node) return 0;
  node->enabled = 1;
  if (Read_Shadowmap_Images("fuzz.map", node) && Write_Shadowmap_Images(node) == 0)
    Read_Shadowmap_Images("again.map", node);
  for (int i = 0; i < LX_SHADOWMAP_FACES; ++i)
    if (LX_Shadowmap_Face* f = LX_Shadowmap_Face_Of(node, i)) f->eye_to_image = f->light_to_image;
  float point[4] = {0, 0, 0, 1}, normal[4] = {0, 0, 1, 0};
  LX_Txtr_Sample_Info sample{};
  sample.point = point, sample.normal = normal;
  curr_scene->shadowmap.fix_flags = 4;
  for (float x : {-3.0f, 0.5f, 7.9f, 30.0f, 5000.0f})
    for (float z : {0.0f, 1.0f, 5.0f, 1.0e8f}) {
      point[0] = x, point[1] = x * 0.5f, point[2] = z;
      float attenuation = 0;
      SampleShadow(node, &sample, &attenuation);
    }
  remove_all_shadowmaps(&light);
  return 0;
}
