// The scanline renderers' intake, row loop and memory: frame sizes, where
// a vertex lands, the spans a recording row shader sees row by row, field
// rendering, the eye-to-primitive matrices of solid textures, the memory a
// frame counts and gives back, and the block arrays under memory shortage
// and misuse.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "tests/toolkit/render/render_test_support.h"
#include "toolkit/render/output_device.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/render/zscan_show.h"
#include "toolkit/render/zscanline.h"
#include "toolkit/runtime/abort.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/background.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/surface_record.h"

namespace zscanline_test {

using render_test::RenderTest;

// Row by row, the spans (left and right integer x) the row shader saw.
std::map<int, std::vector<std::pair<int, int>>>& rows_seen() {
  static std::map<int, std::vector<std::pair<int, int>>> r;
  return r;
}
void record_row() {
  auto& spans = rows_seen()[y];
  for (const Segment* s = xsorted_1st_segment_ptr; s; s = s->next) spans.emplace_back(s->left.ix, s->right.ix);
}

class ZScanTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    rows_seen().clear();
    saved = Lv_Row_Shaders[0];
    Lv_Row_Shaders[0] = {nullptr, record_row, nullptr};
    curr_scene->render_level = LX_RENDER_ZSCANLINE;
    LX_Make_Rodi("test");
    LX_Init_Rodi();
    make_identity(&curr_scene->ndc_to_eye);
  }
  void TearDown() override {
    Finish_ZScanline();
    Lv_Row_Shaders[0] = saved;
    RenderTest::TearDown();
  }
  void image(int w, int h) {
    Lv_Rodi->image_width = Lv_Rodi->render_width = w;
    Lv_Rodi->image_height = Lv_Rodi->render_height = h;
  }
  // A polygon of NDC points (x, y), depth 0.5.
  void take(const std::vector<std::pair<float, float>>& points) {
    std::vector<LdHVector> ndc, eye;
    for (auto [x, yy] : points) ndc.push_back({x, yy, 0.5f, 1}), eye.push_back({x, yy, 5, 1});
    LX_Poly_Pipeline_Info r;
    init_poly_pipeline_info(&r, 0);
    r.vertices = eye.data();
    r.num_vertices = static_cast<std::int16_t>(eye.size());
    r.interpolation_flags = 0x08;
    r.shading_flags = 0x06;
    const Poly_Plane plane{0, 0, 1, -5, 0};
    PolyZScanline(&r, ndc.data(), static_cast<int>(ndc.size()), 0, nullptr, 32, &plane);
  }
  LX_Row_Shader saved{};
};

// The first frame row the Z-scanline shader holds: under field rendering
// the field's own top row, so no empty row goes out before it.
TEST_F(ZScanTest, FieldRenderingStartsOnTheFieldsTopRow) {
  struct Case {
    std::int16_t field;
    int height;
    std::int16_t antialias;
    int want;
  };
  const Case cases[] = {{461, 480, 0, 478}, {461, 481, 0, 480}, {460, 481, 0, 479},
                        {460, 480, 0, 479}, {271, 480, 0, 479}, {461, 480, 1, 480 * 2 - 2 - 1}};
  for (const Case& c : cases) {
    curr_scene->field_rendering = c.field;
    curr_scene->antialias = c.antialias;
    curr_scene->antialias_x = curr_scene->antialias_y = 2;
    image(640, c.height);
    wat_x_rez = 640 * (c.antialias ? 2 : 1);
    wat_y_rez = c.height * (c.antialias ? 2 : 1);
    ShowInit();
    EXPECT_EQ(LX_ZScanline_Pending_Row(), c.want) << c.field << " " << c.height << " " << c.antialias;
  }
  curr_scene->field_rendering = 271;
  curr_scene->antialias = 0;
}

TEST_F(ZScanTest, CoverageMasksCountColumnsFromTheLeft) {
  // An edge at x = 10.25: pixel 10 keeps the columns right of it.
  EXPECT_EQ(coverage_masks_1d[static_cast<int>(0.25f * 32 + 0.5f)], 0x00FFFFFFu);
  EXPECT_EQ(coverage_masks_1d[0], 0xFFFFFFFFu);
  EXPECT_EQ(coverage_masks_1d[32], 0u);
  EXPECT_EQ(~coverage_masks_1d[16], 0xFFFF0000u);
}

