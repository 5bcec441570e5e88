// Statistics by owner kind, the adjacent-key search and its filters, frame
// rates the tick rate divides, and the channel listing's shape.
#include <cstdio>
#include <string>

#include "tests/toolkit/animation/anim_support.h"
#include "toolkit/animation/anim_statistics.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/surface_record.h"

namespace anim_test {
namespace {

using AnimStatistics = AnimTest;

// Hangs a channel at the tail of the chain, gives it a linear controller with the listed keys, and
// returns the channel so that a test can set further fields. The chain stays the caller's to
// delete.
Comm_Type* keyed(Comm_Type** chain, LdToken type, void* parent, LdToken kind,
                 std::initializer_list<std::pair<int, float>> keys) {
  Comm_Type* ch = make_channel(chain, type, parent, kind);
  LX_Anim_Assign_Controller(ch, make_controller(Lt_KFLINEAR, keys));
  return ch;
}

// The counts are of keys, not of channels or controllers. The translation's children hold 3 and 2
// keys, which gives 5 for instances, and with 1 surface key and 2 texture layer keys the total is
// 8.
TEST_F(AnimStatistics, CountsByOwnerKind) {
  LX_AnimStatistics s;
  LX_AnimRetrieveStatistics(&s);
  // Without keys the range comes back inverted, earliest above latest, so a caller has to check
  // the total before using it.
  EXPECT_EQ(s.earliest, 268435455);
  EXPECT_EQ(s.latest, -999999);
  EXPECT_EQ(s.total, 0);

  int owner = 0;  // any address will do as an owner
  Comm_Type* chain = nullptr;
  Comm_Type* xyz = make_channel(&chain, Lt_TRANSLATE, &owner, Lt_INSTANCE);
  // The direct parent of these keyed channels is another channel, yet their keys count for the
  // instance that owns the top of the tree.
  LX_Anim_Assign_Controller(make_child(xyz, Lt_XTRANSLATE), make_controller(Lt_KFLINEAR, {{-50, 0}, {0, 1}, {900, 2}}));
  LX_Anim_Assign_Controller(make_child(xyz, Lt_YTRANSLATE), make_controller(Lt_KFLINEAR, {{10, 0}, {20, 1}}));
  Comm_Type* surface_chain = nullptr;
  keyed(&surface_chain, Lt_FOV, &owner, Lt_SURFACE, {{0, 1}});
  int layer = 0;
  Comm_Type* layered = keyed(&surface_chain, Lt_FOV, &owner, Lt_SURFACE, {{0, 1}, {5, 2}});
  // The texture layer outranks the surface: both channels have Lt_SURFACE as parent kind, but the
  // 2 keys of this one go to texture_layers and only the other's single key to surfaces.
  LX_Channel_Of(layered)->texture_layer = &layer;
  Comm_Type* noise_chain = nullptr;
  Comm_Type* noisy = make_channel(&noise_chain, Lt_ROLL, &owner, Lt_CAMERA);
  // A noise controller without keys adds to the noise count alone, so the camera count stays 0
  // although a camera channel carries it.
  Comm_Type* noise = make_controller(Lt_NOISE, {});
  LX_Anim_Assign_Controller(noisy, noise);

  LX_AnimRetrieveStatistics(&s);
  EXPECT_EQ(s.instances, 5);
  EXPECT_EQ(s.surfaces, 1);
  EXPECT_EQ(s.texture_layers, 2);
  EXPECT_EQ(s.total, 8);
  EXPECT_EQ(s.cameras, 0);
  EXPECT_EQ(s.noise, 1);
  EXPECT_EQ(s.earliest, -50);
  EXPECT_EQ(s.latest, 900);
  // The chains hang from local variables and not from a scene object, so each is deleted by hand.
  LX_Delete_AnimChannel_Nodes(&chain);
  LX_Delete_AnimChannel_Nodes(&surface_chain);
  LX_Delete_AnimChannel_Nodes(&noise_chain);
}

// Instance keys lie at 0, 50, 100 and 150 for the rotation and at 90 and 120 for the translation.
// The one camera key is at 60, and since its parent pointer is the instance, only the parent kind
// sets it apart.
TEST_F(AnimStatistics, AdjacentKeys) {
  Comm_Type* instance = create_null_instance("box");
  Comm_Type** chain = &LX_Instance_Of(instance)->anim_channels;
  Comm_Type* euler = make_channel(chain, Lt_EULERROTATE, instance, Lt_INSTANCE);
  LX_Anim_Assign_Controller(make_child(euler, Lt_YROTATE), make_controller(Lt_KFLINEAR, {{0, 0}, {50, 1}, {100, 2}, {150, 3}}));
  keyed(chain, Lt_XTRANSLATE, instance, Lt_INSTANCE, {{90, 0}, {120, 1}});
  Comm_Type* camera_chain = nullptr;
  keyed(&camera_chain, Lt_FOV, instance, Lt_CAMERA, {{60, 45}});

  // The found time serves as both the expected return value and the expected content of the time
  // argument. 268435455 means that no key qualifies.
  struct Case {
    const char* what;
    LdToken* direction;
    std::int32_t flags;
    std::int32_t from;
    std::int32_t found;
  };
  // The start time itself never matches: from 100, a key of the rotation, the search goes on to 50
  // or 150. An owner flag without a channel flag admits every channel type, so the nearer 90 and
  // 120 of the translation win.
  const Case cases[] = {
      {"previous, rotations", &Lt_PREVIOUS, LX_ADJ_INSTANCES | LX_ADJ_ROTATIONS, 100, 50},
      {"next, rotations", &Lt_NEXT, LX_ADJ_INSTANCES | LX_ADJ_ROTATIONS, 100, 150},
      {"next, every channel", &Lt_NEXT, LX_ADJ_INSTANCES, 100, 120},
      {"previous, every channel", &Lt_PREVIOUS, LX_ADJ_INSTANCES, 100, 90},
      {"translations only", &Lt_PREVIOUS, LX_ADJ_INSTANCES | LX_ADJ_TRANSLATIONS, 100, 90},
      {"scales only: none", &Lt_NEXT, LX_ADJ_INSTANCES | LX_ADJ_SCALES, 100, 268435455},
      {"after the last key", &Lt_NEXT, LX_ADJ_ALL_KINDS, 150, 268435455},
      {"cameras", &Lt_NEXT, LX_ADJ_CAMERAS, 0, 60},
      {"every kind", &Lt_PREVIOUS, LX_ADJ_ALL_KINDS, 70, 60},
      {"lights only: none", &Lt_NEXT, LX_ADJ_LIGHTS, 0, 268435455},
  };
  for (const Case& c : cases) {
    std::int32_t time = c.from;
    EXPECT_EQ(LX_Anim_Find_Adjacent_Key(*c.direction, &time, c.flags), c.found) << c.what;
    // A failed search leaves the caller's time as it was, and a successful one overwrites it with
    // the key's time.
    EXPECT_EQ(time, c.found == 268435455 ? c.from : c.found) << c.what;
  }
  LX_Delete_AnimChannel_Nodes(&camera_chain);
}

TEST(FrameRate, NearestDivisorOf4800) {
  // Rates below 1 become 1 and rates above 4800 become 4800. Between divisors the nearer wins, as
  // 3000 is 600 from 2400 but 1800 from 4800. A tie goes up: 7 lies between 6 and 8 and becomes 8.
  const std::pair<std::int32_t, std::int32_t> rates[] = {{0, 1},     {-3, 1},    {5000, 4800}, {30, 30},
                                                         {29, 30},   {26, 25},   {23, 24},     {3000, 2400},
                                                         {4000, 4800}, {7, 8},   {1, 1},       {4800, 4800}};
  for (const auto& [given, wanted] : rates) {
    std::int32_t rate = given;
    // The return value is the rate as it was passed in; the corrected one is written through the
    // pointer.
    EXPECT_EQ(Lx_ValidateFrameRate(&rate), given);
    EXPECT_EQ(rate, wanted) << given;
  }
}

TEST_F(AnimStatistics, ListingShape) {
  Comm_Type* owner = create_null_instance("box");
  Comm_Type* chain = nullptr;
  Comm_Type* top = make_channel(&chain, Lt_TRANSLATE, owner, Lt_INSTANCE, "Position");
  Comm_Type* x = make_child(top, Lt_XTRANSLATE);
  LX_Anim_Assign_Controller(x, make_controller(Lt_KFLINEAR, {{0, 1.5f}}));
  std::FILE* file = std::tmpfile();
  Lv_more_printf_file_handle = file;
  LX_ListAnimChannelData(0, chain);
  // The handle is global, so it is cleared before the file is closed and no later output can reach
  // a closed stream.
  Lv_more_printf_file_handle = nullptr;
  std::rewind(file);
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, file)) text += buffer;
  std::fclose(file);
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // listing begins with the channel line.
  EXPECT_EQ(text.rfind("\n\t\tChannel: \"Position\"", 0), 0u) << text;
  EXPECT_NE(text.find("\t\t\tChild Channel: \""), std::string::npos) << text;
  EXPECT_NE(text.find("Inherit transform flag is on\n"), std::string::npos);
  EXPECT_NE(text.find("Single value = 1.5\n"), std::string::npos);
  EXPECT_NE(text.find("Time = 0 (1/4800 second in 'ticks')\n"), std::string::npos);
  // This line comes from the top channel, since only its X child was given a controller.
  EXPECT_NE(text.find("No animation controller has been assigned\n"), std::string::npos);
  EXPECT_NE(text.find("Parent node: \"box\", type = "), std::string::npos) << text;
  LX_Delete_AnimChannel_Nodes(&chain);
}

}  // namespace
}  // namespace anim_test
