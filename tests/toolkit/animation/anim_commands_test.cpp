// The animation commands: the scene-wide settings and their announcements,
// the channel command and inquiry, and the controller command and inquiry
// with their key selection and key edits.
#include <cmath>
#include <string>
#include <vector>

#include "tests/toolkit/animation/anim_support.h"
#include "toolkit/animation/channel_trees.h"
#include "toolkit/scene/hierarchy.h"

namespace anim_test {
namespace {

// Drives the animation commands and their inquiries through token lists and checks three things:
// the answers, the scene's or controller's own fields, and the reports captured on the way. A test
// usually gets a channel or controller node, edits it with one call and reads it back with
// another. Since a call can succeed and still report a recoverable error, return value and reports
// are checked separately, and keys() compared with "" shows that nothing was reported. The
// controller tests build on the same fixture and add an empty controller, seen both as a node and
// as its data.
class AnimCommands : public AnimTest {
 protected:
  void SetUp() override {
    // Capture starts after the base set-up, so reports made during that set-up are not captured.
    AnimTest::SetUp();
    vx_reports::start_capture(vx_reports::capture);
  }
  // An instance with its default channels; the channel of the type.
  Comm_Type* channel(LdToken type, const char* instance = "a") {
    // The instance and its channels are made on the first request alone, so one test can ask for
    // several channels of "a" and get them from the same set.
    if (!lookup_name(&curr_scene->instances, instance)) {
      create_null_instance(instance);
      Lx_AddDefaultAnimationChannels(Lt_INSTANCE, instance, Lt_ALL, Lt_CMDEND);
    }
    Comm_Type* found = nullptr;
    LX_FindAnimChannel(&found, LX_Lookup_Animation_Channel_Ptr(Lt_INSTANCE, instance), type);
    return found;
  }
  static std::string keys() { return vx_reports::key_list(vx_reports::Join::blank_between); }
};

// --- settings ------------------------------------------------------------

TEST_F(AnimCommands, SettingsStartWithTheirDefaults) {
  // Each variable starts with something other than its expected answer, so a setting the inquiry
  // leaves unanswered fails its check.
  LdInt length = 0, start = -1, end = 0, now = -1, rate = 0, step = 0;
  LdToken record = nullptr, controller = nullptr, in = nullptr;
  ASSERT_EQ(Lx_Inquire_Animation(Lt_LENGTH, &length, Lt_CMDSEP, Lt_STARTTIME, &start, Lt_CMDSEP, Lt_ENDTIME, &end,
                                 Lt_CMDSEP, Lt_CURRTIME, &now, Lt_CMDSEP, Lt_FRAMERATE, &rate, Lt_CMDSEP,
                                 Lt_FRAMESTEP, &step, Lt_CMDSEP, Lt_AUTORECORD, Lt_ENABLED, &record, Lt_CMDSEP,
                                 Lt_KEYRECORDOPTIONS, Lt_CTRLRTYPE, &controller, Lt_TANGENTTYPE, Lt_INTYPE, &in,
                                 Lt_CMDEND),
            0);
  // The length includes the end frame: at 4800 ticks a second and 30 frames a second a frame is
  // 160 ticks, and 16000 - 0 + 160 = 16160.
  EXPECT_EQ(length, 16160);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 16000);
  EXPECT_EQ(now, 0);
  EXPECT_EQ(rate, 30);
  EXPECT_EQ(step, 1);
  EXPECT_EQ(record, Lt_OFF);
  EXPECT_EQ(controller, Lt_KFBEZIER);
  EXPECT_EQ(in, Lt_SMOOTH);
  EXPECT_EQ(keys(), "");
}

TEST_F(AnimCommands, TimeChangesAreAnnouncedAfterTheCallRateChangesAtOnce) {
  std::vector<int> order;
  // The lambda captures nothing, so it can turn into a plain function pointer; it reaches this
  // test's vector through a static pointer, which needs no capture.
  static std::vector<int>* seen;
  seen = &order;
  auto note = [](int, int key, const void*, const void*) { seen->push_back(key); };
  Lx_Add_Client_Notification_Handler(note, 0, 0);
  LdInt start = 10, end = 900, now = 20, rate = 25, same_start = 10;
  ASSERT_EQ(Lx_Animation(Lt_CURRTIME, &now, Lt_CMDSEP, Lt_ENDTIME, &end, Lt_CMDSEP, Lt_FRAMERATE, &rate, Lt_CMDSEP,
                         Lt_STARTTIME, &start, Lt_CMDEND),
            0);
  // The rate stands third in the list, yet its number 3 comes first: it is announced while the
  // list is still being read, and the three time changes wait for the end of the call.
  EXPECT_EQ(order, (std::vector<int>{3, 5, 6, 4}));
  order.clear();
  // Both values equal the stored ones, and storing an equal value announces nothing.
  ASSERT_EQ(Lx_Animation(Lt_STARTTIME, &same_start, Lt_CMDSEP, Lt_FRAMERATE, &rate, Lt_CMDEND), 0);
  EXPECT_EQ(order, std::vector<int>{});
  // A failing call keeps what it stored and announces none of it.
  LdInt later = 30, zero = 0;
  // The list is worked through from left to right without rolling back: 30 is already stored as
  // the current time when the zero step is refused, and the step keeps its 1.
  EXPECT_NE(Lx_Animation(Lt_CURRTIME, &later, Lt_CMDSEP, Lt_FRAMESTEP, &zero, Lt_CMDEND), 0);
  EXPECT_EQ(order, std::vector<int>{});
  EXPECT_EQ(curr_scene->anim_current, 30);
  EXPECT_EQ(curr_scene->anim_frame_step, 1);
  EXPECT_TRUE(vx_reports::reported("ERR_BAD_POSNZ_LONG"));
  // Removed before `order` goes out of scope, because a later announcement would write through
  // `seen` into a dead vector.
  Lx_Remove_Client_Notification_Handler(note, 0, 0);
}

TEST_F(AnimCommands, RecordOptionsAreStoredAndAnswered) {
  LdInt order = 12;
  // One group of options runs on until Lt_CMDSEP, so the Euler order, tangent type, camera
  // translations and extrapolation all belong to Lt_KEYRECORDOPTIONS.
  ASSERT_EQ(Lx_Animation(Lt_KEYRECORDOPTIONS, Lt_EULERORDER, &order, Lt_TANGENTTYPE, Lt_INTYPE, Lt_SPLINE,
                         Lt_KEYFRAMETRANSLATIONSAS, Lt_CAMERA, Lt_MOTIONPATH, Lt_PREEXTRAPTYPE, Lt_LOOP, Lt_CMDSEP,
                         Lt_EVALSCENE, Lt_CMDSEP, Lt_AUTORECORD, Lt_ENABLED, Lt_ON, Lt_CMDEND),
            0);
  LdInt stored = 0;
  LdToken in = nullptr, camera = nullptr, instance = nullptr, before = nullptr, record = nullptr;
  ASSERT_EQ(Lx_Inquire_Animation(Lt_KEYRECORDOPTIONS, Lt_EULERORDER, &stored, Lt_TANGENTTYPE, Lt_INTYPE, &in,
                                 Lt_KEYFRAMETRANSLATIONSAS, Lt_CAMERA, &camera, Lt_KEYFRAMETRANSLATIONSAS,
                                 Lt_INSTANCE, &instance, Lt_PREEXTRAPTYPE, &before, Lt_CMDSEP, Lt_AUTORECORD,
                                 Lt_ENABLED, &record, Lt_CMDEND),
            0);
  // An order above the range is stored as its highest value, 12 becoming 11, whereas a negative
  // one is refused.
  EXPECT_EQ(stored, 11);
  EXPECT_EQ(in, Lt_SPLINE);
  EXPECT_EQ(camera, Lt_MOTIONPATH);
  // Translation recording is kept apart for cameras and instances: setting the camera's to a
  // motion path leaves the instances' at XYZ.
  EXPECT_EQ(instance, Lt_XYZ);
  EXPECT_EQ(before, Lt_LOOP);
  EXPECT_EQ(record, Lt_ON);
  // An option group with no option in it is accepted and reports nothing.
  EXPECT_EQ(Lx_Inquire_Animation(Lt_KEYRECORDOPTIONS, Lt_CMDEND), 0);
  EXPECT_EQ(keys(), "");
}

TEST_F(AnimCommands, SettingsRefuseBadValues) {
  LdInt zero = 0, rate = 9600, negative = -1;
  EXPECT_NE(Lx_Animation(Lt_FRAMEPAUSE, &zero, Lt_CMDEND), 0);
  EXPECT_NE(Lx_Animation(Lt_KEYRECORDOPTIONS, Lt_EULERORDER, &negative, Lt_CMDEND), 0);
  EXPECT_TRUE(vx_reports::reported("ERR_BAD_NEG_LONG"));
  // Lt_LOOP is a known token, but it names an extrapolation and not a controller type, so it is
  // refused here.
  EXPECT_NE(Lx_Animation(Lt_KEYRECORDOPTIONS, Lt_CTRLRTYPE, Lt_LOOP, Lt_CMDEND), 0);
  EXPECT_TRUE(vx_reports::reported("ERR_BAD_TOKEN_LIST"));
  // A frame shorter than a tick would make sampling steps of 0 ticks.
  EXPECT_EQ(Lx_Animation(Lt_FRAMERATE, &rate, Lt_CMDEND), 0);
  // At 4800 ticks a second, 9600 frames a second would give 4800 / 9600 = 0 ticks a frame in whole
  // numbers. The rate is lowered to 4800, one tick a frame, and the call succeeds with a warning.
  EXPECT_EQ(curr_scene->anim_frame_rate, 4800);
  EXPECT_EQ(vx_reports::severity_of("WARN_ANIM_FRAMERATE_HIGH"), LX_WARNING);
  LdInt time = 0, result = 0;
  // Lt_ALL stands where the search direction, Lt_NEXT or Lt_PREVIOUS, has to come first.
  EXPECT_NE(Lx_Inquire_Animation(Lt_FINDADJACENTKEY, Lt_ALL, &time, &result, Lt_CMDEND), 0);
  EXPECT_TRUE(vx_reports::reported("ERR_WRONG_TOKEN_2"));
  EXPECT_NE(Lx_Animation(Lt_TYPE, Lt_ALL, Lt_CMDEND), 0);
  EXPECT_TRUE(vx_reports::reported("ERR_BAD_TOKEN2"));
}

TEST_F(AnimCommands, EvalSceneFromTheSettingsPosesInstances) {
  Comm_Type* x = channel(Lt_XTRANSLATE);
  LX_Anim_Assign_Controller(x, make_controller(Lt_KFLINEAR, {{0, 0.0f}, {4800, 10.0f}}));
  LdInt half = 2400;
  // The time has to be set before Lt_EVALSCENE in the list, as the scene is posed at the time
  // current at that point.
  ASSERT_EQ(Lx_Animation(Lt_CURRTIME, &half, Lt_CMDSEP, Lt_EVALSCENE, Lt_CMDEND), 0);
  const Comm_Type* a = lookup_name(&curr_scene->instances, "a");
  // Halfway between the keys, 2400 of 4800 ticks, the linear controller gives 5 of 10; the matrix
  // holds the x translation in its fourth row.
  EXPECT_FLOAT_EQ(a->matrix->m[3][0], 5.0f);
}

// --- channels ---------------------------------------------------------------

TEST_F(AnimCommands, ChannelFlagsAreSetAndAnswered) {
  Comm_Type* x = channel(Lt_XTRANSLATE);
  // Starts at -1 so that both answers, 1 for found and 0 for not found, show that the call wrote
  // it.
  LdInt found = -1;
  ASSERT_EQ(Lx_AnimChannel(&found, Lt_CHANNELID, x, Lt_LOCKAXIS, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_INHERITXFORM,
                           Lt_ENABLED, Lt_OFF, Lt_CMDEND),
            0);
  EXPECT_EQ(found, 1);
  LdToken type = nullptr, lock = nullptr, inherit = nullptr, parent_kind = nullptr;
  const char* parent = nullptr;
  // Starts non-null because the expected answer is null: a channel without a sub-parent must
  // overwrite it.
  const char* sub_parent = "unset";
  // Looks the channel up by name, where the command above used its id, so both heads have to lead
  // to the same channel.
  ASSERT_EQ(Lx_Inquire_AnimChannel(&found, Lt_CHANNELNAME, x->name, Lt_TYPE, &type, Lt_CMDSEP, Lt_LOCKAXIS,
                                   Lt_ENABLED, &lock, Lt_CMDSEP, Lt_INHERITXFORM, Lt_ENABLED, &inherit, Lt_CMDSEP,
                                   Lt_PARENTTYPE, &parent_kind, Lt_CMDSEP, Lt_PARENTNAME, &parent, Lt_CMDSEP,
                                   Lt_SUBPARENTNAME, &sub_parent, Lt_CMDEND),
            0);
  EXPECT_EQ(type, Lt_XTRANSLATE);
  EXPECT_EQ(lock, Lt_ON);
  EXPECT_EQ(inherit, Lt_OFF);
  EXPECT_EQ(parent_kind, Lt_ANIMCHAN);
  // The x translation hangs below the combined position channel rather than directly below the
  // instance, which is why the parent's kind is a channel.
  EXPECT_EQ(std::string(parent), "Position, XYZ");
  EXPECT_EQ(sub_parent, nullptr);
  EXPECT_EQ(keys(), "");
}

TEST_F(AnimCommands, ControllersAndChildrenAreMadeOnRequest) {
  Comm_Type* x = channel(Lt_XTRANSLATE);
  Comm_Type* y = channel(Lt_YTRANSLATE);
  LdInt found = 0;
  // A non-null start shows that the inquiry itself writes the null for a channel with no
  // controller.
  void* controller = reinterpret_cast<void*>(1);
  ASSERT_EQ(Lx_Inquire_AnimChannel(&found, Lt_CHANNELID, x, Lt_GETCTRLRID, &controller, Lt_CMDEND), 0);
  EXPECT_EQ(controller, nullptr);
  // Without Lt_AUTOCREATE an inquiry only looks: the scene's controller list is still empty.
  EXPECT_EQ(curr_scene->anim_controllers.head, nullptr);

  ASSERT_EQ(Lx_Inquire_AnimChannel(&found, Lt_CHANNELID, x, Lt_GETCTRLRID, &controller, Lt_AUTOCREATE, Lt_KFBEZIER,
                                   Lt_CMDEND),
            0);
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(std::string(static_cast<Comm_Type*>(controller)->name), "controller");
  void* again = nullptr;
  // Asking again with another type makes no second controller: the same node comes back, changed
  // from Bezier to TCB.
  ASSERT_EQ(Lx_Inquire_AnimChannel(&found, Lt_CHANNELID, x, Lt_GETCTRLRID, &again, Lt_AUTOCREATE, Lt_KFTCB,
                                   Lt_CMDEND),
            0);
  EXPECT_EQ(again, controller);
  EXPECT_EQ(LX_Controller_Of(static_cast<Comm_Type*>(controller))->type, Lt_KFTCB);
  const char* other = nullptr;
  ASSERT_EQ(Lx_Inquire_AnimChannel(&found, Lt_CHANNELID, y, Lt_GETCTRLRNAME, &other, Lt_AUTOCREATE, Lt_KFTCB,
                                   Lt_CMDEND),
            0);
  ASSERT_NE(other, nullptr);
  // The name "controller" is taken by the first one, so the one made for the y channel must get a
  // different name.
  EXPECT_NE(std::string(other), "controller");

  void* child = nullptr;
  // Lt_AUTOCREATE also makes a missing child channel, here a roll below the x translation; the
  // next inquiry reads the link back from the child's side.
  ASSERT_EQ(Lx_Inquire_AnimChannel(&found, Lt_CHANNELID, x, Lt_GETCHANCHILDID, &child, Lt_AUTOCREATE, Lt_ROLL,
                                   Lt_CMDEND),
            0);
  ASSERT_NE(child, nullptr);
  const char* parent = nullptr;
  LdToken kind = nullptr, type = nullptr;
  ASSERT_EQ(Lx_Inquire_AnimChannel(&found, Lt_CHANNELID, child, Lt_PARENTNAME, &parent, Lt_CMDSEP, Lt_PARENTTYPE,
                                   &kind, Lt_CMDSEP, Lt_TYPE, &type, Lt_CMDEND),
            0);
  EXPECT_EQ(std::string(parent), x->name);
  EXPECT_EQ(kind, Lt_ANIMCHAN);
  EXPECT_EQ(type, Lt_ROLL);
  EXPECT_EQ(keys(), "");
}

TEST_F(AnimCommands, ChannelHeadsThatNameNoChannelClearFound) {
  channel(Lt_XTRANSLATE);
  LdInt found = -1;
  LdToken type = nullptr;
  // A readable address that is no channel, so the id has to be checked before anything is read
  // through it as a channel.
  int not_a_channel = 0;
  EXPECT_NE(Lx_Inquire_AnimChannel(&found, Lt_CHANNELID, &not_a_channel, Lt_TYPE, &type, Lt_CMDEND), 0);
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(vx_reports::reported("ERR_BAD_CHANNELID"));
  found = -1;
  EXPECT_NE(Lx_Inquire_AnimChannel(&found, Lt_CHANNELNAME, "nothing", Lt_TYPE, &type, Lt_CMDEND), 0);
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(vx_reports::reported("ERR_FIND_GENERIC"));
  found = -1;
  // A controller head is the wrong kind for the channel command, and `found` is cleared for that
  // failure too.
  EXPECT_NE(Lx_AnimChannel(&found, Lt_CTRLRID, nullptr, Lt_CMDEND), 0);
  EXPECT_EQ(found, 0);
}

TEST_F(AnimCommands, OptimiseOnAnUnhandledChannelIsReportedAndTheListGoesOn) {
  Comm_Type* x = channel(Lt_XTRANSLATE);
  LdInt found = 0;
  // The refused optimise is a recoverable error: the call still returns 0 and goes on to the group
  // after Lt_CMDSEP, which sets `opened`.
  EXPECT_EQ(Lx_AnimChannel(&found, Lt_CHANNELID, x, Lt_OPTIMIZE, Lt_CMDSEP, Lt_ANIMCHANOPENED, Lt_ENABLED, Lt_ON,
                           Lt_CMDEND),
            0);
  EXPECT_EQ(vx_reports::severity_of("ERR_ANIM_CHAN_TYPE_UNHANDLED"), LX_RECOVERABLE);
  EXPECT_EQ(LX_Channel_Of(x)->opened, 1);
}

// --- controllers ------------------------------------------------------------

class ControllerCommands : public AnimCommands {
 protected:
  void SetUp() override {
    AnimCommands::SetUp();
    // An empty TCB controller for each test. The commands take `node` as the id, while the checks
    // read `c`, the data of that same controller.
    node = make_controller(Lt_KFTCB, {});
    c = LX_Controller_Of(node);
  }
  Comm_Type* node = nullptr;
  LX_AnimController_Struct* c = nullptr;
  LdInt found = -1;
};

TEST_F(ControllerCommands, TheExampleListMakesOneKey) {
  LX_AnimKeyframe_Node* key = nullptr;
  LdInt time = 480;
  float tension = 0.5f, continuity = -0.25f, value = 3.0f;
  // On the second pass Lt_ADD meets the key already at 480 and edits it instead of adding another,
  // so the count stays 1.
  for (int pass = 0; pass < 2; ++pass)
    ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_TIME, &time, Lt_ADD, Lt_TCB,
                                Lt_TENSION, &tension, Lt_TCB, Lt_CONT, &continuity, Lt_VALUE, &value, Lt_CMDEND),
              0);
  EXPECT_EQ(found, 1);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(lx_anim_count_keyframes(c->first_key), 1);
  EXPECT_EQ(key->time, 480);
  EXPECT_EQ(key->tension, 0.5f);
  EXPECT_EQ(key->continuity, -0.25f);
  EXPECT_EQ(key->value[0], 3.0f);
  EXPECT_EQ(key->value_kind, Lt_VALUE);

  float too_tense = 1.5f, edge = -1.0f;
  // Tension goes from -1 to 1, so 1.5 is refused. The list stops there: the value after it, -1, is
  // not stored and the key keeps 3.
  EXPECT_NE(Lx_AnimController(&found, Lt_CTRLRNAME, node->name, Lt_KEYFRAME, &key, Lt_TIME, &time, Lt_TCB,
                              Lt_TENSION, &too_tense, Lt_VALUE, &edge, Lt_CMDEND),
            0);
  EXPECT_EQ(vx_reports::severity_of("ERR_BAD_NORM_FLOAT3"), LX_RECOVERABLE);
  EXPECT_EQ(key->tension, 0.5f);
  EXPECT_EQ(key->value[0], 3.0f);
  // The limit itself is allowed, so a bias of exactly -1 is stored.
  EXPECT_EQ(Lx_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_TIME, &time, Lt_TCB, Lt_BIAS, &edge,
                              Lt_CMDEND),
            0);
  EXPECT_EQ(key->bias, -1.0f);
}

