// Animation controllers and channel trees in binary scene files: a camera's
// channels and shared controllers written, read into a fresh scene and
// written again byte for byte; the key bits and presence rules an
// independent dump sees; renamed controllers staying linked; and damaged
// blocks (unknown codes, orphan packets, wrong lengths, truncation).
#include <string>
#include <vector>

#include "bdf_files_support.h"
#include "toolkit/animation/anim_records.h"
#include "toolkit/animation/keyframe_list.h"
#include "toolkit/runtime/api/lx_bdf.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/light_record.h"

namespace anim_bdf {

using namespace bdf_files;
using vx_reports::count;

// Joins the keys of the kept reports into a failure message, so that a status that does not match
// shows what was reported along with it.
std::string keys() { return vx_reports::key_list(vx_reports::Join::blank_between); }

// Lights, cameras and animation.
constexpr std::int32_t kKinds = 0x10 | 0x80 | 0x8000;

// Status starts at -1, which no test expects, so a call that never sets it cannot pass for a
// success (0) or a failed read (1).
int read(const std::string& file) {
  int status = -1;
  std::int32_t mask = kKinds;
  Lx_BDF_Read(file.c_str(), &status, Lt_SELECTMASK, &mask, Lt_CMDEND);
  return status;
}

// Selects the same kinds as read(), so a round trip covers the same records both ways. The
// confirmation of overwrites is turned off, as a test has nobody to answer it.
int write(const std::string& file) {
  int status = -1;
  std::int32_t mask = kKinds;
  Lx_BDF_Write(file.c_str(), &status, Lt_SELECTMASK, &mask, Lt_CMDSEP, Lt_CONFIRM, Lt_OVERWRITES, Lt_ENABLED, Lt_OFF,
               Lt_CMDEND);
  return status;
}

// Looks the camera up on each call instead of keeping a pointer, so it also serves after a test
// has reset the scene.
Camera_Type* default_camera() { return LX_Camera_Of(lookup_name(&curr_scene->cameras, "default")); }

// The new controller is not linked to a channel here; LX_Anim_Assign_Controller() does that. A
// test may also leave it unlinked, just to occupy a name.
Comm_Type* controller(const char* name, LdToken type) {
  Comm_Type* node = LX_Alloc_AnimController_Node(name);
  LX_Controller_Of(node)->type = type;
  return node;
}

// Makes a key with a single number as its value. A caller that wants another kind of value, such
// as a rotation, has to replace value_kind on the returned key.
LX_AnimKeyframe_Node* key(Comm_Type* c, int time, float value) {
  LX_AnimController_Struct* s = LX_Controller_Of(c);
  LX_AnimKeyframe_Node* k = LX_Alloc_AnimKeyframe_Node(s, time, &s->first_key);
  k->value_kind = Lt_VALUE;
  k->value[0] = value;
  return k;
}

// The chain decides where the channel hangs, while parent and kind record what it belongs to. The
// caller must keep the two in agreement: a channel put in &transform->children names transform as
// its parent, with Lt_ANIMCHAN.
Comm_Type* channel(Comm_Type** chain, const char* name, LdToken type, void* parent, LdToken kind) {
  Comm_Type* node = LX_Alloc_AnimChannel_Node(name, chain);
  LX_AnimChannel_Struct* ch = LX_Channel_Of(node);
  ch->type = type;
  ch->parent = parent;
  ch->parent_kind = kind;
  return node;
}

// The default camera with a position tree whose X and Y share a TCB
// controller, a noise roll, and a rotation key with every field set.
void build_scene() {
  // Channels directly below the camera take the scene node as their parent, not the Camera_Type
  // that default_camera() returns, so both are needed here.
  Comm_Type* cam = lookup_name(&curr_scene->cameras, "default");
  Comm_Type** chain = &default_camera()->anim_channels;
  // The tree below the camera is Transform with Position (holding X and Y) and Rotation under it,
  // and Roll beside Transform in the camera's own chain.
  Comm_Type* transform = channel(chain, "Transform", Lt_TRANSFORM, cam, Lt_CAMERA);
  Comm_Type* position = channel(&transform->children, "Position, XYZ", Lt_TRANSLATE, transform, Lt_ANIMCHAN);
  Comm_Type* x = channel(&position->children, "X", Lt_XTRANSLATE, position, Lt_ANIMCHAN);
  Comm_Type* y = channel(&position->children, "Y", Lt_YTRANSLATE, position, Lt_ANIMCHAN);
  LX_Channel_Of(y)->lock_axis = 1;
  Comm_Type* shared = controller("shared", Lt_KFTCB);
  LX_AnimKeyframe_Node* k = key(shared, 0, 1.5f);
  // Continuity is left alone, so that the written file can show that only the values that are set
  // get a float.
  k->tension = 0.5f;
  k->bias = -0.25f;
  k->flags = 8 | 2;
  key(shared, 4800, -3.0f)->ease_to = 0.75f;
  LX_Anim_Assign_Controller(x, shared);
  LX_Anim_Assign_Controller(y, shared);
  EXPECT_EQ(Lx_Light("lamp", Lt_CMDEND), 0);
  Comm_Type* lamp = lookup_name(&curr_scene->lights, "lamp");
  // A third user of the controller, below a light instead of the camera: the sharing has to
  // survive across owners, and the reference count becomes 3.
  LX_Anim_Assign_Controller(channel(&LX_Light_Of(lamp)->anim_channels, "Lamp X", Lt_XTRANSLATE, lamp, Lt_LIGHT),
                            shared);
  Comm_Type* roll = channel(chain, "Roll", Lt_ROLL, cam, Lt_CAMERA);
  Comm_Type* noise = controller("noisy", Lt_NOISE);
  LX_Controller_Of(noise)->random_seed = 77;
  LX_Controller_Of(noise)->intensity = 3.0f;
  LX_Anim_Assign_Controller(roll, noise);
  Comm_Type* turn = controller("turn", Lt_KFLINEAR);
  LX_AnimKeyframe_Node* r = key(turn, 160, 0.0f);
  // key() marked this as a plain value, so the kind is replaced before the rotation fields count.
  r->value_kind = Lt_QUATVALUE;
  // A unit quaternion (0.36 + 0.64 = 1) that agrees with the axis and angle set next: a half angle
  // with cosine 0.8 gives 2 * acos(0.8) = 1.287 about y.
  r->rotation = {0.0, 0.6, 0.0, 0.8};
  r->axis = {0.0f, 1.0f, 0.0f};
  r->angle = 1.287;
  r->rotation_forms = 3;
  r->in_tangent[0] = 0.25;
  r->out_tangent[3] = -0.5;
  r->in_tangent_type = Lt_LINEAR;
  r->out_tangent_type = Lt_FAST;
  LX_Anim_Assign_Controller(channel(&transform->children, "Rotation, Quaternion", Lt_QUATROTATE, transform,
                                    Lt_ANIMCHAN),
                            turn);
}

using Anim_Bdf = Bdf_Test;

// Equal bytes alone would not prove the round trip, since a field dropped by the writer would be
// missing from both files. The test therefore also checks the first file through the dump tool and
// the scene field by field after reading.
TEST_F(Anim_Bdf, ControllersAndChannelTreesSurviveByteForByte) {
  build_scene();
  const std::string first = path("first.bdf");
  ASSERT_EQ(write(first), 0) << keys();

  // What an independent reader sees of the key bits and the TCB floats.
  const std::string listing_path = path("first.txt");
  ASSERT_EQ(run_tool({"dump", first}, listing_path), 0);
  const std::string listing = read_text(listing_path);
  // Tension 0.5 and bias -0.25 (bits 0x0020 | 0x0080), key flag 8 as
  // 0x0400, value lock 0x0002: 0x04A2; the 2510 packet carries two floats.
  EXPECT_NE(listing.find("hex 2511 000003000300a204"), std::string::npos) << listing;
  // These are little-endian floats: 0000003f is 0x3F000000, or 0.5, and 000080be is 0xBE800000, or
  // -0.25. Continuity is 0 and has no float between them.
  EXPECT_NE(listing.find("hex 2510 0000003f000080be"), std::string::npos) << listing;

  // Empties the scene, so that what the lookups find from here on came from the file. Pointers
  // taken before this point must not be used again.
  Lx_Reset();
  Lx_Initialize(nullptr, nullptr);
  ASSERT_EQ(read(first), 0) << keys();
  Comm_Type* shared = find_anim_controller("shared");
  ASSERT_NE(shared, nullptr);
  LX_AnimController_Struct* c = LX_Controller_Of(shared);
  // Every channel holds its reference: deleting one leaves the others'.
  EXPECT_EQ(c->references, 3);
  Comm_Type* lamp = lookup_name(&curr_scene->lights, "lamp");
  ASSERT_NE(lamp, nullptr);
  ASSERT_NE(LX_Light_Of(lamp)->anim_channels, nullptr);
  // The parent must be the lamp node of the new scene, so the reader has to restore the link and
  // not just the channel.
  EXPECT_EQ(LX_Channel_Of(LX_Light_Of(lamp)->anim_channels)->parent, lamp);
  EXPECT_EQ(c->type, Lt_KFTCB);
  const LX_AnimKeyframe_Node* k = c->first_key;
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->tension, 0.5f);
  EXPECT_EQ(k->bias, -0.25f);
  EXPECT_EQ(k->continuity, 0.0f);
  EXPECT_EQ(k->flags, 8u | 2u);
  EXPECT_EQ(k->next->ease_to, 0.75f);
  EXPECT_EQ(LX_Controller_Of(find_anim_controller("noisy"))->random_seed, 77);
  Comm_Type* y = find_anim_channel("Y");
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(LX_Channel_Of(y)->lock_axis, 1);
  EXPECT_EQ(LX_Channel_Of(y)->parent, find_anim_channel("Position, XYZ"));
  EXPECT_EQ(LX_Channel_Of(default_camera()->anim_channels)->parent, lookup_name(&curr_scene->cameras, "default"));

