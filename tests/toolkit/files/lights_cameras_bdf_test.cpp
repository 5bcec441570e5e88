// Lights (with their shadow maps) and cameras in binary scene files: a
// scene written and read back into a fresh scene and into itself (the
// built-in "defaultambient" and "default" take the values, other names are
// made unique with their attachments following), internal lights left
// out, drtparams of files before version 1.4, and damaged blocks that
// leave nothing behind.
#include <cstring>
#include <string>
#include <vector>

#include "bdf_files_support.h"
#include "toolkit/files/bdf_header.h"
#include "toolkit/runtime/api/lx_bdf.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/shadowmap_list.h"

// A named namespace: the test binary is built in one unit with its neighbours.
namespace lights_cameras_bdf {

using namespace bdf_files;
using vx_reports::count;
using vx_reports::reports;

std::string keys() { return vx_reports::key_list(vx_reports::Join::blank_between); }

// Instances (the test codec), lights and cameras.
constexpr std::int32_t kKinds = 0x4 | 0x10 | 0x80;

int read(const std::string& file) {
  int status = -1;
  std::int32_t mask = kKinds;
  Lx_BDF_Read(file.c_str(), &status, Lt_SELECTMASK, &mask, Lt_CMDEND);
  return status;
}

int write(const std::string& file) {
  int status = -1;
  std::int32_t mask = kKinds;
  Lx_BDF_Write(file.c_str(), &status, Lt_SELECTMASK, &mask, Lt_CMDSEP, Lt_CONFIRM, Lt_OVERWRITES, Lt_ENABLED, Lt_OFF,
               Lt_CMDEND);
  return status;
}

Comm_Type* light_node(const char* name) { return lookup_name(&curr_scene->lights, name); }
LX_Light_Struct* light(const char* name) {
  Comm_Type* n = light_node(name);
  return n ? LX_Light_Of(n) : nullptr;
}
Camera_Type* camera(const char* name) {
  Comm_Type* n = lookup_name(&curr_scene->cameras, name);
  return n ? LX_Camera_Of(n) : nullptr;
}

std::string names(const LX_Node_List& list) {
  std::string all;
  for (Comm_Type* n = list.head; n; n = n->next) all += std::string(n->name) + " ";
  return all;
}

class Lights_Cameras_Bdf : public Bdf_Test {
 protected:
  void make_scene() {
    ASSERT_NE(create_null_instance("rig"), nullptr);
    ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "rig", Lt_INSTANCE, "world", Lt_CMDEND), 0);
    const LdVector from{0, 0, 10}, lamp{1, 2, 3}, y{0, 0, 1};
    const float window[2] = {4, 3}, offset[2] = {0.5f, -0.5f}, colour[3] = {0.5f, 0.25f, 1}, cutoff = 30,
                ambient = 0.3f;
    const std::int32_t size = 256;
    ASSERT_EQ(Lx_Camera("cam", Lt_LOOKFROM, &from, Lt_CMDSEP, Lt_WINDOW, window, Lt_CMDSEP, Lt_SUBPIXELOFFSET, offset,
                        Lt_CMDSEP, Lt_INVERT, Lt_ATTACH, Lt_INSTANCE, "rig", Lt_YPOINT, &y, Lt_CMDEND),
              0)
        << keys();
    ASSERT_EQ(set_camera_viewport(camera("cam"), 0.1f, 0.2f, 0.6f, 0.9f), 0);
    ASSERT_EQ(Lx_Attach(Lt_CAMERA, "cam", Lt_INSTANCE, "rig", Lt_CMDEND), 0);
    ASSERT_EQ(Lx_Light("spot", Lt_MODEL, Lt_SPOT, Lt_CMDSEP, Lt_CUTOFF, &cutoff, Lt_CMDSEP, Lt_SHINEFROM, &lamp,
                       Lt_CMDSEP, Lt_COLOR, Lt_RGB, colour, Lt_CMDSEP, Lt_SHADOWMAP, "m", Lt_SHADOWMAPFILENAME,
                       "m.map", Lt_SHADOWMAPSIZE, &size, Lt_USECAMERA, "cam", Lt_CMDEND),
              0)
        << keys();
    trans_matrix(light_node("spot")->matrix, 5, 6, 7, 0);
    ASSERT_EQ(Lx_Attach(Lt_LIGHT, "spot", Lt_INSTANCE, "rig", Lt_CMDEND), 0);
    ASSERT_EQ(Lx_Light("LUMORA___RDLinternal", Lt_CMDEND), 0);
    ASSERT_EQ(Lx_Light("defaultambient", Lt_INTENSITY, &ambient, Lt_CMDEND), 0);
  }

  // The scene of make_scene as read back under the names given.
  void expect_scene(const char* spot_name, const char* cam_name, const char* rig_name) {
    const LX_Light_Struct* s = light(spot_name);
    ASSERT_NE(s, nullptr) << names(curr_scene->lights);
    EXPECT_EQ(s->type, Lt_SPOT);
    EXPECT_EQ(s->cutoff, 30.0f);
    EXPECT_EQ(s->location.z, 3.0f);
    EXPECT_EQ(s->colour.g, 0.25f);
    EXPECT_EQ(light_node(spot_name)->matrix->m[3][2], 7.0f);
    ASSERT_TRUE(s->attached && s->attached_instance);
    EXPECT_STREQ(s->attached_instance->name, rig_name);
    const LX_Shadowmap_Node* m = lookup_shadowmap_node("m", s);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->file_name, "m.map");
    EXPECT_EQ(m->params.resolution, 256);
    ASSERT_NE(m->camera, nullptr);
    EXPECT_STREQ(m->camera->name, cam_name);
    EXPECT_NE(lookup_shadowmap_node("default", s), nullptr);

    const Camera_Type* c = camera(cam_name);
    ASSERT_NE(c, nullptr) << names(curr_scene->cameras);
    EXPECT_EQ(c->look_from.z, 10.0f);
    EXPECT_EQ(c->window_width, 4.0f);
    EXPECT_EQ(c->window_height, 3.0f);
    ASSERT_NE(c->viewport, nullptr);
    EXPECT_EQ(c->viewport->lower_left_y, 0.2f);
    EXPECT_EQ(c->viewport->upper_right_x, 0.6f);
    ASSERT_NE(c->drtparams, nullptr);
    EXPECT_EQ(c->drtparams->values[1], -0.5f);
    EXPECT_EQ(c->drtparams->values[7], 8.0f);
    ASSERT_NE(c->inversion, nullptr);
    EXPECT_EQ(c->inversion->y_point.z, 1.0f);
    ASSERT_NE(c->inversion->node, nullptr);
    EXPECT_STREQ(c->inversion->node->name, rig_name);
    ASSERT_TRUE(c->attached && c->attached_instance);
    EXPECT_STREQ(c->attached_instance->name, rig_name);
    EXPECT_EQ(light("defaultambient")->intensity, 0.3f);
    EXPECT_EQ(light("LUMORA___RDLinternal"), nullptr);
  }
};

