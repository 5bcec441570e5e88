// The surface list: creation refusals, deletion (built-ins, surfaces in use,
// notification and client callback), copies (onto itself, onto an existing
// surface, deep copies of blocks), comparison and enumeration.
#include <string>
#include <vector>

#include "tests/toolkit/surfaces/surfaces_test_support.h"
#include "toolkit/animation/anim_records.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/snapshot.h"
#include "toolkit/surfaces/surface_api.h"
#include "toolkit/surfaces/surface_blocks.h"
#include "toolkit/surfaces/surface_list.h"

namespace {

using surf_test::count;
using surf_test::keys;
using surf_test::reports;
using SurfaceList = surf_test::SceneTest;

// Closes the word list given to set(); a list holding END alone makes a surface with nothing set
// on it.
const void* const END = nullptr;
// Stands between one attribute's words and the next, as after the colour in "src". Its value 1
// differs from END's null and is a marker, not an address to read through.
const void* const SEP = reinterpret_cast<const void*>(1);

// Runs the surface command on a list of pointer words, so numbers go in by address (&angle, rgb)
// and must outlive the call. The tests expect 0 on success.
int set(const char* name, std::initializer_list<const void*> words) {
  LX_Arg_List list(words);
  return LX_Surface_Command(name, list);
}

// Walks the scene's list from its head and keeps its order, built-ins included, so comparing the
// result checks each surface's place as well as its presence.
std::vector<std::string> surface_names() {
  std::vector<std::string> names;
  for (const Surface_Type* s = curr_scene->surfaces; s; s = s->next) names.emplace_back(s->name);
  return names;
}

// Tallies what the two deletion hooks below see. Both write last_name, so it holds the name from
// whichever ran last.
struct Deleted {
  int notifications = 0;
  int callbacks = 0;
  std::string last_name;
};
// Global because the hooks are plain functions that ignore their data arguments; a test that uses
// it must reset it first.
Deleted deleted;

// Counts node deletions and ignores other notices. For a deletion, b is read as the node's name,
// and the text is copied so that it can be checked once the surface is gone.
void on_notice(int, int key, const void*, const void* b) {
  if (key != LX_NOTIFY_NODE_DELETED) return;
  deleted.notifications += 1;
  deleted.last_name = static_cast<const char*>(b);
}

void on_callback(LX_DisplayList_Callback_Info* info, void*) {
  deleted.callbacks += 1;
  EXPECT_EQ(info->event, 0);
  EXPECT_EQ(info->kind, Lt_SURFACE);
  deleted.last_name = info->name;
}

TEST_F(SurfaceList, BuiltInSurfacesCannotBeMadeAgainOrRemoved) {
  // The null result alone would not tell why the creation failed, so the reported key is checked
  // too.
  EXPECT_EQ(alloc_surface("default", nullptr), nullptr);
  EXPECT_EQ(keys(), "ERR_SURF_ALLOCD");
  for (const char* name : {"default", "LUMORA___SPECIAL_INHERITED_SURFACE_MARKER"}) {
    // Reports pile up until cleared; without this the second name would see both refusals in
    // keys().
    reports().clear();
    EXPECT_EQ(delete_surface(lookup_surface(name)), 1);
    // An ASSERT, because the next line reads the first report and needs one to exist.
    ASSERT_EQ(keys(), "ERR_SURF_RM_DEF");
    EXPECT_NE(reports()[0].text.find(name), std::string::npos);
  }
  // Two built-ins, unchanged: neither the refused creation nor the refused deletions altered the
  // count.
  EXPECT_EQ(curr_scene->surface_count, 2);
}

TEST_F(SurfaceList, ASurfaceInUseIsRefusedBeforeAnyoneIsTold) {
  deleted = {};
  ASSERT_EQ(Lx_Add_Client_Notification_Handler(on_notice, 0, 0), 1);
  ASSERT_EQ(set("used", {END}), 0);
  Surface_Type* s = lookup_surface("used");
  // The callback belongs to this one surface, while the notification handler was registered with
  // the toolkit, so the two routes are counted apart.
  s->callback.function = on_callback;
  // One reference is enough to make the deletion below fail; the matching unref lets the same call
  // succeed.
  LX_Surface_Ref(s);
  EXPECT_EQ(delete_surface(s), 1);
  EXPECT_EQ(keys(), "ERR_SURF_RM_PTRS");
  EXPECT_EQ(deleted.notifications, 0) << "nobody hears of a deletion that does not happen";
  EXPECT_EQ(deleted.callbacks, 0);
  EXPECT_EQ(lookup_surface("used"), s);

  LX_Surface_Unref(s);
  EXPECT_EQ(delete_surface(s), 0);
  EXPECT_EQ(deleted.notifications, 1);
  EXPECT_EQ(deleted.callbacks, 1);
  EXPECT_EQ(deleted.last_name, "used");
  EXPECT_EQ(lookup_surface("used"), nullptr);
  EXPECT_EQ(curr_scene->surface_count, 2);
  Lx_Remove_Client_Notification_Handler(on_notice, 0, 0);
}

TEST_F(SurfaceList, CopiesKeepTheTargetsUsersAndPlace) {
  float rgb[3] = {0.1f, 0.2f, 0.3f}, sky[3] = {0.5f, 0.5f, 0.5f}, angle = 45.0f;
  ASSERT_EQ(set("src", {Lt_COLOR, Lt_RGB, rgb, SEP, Lt_CHROME, Lt_SKYCOLOR, Lt_RGB, sky, Lt_ROTATE, Lt_XAXIS, &angle,
                        SEP, Lt_CUBICALENVMAP, Lt_TEXTUREIMAGE, Lt_LEFT, Lt_TIFF, "left.tif", END}),
            0);
  ASSERT_EQ(set("dst", {END}), 0);
  ASSERT_EQ(set("after", {END}), 0);
  Surface_Type* dst = lookup_surface("dst");
  // Set by hand, with no real users behind it, so that a copy that brought over the source's own
  // count would show.
  dst->user_count = 3;

  // Copying a surface onto itself is an error, not a silent success.
  EXPECT_EQ(LX_Copy_Surface("src", "src"), 1);
  EXPECT_EQ(keys(), "ERR_COPY_SURFACE");
  reports().clear();

  EXPECT_EQ(LX_Copy_Surface("src", "dst"), 0);
  // The same record is refilled rather than replaced, so pointers held by the target's users stay
  // valid.
  EXPECT_EQ(lookup_surface("dst"), dst);
  EXPECT_STREQ(dst->name, "dst");
  EXPECT_EQ(dst->user_count, 3);
  EXPECT_EQ(surface_names(),
            (std::vector<std::string>{"default", "LUMORA___SPECIAL_INHERITED_SURFACE_MARKER", "src", "dst", "after"}));
  EXPECT_EQ(dst->colour.g, 0.2f);
  const Surface_Type* src = lookup_surface("src");
  ASSERT_NE(dst->chrome, nullptr);
  EXPECT_NE(dst->chrome, src->chrome) << "blocks are copied, not shared";
  EXPECT_NE(dst->chrome->rotation, src->chrome->rotation);
  EXPECT_EQ(dst->cubical_map->faces[LX_FACE_LEFT].image, src->cubical_map->faces[LX_FACE_LEFT].image);
  // Unlike the blocks, image nodes are shared and counted: src and dst make 2 here, and the later
  // copy "fresh" makes 3.
  EXPECT_EQ(src->cubical_map->faces[LX_FACE_LEFT].image->reference_count, 2);
  // The comparison runs with dst at 0 users and again at 3; both must say equal.
  dst->user_count = 0;
  EXPECT_EQ(LX_Compare_Surfaces("src", "dst"), 1);
  dst->user_count = 3;
  EXPECT_EQ(LX_Compare_Surfaces("src", "dst"), 1) << "the user count is not compared";

  // A copy under a new name is appended with no users.
  EXPECT_EQ(LX_Copy_Surface("dst", "fresh"), 0);
  EXPECT_EQ(lookup_surface("fresh")->user_count, 0);
  EXPECT_EQ(surface_names().back(), "fresh");
  EXPECT_EQ(src->cubical_map->faces[LX_FACE_LEFT].image->reference_count, 3);

  // The source may be edited after the copy without touching it.
  float other = 0.9f;
  // Changes one value in the source's existing chrome block. The copy still reads 1.0 rather than
  // 0.9, which a shared block could not give.
  ASSERT_EQ(set("src", {Lt_CHROME, Lt_REFLECTCOEFF, &other, END}), 0);
  EXPECT_EQ(lookup_surface("fresh")->chrome->reflect_coeff, 1.0f);
  EXPECT_EQ(keys(), "");
}

// The channels of a copy, new or over an existing surface, belong to the
// copy.
TEST_F(SurfaceList, CopiedChannelsBelongToTheCopy) {
  ASSERT_EQ(set("src", {END}), 0);
  Surface_Type* src = lookup_surface("src");
  // Links a channel into src's own list; the type and parent fields are then filled in by hand.
  Comm_Type* channel = LX_Alloc_AnimChannel_Node("src_colour", &src->channels);
  ASSERT_NE(channel, nullptr);
  LX_Channel_Of(channel)->type = Lt_COLOR;
  LX_Channel_Of(channel)->parent = src;
  LX_Channel_Of(channel)->parent_kind = Lt_SURFACE;
  ASSERT_EQ(set("old", {END}), 0);
  // "new" does not exist yet and "old" does, so both ways of copying are covered.
  for (const char* target : {"new", "old"}) {
    SCOPED_TRACE(target);
    ASSERT_EQ(LX_Copy_Surface("src", target), 0);
    Surface_Type* copy = lookup_surface(target);
    ASSERT_NE(copy->channels, nullptr);
    // Each node must differ from the source's and name the copy as parent; a parent still pointing
    // at src would tie the copy to another surface's lifetime.
    for (Comm_Type* n = copy->channels; n; n = LX_Channel_Of(n)->next) {
      EXPECT_NE(n, channel);
      EXPECT_EQ(LX_Channel_Of(n)->parent, copy) << n->name;
    }
  }
}

TEST_F(SurfaceList, CopyOntoDefaultReplacesItsData) {
  float rgb[3] = {0.0f, 0.5f, 1.0f};
  ASSERT_EQ(set("blue", {Lt_COLOR, Lt_RGB, rgb, END}), 0);
  Surface_Type* def = lookup_surface("default");
  EXPECT_EQ(LX_Copy_Surface("blue", "default"), 0);
  EXPECT_EQ(curr_scene->surfaces, def);
  EXPECT_STREQ(def->name, "default");
  EXPECT_EQ(def->colour.b, 1.0f);
  // A missing source must fail before the target is made, so "other" does not appear in the list
  // afterwards.
  EXPECT_EQ(LX_Copy_Surface("nosuch", "other"), 1);
  EXPECT_EQ(keys(), "ERR_FIND_SURFACE");
  EXPECT_EQ(lookup_surface("other"), nullptr);
}

TEST_F(SurfaceList, ComparisonSeesEveryStoredValue) {
  ASSERT_EQ(set("a", {END}), 0);
  ASSERT_EQ(LX_Copy_Surface("a", "b"), 0);
  EXPECT_EQ(LX_Compare_Surfaces("a", "b"), 1);
  // Stays valid through the repeated copies below, since copying onto an existing surface keeps
  // its record.
  Surface_Type* b = lookup_surface("b");
  // One row per difference: a label for the failure message and a function that makes the change.
  // The lambdas capture nothing, so they convert to plain function pointers.
  struct Change {
    const char* what;
    void (*apply)(Surface_Type*);
  };
  const Change changes[] = {
      {"flags", [](Surface_Type* s) { s->flags |= LX_SURF_SHADOW_CATCHER; }},
      {"colour alpha", [](Surface_Type* s) { s->colour.a = 0.5f; }},
      {"edge exponent", [](Surface_Type* s) { s->edge_exponent = 2.0f; }},
      {"ior", [](Surface_Type* s) { s->ior = 1.25f; }},
      {"blinn metal", [](Surface_Type* s) { s->blinn_metal = 0.5f; }},
      {"solarize", [](Surface_Type* s) { s->solarize_override = LX_CODE_OFF; }},
      {"a chrome block", [](Surface_Type* s) { init_chrome_params(s); }},
      {"a render model", [](Surface_Type* s) { init_rendermodel_params(s); }},
      {"a snapshot", [](Surface_Type* s) { Init_SnapShotImage_Info(&s->snapshot); }},
  };
  for (const Change& c : changes) {
    // Copying again wipes the previous row's change, so each comparison sees exactly one
    // difference.
    ASSERT_EQ(LX_Copy_Surface("a", "b"), 0);
    c.apply(b);
    EXPECT_EQ(LX_Compare_Surfaces("a", "b"), 0) << c.what;
    // Both orders matter for the block rows, where the block exists on one side only and either
    // side may be the null one.
    EXPECT_EQ(LX_Compare_Surfaces("b", "a"), 0) << c.what;
  }
  // Equal blocks on both sides compare equal; one value apart does not.
  ASSERT_EQ(LX_Copy_Surface("a", "b"), 0);
  // Each side gets a block of its own, so equality here must come from the contents, not the
  // pointers.
  init_chrome_params(lookup_surface("a"));
  init_chrome_params(b);
  EXPECT_EQ(LX_Compare_Surfaces("a", "b"), 1);
  b->chrome->zenith.g = 0.0f;
  EXPECT_EQ(LX_Compare_Surfaces("a", "b"), 0);
  reports().clear();
  // A missing name gives 0, the same answer as unequal surfaces; only the reported key tells them
  // apart.
  EXPECT_EQ(LX_Compare_Surfaces("a", "nosuch"), 0);
  EXPECT_EQ(keys(), "ERR_FIND_SURFACE");
}

TEST_F(SurfaceList, EnumerationHidesReservedNames) {
  ASSERT_EQ(set("LUMORA___internal", {END}), 0);
  ASSERT_EQ(set("mine", {END}), 0);
  std::vector<std::string> names;
  auto callback = [](LX_Enum_Info_Struct* info) {
    // Calls with a zero count are skipped, so only those that carry a surface add a name.
    if (info->count) static_cast<std::vector<std::string>*>(info->client_data)->emplace_back(info->name);
    return 0;
  };
  // Four surfaces exist. With the last argument 0 just the inherited marker is left out, giving 3;
  // with 1 the other reserved name goes too, giving 2.
  EXPECT_EQ(LX_Enumerate_Surface_List("*", 0, callback, 0, &names, 0), 3);
  EXPECT_EQ(names, (std::vector<std::string>{"default", "LUMORA___internal", "mine"}));
  names.clear();
  EXPECT_EQ(LX_Enumerate_Surface_List("*", 0, callback, 0, &names, 1), 2);
  EXPECT_EQ(names, (std::vector<std::string>{"default", "mine"}));
  EXPECT_EQ(LX_Enumerate_Surface_List("[", 0, callback, 0, &names, 1), 0) << "a malformed pattern";

  // A callback may remove surfaces while the enumeration runs.
  auto remover = [](LX_Enum_Info_Struct* info) {
    // Deletes "mine" during the call for "default", which stands before it in the list. The
    // enumeration must get past the vanished surface, and its result is still 2.
    if (info->count && std::string(info->name) == "default") delete_surface(lookup_surface("mine"));
    return 0;
  };
  EXPECT_EQ(LX_Enumerate_Surface_List("*", 0, remover, 0, nullptr, 1), 2);
  EXPECT_EQ(lookup_surface("mine"), nullptr);
}

TEST_F(SurfaceList, ThePublicCallsReachTheSurfaceList) {
  ASSERT_EQ(Lx_Surface("one", Lt_CMDEND), 0);
  EXPECT_EQ(Lx_Copy(Lt_SURFACE, "one", "two", Lt_CMDEND), 0);
  // Starts at neither possible answer, so a comparison that never wrote its result would be
  // noticed.
  int same = -1;
  EXPECT_EQ(Lx_Compare(Lt_SURFACE, "one", "two", &same, Lt_CMDEND), 0);
  EXPECT_EQ(same, 1);
  EXPECT_EQ(Lx_Remove(Lt_SURFACE, "two", Lt_CMDEND), 0);
  EXPECT_EQ(lookup_surface("two"), nullptr);
  EXPECT_EQ(keys(), "");
}

TEST_F(SurfaceList, ReplacedDataKeepsNameUsersAndPlace) {
  Surface_Type* def = lookup_surface("default");
  def->user_count = 4;
  // A loose record that is not in the scene's list; only its data is handed over.
  Surface_Type record{};
  init_surface_to_default(&record);
  record.diffuse = 0.75f;
  init_chrome_params(&record);
  replace_surface_data("default", &record);  // the surface takes over the chrome block
  EXPECT_EQ(lookup_surface("default"), def);
  EXPECT_STREQ(def->name, "default");
  EXPECT_EQ(def->user_count, 4);
  EXPECT_EQ(curr_scene->surfaces, def);
  EXPECT_STREQ(def->next->name, "LUMORA___SPECIAL_INHERITED_SURFACE_MARKER");
  EXPECT_EQ(def->diffuse, 0.75f);
  // The very same pointer: the block was moved, not copied, so the record must not free it
  // afterwards.
  EXPECT_EQ(def->chrome, record.chrome);
  def->user_count = 0;
  replace_surface_data("nosuch", &record);
  EXPECT_EQ(keys(), "ERR_FIND_SURFACE");
}

}  // namespace