TEST_F(ControllerCommands, KeysAreSelectedByTimeOffsetAndIdentity) {
  LX_AnimKeyframe_Node* key = nullptr;
  for (LdInt t : {0, 100, 200}) {
    ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_TIME, &t, Lt_ADD, Lt_CMDEND), 0);
  }
  LdInt middle = 100, missing = 150, offset = 3, one = 1;
  ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_TIME, &middle, Lt_CMDSEP,
                              Lt_PREEXTRAPTYPE, Lt_CYCLE, Lt_CMDEND),
            0);
  EXPECT_EQ(key->time, 100);
  EXPECT_EQ(c->pre_extrapolation, Lt_CYCLE);
  // No key lies at 150. A command that selects a missing key fails and clears both `found` and
  // `key`, so the caller keeps no pointer from an earlier call.
  EXPECT_NE(Lx_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_TIME, &missing, Lt_CMDEND), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(key, nullptr);
  EXPECT_TRUE(vx_reports::reported("ERR_ANIM_NO_KF_BYTIME"));
  // Offsets count from 0, so with three keys the last is 2 and 3 is one past the end.
  EXPECT_NE(Lx_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_OFFSET, &offset, Lt_CMDEND), 0);
  EXPECT_TRUE(vx_reports::reported("ERR_ANIM_NO_KF_BYOFFSET"));

  // Drops the reports of the failing commands above, so that the check on keys() covers the
  // inquiry alone.
  vx_reports::reports().clear();
  found = -1;
  // The same missing offset is no error for an inquiry: it returns 0 and reports nothing, and only
  // `found` and `key` tell that there is no such key.
  EXPECT_EQ(Lx_Inquire_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_OFFSET, &offset, Lt_CMDEND), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(keys(), "");

  LdInt when = 0, count = 0;
  // Offset 1 is the second key, the one at 100.
  ASSERT_EQ(Lx_Inquire_AnimController(&found, Lt_CTRLRID, node, Lt_NUMKEYFRAMES, &count, Lt_CMDSEP, Lt_KEYFRAME,
                                      &key, Lt_OFFSET, &one, Lt_KFTIME, &when, Lt_CMDEND),
            0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(when, 100);
  LX_AnimKeyframe_Node* same = nullptr;
  ASSERT_EQ(Lx_Inquire_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &same, Lt_KFID, key, Lt_CMDEND), 0);
  EXPECT_EQ(same, key);
  // An address that is no key of this controller is never followed.
  LX_AnimKeyframe_Node stranger{};
  // Lt_REMOVE makes this matter: removing the stranger would unlink and free an object on the
  // stack. The unchanged count shows that nothing was taken from the list either.
  EXPECT_NE(Lx_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &same, Lt_KFID, &stranger, Lt_REMOVE, Lt_CMDEND),
            0);
  EXPECT_TRUE(vx_reports::reported("ERR_ANIM_NO_KF_BYID"));
  EXPECT_EQ(lx_anim_count_keyframes(c->first_key), 3);
}

