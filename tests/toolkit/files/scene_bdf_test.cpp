// Whole scenes in binary scene files: a scene of objects, instances in a
// hierarchy, surfaces, textures, user data and options written with every
// block, read into a fresh scene, walked and compared, and written again
// with the same blocks; the values of the instance, texture, snapshot,
// user-data and options blocks; files of bdf_tool.py (an old instance
// layout, a parent stored after its child); damaged blocks that fail the
// read.
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bdf_files_support.h"
#include "toolkit/files/bdf_scene_options.h"
#include "toolkit/geometry/instance_bdf.h"
#include "toolkit/runtime/api/lx_bdf.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/animation/anim_records.h"
#include "toolkit/scene/background.h"
#include "toolkit/scene/channel_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/scene/user_data.h"
#include "toolkit/scene/user_data_bdf.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/snapshot.h"

namespace scene_bdf {

namespace fs = std::filesystem;
using bdf_files::read_text;

// Gives the keys of the captured reports on one line, with blanks between them. Tests append it to
// failure messages and compare it with "" to show that a read raised no report.
std::string keys() { return vx_reports::key_list(vx_reports::Join::blank_between, LX_INFO); }

// Corners of a 2 by 1 rectangle in the plane z = 0, in order round its edge.
const LdVector kQuad[4] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};

// Adds the rectangle to the object being defined, so callers place it between Lx_Object_Define and
// Lx_Object_End. The result is the status of Lx_Primitive, 0 on success.
int polygon() {
  const LdInt n = 4;
  return Lx_Primitive(Lt_POLYGON, Lt_NUMVERTICES, &n, Lt_CMDSEP, Lt_VERTEX, kQuad, Lt_CMDEND);
}

// A missing matrix prints as "-" and not as an identity, so a matrix gained or lost on the way
// through a file shows up in the comparison.
std::string matrix_text(const LdMatrix* m) {
  if (!m) return "-";
  std::ostringstream out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out << m->m[r][c] << ",";
  return out.str();
}

// Uses the stream's default precision of six significant digits, so colours compared through this
// text may differ in the last bits of a float.
std::string colour_text(const LX_RGBA& c) {
  std::ostringstream out;
  out << c.r << "/" << c.g << "/" << c.b << "/" << c.a;
  return out.str();
}

// What a reader of the scene sees, as text.
std::string walk(const std::string& scratch) {
  // Every section follows its list in link order, so two equal texts also mean equal order.
  // Callers cut the text at the first "User data" and the first "options"; a scene name containing
  // either word would move the cut.
  std::ostringstream out;
  const LX_Scene* s = curr_scene;
  for (Comm_Type* n = s->objects.head; n; n = n->next) {
    const LX_Object_Struct* o = LX_Object_Of(n);
    out << "object " << n->name << " surface " << (o->surface ? o->surface->name : "-") << " matrix "
        << matrix_text(n->matrix) << " prims";
    for (LX_Prim_Node* p = o->primitives; p; p = p->next) out << " " << p->kind;
    out << "\n";
  }
  for (Comm_Type* n = s->instances.head; n; n = n->next) {
    const LX_Instance_Struct* i = LX_Instance_Of(n);
    // The parent is searched for only when the node's state is 1; other instances print "-".
    Comm_Type* parent = n->state == 1 ? search_for_parent(n) : nullptr;
    out << "instance " << n->name << " of " << (i->master ? i->master->name : "-") << " under "
        << (parent ? parent->name : "-") << " matrix " << matrix_text(n->matrix) << " surface "
        << (i->surface ? i->surface->name : "-") << " flags " << i->attributes->flags << " culling "
        << i->attributes->culling_override << " reflect-disabled";
    // The map record is read through LX_AutoReflectMap_View, while the tests use
    // LX_AutoReflectMap_Of where a record is to be made or changed. The result is dereferenced
    // unchecked, so it must be a record even for an instance whose attributes hold none.
    for (const LX_Disabled_Instance* d = LX_AutoReflectMap_View(i->attributes)->disabled; d; d = d->next)
      out << " " << d->name;
    out << " overrides";
    for (LX_Light_Override* l = i->attributes->light_overrides; l; l = l->next)
      out << " " << l->light_name << ":" << l->illumination << l->diffuse << l->specular;
    out << "\n";
  }
  for (Surface_Type* f = s->surfaces; f; f = f->next) out << "surface " << f->name << "\n";
  for (Comm_Type* n = s->textures.head; n; n = n->next) {
    const auto* t = static_cast<const LdTexture*>(n->payload);
    out << "texture " << n->name << " kind " << t->kind << " proc " << t->procedural << " freq " << t->frequency
        << " colour1 " << colour_text(t->colour1) << " matrix " << matrix_text(t->matrix) << "\n";
  }
  // The user-data listing can only be had as a file here, so it goes through the scratch
  // directory. Each walk uses the same file name and reads it back at once.
  const std::string listing = scratch + "/user_data.txt";
  list_user_data(listing.c_str());
  out << read_text(listing);
  const LX_Background_Settings& b = s->background;
  // Of the gradient only colours 0 and 3 are printed, the two that make_scene sets; the gradient
  // test compares all four.
  out << "options level " << s->render_level << " rate " << s->anim_frame_rate << " shading " << s->shading
      << " fog " << s->fog << "/" << s->fog_type << " sphere " << s->subdiv_sphere_u << "x" << s->subdiv_sphere_v
      << " background " << b.type << " " << colour_text(b.gradient_colour[0]) << " "
      << colour_text(b.gradient_colour[3]) << " " << b.horizon_switch[0] << b.horizon_switch[1] << " "
      << b.horizon_position << "\n";
  return out.str();
}