  const std::string second = path("second.bdf");
  ASSERT_EQ(write(second), 0) << keys();
  EXPECT_EQ(read_bytes(first), read_bytes(second));
  const std::string second_listing = path("second.txt");
  ASSERT_EQ(run_tool({"dump", second}, second_listing), 0);
  // Reached even when the byte comparison fails, and then shows the difference as readable
  // packets.
  EXPECT_EQ(listing, read_text(second_listing));

  // One channel gone, the shared controller still serves the other.
  LX_Delete_Single_AnimChannel_Node(find_anim_channel("X"), nullptr);
  // The count falls from 3 to 2, so the controller and its keys must still be there for Y and Lamp
  // X.
  EXPECT_EQ(c->references, 2);
  EXPECT_EQ(c->first_key->value[0], 1.5f);
}

// Feeds the reader packets written by hand, so it is tested apart from the writer. Each 2473
// packet starts a key, here at times 0 and 100, and the packets after it belong to that key.
TEST_F(Anim_Bdf, KeyBitsAndPresence) {
  const std::string file = tool_file("bits.bdf", R"(
block 1110
  string 2462 "ctl"
  short 2512 2 0 0
  long 2473 0
  short 2513 0
  short 2511 0 3 3 1184
  float 2510 0.5 -0.25
  long 2473 100
  double 2478 0.005
  vertex 2477 0 0 0.00005
  quat 2475 0 0 0 1
  short 2513 0
end 1111
endmarker
)");
  ASSERT_EQ(read(file), 0) << keys();
  const LX_AnimController_Struct* c = LX_Controller_Of(find_anim_controller("ctl"));
  const LX_AnimKeyframe_Node* k = c->first_key;
  // 0x0400 | 0x0020 | 0x0080 = 1184: key flag 8, tension and bias.
  EXPECT_EQ(k->flags, 8u);
  EXPECT_EQ(k->tension, 0.5f);
  EXPECT_EQ(k->bias, -0.25f);
  // The key at time 0 has no value packet, so its kind stays null.
  EXPECT_EQ(k->value_kind, nullptr);
  // A small angle and axis are no angle-axis kind; the quaternion decides.
  EXPECT_EQ(k->next->value_kind, Lt_QUATVALUE);
}

