// Client notifications (filters, suspension, defer mode) and the
// user-interrupt handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/runtime/scene_access.h"

namespace {

// Handlers and an interrupt callback record what they are told, and the tests compare those
// records with the counts and codes the library returns. A broadcast reaches the registered
// handlers whose filter lets the key through, unless the key is suspended, or is held back until
// the defer mode ends. The recording handlers append to g_heard, which SetUp empties; the
// interrupt test keeps its own pair, g_asked for the records received and g_answer for the reply
// to give. Handlers, suspensions and deferred messages live in the library and outlast a test, so
// TearDown has to delete them.
struct Heard {
  int handler;
  int key;
  const void* a;
  const void* b;
};
std::vector<Heard> g_heard;

// The user value given at registration comes back as the first argument, so Heard::handler tells
// which registration was called.
void first_handler(int user, int key, const void* a, const void* b) { g_heard.push_back({user, key, a, b}); }
void second_handler(int user, int key, const void* a, const void* b) { g_heard.push_back({user, key, a, b}); }
// Removes its own entry while the broadcast is still going through the handlers. The 0 must equal
// the filter it was registered with, or the removal finds nothing.
void self_removing(int user, int key, const void* a, const void* b) {
  g_heard.push_back({user, key, a, b});
  Lx_Remove_Client_Notification_Handler(self_removing, user, 0);
}

class Notifications : public ::testing::Test {
 protected:
  void SetUp() override {
    LX_Init_Tokens();
    g_heard.clear();
  }
  void TearDown() override {
    // Tests leave things behind on purpose: Suspensions ends with key 0 still suspended, and
    // without this cleanup the broadcasts of later tests would return 0.
    LX_Delete_Client_Notification_List();
    LX_Delete_Notification_Suspend_List();
    LX_Delete_Client_Notification_Defer_List();
    Lv_Client_Callbacks.defer_flag = 0;
  }
  static std::vector<int> keys() {
    std::vector<int> k;
    for (const auto& h : g_heard) k.push_back(h.key);
    return k;
  }
};

// One array, so one address: the test checks that a handler gets this very pointer, not a string
// of equal text.
const char kName[] = "cam1";

TEST_F(Notifications, FiltersAndOrder) {
  ASSERT_EQ(Lx_Add_Client_Notification_Handler(first_handler, 1, 0), 1);
  ASSERT_EQ(Lx_Add_Client_Notification_Handler(second_handler, 2, 7), 1);
  // The result counts the handlers called. Key 7 passes both filter 0 and filter 7, which gives 2;
  // key 3 below passes only filter 0, which gives 1.
  EXPECT_EQ(Lx_Broadcast_Notification_Message(7, Lt_CAMERA, kName), 2);
  ASSERT_EQ(g_heard.size(), 2u);
  EXPECT_EQ(g_heard[0].handler, 2);  // the one added last is called first
  EXPECT_EQ(g_heard[1].handler, 1);
  EXPECT_EQ(g_heard[0].a, Lt_CAMERA);
  EXPECT_EQ(g_heard[0].b, kName);
  EXPECT_EQ(Lx_Broadcast_Notification_Message(3, nullptr, nullptr), 1);
  EXPECT_EQ(Lx_Remove_Client_Notification_Handler(second_handler, 2, 0), 0);  // filter differs
  EXPECT_EQ(Lx_Remove_Client_Notification_Handler(second_handler, 2, 7), 1);
  EXPECT_EQ(Lx_Broadcast_Notification_Message(7, nullptr, nullptr), 1);
}

TEST_F(Notifications, AHandlerMayRemoveItself) {
  Lx_Add_Client_Notification_Handler(first_handler, 1, 0);
  Lx_Add_Client_Notification_Handler(self_removing, 9, 0);
  // self_removing was added last, so it runs first and is gone before first_handler's turn. The 2
  // shows that the broadcast still goes on to the next handler after the current entry is removed.
  EXPECT_EQ(Lx_Broadcast_Notification_Message(4, nullptr, nullptr), 2);
  EXPECT_EQ(Lx_Broadcast_Notification_Message(4, nullptr, nullptr), 1);
}

TEST_F(Notifications, Suspensions) {
  Lx_Add_Client_Notification_Handler(first_handler, 1, 0);
  // Suspensions of a key add up: two need two removals. The first removal returns 1 because it
  // found one to lift, though key 7 stays silent; the third finds none and returns 0.
  Lx_Suspend_Notification_Message(7);
  Lx_Suspend_Notification_Message(7);
  EXPECT_EQ(Lx_Unsuspend_Notification_Message(7), 1);
  EXPECT_EQ(Lx_Broadcast_Notification_Message(7, nullptr, nullptr), 0);
  EXPECT_EQ(Lx_Broadcast_Notification_Message_Without_Deferral(7, nullptr, nullptr), 0);
  EXPECT_EQ(Lx_Broadcast_Notification_Message(8, nullptr, nullptr), 1);
  EXPECT_EQ(Lx_Unsuspend_Notification_Message(7), 1);
  EXPECT_EQ(Lx_Unsuspend_Notification_Message(7), 0);
  EXPECT_EQ(Lx_Broadcast_Notification_Message(7, nullptr, nullptr), 1);
  // Suspending 0 also silences keys 3 and 15, which were never suspended by their own number.
  Lx_Suspend_Notification_Message(0);
  EXPECT_EQ(Lx_Broadcast_Notification_Message(3, nullptr, nullptr), 0);
  EXPECT_EQ(Lx_Broadcast_Notification_Message(15, nullptr, nullptr), 0);
}

TEST_F(Notifications, DeferModeTellsEachChangeOnce) {
  Lx_Add_Client_Notification_Handler(first_handler, 1, 0);
  EXPECT_EQ(Lx_EndAndFlush_Notification_Defer_Mode(), 0);  // without Begin: nothing
  Lx_Begin_Notification_Defer_Mode();
  // A deferred broadcast returns 0 because no handler runs yet. The three messages agree in key
  // and both pointers, so the flush tells them once.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Lx_Broadcast_Notification_Message(8, Lt_CAMERA, kName), 0);
  EXPECT_EQ(Lx_Broadcast_Notification_Message(9, Lt_CAMERA, kName), 0);
  // Deletions are told at once, even in defer mode.
  EXPECT_EQ(Lx_Broadcast_Notification_Message(7, Lt_CAMERA, kName), 1);
  EXPECT_EQ(keys(), std::vector<int>({7}));
  Lx_EndAndFlush_Notification_Defer_Mode();
  EXPECT_EQ(keys(), std::vector<int>({7, 9, 8}));  // newest first
  // The flush has closed the defer mode and emptied what was held, so another End returns 0 and
  // the count stays at three.
  EXPECT_EQ(Lx_EndAndFlush_Notification_Defer_Mode(), 0);
  EXPECT_EQ(g_heard.size(), 3u);
}

TEST_F(Notifications, NestedDeferLevels) {
  Lx_Add_Client_Notification_Handler(first_handler, 1, 0);
  // Begin, Begin, message, End, End: told at the second End.
  Lx_Begin_Notification_Defer_Mode();
  Lx_Begin_Notification_Defer_Mode();
  Lx_Broadcast_Notification_Message(4, nullptr, nullptr);
  // The message was sent with two levels open. The first End returns 2 and calls nobody; handlers
  // hear of it only when the outer level closes.
  EXPECT_EQ(Lx_EndAndFlush_Notification_Defer_Mode(), 2);
  EXPECT_TRUE(g_heard.empty());
  Lx_EndAndFlush_Notification_Defer_Mode();
  EXPECT_EQ(keys(), std::vector<int>({4}));
  // Begin, message, Begin, End: the second Begin joins the first level.
  g_heard.clear();
  Lx_Begin_Notification_Defer_Mode();
  Lx_Broadcast_Notification_Message(5, nullptr, nullptr);
  Lx_Begin_Notification_Defer_Mode();
  Lx_EndAndFlush_Notification_Defer_Mode();
  EXPECT_EQ(keys(), std::vector<int>({5}));
  // One End was enough for both Begins, so this one finds no defer mode open.
  EXPECT_EQ(Lx_EndAndFlush_Notification_Defer_Mode(), 0);
  // A suspension made while deferring still drops the message at the flush.
  g_heard.clear();
  Lx_Begin_Notification_Defer_Mode();
  Lx_Broadcast_Notification_Message(6, nullptr, nullptr);
  // Key 6 is suspended after its message was taken in, so only a check made during the flush can
  // drop it.
  Lx_Suspend_Notification_Message(6);
  Lx_EndAndFlush_Notification_Defer_Mode();
  EXPECT_TRUE(g_heard.empty());
}

std::vector<LX_User_Interrupt_Struct> g_asked;
int g_answer = 0;
void interrupt_handler(LX_User_Interrupt_Struct* record, int* answer) {
  // Stores a copy, so each record can be examined after the call that brought it has returned.
  g_asked.push_back(*record);
  // The answer must arrive as 0 each time; the END call, which follows an answer of 1, would show
  // a value carried over.
  EXPECT_EQ(*answer, 0);
  *answer = g_answer;
}

TEST_F(Notifications, UserInterrupts) {
  g_asked.clear();
  Lx_Reset_User_Interrupt_Handler();
  EXPECT_EQ(LX_Check_For_User_Interrupt(), 0);
  EXPECT_TRUE(g_asked.empty());

  Lx_Set_User_Interrupt_Handler(interrupt_handler);
  EXPECT_EQ(Lx_Inquire_User_Interrupt_Handler(), interrupt_handler);
  // A long operation: begin, progress, end.
  g_answer = 0;
  EXPECT_EQ(LX_Tell_User_Interrupt_Handler(LX_INTERRUPT_BEGIN, 0, 500, Lt_BDFLOAD), 0);
  EXPECT_EQ(LX_Check_For_User_Interrupt_With_Stats(250, 500), 0);
  g_answer = 1;
  EXPECT_EQ(LX_Check_For_User_Interrupt(), 1);
  g_answer = 0;
  LX_Tell_User_Interrupt_Handler(LX_INTERRUPT_END, -1, -1, Lt_BDFLOAD);
  // BEGIN, the check with stats, the plain check and END make four; the check made before a
  // handler was set adds none.
  ASSERT_EQ(g_asked.size(), 4u);
  EXPECT_EQ(g_asked[0].type, LX_INTERRUPT_BEGIN);
  EXPECT_EQ(g_asked[0].total, 500);
  EXPECT_EQ(g_asked[0].operation, Lt_BDFLOAD);
  EXPECT_EQ(g_asked[1].type, LX_INTERRUPT_PROGRESS);
  EXPECT_EQ(g_asked[1].done, 250);
  // The plain check has no figures to give, so done and total are -1, and the operation is the
  // token of the scene's render level instead of Lt_BDFLOAD.
  EXPECT_EQ(g_asked[2].done, -1);
  EXPECT_EQ(g_asked[2].total, -1);
  EXPECT_EQ(g_asked[2].operation, LX_Render_Level_Token(LX_Scene_Render_Level()));
  EXPECT_EQ(g_asked[3].type, LX_INTERRUPT_END);
  Lx_Reset_User_Interrupt_Handler();
  EXPECT_EQ(Lx_Inquire_User_Interrupt_Handler(), nullptr);

  // Zeroed first, so the -1 in done can only come from the setup call.
  LX_User_Interrupt_Struct record{};
  Lx_Setup_User_Interrupt_Struct(&record);
  EXPECT_EQ(record.type, LX_INTERRUPT_PROGRESS);
  EXPECT_EQ(record.done, -1);
  const struct {
    int level;
    LdToken* token;
  } levels[] = {{325, &Lt_ZBUFFER}, {412, &Lt_HIDDENRAS}, {413, &Lt_ZSCANLINE}, {487, &Lt_SHADOWMAP},
                {511, &Lt_PAINTERS}, {0, &Lt_WIREFRAME},  {808, &Lt_WIREFRAME}};
  for (const auto& l : levels) EXPECT_EQ(LX_Render_Level_Token(l.level), *l.token) << l.level;
}

}  // namespace
