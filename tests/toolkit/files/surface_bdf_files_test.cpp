// Surfaces in binary scene files: a block written by bdf_tool.py in the
// byte order this machine does not use read with every value, and a scene's
// surfaces written and read back through the container.
#include <string>

#include "bdf_files_support.h"
#include "toolkit/runtime/api/lx_bdf.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/surface_blocks.h"
#include "toolkit/surfaces/surface_layers.h"
#include "toolkit/surfaces/surface_list.h"

// A named namespace: the test binary is built in one unit with its neighbours.
namespace surface_bdf_files {

using namespace bdf_files;

// Feeds binary scene files to the reader and compares the surfaces that come out, field by field.
// One path starts from a text description that an outside tool turns into a file of the opposite
// byte order; the other starts from a surface built by API calls, written out and read in again.
// Both go through small wrappers that limit the transfer to surfaces and hand back the status,
// where 0 is success. The report keys joined here are printed when a status check fails.
std::string keys() { return vx_reports::key_list(vx_reports::Join::blank_between); }

constexpr std::int32_t kSurfaces = 0x40;

// The status starts at -1, so a call that never fills it in cannot pass for success.
int read(const std::string& file) {
  int status = -1;
  std::int32_t mask = kSurfaces;
  Lx_BDF_Read(file.c_str(), &status, Lt_SELECTMASK, &mask, Lt_CMDEND);
  return status;
}
// The section after the separator turns the overwrite confirmation off, so writing onto an
// existing file does not depend on an answer.
int write(const std::string& file) {
  int status = -1;
  std::int32_t mask = kSurfaces;
  Lx_BDF_Write(file.c_str(), &status, Lt_SELECTMASK, &mask, Lt_CMDSEP, Lt_CONFIRM, Lt_OVERWRITES, Lt_ENABLED, Lt_OFF,
               Lt_CMDEND);
  return status;
}

// Each value line gives a type, a numeric tag and the values, and blocks nest down to their end
// tags. Most numbers differ from their neighbours, so a value read from the wrong place shows up
// in the checks.
const char kShiny[] = R"(
block 1004
  string 7 "shiny"
  short 2021 64 0 0 0 0
  short 2373 0
  color 2022 1 0.5 0.25 1
  float 2025 0.1 0.2 0.3 0.4 1.5 0.6 0
  short 2326 1
  float 2327 32 0 0.25 8 0.5
  block 1006
    short 13 1
    float 2028 0.75
    color 2033 0.5 0.5 1 1
    matrix 3 1 0 0 0 0 1 0 0 0 0 1 0 4 5 6 1
  end 1007
  block 1082
    short 13 1
    short 2346 1
    short 2347 6
    string 2336 "top.jpg"
  end 1083
  block 1008
    short 13 1
    string 8 "default"
  end 1009
  block 1010
    short 13 1
    short 2348 0
    short 2349 2
    string 8 "mirror.tif"
  end 1011
  block 1020
    short 2048 1
    float 2049 0.02
    short 2051 1
    vertex 2061 1 2 3
  end 1021
  short 2030 2
  block 1012
    short 13 271
  end 1013
  short 25 1
  block 1018
    string 11 "layer 1"
    short 13 1
    string 8 "default"
    float 12 0.5 0.25 0.125 0
    short 2040 0 0 0 0 0 0 0 0 0 1024 0 0 0 0
    float 2414 0 0 0 0.5 0 0 0
    short 2412 0 1 2 0
    short 2413 1 1 1 1 1 1 1 1 1 0 1 1 1
    short 2042 0
    matrix 2074 2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1
    short 2076 2
    color 2044 1 0.5 0 0
  end 1019
end 1005
endmarker
)";

class Surface_Bdf_Files : public Bdf_Test {};