TEST_F(ControllerCommands, ControllerIdsOfOtherThingsAreRefused) {
  // Controller data without the node that carries it: the id a command takes is the node, so even
  // this type of object is refused.
  LX_AnimController_Struct fake{};
  LdToken type = nullptr;
  EXPECT_NE(Lx_Inquire_AnimController(&found, Lt_CTRLRID, &fake, Lt_TYPE, &type, Lt_CMDEND), 0);
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(vx_reports::reported("ERR_ANIM_BAD_CTRLRID"));
  // The node is a real controller, but the channel head is not one the controller command accepts.
  EXPECT_NE(Lx_AnimController(&found, Lt_CHANNELID, node, Lt_CMDEND), 0);
  EXPECT_TRUE(vx_reports::reported("ERR_WRONG_TOKEN_2"));
}

TEST_F(ControllerCommands, TangentsLocksAndMoves) {
  LX_AnimKeyframe_Node* key = nullptr;
  LdInt t = 100, own = 100, later = 300;
  const double out[4] = {1, 2, 3, 4};
  ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_TIME, &t, Lt_ADD, Lt_TANGENT,
                              Lt_INTYPE, Lt_SPLINE, Lt_TANGENT, Lt_OUTVALUE, out, Lt_TANGENT, Lt_CONSTANTVELOCITY,
                              Lt_ENABLED, Lt_ON, Lt_CMDEND),
            0);
  // Setting a spline tangent on a key stores it as smooth, the type the inquiry below answers as
  // well.
  EXPECT_EQ(key->in_tangent_type, Lt_SMOOTH);
  EXPECT_EQ(key->out_tangent[3], 4.0);
  EXPECT_EQ(key->flags, LX_KF_CONSTANT_VELOCITY);
  // Starts as the key itself, so that the null expected after the move proves that the call wrote
  // it.
  LX_AnimKeyframe_Node* met = key;
  // Moving a key to the time it already has, with replacing on, must not make it meet and replace
  // itself.
  ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_TIME, &t, Lt_MOVE, Lt_ON, &own, &met,
                              Lt_CMDEND),
            0);
  EXPECT_EQ(met, nullptr);
  EXPECT_EQ(key->time, 100);
  float v = 7.0f;
  // Each lock takes effect at once for what follows in the same list: the move to 300, the value 7
  // and the removal are refused in turn. All three are recoverable, so the call returns 0 and gets
  // through to the end.
  ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_TIME, &t, Lt_FRAMELOCKED, Lt_ENABLED,
                              Lt_ON, Lt_VALUELOCKED, Lt_ENABLED, Lt_ON, Lt_MOVE, Lt_ON, &later, &met, Lt_VALUE, &v,
                              Lt_DELETELOCKED, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_KEYFRAME, &key, Lt_TIME, &t, Lt_REMOVE,
                              Lt_CMDEND),
            0);
  EXPECT_EQ(key->time, 100);
  // The key was added without a value, so 0 is what it held before the locked edit.
  EXPECT_EQ(key->value[0], 0.0f);
  EXPECT_EQ(lx_anim_count_keyframes(c->first_key), 1);
  EXPECT_EQ(keys(), "ERR_ANIM_FRAME_LOCKED ERR_ANIM_VALUE_LOCKED ERR_ANIM_DELETE_LOCKED");
  LdToken in = nullptr;
  double got[4] = {};
  ASSERT_EQ(Lx_Inquire_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_TIME, &t, Lt_TANGENT,
                                      Lt_INTYPE, &in, Lt_TANGENT, Lt_OUTVALUE, got, Lt_CMDEND),
            0);
  EXPECT_EQ(in, Lt_SMOOTH);
  // Asking for a tangent brings the controller's derived data up to date, and it is marked as
  // current afterwards.
  EXPECT_TRUE(c->derived_current);
}