TEST_F(Lights_Cameras_Bdf, ASceneReadBackIntoAFreshSceneAndIntoItself) {
  make_scene();
  const std::string file = path("scene.bdf");
  ASSERT_EQ(write(file), 0) << keys();
  EXPECT_EQ(dump(file, scratch()).find("LUMORA___RDL"), std::string::npos) << "internal lights are never written";

  Lx_Reset();
  Lx_Initialize(nullptr, nullptr);
  vx_reports::start_capture();
  ASSERT_EQ(read(file), 0) << keys();
  expect_scene("spot", "cam", "rig");
  EXPECT_EQ(names(curr_scene->lights), "defaultambient spot ");
  EXPECT_EQ(names(curr_scene->cameras), "default cam ");

  // Into itself: the built-in light and camera take the values again,
  // everything else comes in beside what is there, under new names.
  light("defaultambient")->intensity = 1.0f;
  ASSERT_EQ(read(file), 0) << keys();
  EXPECT_EQ(names(curr_scene->lights), "defaultambient spot spot#2 ");
  EXPECT_EQ(names(curr_scene->cameras), "default cam cam#2 ");
  expect_scene("spot#2", "cam#2", "rig#2");
  expect_scene("spot", "cam", "rig");
}

TEST_F(Lights_Cameras_Bdf, ACameraWithTheOverwriteFlagReplacesItsNamesake) {
  const float twist = 12;
  ASSERT_EQ(Lx_Camera("cam", Lt_BDFOVERWRITE, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_TWIST, &twist, Lt_CMDEND), 0);
  const std::string file = path("cam.bdf");
  ASSERT_EQ(write(file), 0) << keys();
  camera("cam")->twist = 0;
  ASSERT_EQ(read(file), 0) << keys();
  EXPECT_EQ(names(curr_scene->cameras), "default cam ");
  EXPECT_EQ(camera("cam")->twist, 12.0f);
}