TEST_F(ZScanTest, TheFrameSizeFollowsPreviewAndAntialiasing) {
  struct Case {
    std::int16_t preview, antialias, ax, ay;
    int x, y;
  } cases[] = {{0, 0, 1, 1, 640, 480}, {1, 0, 1, 1, 213, 160}, {0, 1, 3, 2, 1920, 960}, {1, 1, 3, 2, 213, 160}};
  image(640, 480);
  for (const Case& c : cases) {
    curr_scene->fast_preview = c.preview;
    curr_scene->antialias = c.antialias;
    curr_scene->antialias_x = c.ax, curr_scene->antialias_y = c.ay;
    StartZScanline();
    EXPECT_EQ(wat_x_rez, c.x);
    EXPECT_EQ(wat_y_rez, c.y);
    Finish_ZScanline();
  }
}

TEST_F(ZScanTest, ARasterBeyondSixteenBitsIsRefused) {
  image(640, 480);
  curr_scene->antialias = 1;
  curr_scene->antialias_x = curr_scene->antialias_y = 100;
  StartZScanline();
  EXPECT_EQ(zscanline_started, 0);
  EXPECT_EQ(render_test::severity_of("ERR_ZSCAN_RASTER_SIZE"), LX_RECOVERABLE);
  take({{0, 0}, {1, 0}, {1, 1}});  // nothing is taken, nothing breaks
}

TEST_F(ZScanTest, VerticesLandOnRowsCountedFromOne) {
  image(20, 10);
  StartZScanline();
  take({{0, 0}, {1, 0}, {1, 1}});
  std::set<float> ys, xs;
  for (const Wat_Edge* e = edge_list_start; e; e = e->next)
    for (const float* v : {e->first, e->second}) ys.insert(v[2]), xs.insert(v[1]);
  EXPECT_EQ(ys, (std::set<float>{1.0f, 10.0f - 0.001f + 1.0f}));
  EXPECT_EQ(*xs.rbegin(), 20.0f - 0.001f);
  EXPECT_EQ(polynum, 1);
}

TEST_F(ZScanTest, APolygonProjectedToNoNumberIsLeftOut) {
  image(20, 10);
  StartZScanline();
  take({{0, 0}, {std::nanf(""), 0.5f}, {1, 1}});
  EXPECT_EQ(render_test::severity_of("ERR_NDC_NOT_FINITE"), LX_WARNING);
  EXPECT_EQ(polynum, 0);
  EXPECT_EQ(edge_list_start, nullptr);
}

TEST_F(ZScanTest, ATopVertexMakesOneSpan) {
  image(20, 20);
  StartZScanline();
  take({{0.5f, 0.9f}, {0.1f, 0.1f}, {0.9f, 0.1f}});
  EndZScanline();
  ASSERT_EQ(rows_seen().size(), 20u);
  int covered = 0;
  for (const auto& [row, spans] : rows_seen()) {
    EXPECT_LE(spans.size(), 1u) << row;
    if (spans.empty()) continue;
    ++covered;
    EXPECT_LE(spans[0].first, spans[0].second) << row;
  }
  EXPECT_GE(covered, 15);
}

TEST_F(ZScanTest, AnUpsideDownUSplitsAndRejoins) {
  image(40, 40);
  StartZScanline();
  // Two prongs from the top down to an inner vertex at 0.5, one body below.
  take({{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.9f}, {0.5f, 0.5f}, {0.1f, 0.9f}});
  EndZScanline();
  const auto spans_at = [](int row) { return rows_seen()[row].size(); };
  EXPECT_EQ(spans_at(34), 2u);
  EXPECT_EQ(spans_at(25), 2u);
  EXPECT_EQ(spans_at(15), 1u);
  EXPECT_EQ(spans_at(6), 1u);
}

TEST_F(ZScanTest, FieldRenderingShadesEveryOtherRow) {
  image(8, 8);
  curr_scene->field_rendering = 461;  // lower
  StartZScanline();
  EndZScanline();
  std::set<int> shaded;
  for (const auto& entry : rows_seen()) shaded.insert(entry.first);
  EXPECT_EQ(shaded, (std::set<int>{1, 3, 5, 7}));
  Finish_ZScanline();
  rows_seen().clear();
  curr_scene->field_rendering = 460;  // upper
  curr_scene->antialias = 1;
  curr_scene->antialias_x = 1, curr_scene->antialias_y = 2;
  StartZScanline();
  EndZScanline();
  shaded.clear();
  for (const auto& entry : rows_seen()) shaded.insert(entry.first);
  EXPECT_EQ(shaded, (std::set<int>{3, 4, 7, 8, 11, 12, 15, 16}));
}