class Scene_Bdf : public vx_reports::Toolkit_Test {
 protected:
  // The base set-up has to run first, because the next line already needs curr_scene.
  void SetUp() override {
    Toolkit_Test::SetUp();
    curr_scene->quiet = 1;
    // The process id and the test name keep tests that run at the same time apart. Clearing the
    // directory first removes what an earlier process with the same id may have left.
    scratch_ = fs::path(::testing::TempDir()) /
               ("vx-scene-bdf-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
  }
  void TearDown() override {
    // With an error code, remove_all reports a failed delete without throwing, so the base
    // tear-down still runs.
    std::error_code ec;
    fs::remove_all(scratch_, ec);
    Toolkit_Test::TearDown();
  }
  // An empty name gives the scratch directory itself, which is how walk is called.
  std::string path(const std::string& name) const { return (scratch_ / name).string(); }

  // Status starts at -1, so a call that never sets it cannot pass for a success, which is 0.
  // Confirmation of overwrites is turned off in the call.
  static int write(const std::string& file) {
    int status = -1;
    Lx_BDF_Write(file.c_str(), &status, Lt_CONFIRM, Lt_OVERWRITES, Lt_ENABLED, Lt_OFF, Lt_CMDEND);
    return status;
  }
  // Returns 0 for a good file, also when packets were skipped with a warning, and 1 for the
  // damaged files below. Reading adds to the current scene, so a test that wants only the file's
  // content calls fresh_scene first.
  static int read(const std::string& file) {
    int status = -1;
    Lx_BDF_Read(file.c_str(), &status, Lt_CMDEND);
    return status;
  }
  // Replaces the whole scene, so tests look up their objects, textures and surfaces again
  // afterwards and do not keep pointers from before. Capture and the quiet setting are set up
  // again for the new scene.
  static void fresh_scene() {
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
    vx_reports::start_capture();
    curr_scene->quiet = 1;
  }
  // bdf_tool.py's listing of a file (payloads in hex), without its header
  // line; "" when the dump fails.
  std::string dump(const std::string& file) {
    // Every dump overwrites the same file, which is why the text is returned as a string and two
    // dumps can be compared. Callers check that the first is not empty, since two failed dumps
    // would otherwise compare equal.
    const std::string out = path("dump.txt");
    if (bdf_files::run_tool({"dump", file}, out) != 0) return "";
    const std::string text = read_text(out);
    return text.substr(text.find('\n') + 1);
  }
  std::string tool_file(const std::string& name, const std::string& listing,
                        const std::vector<std::string>& options = {}) {
    const std::string listing_path = path(name + ".txt");
    bdf_files::write_text(listing_path, listing);
    // The tool's words are the command, its options, the listing and the output file. For old.bdf
    // this gives: write --version 1.6 old.bdf.txt old.bdf, the last two with their scratch path.
    std::vector<std::string> words = {"write"};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back(listing_path);
    words.push_back(path(name));
    // A failed run is recorded but does not stop the test; the path is returned either way.
    EXPECT_EQ(bdf_files::run_tool(words), 0) << listing;
    return path(name);
  }

  // Builds the scene that several tests share. An ASSERT in here returns only from this function,
  // so after a failure the calling test still runs on with a partly built scene.
  void make_scene() {
    ASSERT_EQ(Lx_Surface("red", Lt_CMDEND), 0);
    ASSERT_EQ(Lx_Surface("blue", Lt_CMDEND), 0);
    ASSERT_EQ(Lx_Object_Define("box", Lt_CMDEND), 0);
    ASSERT_EQ(Lx_Primitive(Lt_SURFACE, "red", Lt_CMDEND), 0);
    ASSERT_EQ(polygon(), 0);
    ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
    ASSERT_NE(add_instance("box", "left"), nullptr);
    ASSERT_NE(add_instance("box", "right"), nullptr);
    ASSERT_NE(create_null_instance("rig"), nullptr);
    // The tree is world, then rig, then left and right under rig. The null instance rig has no
    // master and is attached first, so the chain up to the world exists when the two boxes join
    // it.
    ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "rig", Lt_INSTANCE, "world", Lt_CMDEND), 0);
    ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "left", Lt_INSTANCE, "rig", Lt_CMDEND), 0);
    ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "right", Lt_INSTANCE, "rig", Lt_CMDEND), 0);
    // Only "right" gets its own matrix, surface, flags, culling, disabled instance and light
    // override. "left" keeps its defaults, so the walk covers both a changed and an unchanged
    // instance of the same object.
    Comm_Type* right = lookup_name(&curr_scene->instances, "right");
    right->matrix->m[3][0] = 4.0f;
    right->matrix->m[1][1] = 2.0f;
    change_instobj_surf_ptr(LX_CODE_INSTANCE, "right", "blue");
    LX_Instance_Of(right)->attributes->flags = LX_ATTR_HIDDEN | LX_ATTR_INHERIT_HIDDEN;
    LX_Instance_Of(right)->attributes->culling_override = 371;
    ASSERT_EQ(change_disabled_instance(&LX_AutoReflectMap_Of(right)->disabled, "left", 0), 0);
    change_disabled_light(right, "defaultambient", LX_CODE_DIFFUSE, 0);

    ASSERT_EQ(Lx_Texture("veins", Lt_PROCEDURAL, Lt_NAME, "marble", Lt_CMDEND), 0) << keys();
    LdTexture* veins = lookup_texture("veins");
    veins->frequency = 3.5f;
    veins->colour1 = {0.25f, 0.5f, 0.75f, 1.0f};
    // Both matrices come from the toolkit's allocator and not from locals, because the texture
    // keeps the pointers after this function returns.
    veins->matrix = static_cast<LdMatrix*>(Lx_Alloc_Memory(1, 1, sizeof(LdMatrix)));
    veins->inverse = static_cast<LdMatrix*>(Lx_Alloc_Memory(1, 1, sizeof(LdMatrix)));
    for (int i = 0; i < 4; ++i) veins->matrix->m[i][i] = veins->inverse->m[i][i] = 1.0f;
    veins->matrix->m[3][2] = 7.0f;

    const char text[3] = {'a', 'b', 'c'};  // no terminator
    const std::int16_t shorts[2] = {-3, 9};
    const LdMatrix matrices[2] = {};
    // The arguments are name, save flag, number of items, type code and data. The codes used in
    // these tests are 1 for characters, 2 for shorts, 3 for LdInt, 5 for LdColor and 7 for
    // LdMatrix. Success is 1 here, unlike the 0 of the other Lx_ calls.
    ASSERT_EQ(Lx_User_Data_Set("chars", 1, 3, 1, text), 1);
    ASSERT_EQ(Lx_User_Data_Set("shorts", 1, 2, 2, shorts), 1);
    ASSERT_EQ(Lx_User_Data_Set("matrices", 1, 2, 7, matrices), 1);
    ASSERT_EQ(Lx_User_Data_Set("private", 0, 2, 2, shorts), 1);  // not saved

    LX_Scene* s = curr_scene;
    s->render_level = 808;
    s->anim_frame_rate = 25;
    s->shading = 374;
    s->fog = 1;
    s->fog_type = 569;
    s->subdiv_sphere_u = 12;
    s->subdiv_sphere_v = 9;
    // The type is set through its function before the gradient fields are filled in directly.
    ASSERT_EQ(update_background_type(LX_BACKGROUND_GRADIENT, nullptr), 0);
    s->background.gradient_colour[0] = {1, 0, 0, 1};
    s->background.gradient_colour[3] = {0, 0, 1, 1};
    s->background.horizon_switch[0] = 1;
    s->background.horizon_switch[1] = 0;
    s->background.horizon_position = 0.25f;
  }

 private:
  fs::path scratch_;
};