TEST_F(ControllerCommands, MovesReplaceOrKeepTheKeyMet) {
  LX_AnimKeyframe_Node* key = nullptr;
  for (LdInt t : {0, 100, 200})
    ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_TIME, &t, Lt_ADD, Lt_CMDEND), 0);
  LdInt from = 0, onto = 100, again = 200;
  LX_AnimKeyframe_Node* met = nullptr;
  // Lt_OFF keeps the key met: the key from 0 joins the one at 100, which is handed out in `met`,
  // and the count stays 3.
  ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_TIME, &from, Lt_MOVE, Lt_OFF, &onto,
                              &met, Lt_CMDEND),
            0);
  ASSERT_NE(met, nullptr);
  EXPECT_EQ(met->time, 100);
  EXPECT_EQ(lx_anim_count_keyframes(c->first_key), 3);
  // Replaced: the key met leaves the list and is not handed out.
  ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_KFID, met, Lt_MOVE, Lt_ON, &again, &met,
                              Lt_CMDEND),
            0);
  EXPECT_EQ(met, nullptr);
  // The key moved from 100 takes the place of the one at 200, leaving one key at 100 and one at
  // 200.
  EXPECT_EQ(lx_anim_count_keyframes(c->first_key), 2);
  EXPECT_EQ(lx_anim_last_keyframe(c->first_key)->time, 200);
  EXPECT_EQ(keys(), "");
  // Two keys at one time, both replaced by one move (and both freed: the
  // leak checker of the test build sees any that is not).
  LdInt at = 100, later = 300;
  // Puts the remaining key from 100 beside the one at 200 with replacing off, which sets up two
  // keys at one time.
  ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_TIME, &at, Lt_MOVE, Lt_OFF, &again,
                              &met, Lt_CMDEND),
            0);
  ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_TIME, &later, Lt_ADD, Lt_CMDEND), 0);
  ASSERT_EQ(lx_anim_count_keyframes(c->first_key), 3);
  ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_TIME, &later, Lt_MOVE, Lt_ON, &again,
                              &met, Lt_CMDEND),
            0);
  EXPECT_EQ(met, nullptr);
  // The key from 300 replaces both keys at 200, so of three keys one is left.
  EXPECT_EQ(lx_anim_count_keyframes(c->first_key), 1);
}