// The header's minor version: behind the text field, the magic and the
// major version, in the machine's byte order as the tool writes it.
void set_minor_version(const std::string& file, std::int16_t minor) {
  std::vector<unsigned char> bytes = read_bytes(file);
  std::memcpy(&bytes[LX_BDF_HEADER_TEXT_SIZE + 4], &minor, 2);
  write_bytes(file, bytes);
}

TEST_F(Lights_Cameras_Bdf, DrtparamsOfFilesBeforeVersion14) {
  const std::string old_file = tool_file("old.bdf", R"(
block 1026
  string 16 "old"
  float 2119 1 2 0.5 0 20 8
end 1027
endmarker
)");
  set_minor_version(old_file, 3);
  ASSERT_EQ(read(old_file), 0) << keys();
  const Camera_Type* c = camera("old");
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->drtparams, nullptr);
  const float expected[8] = {1, 2, 0, 0, 0.5f, 0, 20, 8};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(c->drtparams->values[i], expected[i]) << i;

  // The same packet in a current file is short of two values: refused.
  const std::string new_file = tool_file("new.bdf", R"(
block 1026
  string 16 "new"
  float 2119 1 2 0.5 0 20 8
end 1027
endmarker
)");
  EXPECT_EQ(read(new_file), 1);
  EXPECT_EQ(camera("new"), nullptr) << keys();
}

TEST_F(Lights_Cameras_Bdf, DamagedBlocksLeaveNothingBehind) {
  const std::vector<std::string> files = tool_files({
      // A shadow-map size packet of four bytes.
      {"size.bdf", "block 1022\n string 9 \"l\"\n block 1024\n  string 2092 \"m\"\n  hex 2353 01000200\n end 1025\n"
                   "end 1023\nendmarker\n", {}},
      // A light type packet cut short.
      {"type.bdf", "block 1022\n string 9 \"t\"\n hex 2077 01\nend 1023\nendmarker\n", {}},
      // A camera name that claims more bytes than its packet has.
      {"name.bdf", "block 1026\n hex 16 ff00000041\nend 1027\nendmarker\n", {}},
      // A fit type no camera has.
      {"fit.bdf", "block 1026\n string 16 \"f\"\n short 2106 99\nend 1027\nendmarker\n", {}},
  });
  for (const std::string& f : files) {
    reports().clear();
    EXPECT_EQ(read(f), 1) << f;
    EXPECT_FALSE(reports().empty()) << f;
  }
  EXPECT_EQ(names(curr_scene->lights), "defaultambient ");
  EXPECT_EQ(names(curr_scene->cameras), "default ");
}

}  // namespace lights_cameras_bdf