TEST_F(Scene_Bdf, AWholeSceneReadsBackAsItWasAndWritesTheSameBlocks) {
  make_scene();
  // Taken before the write, so it describes the scene as it was built.
  const std::string before = walk(path(""));
  ASSERT_EQ(write(path("a.bdf")), 0) << keys();

  fresh_scene();
  // The fresh scene's "private" entry stays; the file's entries are added.
  const std::int16_t shorts[2] = {-3, 9};
  ASSERT_EQ(Lx_User_Data_Set("private", 0, 2, 2, shorts), 1);
  ASSERT_EQ(read(path("a.bdf")), 0) << keys();
  EXPECT_EQ(keys(), "");
  // The user data cannot be compared as one text: "private" was set before the read, so it now
  // stands first, where make_scene had it last. The parts before and after are compared whole, and
  // the entries from the file are searched for one by one.
  std::string after = walk(path(""));
  // Entries read from a file are saved again: the order is the scene's.
  EXPECT_EQ(after.substr(0, after.find("User data")), before.substr(0, before.find("User data")));
  EXPECT_NE(after.find("'matrices', Number of items = 2, BDF save flag = 1"), std::string::npos) << after;
  EXPECT_NE(after.find("[Char Array] = abc\n"), std::string::npos) << after;
  // The options are the last line of the walk, so this compares from there to the end.
  EXPECT_EQ(after.substr(after.find("options")), before.substr(before.find("options")));
  // The world instance was reused, not made again.
  EXPECT_EQ(lookup_name(&curr_scene->instances, "world"), curr_scene->world);

  // Writing the scene that was read and comparing the dumps also covers values that walk does not
  // print.
  ASSERT_EQ(write(path("b.bdf")), 0) << keys();
  const std::string first = dump(path("a.bdf")), second = dump(path("b.bdf"));
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(second, first);
}