TEST_F(ControllerCommands, SplineDefaultsAreAnsweredAsSmooth) {
  ASSERT_EQ(Lx_Animation(Lt_KEYRECORDOPTIONS, Lt_TANGENTTYPE, Lt_OUTTYPE, Lt_SPLINE, Lt_CMDEND), 0);
  LX_AnimKeyframe_Node* key = nullptr;
  LdInt t = 0;
  ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_TIME, &t, Lt_ADD, Lt_CMDEND), 0);
  // A new key takes the recording default as it stands, so the field holds spline, unlike a
  // tangent set on a key, which is stored as smooth. The inquiry turns it into smooth when it
  // answers.
  EXPECT_EQ(key->out_tangent_type, Lt_SPLINE);
  LdToken out = nullptr;
  ASSERT_EQ(Lx_Inquire_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_TIME, &t, Lt_TANGENT,
                                      Lt_OUTTYPE, &out, Lt_CMDEND),
            0);
  EXPECT_EQ(out, Lt_SMOOTH);
}

TEST_F(ControllerCommands, AngleAxisKeysKeepAPositiveAngle) {
  LX_AnimKeyframe_Node* key = nullptr;
  LdInt t = 0;
  // An axis that is not of unit length and a negative angle, so storing has to both normalise and
  // flip it: (0, 0, 2) at -1 becomes (0, 0, -1) at 1, the same rotation.
  LdAngleAxis turn{{0, 0, 2}, -1.0};
  ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_TIME, &t, Lt_ADD, Lt_ANGLEAXISVALUE,
                              &turn, Lt_CMDEND),
            0);
  LdAngleAxis back{};
  LdQuaternion q{};
  LdToken kind = nullptr;
  ASSERT_EQ(Lx_Inquire_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_TIME, &t, Lt_ANGLEAXISVALUE,
                                      &back, Lt_QUATVALUE, &q, Lt_TYPE, &kind, Lt_CMDEND),
            0);
  EXPECT_EQ(kind, Lt_ANGLEAXISVALUE);
  EXPECT_DOUBLE_EQ(back.angle, 1.0);
  EXPECT_FLOAT_EQ(back.axis.z, -1.0f);
  // The quaternion holds half the angle: with angle 1 around -z, z is -sin(0.5) and w is cos(0.5).
  EXPECT_NEAR(q.z, -std::sin(0.5), 1e-6);
  EXPECT_NEAR(q.w, std::cos(0.5), 1e-6);

  // A zero axis has no direction; the key keeps its rotation.
  LdAngleAxis none{{0, 0, 0}, 1.0};
  EXPECT_NE(Lx_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_TIME, &t, Lt_ANGLEAXISVALUE, &none,
                              Lt_CMDEND),
            0);
  EXPECT_TRUE(vx_reports::reported("ERR_ANIM_ZERO_AXIS"));
  // Scaling a zero axis to unit length would divide by zero and leave NaN in the rotation, so the
  // refusal has to come before the key is changed.
  EXPECT_FALSE(std::isnan(key->rotation.w));
  EXPECT_FLOAT_EQ(key->axis.z, -1.0f);
}