TEST_F(Anim_Bdf, RenamedControllerStaysLinked) {
  // Takes the name before the read, so the controller of the same name in the file has to get
  // another one.
  controller("ctl", Lt_KFLINEAR);
  const std::string file = tool_file("rename.bdf", R"(
block 1110
  string 2462 "ctl"
  short 2512 0 0 0
  long 2473 0
  vertex 2474 4 0 0
  short 2513 1
end 1111
block 1026
  string 16 "default"
  block 1114
    short 19 5
    string 18 "default"
    string 2498 "Field"
    short 2499 19
    string 2462 "ctl"
  end 1115
end 1027
endmarker
)");
  ASSERT_EQ(read(file), 0) << keys();
  Comm_Type* field = find_anim_channel("Field");
  ASSERT_NE(field, nullptr);
  Comm_Type* linked = LX_Channel_Of(field)->controller;
  ASSERT_NE(linked, nullptr);
  EXPECT_STRNE(linked->name, "ctl");
  // The scene's own "ctl" has no keys, so a first value of 4 shows that the channel is linked to
  // the controller from the file.
  EXPECT_EQ(LX_Controller_Of(linked)->first_key->value[0], 4.0f);
}

TEST_F(Anim_Bdf, DamagedBlocks) {
  struct Case {
    const char* what;
    const char* listing;
    int status;
    const char* key;
  };
  // Status 0 marks damage the reader passes over, status 1 damage that fails the read; a null key
  // means that only the status is checked. In the TCB case bits 32 (0x0020, tension) call for one
  // float but the packet carries two. In the last case the count 0010 is 16 or 4096 depending on
  // byte order, above the three bytes that follow either way.
  const Case cases[] = {
      {"value before its key", R"(
block 1110
  string 2462 "a"
  vertex 2474 1 2 3
  long 2473 0
end 1111
endmarker)", 0, "ERR_BDF_ANIM_ORPHAN"},
      {"tcb floats disagreeing with the bits", R"(
block 1110
  string 2462 "b"
  long 2473 0
  short 2511 0 3 3 32
  float 2510 0.5 0.5
end 1111
endmarker)", 1, "ERR_BDF_BADCNT"},
      {"unknown channel type", R"(
block 1026
  string 16 "default"
  block 1114
    string 2498 "c"
    short 2499 99
  end 1115
end 1027
endmarker)", 1, "ERR_BDF_BADCODE"},
      {"unknown parent kind", R"(
block 1026
  string 16 "default"
  block 1114
    short 19 42
  end 1115
end 1027
endmarker)", 1, "ERR_BDF_BADCODE"},
      {"missing parent channel skips the block", R"(
block 1026
  string 16 "default"
  block 1114
    short 19 6
    string 18 "nowhere"
    string 2498 "lost"
    short 2499 4
  end 1115
  block 1114
    string 2498 "kept"
    short 2499 19
  end 1115
end 1027
endmarker)", 0, nullptr},
      {"truncated controller", R"(
block 1110
  string 2462 "t"
  long 2473 0
)", 1, nullptr},
      {"string past its packet", R"(
block 1110
  hex 2462 0010414243
end 1111
endmarker)", 1, nullptr},
  };
  // The files are made with one run of the tool.
  std::vector<Tool_File> listings;
  for (const Case& c : cases) listings.push_back({"damaged" + std::to_string(listings.size()) + ".bdf", c.listing, {}});
  const std::vector<std::string> files = tool_files(listings);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Case& c = cases[i];
    // Only the reports are cleared between cases. The scene is kept, because the checks after the
    // loop look for channels that one of the cases left in it.
    vx_reports::reports().clear();
    EXPECT_EQ(read(files[i]), c.status) << c.what << ": " << keys();
    if (c.key) EXPECT_GE(count(c.key), 1) << c.what << ": " << keys();
  }
  // "kept" comes after the skipped block inside the same camera block, so skipping must stop at
  // the end of the damaged block and not drop the rest.
  EXPECT_NE(find_anim_channel("kept"), nullptr);
  EXPECT_EQ(find_anim_channel("lost"), nullptr);
}

}  // namespace anim_bdf