// Instances whose automatic-map records were never written hold none; the
// file has the blocks all the same, as when the records are made.
TEST_F(Scene_Bdf, DefaultMapRecordsAreWrittenAsMadeOnes) {
  make_scene();
  const Comm_Type* left = lookup_name(&curr_scene->instances, "left");
  // Precondition of the test: no record may exist before the first write, or both files would be
  // written from made records.
  ASSERT_EQ(LX_Instance_Of(left)->attributes->cubenvmap, nullptr);
  ASSERT_EQ(write(path("a.bdf")), 0) << keys();
  // Calling the two accessors makes the missing records on every instance; nothing else changes
  // between the writes.
  for (Comm_Type* n = curr_scene->instances.head; n; n = n->next) {
    ASSERT_NE(LX_AutoCubEnvMap_Of(n), nullptr);
    ASSERT_NE(LX_AutoReflectMap_Of(n), nullptr);
  }
  ASSERT_EQ(write(path("b.bdf")), 0) << keys();
  const std::string first = dump(path("a.bdf")), second = dump(path("b.bdf"));
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(second, first);
}

TEST_F(Scene_Bdf, BlockValuesAreWrittenAsStored) {
  make_scene();
  ASSERT_EQ(write(path("a.bdf")), 0) << keys();
  const std::string listing = dump(path("a.bdf"));
  // Two LdMatrix elements: one packet of 32 floats.
  // The entry's name packet, "matrices" in hex.
  const std::size_t at = listing.find("hex 2342 ", listing.find("hex 2339 08006d61747269636573"));
  // Had the name packet not been found, the outer search would have started at npos and also given
  // npos, so this one check covers both searches.
  ASSERT_NE(at, std::string::npos) << listing;
  const std::size_t end = listing.find('\n', at);
  // The text "hex 2342 " is 9 characters long, so the rest of the line is the payload. Two
  // matrices of 16 floats are 128 bytes, and at two hex digits a byte that makes 256 digits.
  EXPECT_EQ(end - at - 9, 2u * 128u);
  // A user-defined renderer is stored as the scanline level; a ray-traced
  // scene as its own.
  EXPECT_NE(listing.find("hex 2134 0700"), std::string::npos);
  // The stored code does not keep the exact level: 687 is written as 2, low byte first, and code 2
  // reads back as 413. The level is set to 409 before the read, so 413 cannot be a leftover.
  curr_scene->render_level = 687;
  ASSERT_EQ(write(path("b.bdf")), 0) << keys();
  EXPECT_NE(dump(path("b.bdf")).find("hex 2134 0200"), std::string::npos);
  fresh_scene();
  curr_scene->render_level = 409;
  ASSERT_EQ(read(path("b.bdf")), 0) << keys();
  EXPECT_EQ(curr_scene->render_level, 413);
}

TEST_F(Scene_Bdf, EntriesThatAreNotSavedWriteNoUserDataBlock) {
  const std::int16_t shorts[2] = {1, 2};
  ASSERT_EQ(Lx_User_Data_Set("a", 0, 2, 2, shorts), 1);
  ASSERT_EQ(write(path("a.bdf")), 0) << keys();
  const std::string listing = dump(path("a.bdf"));
  // Without this check a failed dump, which is empty, would pass the search below.
  ASSERT_FALSE(listing.empty());
  EXPECT_EQ(listing.find("block 1084"), std::string::npos);
}

// The listing is compared to the letter: entries in the order they were set, both save flags, and
// colours with six decimals. The characters have no terminator, so the count of 2 alone ends "hi".
TEST_F(Scene_Bdf, UserDataIsListedByType) {
  const char text[2] = {'h', 'i'};
  const std::int32_t ints[1] = {-7};
  const float colour[3] = {1, 0.5f, 0};
  ASSERT_EQ(Lx_User_Data_Set("t", 1, 2, 1, text), 1);
  ASSERT_EQ(Lx_User_Data_Set("i", 0, 1, 3, ints), 1);
  ASSERT_EQ(Lx_User_Data_Set("c", 1, 1, 5, colour), 1);
  list_user_data(path("list.txt").c_str());
  EXPECT_EQ(read_text(path("list.txt")),
            "User data values:\n"
            "\t't', Number of items = 2, BDF save flag = 1:\n\t\t[Char Array] = hi\n"
            "\t'i', Number of items = 1, BDF save flag = 0:\n\t\t[LdInt # 0] = -7\n"
            "\t'c', Number of items = 1, BDF save flag = 1:\n\t\t[LdColor # 0] = 1.000000 0.500000 0.000000\n\n");
  // With the last entry gone the listing changes to its one-line form.
  Lx_User_Data_Delete("t");
  Lx_User_Data_Delete("i");
  Lx_User_Data_Delete("c");
  list_user_data(path("none.txt").c_str());
  EXPECT_EQ(read_text(path("none.txt")), "No user data values defined\n\n");
}