TEST_F(Surface_Bdf_Files, AFileOfTheOtherByteOrderIsReadWhole) {
  // Picks the order opposite to the machine's own, so that values have to be swapped wherever the
  // test runs.
  const std::string order = Lv_Machine_EndianMode == 1 ? "little" : "big";
  const std::string file = tool_file("shiny.bdf", kShiny, {"--order", order});
  ASSERT_EQ(read(file), 0) << keys();
  Surface_Type* s = lookup_surface("shiny");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->flags & LX_SURF_AMBIENT_COLOUR, LX_SURF_AMBIENT_COLOUR);
  EXPECT_EQ(s->flags & LX_SURF_HAS_PROC_TEXTURE, LX_SURF_HAS_PROC_TEXTURE);
  EXPECT_EQ(s->pass_to_children, 0);
  EXPECT_EQ(s->colour.g, 0.5f);
  EXPECT_EQ(s->ior, 1.5f);
  EXPECT_EQ(s->luminous, 0.6f);
  EXPECT_EQ(s->specular_model, LX_CODE_BLINN);
  EXPECT_EQ(s->c3, 0.25f);
  EXPECT_EQ(s->blinn_metal, 0.5f);
  EXPECT_EQ(s->shading_override, LX_CODE_GOURAUD);
  EXPECT_EQ(s->solarize_override, 271);
  EXPECT_EQ(s->channels_opened, 1);
  ASSERT_TRUE(s->chrome && s->chrome->rotation);
  EXPECT_EQ(s->chrome->reflect_coeff, 0.75f);
  EXPECT_EQ(s->chrome->sky.b, 1.0f);
  ASSERT_NE(s->cubical_map, nullptr);
  ASSERT_NE(s->cubical_map->faces[LX_FACE_TOP].image, nullptr);
  // The block names an image for the top face alone, yet the filter is expected on the front face
  // too.
  EXPECT_EQ(s->cubical_map->faces[LX_FACE_FRONT].filter, LX_FILTER_BILINEAR);
  // The spherical map's texture is procedural: reported, disabled, not linked.
  EXPECT_EQ(vx_reports::count("ERR_BDF_SPHENVMAP_3D"), 1);
  ASSERT_NE(s->spherical_map, nullptr);
  EXPECT_EQ(s->spherical_map->enabled, 0);
  EXPECT_EQ(s->spherical_map->texture, nullptr);
  ASSERT_TRUE(s->reflection_map && s->reflection_map->image.image);
  EXPECT_EQ(s->reflection_map->image.filter, LX_FILTER_POINTSAMPLE);
  ASSERT_NE(s->render_model, nullptr);
  EXPECT_EQ(s->render_model->mode, LX_CODE_INTERIOR);
  // The file gives three coordinates, 1 2 3; the fourth has to be supplied as 1 by the reader.
  EXPECT_EQ(s->render_model->vanishing_point[3], 1.0f);
  const LdSurfTxtr* l = s->layers;
  ASSERT_NE(l, nullptr);
  EXPECT_STREQ(l->name, "layer 1");
  EXPECT_EQ(l->enabled, 0);
  EXPECT_EQ(l->u_scale, 0.5f);
  EXPECT_EQ(l->u_offset, 0.125f);
  EXPECT_EQ(l->modulate, LX_MOD_DIFFUSE);
  EXPECT_EQ(l->mix[LX_LM_REFLECT], 0.5f);
  EXPECT_EQ(l->blend_mask[2], LX_LAYER_ALPHACHAN);
  EXPECT_EQ(l->source[4 + LX_LS_BUMPU], LX_LAYER_ALPHACHAN);
  // Only one matrix is stored for the layer, so its inverse has to be computed while reading.
  ASSERT_TRUE(l->matrix && l->inverse);
  EXPECT_EQ(l->matrix->m[0][0], 2.0f);
  EXPECT_EQ(l->matrix_class, 2);
  // The stored colour 1 0.5 0 0 becomes bytes in reverse order: red 1 lands in entry 3 as 255, and
  // green 0.5 in entry 2 as 127, since 127.5 is cut off and not rounded up.
  EXPECT_EQ(l->matte_colour[3], 255);
  EXPECT_EQ(l->matte_colour[2], 127);
  // Two blocks name this texture, but the spherical map's link was refused, so only the layer may
  // count as a user.
  EXPECT_EQ(lookup_texture("default")->user_count, 1);
}

TEST_F(Surface_Bdf_Files, SurfacesGoThroughTheContainerAndBack) {
  const float rgb[3] = {0.25f, 0.5f, 0.75f}, two = 2.0f;
  ASSERT_EQ(Lx_Surface("red", Lt_COLOR, Lt_RGB, rgb, Lt_CMDSEP, Lt_TEXTURE, "grain", Lt_TEXTURELINK, "default",
                       Lt_VSCALE, &two, Lt_CMDSEP, Lt_CHROME, Lt_ENABLED, Lt_ON, Lt_CMDEND),
            0);
  const std::string file = path("s.bdf");
  ASSERT_EQ(write(file), 0) << keys();
  ASSERT_EQ(read(file), 0) << keys();
  // The original "red" still exists during the read, so the surface read back gets a numbered name
  // and the two can be compared.
  ASSERT_NE(lookup_surface("red#2"), nullptr);
  EXPECT_EQ(LX_Compare_Surfaces("red", "red#2"), 1);
  ASSERT_NE(lookup_surface("red#2")->layers, nullptr);
  // A scale of 2 is kept as its reciprocal, 0.5. Had the write or the read inverted it once more,
  // 2 would come back.
  EXPECT_EQ(lookup_surface("red#2")->layers->v_scale, 0.5f);
}

}  // namespace surface_bdf_files