namespace {

// New surfaces go at the end of the list whatever went before: deleting the
// last, a middle one, or all of them with the scene's surfaces.
TEST_F(SurfaceList, NewSurfacesGoLastAfterDeletions) {
  // Taken from the scene rather than spelled out, so the expected lists below hold whatever the
  // built-ins are called.
  const std::vector<std::string> builtins = surface_names();
  auto with = [&](std::initializer_list<const char*> names) {
    std::vector<std::string> all = builtins;
    all.insert(all.end(), names.begin(), names.end());
    return all;
  };
  for (const char* n : {"a", "b", "c"}) ASSERT_NE(alloc_surface(n, nullptr), nullptr);
  EXPECT_EQ(surface_names(), with({"a", "b", "c"}));
  // Removing the last surface makes "b" the end again, so "d" must be linked after "b".
  ASSERT_EQ(delete_surface(lookup_surface("c")), 0);
  ASSERT_NE(alloc_surface("d", nullptr), nullptr);
  EXPECT_EQ(surface_names(), with({"a", "b", "d"}));
  // Removing from the middle leaves the end alone: "e" still follows "d".
  ASSERT_EQ(delete_surface(lookup_surface("b")), 0);
  ASSERT_NE(alloc_surface("e", nullptr), nullptr);
  EXPECT_EQ(surface_names(), with({"a", "d", "e"}));
  // Clears the built-ins as well, which delete_surface refuses to do; they must be added again
  // before "f" can follow them.
  remove_surfaces();
  EXPECT_TRUE(surface_names().empty());
  add_default_surface();
  ASSERT_NE(alloc_surface("f", nullptr), nullptr);
  EXPECT_EQ(surface_names(), with({"f"}));
}

}  // namespace