TEST_F(Scene_Bdf, TwoTexturesSharingAnImageStoreItsSnapshotOnce) {
  ASSERT_EQ(Lx_Texture("a", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "rgb.tif", Lt_CMDEND), 0) << keys();
  ASSERT_EQ(Lx_Texture("b", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "rgb.tif", Lt_CMDEND), 0) << keys();
  // The test depends on both textures pointing at one image node; with two nodes, two snapshots
  // would be correct.
  LX_Image_Node* image = lookup_texture("a")->image_info.image;
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(lookup_texture("b")->image_info.image, image);
  // Init is handed the address of the pointer, so a stamp that is already there is freed first.
  if (image->postage_stamp) Free_SnapShotImage_Info(&image->postage_stamp);
  Init_SnapShotImage_Info(&image->postage_stamp);
  LdSnapShotImage* stamp = image->postage_stamp;
  stamp->thumb_width = stamp->thumb_height = 2;
  // Slot 1 gets 4 bytes of value 10 and slot 2 gets 8 bytes of value 20. Slot 0 is left alone, so
  // the file must also carry an empty slot.
  for (int i = 1; i < 3; ++i) {
    stamp->size[i] = 4 * i;
    stamp->block[i] = static_cast<unsigned char*>(Lx_Alloc_Memory(1, 1, stamp->size[i]));
    std::memset(stamp->block[i], 10 * i, static_cast<std::size_t>(stamp->size[i]));
  }
  ASSERT_EQ(write(path("a.bdf")), 0) << keys();
  const std::string listing = dump(path("a.bdf"));
  std::size_t blocks = 0;
  // Counts the snapshot blocks in the dump; each search starts one character past the last hit.
  for (std::size_t at = listing.find("block 1092"); at != std::string::npos; at = listing.find("block 1092", at + 1))
    ++blocks;
  EXPECT_EQ(blocks, 1u) << listing;

  fresh_scene();
  ASSERT_EQ(read(path("a.bdf")), 0) << keys();
  LX_Image_Node* back = lookup_texture("a") ? lookup_texture("a")->image_info.image : nullptr;
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->postage_stamp, nullptr);
  // The test never sets these two marks itself; after the read both must be 1.
  EXPECT_EQ(back->postage_stamp->complete, 1);
  EXPECT_EQ(back->postage_stamp->valid, 1);
  ASSERT_EQ(back->postage_stamp->size[2], 8);
  // The last byte of the larger slot shows that the data arrived in full length, and the null slot
  // 0 that no buffer is made for an empty one.
  EXPECT_EQ(back->postage_stamp->block[2][7], 20);
  EXPECT_EQ(back->postage_stamp->block[0], nullptr);
}

// A surface keeps its snapshot image and its animation channels.
TEST_F(Scene_Bdf, ASurfaceKeepsItsSnapshotAndChannels) {
  const float white[3] = {1, 1, 1};
  ASSERT_EQ(Lx_Surface("glass", Lt_COLOR, Lt_RGB, white, Lt_CMDEND), 0) << keys();
  Surface_Type* glass = lookup_surface("glass");
  ASSERT_NE(glass, nullptr);
  // No object or instance in this test uses the surface, so it is marked for saving by itself.
  glass->bdf_save = 1;
  Init_SnapShotImage_Info(&glass->snapshot);
  LdSnapShotImage* stamp = glass->snapshot;
  stamp->thumb_width = stamp->thumb_height = 2;
  stamp->valid = stamp->complete = 1;
  // Slot 1 holds 4 bytes of value 31 and slot 2 holds 8 bytes of value 32; the check after the
  // read looks at the last of those 8.
  for (int i = 1; i < 3; ++i) {
    stamp->size[i] = 4 * i;
    stamp->block[i] = static_cast<unsigned char*>(Lx_Alloc_Memory(1, 1, stamp->size[i]));
    std::memset(stamp->block[i], 30 + i, static_cast<std::size_t>(stamp->size[i]));
  }
  for (const char* name : {"glow", "tint"}) {
    // The node is linked into the surface's own list through the address of its head. Its parent
    // and parent kind are then filled in here.
    Comm_Type* node = LX_Alloc_AnimChannel_Node(name, &glass->channels);
    ASSERT_NE(node, nullptr);
    LX_Channel_Of(node)->type = Lt_XTRANSLATE;
    LX_Channel_Of(node)->parent = glass;
    LX_Channel_Of(node)->parent_kind = Lt_SURFACE;
  }
  // Counted from the list and not taken as 2, so channels the surface may already have had are
  // included.
  int channels = 0;
  for (Comm_Type* n = glass->channels; n; n = LX_Channel_Of(n)->next) ++channels;
  ASSERT_EQ(write(path("s.bdf")), 0) << keys();

  fresh_scene();
  ASSERT_EQ(read(path("s.bdf")), 0) << keys();
  Surface_Type* back = lookup_surface("glass");
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->snapshot, nullptr);
  ASSERT_EQ(back->snapshot->size[2], 8);
  EXPECT_EQ(back->snapshot->block[2][7], 32);
  int read_back = 0;
  for (Comm_Type* n = back->channels; n; n = LX_Channel_Of(n)->next) {
    ++read_back;
    // A pointer cannot come from the file, so the reader has to link each channel to the newly
    // made surface.
    EXPECT_EQ(LX_Channel_Of(n)->parent, back);
    EXPECT_EQ(LX_Channel_Of(n)->parent_kind, Lt_SURFACE);
  }
  EXPECT_EQ(read_back, channels);
}