TEST_F(ControllerCommands, NoiseTypeDropsKeysAndTakesItsSettings) {
  LX_AnimKeyframe_Node* key = nullptr;
  LdInt t = 0, seed = 7, ramp = 480;
  float intensity = 2.5f;
  // The type changes before the noise group is read, so one call can turn a keyed controller into
  // a noise one and fill in its settings. The change empties the key list, so `key` is not used
  // after it.
  ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_TIME, &t, Lt_ADD, Lt_CMDSEP, Lt_TYPE,
                              Lt_NOISE, Lt_CMDSEP, Lt_NOISE, Lt_RANDOMSEED, &seed, Lt_INTENSITY, &intensity,
                              Lt_FRACTALNOISE, Lt_ENABLED, Lt_OFF, Lt_RAMPIN, &ramp, Lt_CMDEND),
            0);
  EXPECT_EQ(c->first_key, nullptr);
  EXPECT_EQ(c->type, Lt_NOISE);
  EXPECT_EQ(c->random_seed, 7);
  EXPECT_EQ(c->intensity, 2.5f);
  EXPECT_EQ(c->fractal, 0);
  EXPECT_EQ(c->ramp_in, 480);
  float answered = 0;
  LdInt refs = 0;
  LdToken fractal = nullptr;
  ASSERT_EQ(Lx_Inquire_AnimController(&found, Lt_CTRLRID, node, Lt_NOISE, Lt_INTENSITY, &answered, Lt_FRACTALNOISE,
                                      Lt_ENABLED, &fractal, Lt_CMDSEP, Lt_NUMREFS, &refs, Lt_CMDEND),
            0);
  EXPECT_EQ(answered, 2.5f);
  EXPECT_EQ(fractal, Lt_OFF);
  // The controller counts one reference although this test assigned it to no channel.
  EXPECT_EQ(refs, 1);
}