// Under field rendering with anti-aliasing a row goes out on the field's
// row but takes the background of its own place in the whole frame.
TEST_F(ZScanTest, FieldRowsWithAntialiasingTakeTheBackgroundOfTheirFrameRow) {
  static std::map<int, float> written;  // output row -> red of its first pixel
  written.clear();
  LX_Output_Driver_Struct rows{};
  rows.name = "rows";
  rows.enabled = 1;
  rows.origin = 1;
  rows.WriteScanline = [](LX_Rodi_Struct*, int row, const float* rgba, int) { written[row] = rgba[0]; };
  LX_Add_Device_Driver(&rows);
  FILE* stream = nullptr;
  ASSERT_NE(open_output_device(&stream), 0);
  LX_Background_Settings& b = curr_scene->background;
  b.type = LX_BACKGROUND_GRADIENT;
  b.gradient_colour[0] = {1, 0, 0, 1};  // red at the top ...
  b.gradient_colour[1] = {0.5f, 0, 0, 1};
  b.gradient_colour[2] = {0.5f, 0, 0, 1};
  b.gradient_colour[3] = {0, 0, 0, 1};  // ... black at the bottom
  b.horizon_position = 0.5f;
  b.horizon_switch[0] = b.horizon_switch[1] = 1;
  const auto red_at = [](int frame_row) {
    LX_RGBA c{};
    int constant = 0;
    get_bg_colour(&c, 0, frame_row, 1, &constant);
    return c.r;
  };
  Lv_Row_Shaders[0] = saved;
  image(8, 8);
  curr_scene->field_rendering = 461;  // lower
  curr_scene->antialias = 1;
  curr_scene->antialias_x = 1, curr_scene->antialias_y = 2;
  StartZScanline();
  EndZScanline();
  close_output_device();
  LX_Remove_Device_Driver(&rows);
  curr_scene->field_rendering = 271;
  curr_scene->antialias = 0;
  EXPECT_EQ(written.size(), 4u);
  for (const auto& [row, red] : written) {
    EXPECT_TRUE(red == red_at(2 * row) || red == red_at(2 * row + 1)) << row << " " << red;
    if (row > 0) {
      EXPECT_NE(red, red_at(row)) << row;
    }
  }
}

// Solid textures take eye-space points into the space of their primitive:
// the instance keeps the matrix of its first textured polygon for the
// frame, a primitive of it with a matrix of its own gets that one, and the
// frame's end gives them all back.
TEST_F(ZScanTest, SolidTexturesKeepTheirPrimitivesMatrixForTheFrame) {
  image(16, 16);
  render_test::polygon_object("o", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  Comm_Type* instance = render_test::instance_of("i", "o");
  StartZScanline();
  Surface_Type solid{}, image_only{};
  solid.flags = LX_SURF_HAS_PROC_TEXTURE;
  image_only.flags = LX_SURF_HAS_IMAGE_TEXTURE;
  Lv_Render.current_instance = instance;
  make_identity(&curr_scene->eye_to_prim);
  curr_scene->eye_to_prim.m[3][0] = 2.0f;
  LdMatrix* first = setup_texture_params(nullptr, &solid, 32, 16, 16, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, LX_Instance_Of(instance)->eye_to_prim);
  EXPECT_EQ(first->m[3][0], 2.0f);
  EXPECT_EQ(setup_texture_params(nullptr, &solid, 32, 16, 16, 1), first);
  EXPECT_EQ(setup_texture_params(nullptr, &solid, 32, 16, 16, 0), nullptr);
  EXPECT_EQ(setup_texture_params(nullptr, &image_only, 32, 16, 16, 1), nullptr);
  curr_scene->eye_to_prim.m[3][0] = 5.0f;  // a primitive translated on
  LdMatrix* own = setup_texture_params(nullptr, &solid, 32, 16, 16, 1);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, first);
  EXPECT_EQ(own->m[3][0], 5.0f);
  EXPECT_EQ(first->m[3][0], 2.0f);
  Finish_ZScanline();
  EXPECT_EQ(LX_Instance_Of(instance)->eye_to_prim, nullptr);
  Lv_Render.current_instance = nullptr;  // the instance goes with the scene
}