// A fresh scene already has a texture named "default", and the file brings one too. The read must
// put the file's values into the existing one.
TEST_F(Scene_Bdf, TheDefaultTextureIsUpdatedNotCopied) {
  LdTexture* d = lookup_texture("default");
  ASSERT_NE(d, nullptr);
  d->frequency = 6.0f;
  d->octaves = 3;
  ASSERT_EQ(write(path("a.bdf")), 0) << keys();
  fresh_scene();
  ASSERT_EQ(read(path("a.bdf")), 0) << keys();
  d = lookup_texture("default");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->frequency, 6.0f);
  EXPECT_EQ(d->octaves, 3);
  // A copy would have shown up under a numbered name and raised the texture count to 2.
  EXPECT_EQ(lookup_texture("default#2"), nullptr);
  EXPECT_EQ(curr_scene->texture_count, 1);
}

TEST_F(Scene_Bdf, OneAndTwoPolygonsOfAnObjectBlock) {
  ASSERT_EQ(Lx_Object_Define("one", Lt_CMDEND), 0);
  ASSERT_EQ(polygon(), 0);
  ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Object_Define("two", Lt_CMDEND), 0);
  ASSERT_EQ(polygon(), 0);
  ASSERT_EQ(polygon(), 0);
  ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  // Lists the primitive kinds of an object, each followed by a blank, hence "302 ". The name is
  // looked up in the current scene on every call, so it also works after fresh_scene; the object
  // must exist.
  const auto kinds = [](const char* name) {
    std::string out;
    for (LX_Prim_Node* p = LX_Object_Of(lookup_name(&curr_scene->objects, name))->primitives; p; p = p->next)
      out += std::to_string(p->kind) + " ";
    return out;
  };
  const std::string one = kinds("one");
  ASSERT_EQ(one, "302 ");
  ASSERT_EQ(write(path("a.bdf")), 0) << keys();
  fresh_scene();
  ASSERT_EQ(read(path("a.bdf")), 0) << keys();
  EXPECT_EQ(kinds("one"), one);  // still a polygon
  // After the read, the two polygons of "two" are a single primitive of another kind, while the
  // lone polygon of "one" keeps its kind.
  const std::string two = kinds("two");
  EXPECT_EQ(two, "410 ");  // one mesh
}

TEST_F(Scene_Bdf, AGradientBackgroundAndRefusedOptions) {
  ASSERT_EQ(update_background_type(LX_BACKGROUND_GRADIENT, nullptr), 0);
  LX_Background_Settings& written = curr_scene->background;
  // The red parts run 0, 0.1, 0.2, 0.3, so colours stored in the wrong order would be noticed.
  for (int i = 0; i < 4; ++i) written.gradient_colour[i] = {0.1f * i, 0.2f, 0.3f, 1};
  written.horizon_switch[0] = 0;
  written.horizon_switch[1] = 1;
  written.horizon_position = 0.75f;
  // A copy is needed because "written" refers to the scene that fresh_scene replaces.
  const LX_Background_Settings b = written;
  ASSERT_EQ(write(path("a.bdf")), 0) << keys();
  fresh_scene();
  ASSERT_EQ(read(path("a.bdf")), 0) << keys();
  const LX_Background_Settings& r = curr_scene->background;
  EXPECT_EQ(r.type, LX_BACKGROUND_GRADIENT);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(colour_text(r.gradient_colour[i]), colour_text(b.gradient_colour[i]));
  EXPECT_EQ(r.horizon_switch[0], 0);
  EXPECT_EQ(r.horizon_switch[1], 1);
  EXPECT_EQ(r.horizon_position, 0.75f);

  // Values the option statements refuse are refused with a warning.
  const std::string file = tool_file("refused.bdf",
                                     "block 1030\n short 2151 0\n short 2142 640\n short 2143 0\n"
                                     " short 2152 5\n block 1116\n long 2508 0\n end\nend\nendmarker\n");
  // Set to 6 beforehand, so the check can tell a refused 0 from a value that was taken over. The
  // next packet's 5 for the other direction is valid and must still be applied.
  curr_scene->subdiv_sphere_u = 6;
  ASSERT_EQ(read(file), 0) << keys();
  EXPECT_EQ(curr_scene->subdiv_sphere_u, 6);
  EXPECT_EQ(curr_scene->subdiv_sphere_v, 5);
  // The width of 640 is refused along with the height of 0: the two are taken together or not at
  // all.
  EXPECT_EQ(curr_scene->resolution_x, -1);
  EXPECT_EQ(curr_scene->anim_frame_rate, 30);
  // One warning each for the sphere division, the resolution pair and the frame rate.
  EXPECT_EQ(vx_reports::count("ERR_BDF_OPTREFUSED"), 3) << keys();
}