TEST_F(ControllerCommands, ResamplingNeverLosesKeysItCannotReplace) {
  LX_AnimKeyframe_Node* key = nullptr;
  LdInt t = 4800;
  float v = 2.0f;
  // A single key gives extents that start and end at 4800, a range of no length to sample, so the
  // key has to stay as it is.
  ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, node, Lt_KEYFRAME, &key, Lt_TIME, &t, Lt_ADD, Lt_VALUE, &v,
                              Lt_CMDSEP, Lt_RESAMPLEKEYS, Lt_TIMEINTERVAL, Lt_KEYLISTEXTENTS, Lt_CMDEND),
            0);
  ASSERT_EQ(lx_anim_count_keyframes(c->first_key), 1);
  EXPECT_EQ(c->first_key->value[0], 2.0f);

  Comm_Type* vectors = make_controller(Lt_KFLINEAR, {}, "path");
  LX_AnimController_Struct* p = LX_Controller_Of(vectors);
  LdVector at0{1, 2, 3}, at1{4, 5, 6};
  LdInt t0 = 0, t1 = 4800;
  ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, vectors, Lt_KEYFRAME, &key, Lt_TIME, &t0, Lt_ADD, Lt_VECTORVALUE,
                              &at0, Lt_CMDSEP, Lt_KEYFRAME, &key, Lt_TIME, &t1, Lt_ADD, Lt_VECTORVALUE, &at1,
                              Lt_CMDSEP, Lt_RESAMPLEKEYS, Lt_CMDEND),
            0);
  // The vector keys come through the resampling unchanged in number, and the second keeps its
  // third component, 6.
  ASSERT_EQ(lx_anim_count_keyframes(p->first_key), 2);
  EXPECT_EQ(p->first_key->next->value[2], 6.0f);
  // The extents asked for in the first call held for that call alone; the scene's own export
  // settings are as before.
  EXPECT_EQ(curr_scene->export_resample_mode, Lt_ANIMATION);
  EXPECT_EQ(curr_scene->export_reduce_keys, 1);
}