// A frame gives back every byte it counted: the row buffers, the y-entry
// table, the vertex arrays and the blocks of polygons, edges and spans.
TEST_F(ZScanTest, AFrameGivesBackTheMemoryItCounted) {
  image(64, 48);
  const LX_Memory_Stats& m = curr_scene->memory_stats;
  const std::int64_t before = m.current;
  StartZScanline();
  // Enough triangles for several blocks of polygons and of edges.
  for (int i = 0; i < 2500; ++i) {
    const float x = static_cast<float>(i % 50) / 50.0f, yy = static_cast<float>(i / 50) / 50.0f;
    take({{x, yy}, {x + 0.05f, yy}, {x + 0.02f, yy + 0.06f}});
  }
  EXPECT_GT(m.current, before + 2500 * static_cast<std::int64_t>(sizeof(Wat_Polygon)));
  EndZScanline();
  Finish_ZScanline();
  EXPECT_EQ(m.current, before);
}

// Block storage, headers and tables come off the scene's memory statistics
// when they go, so that storage freed and taken again is not counted twice.
TEST_F(RenderTest, BlockMemoryComesOffTheStatisticsAsItGoes) {
  const LX_Memory_Stats& m = curr_scene->memory_stats;
  const std::int64_t start = m.current;
  const std::int64_t header = sizeof(Block_Header), table = 10 * sizeof(Block_Header*), block = 2 * (8 + 16);
  Block_Array array = nullptr;
  void* a = Get_Block_Element(&array, 16, 2);
  void* b = Get_Block_Element(&array, 16, 2);
  void* c = Get_Block_Element(&array, 16, 2);  // a second block
  EXPECT_EQ(m.current - start, table + 2 * header + 2 * block);
  Free_Block_Element(&array, c);  // the second block goes, header and all
  EXPECT_EQ(m.current - start, table + header + block);
  Free_Block_Element(&array, b);
  Free_Block_Element(&array, a);  // slot 0 keeps its header only
  EXPECT_EQ(m.current - start, table + header);
  const std::int64_t peak = m.peak;
  a = Get_Block_Element(&array, 16, 2);
  EXPECT_EQ(m.current - start, table + header + block);
  EXPECT_EQ(m.peak, peak) << "the block taken again is the one given back";
  Free_Block_Element(&array, a);
  Free_Block_Array(&array);
  EXPECT_EQ(m.current, start);
}

std::vector<std::int64_t> tried;
void* no_storage(std::int64_t size) {
  tried.push_back(size);
  return nullptr;
}

TEST_F(RenderTest, BlockStorageHalvesBeforeItGivesUp) {
  tried.clear();
  auto* saved = Lv_Block_Storage_Alloc;
  Lv_Block_Storage_Alloc = no_storage;
  Block_Array array = nullptr;
  EXPECT_THROW(Get_Block_Element(&array, 24, 1000), LX_Abort);
  Lv_Block_Storage_Alloc = saved;
  EXPECT_EQ(tried, (std::vector<std::int64_t>{1000 * 32, 500 * 32, 250 * 32}));
  EXPECT_EQ(render_test::severity_of("FATAL_OUT_OF_MEM"), LX_FATAL);
  Free_Block_Array(&array);
}

TEST_F(RenderTest, BlocksEmptyAndForeignAddressesAreRefused) {
  Block_Array array = nullptr;
  void* a = Get_Block_Element(&array, 16, 2);
  void* b = Get_Block_Element(&array, 16, 2);
  void* c = Get_Block_Element(&array, 16, 2);  // a second block
  ASSERT_EQ(array[0]->slots_in_use, 2);
  Free_Block_Element(&array, c);
  EXPECT_EQ(array[0]->slots_in_use, 1);  // the emptied block went
  Free_Block_Element(&array, b);
  Free_Block_Element(&array, a);
  EXPECT_EQ(array[0]->data, nullptr);  // slot 0 keeps its header only
  void* again = Get_Block_Element(&array, 16, 2);
  EXPECT_NE(again, nullptr);
  // Addresses that are no element of the array: each gets a fatal report.
  alignas(8) std::int64_t foreign[4] = {0, 0, 0, 0};
  const std::pair<std::int64_t, const char*> cases[] = {{0, "FATAL_MEMELEM_BADPTR"},
                                                        {12345, "FATAL_MEMELEM_BADBLCKNUM"}};
  for (const auto& [word, key] : cases) {
    foreign[0] = word;
    EXPECT_THROW(Free_Block_Element(&array, &foreign[1]), LX_Abort) << key;
    EXPECT_EQ(render_test::severity_of(key), LX_FATAL) << key;
  }
  // Inside the block but off an element boundary.
  *static_cast<std::int64_t*>(again) = 0;
  EXPECT_THROW(Free_Block_Element(&array, static_cast<char*>(again) + 8), LX_Abort);
  EXPECT_EQ(render_test::severity_of("FATAL_MEMELEM_BND"), LX_FATAL);
  Block_Array none = nullptr;
  EXPECT_THROW(Free_Block_Element(&none, again), LX_Abort);
  EXPECT_EQ(render_test::severity_of("FATAL_MEMELEM_BADARRPTR"), LX_FATAL);
  Free_Block_Array(&array);
}