TEST_F(Scene_Bdf, FilesOfOtherWritersReadAsTheirLayoutSays) {
  // The file only names "box" as the master of its instance and does not contain it, so the object
  // has to be in the scene before the read.
  ASSERT_EQ(Lx_Object_Define("box", Lt_CMDEND), 0);
  ASSERT_EQ(polygon(), 0);
  ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  // Version 1.6: three flags; the child comes before its parent.
  const std::string file = tool_file("old.bdf",
                                     "block 1052\n string 17 \"kid\"\n string 6 \"box\"\n string 18 \"mom\"\n"
                                     " short 19 1\n short 2345 1 0 4\nend\n"
                                     "block 1052\n string 17 \"mom\"\n string 6 \"\"\n short 2029 2\nend\nendmarker\n",
                                     {"--version", "1.6"});
  ASSERT_EQ(read(file), 0) << keys();
  Comm_Type* kid = lookup_name(&curr_scene->instances, "kid");
  Comm_Type* mom = lookup_name(&curr_scene->instances, "mom");
  ASSERT_NE(kid, nullptr);
  ASSERT_NE(mom, nullptr);
  // Compared for equality, so the three old values 1 0 4 must give these two flags and no others.
  EXPECT_EQ(LX_Instance_Of(kid)->attributes->flags, LX_ATTR_CASTS_SHADOWS | LX_ATTR_HIDDEN);
  // The block of "kid" names "mom" before that instance exists, so the link can only be made once
  // the later block has been read.
  EXPECT_EQ(search_for_parent(kid), mom);
  EXPECT_EQ(LX_Instance_Of(mom)->attributes->culling_override, 370);
  EXPECT_EQ(LX_Instance_Of(kid)->opened, 1);

  // Instance packets before the name and object go nowhere: skipped with a
  // warning.
  const std::string early = tool_file("early.bdf",
                                      "block 1052\n short 20 0\n string 17 \"late\"\n string 6 \"box\"\nend\n"
                                      "endmarker\n");
  ASSERT_EQ(read(early), 0) << keys();
  // Only the packet ahead of the name is dropped; the instance itself is still made.
  EXPECT_EQ(vx_reports::count("ERR_BDF_INSTEARLY"), 1);
  EXPECT_NE(lookup_name(&curr_scene->instances, "late"), nullptr);

  // A primitive's matrix or cached mesh before any primitive has nothing
  // to go to: skipped with a warning, the object is read.
  const std::string bare = tool_file("bare.bdf",
                                     "block 1000\n string 6 \"bare\"\n header 5 0\n"
                                     " matrix 3 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n block 1108\n  short 2000 1\n end\n"
                                     "end\nendmarker\n");
  ASSERT_EQ(read(bare), 0) << keys();
  // One warning for the matrix and one for the mesh block.
  EXPECT_EQ(vx_reports::count("ERR_BDF_PRIMEARLY"), 2) << keys();
  ASSERT_NE(lookup_name(&curr_scene->objects, "bare"), nullptr);
  EXPECT_EQ(LX_Object_Of(lookup_name(&curr_scene->objects, "bare"))->primitives, nullptr);
}