TEST_F(ControllerCommands, ResamplingAndReductionWorkInPlace) {
  Comm_Type* line_node = make_controller(Lt_KFLINEAR, {{0, 0.0f}, {16000, 100.0f}}, "line");
  LX_AnimController_Struct* line = LX_Controller_Of(line_node);
  ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, line_node, Lt_RESAMPLEKEYS, Lt_TIMEINTERVAL, Lt_ANIMATION,
                              Lt_CMDEND),
            0);
  // The animation runs from 0 to 16000 with a frame every 160 ticks: 100 steps, and so 101 keys
  // with both ends.
  EXPECT_EQ(lx_anim_count_keyframes(line->first_key), 101);
  EXPECT_EQ(lx_anim_last_keyframe(line->first_key)->time, 16000);
  EXPECT_NEAR(value_at(line_node, 8000), 50.0f, 1e-3);
  // A straight line needs few keys; the first and last stay.
  float distance = 0.01f;
  ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, line_node, Lt_REDUCEKEYS, Lt_DISTANCE, &distance, Lt_CMDEND), 0);
  const int kept = lx_anim_count_keyframes(line->first_key);
  EXPECT_GE(kept, 4);
  EXPECT_LT(kept, 101);
  EXPECT_EQ(line->first_key->time, 0);
  EXPECT_EQ(lx_anim_last_keyframe(line->first_key)->time, 16000);
  // The distance 0.01 served that one reduction; the scene's export setting keeps its 0.5.
  EXPECT_EQ(curr_scene->export_reduce_distance, 0.5f);
  // Nothing to reduce on an empty controller.
  EXPECT_EQ(Lx_AnimController(&found, Lt_CTRLRID, node, Lt_REDUCEKEYS, Lt_CMDSEP, Lt_RESAMPLEKEYS, Lt_CMDEND), 0);
  EXPECT_EQ(c->first_key, nullptr);
  EXPECT_EQ(keys(), "");
}

TEST_F(AnimCommands, StatisticsAndAdjacentKeysThroughTheInquiry) {
  LX_Anim_Assign_Controller(channel(Lt_XTRANSLATE), make_controller(Lt_KFLINEAR, {{0, 0}, {50, 1}, {100, 2}, {150, 3}}));
  LX_AnimStatistics stats{};
  LdInt from = 100, next = 0, previous = 0;
  ASSERT_EQ(Lx_Inquire_Animation(Lt_STATISTICS, &stats, Lt_CMDSEP, Lt_FINDADJACENTKEY, Lt_NEXT, &from, &next, Lt_ALL,
                                 Lt_CMDSEP, Lt_FINDADJACENTKEY, Lt_PREVIOUS, &from, &previous, Lt_INSTANCE,
                                 Lt_TRANSLATE, Lt_CMDEND),
            0);
  EXPECT_EQ(stats.total, 4);
  // This counts the keys that belong to instances, not the instances: there is one instance, and
  // it has four keys.
  EXPECT_EQ(stats.instances, 4);
  EXPECT_EQ(stats.earliest, 0);
  EXPECT_EQ(stats.latest, 150);
  // The search is strict on both sides: from 100, where a key lies, it goes on to 150 and back to
  // 50 and does not answer 100 itself.
  EXPECT_EQ(next, 150);
  EXPECT_EQ(previous, 50);
}

TEST_F(AnimCommands, KeyedAxesBecomeAKeyedPath) {
  Comm_Type* x = channel(Lt_XTRANSLATE);
  Comm_Type* x_controller = make_controller(Lt_KFLINEAR, {{480, 0.0f}, {960, 10.0f}});
  LX_Anim_Assign_Controller(x, x_controller);
  // Both settings are moved away from the values the scene normally holds, so the checks at the
  // end can tell whether the conversions left them as the caller had them.
  curr_scene->export_resample_mode = Lt_KEYLISTEXTENTS;
  curr_scene->export_reduce_keys = 0;
  // The address of the instance's channel pointer rather than a copy of it, so that the
  // conversions can change which channel comes first.
  Comm_Type** chain = &LX_Instance_Of(lookup_name(&curr_scene->instances, "a"))->anim_channels;
  LX_AnimKeyframe_Node* last =
      lx_replace_xyz_with_path_channels(chain, Lt_TRANSLATEPATH, LX_Controller_Of(x_controller), nullptr, nullptr);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->time, 960);
  // The path has keys at 480 and 960, the extents of the x keys, and none is added at the start of
  // the animation.
  EXPECT_EQ(last->previous->time, 480);
  Comm_Type* path = channel(Lt_TRANSLATEPATH);
  LX_AnimController_Struct* p = LX_GetAnimControllerPtrFromAnimChanNode(path);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->type, Lt_KFLINEAR);
  const LX_AnimKeyframe_Node* end = lx_anim_last_keyframe(p->first_key);
  EXPECT_EQ(end->value_kind, Lt_VECTORVALUE);
  EXPECT_FLOAT_EQ(end->value[0], 10.0f);

  lx_replace_path_with_xyz_channels(chain, Lt_TRANSLATE, p);
  // Looked up again because the conversions replaced the channels, so `x` from the start of the
  // test may no longer be used.
  Comm_Type* back = channel(Lt_XTRANSLATE);
  ASSERT_NE(back, nullptr);
  // Time 720 is halfway from 480 to 960, so the value is half of 10; the tolerance allows for the
  // trip through the path and back.
  EXPECT_NEAR(value_at(LX_Channel_Of(back)->controller, 720), 5.0f, 0.1f);
  EXPECT_EQ(curr_scene->export_resample_mode, Lt_KEYLISTEXTENTS);
  EXPECT_EQ(curr_scene->export_reduce_keys, 0);
}

}  // namespace
}  // namespace anim_test