// The deferred list sorted: descending by entry row, entries of one row in
// the order the list held them, the back links following, for lists of
// every length the merging meets (odd runs, a run cut short) and rows
// from all equal to all different.
TEST(ZScanOrder, DeferredPrimitivesGoDownByRowEachRowInListOrder) {
  for (const std::size_t count : {0, 1, 2, 3, 5, 8, 17, 100, 1001})
    for (const int rows : {1, 3, 50, 4000}) {
      SCOPED_TRACE(std::to_string(count) + " entries on " + std::to_string(rows) + " rows");
      std::vector<Primitive_Yenter_Entry> entries(count);
      for (std::size_t k = 0; k < count; ++k) {
        entries[k].entry_row = static_cast<std::int16_t>(k * 7919 % static_cast<std::size_t>(rows));
        entries[k].next = k + 1 < count ? &entries[k + 1] : nullptr;
        entries[k].prev = k > 0 ? &entries[k - 1] : nullptr;
      }
      Primitive_Yenter_List_Head = count ? &entries[0] : nullptr;
      std::vector<const Primitive_Yenter_Entry*> want;
      for (const auto& e : entries) want.push_back(&e);
      std::stable_sort(want.begin(), want.end(), [](auto* a, auto* b) { return a->entry_row > b->entry_row; });
      Sort_Primitive_Yenter_List();
      std::vector<const Primitive_Yenter_Entry*> got;
      const Primitive_Yenter_Entry* previous = nullptr;
      for (const Primitive_Yenter_Entry* e = Primitive_Yenter_List_Head; e && got.size() <= count; e = e->next) {
        EXPECT_EQ(e->prev, previous);
        got.push_back(previous = e);
      }
      EXPECT_TRUE(got == want);
    }
  Primitive_Yenter_List_Head = nullptr;
}

// An array of more blocks than 16 bits count, taken one element a block,
// then given back: the table grows as far as it must, an emptied slot in
// the middle is taken again before the table grows, and everything counted
// comes off the statistics.
TEST_F(RenderTest, ABlockArrayTakesAsManyBlocksAsItsElementsNeed) {
  const LX_Memory_Stats& m = curr_scene->memory_stats;
  const std::int64_t start = m.current;
  constexpr int kBlocks = 40000;
  Block_Array array = nullptr;
  std::vector<void*> elements;
  for (int k = 0; k < kBlocks; ++k) elements.push_back(Get_Block_Element(&array, 16, 1));
  ASSERT_EQ(array[0]->slots_in_use, kBlocks);
  const auto slot_of = [](void* element) { return *reinterpret_cast<std::int64_t*>(static_cast<char*>(element) - 8); };
  EXPECT_EQ(slot_of(elements.back()), kBlocks - 1);
  for (const int k : {7, 5}) Free_Block_Element(&array, elements[static_cast<std::size_t>(k)]);
  elements[5] = Get_Block_Element(&array, 16, 1);
  EXPECT_EQ(slot_of(elements[5]), 5);
  elements[7] = Get_Block_Element(&array, 16, 1);
  EXPECT_EQ(slot_of(elements[7]), 7);
  EXPECT_EQ(array[0]->slots_in_use, kBlocks);
  for (std::size_t k = 0; k < elements.size(); k += 2) Free_Block_Element(&array, elements[k]);
  for (std::size_t k = 1; k < elements.size(); k += 2) Free_Block_Element(&array, elements[k]);
  EXPECT_EQ(array[0]->data, nullptr);
  Free_Block_Array(&array);
  EXPECT_EQ(m.current, start);
}

}  // namespace zscanline_test