TEST_F(Scene_Bdf, DamagedBlocksFailTheRead) {
  // The name appears in failure messages, the listing is the tool's input, and the key is a report
  // that the read must raise.
  struct Case {
    const char* name;
    const char* listing;
    const char* key;
  };
  // Each listing breaks one rule. Two matrices need 128 bytes but get 4; a count of 3 characters
  // comes with 2 bytes; a snapshot claims 2147483647 bytes in a tiny file, or 4 where 2 follow.
  // Every texture in the table is named "t", so one lookup in the loop covers them all.
  const Case cases[] = {
      {"user data of the wrong length",
       "block 1084\n block 1086\n  string 2339 \"m\"\n  long 2340 2\n  short 2341 7\n  hex 2342 00000000\n"
       " end\nend\nendmarker\n",
       "ERR_BDF_USERDATA"},
      {"user data of an unknown type",
       "block 1084\n block 1086\n  string 2339 \"m\"\n  long 2340 1\n  short 2341 9\n  hex 2342 00000000\n"
       " end\nend\nendmarker\n",
       "ERR_BDF_USERDATA"},
      {"a character entry whose bytes disagree with its count",
       "block 1084\n block 1086\n  string 2339 \"m\"\n  long 2340 3\n  short 2341 1\n  raw 2342 6162\n"
       " end\nend\nendmarker\n",
       "ERR_BDF_USERDATA"},
      {"a snapshot larger than the file",
       "block 1050\n string 8 \"t\"\n short 2188 0\n string 15 \"x.tif\"\n block 1092\n  long 2360 2147483647 0 0\n"
       " end\nend\nendmarker\n",
       "ERR_BDF_SNAPSHOT_SIZE"},
      {"snapshot bytes before their count",
       "block 1050\n string 8 \"t\"\n short 2188 0\n string 15 \"x.tif\"\n block 1092\n  raw 2361 0102\n"
       " end\nend\nendmarker\n",
       "ERR_BDF_SNAPSHOT_ORDER"},
      {"snapshot bytes that are not their count",
       "block 1050\n string 8 \"t\"\n short 2188 0\n string 15 \"x.tif\"\n block 1092\n  long 2360 4 0 0\n"
       "  raw 2361 0102\n end\nend\nendmarker\n",
       "ERR_BDF_SNAPSHOT_COUNT"},
      {"an image type no table has",
       "block 1050\n string 8 \"t\"\n short 2188 0\n string 15 \"x.tif\"\n short 2190 14\nend\nendmarker\n",
       "ERR_BDF_BADCODE"},
      {"an unknown procedural texture",
       "block 1050\n string 8 \"t\"\n short 2188 1\n string 2197 \"nothing\"\nend\nendmarker\n",
       "ERR_BDF_BADPROCTXTR"},
      {"a culling code no table has", "block 1030\n short 2130 9\nend\nendmarker\n", "ERR_BDF_BADCODE"},
      {"a pattern code no table has",
       "block 1030\n block 1034\n  short 2164 3\n  short 2325 40\n end\nend\nendmarker\n", "ERR_BDF_BADCODE"},
      {"an instance culling code no table has",
       "block 1052\n string 17 \"i\"\n string 6 \"\"\n short 2029 7\nend\nendmarker\n", "ERR_BDF_BADCODE"},
  };
  // One run of bdf_tool.py writes every file.
  std::string batch;
  int n = 0;
  // A line with "===" and the path opens each file's part. Every listing ends in a newline, so the
  // next such line starts cleanly. Both loops count from 0, which pairs bad0.bdf with the first
  // case.
  for (const Case& c : cases) batch += "=== " + path("bad" + std::to_string(n++) + ".bdf") + "\n" + c.listing;
  bdf_files::write_text(path("batch.txt"), batch);
  ASSERT_EQ(bdf_files::run_tool({"batch", path("batch.txt")}), 0);
  n = 0;
  for (const Case& c : cases) {
    // Restarted for each file because several cases expect the same key, and a report from an
    // earlier file must not count for this one.
    vx_reports::start_capture();
    EXPECT_EQ(read(path("bad" + std::to_string(n++) + ".bdf")), 1) << c.name;
    EXPECT_GE(vx_reports::count(c.key), 1) << c.name << ": " << keys();
    // The scene is not reset between the cases, so a half-read texture left by one of them would
    // also be found in the later ones.
    EXPECT_EQ(lookup_texture("t"), nullptr) << c.name;
  }
}

TEST_F(Scene_Bdf, AFileCutInsideAnObjectLeavesNoObject) {
  ASSERT_EQ(Lx_Object_Define("box", Lt_CMDEND), 0);
  ASSERT_EQ(polygon(), 0);
  ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  ASSERT_EQ(write(path("a.bdf")), 0) << keys();
  std::vector<unsigned char> bytes = bdf_files::read_bytes(path("a.bdf"));
  // Start of an object block: e8 03 is 1000 with the low byte first, the block number that
  // bare.bdf above uses for an object, followed by four ff bytes.
  const unsigned char object[6] = {0xe8, 0x03, 0xff, 0xff, 0xff, 0xff};
  auto at = std::search(bytes.begin(), bytes.end(), object, object + 6);
  ASSERT_NE(at, bytes.end());
  // Keeps 60 bytes counted from the start of that block, so the file ends inside the object.
  bytes.resize(static_cast<std::size_t>(at - bytes.begin()) + 60);
  bdf_files::write_bytes(path("cut.bdf"), bytes);
  fresh_scene();
  EXPECT_EQ(read(path("cut.bdf")), 1);
  EXPECT_EQ(lookup_name(&curr_scene->objects, "box"), nullptr);
  // The failed read must also leave the definition it was in, or the scene would go on as if an
  // object were still open.
  EXPECT_EQ(curr_scene->inside_object_definition, 0);
}

}  // namespace scene_bdf
