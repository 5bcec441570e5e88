// The output-device layer and the line primitives: rows composited over the
// background, polylines to drivers counting rows from either end, a stop
// answer while rows go out, Bresenham lines with and without dashes, and
// segment clipping against the image.
#include <unistd.h>

#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "tests/support/image_reference.h"
#include "tests/toolkit/render/render_test_support.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/render/lines.h"
#include "toolkit/render/output_device.h"
#include "toolkit/runtime/abort.h"
#include "toolkit/scene/images_services.h"

namespace device_lines_test {

using render_test::RenderTest;
using Pixels = std::vector<std::pair<int, int>>;

// What the recording drivers received.
struct Received {
  // Each entry pairs the row number as the driver got it with that row's floats, four per pixel.
  std::vector<std::pair<int, std::vector<float>>> rows;
  std::vector<Pixels> polylines;
};
// The driver callbacks are plain functions without a fixture pointer, so they record into this
// global; SetUp empties it before each test.
Received received[2];

// Finds the slot through the active driver's client pointer, which SetUp points at one element of
// received. Any client other than the first slot counts as the second.
Received& of(LX_Rodi_Struct* rodi) {
  return received[static_cast<LX_Output_Driver_Struct*>(rodi->active_driver)->client == &received[0] ? 0 : 1];
}

// The width is in pixels, so 4 * width floats are copied out of the row.
void record_row(LX_Rodi_Struct* rodi, int row, const float* rgba, int width) {
  of(rodi).rows.emplace_back(row, std::vector<float>(rgba, rgba + 4 * width));
}

// One call adds one entry, even for an empty polyline, so the size of polylines counts the calls.
void record_polyline(LX_Rodi_Struct* rodi, LX_OD_Polyline_Info* p) {
  Pixels pixels;
  for (int i = 0; i < p->count; ++i) pixels.emplace_back(p->pixels[i][0], p->pixels[i][1]);
  of(rodi).polylines.push_back(pixels);
}

// A directory of its own for a test's files.
struct Scratch {
  std::filesystem::path path;
  Scratch() {
    // Process id and test name together keep parallel runs and neighbouring tests out of each
    // other's directory.
    path = std::filesystem::temp_directory_path() /
           ("vx_device_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(path);
  }
  // Runs on a failed ASSERT too, since that merely returns from the test body.
  ~Scratch() { std::filesystem::remove_all(path); }
};

class DeviceTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    received[0] = received[1] = {};
    // Four pixels by three rows: a full row is 16 floats, and row r counted from the other end is
    // 2 - r.
    curr_scene->resolution_x = 4;
    curr_scene->resolution_y = 3;
    curr_scene->render_level = LX_RENDER_ZSCANLINE;
    curr_scene->background.type = 327;
    curr_scene->background.constant_colour = {0.2f, 0.4f, 0.6f, 1.0f};
    // The drivers are only filled in here; open() registers them, so a test can still change a
    // field such as origin first.
    for (int i = 0; i < 2; ++i) {
      drivers[i] = {};
      drivers[i].name = i ? "bottom" : "top";
      drivers[i].enabled = 1;
      drivers[i].client = &received[i];
      drivers[i].WriteScanline = record_row;
      drivers[i].DrawPolygon = record_polyline;
    }
  }
  void TearDown() override {
    // The device is closed before its drivers go, because they are members of this fixture. Tests
    // that close the device themselves reach this as a second close.
    close_output_device();
    for (auto& d : drivers) LX_Remove_Device_Driver(&d);
    RenderTest::TearDown();
  }
  // Registers the first count drivers and opens the device. With 0 no recording driver takes part,
  // which leaves the output to a driver the test set up itself. A failed ASSERT here leaves only
  // this helper, not the calling test.
  void open(int count) {
    for (int i = 0; i < count; ++i) LX_Add_Device_Driver(&drivers[i]);
    FILE* stream = nullptr;
    ASSERT_EQ(open_output_device(&stream), 1);
  }
  LX_Output_Driver_Struct drivers[2];
};

TEST_F(DeviceTest, RowsAreCompositedOverTheBackground) {
  open(1);
  // The general rule is colour + (1 - alpha) * background, so the third pixel's red is 0.3 + 0.5 *
  // 0.2 = 0.4. The ends are special: at alpha 0 the rule would give 0.9 + 0.2 = 1.1, and at alpha
  // -1 it would double the background, yet both must yield the plain background.
  const float row[16] = {0.9f, 0.9f, 0.9f, 0.0f,    // alpha 0: background only
                         0.9f, 0.1f, 0.1f, 1.0f,    // opaque: itself
                         0.3f, 0.2f, 0.1f, 0.5f,    // half: adds half the background
                         0.0f, 0.0f, 0.0f, -1.0f};  // below 0: background
  DrawScanLine(0, 0, row);
  // A null row means nothing was drawn there, so it comes out as background throughout.
  DrawScanLine(2, 2, nullptr);
  ASSERT_EQ(received[0].rows.size(), 2u);
  // Rows arrive counted from the top for a driver whose origin is the top.
  EXPECT_EQ(received[0].rows[0].first, 2);
  EXPECT_EQ(received[0].rows[1].first, 0);
  const float bg[4] = {0.2f, 0.4f, 0.6f, 1.0f};
  // The vectors are compared exactly, so the sums are written as float arithmetic rather than as
  // rounded decimals.
  const std::vector<float> expected = {bg[0], bg[1], bg[2], bg[3], 0.9f, 0.1f, 0.1f, 1.0f,
                                       0.3f + bg[0] * 0.5f, 0.2f + bg[1] * 0.5f, 0.1f + bg[2] * 0.5f, 0.5f + bg[3] * 0.5f,
                                       bg[0], bg[1], bg[2], bg[3]};
  EXPECT_EQ(received[0].rows[0].second, expected);
  const std::vector<float> background = {bg[0], bg[1], bg[2], bg[3], bg[0], bg[1], bg[2], bg[3],
                                         bg[0], bg[1], bg[2], bg[3], bg[0], bg[1], bg[2], bg[3]};
  EXPECT_EQ(received[0].rows[1].second, background);
}

TEST_F(DeviceTest, AGradientRunsFromTheGroundThroughTheHorizonToTheZenith) {
  LX_Background_Settings& b = curr_scene->background;
  b.type = 793;
  // With three rows, 0.5 puts the horizon on the middle one. That row is expected in the sky's
  // horizon colour, so the yellow of entry 3 shows in no row.
  b.horizon_position = 0.5f;
  b.horizon_switch[0] = b.horizon_switch[1] = 1;
  b.gradient_colour[0] = {0, 0, 1, 1};  // zenith
  b.gradient_colour[1] = {0, 1, 0, 1};  // sky at the horizon
  b.gradient_colour[2] = {1, 0, 0, 1};  // ground far below
  b.gradient_colour[3] = {1, 1, 0, 1};  // ground at the horizon
  open(1);
  for (int row = 0; row < 3; ++row) DrawScanLine(row, row, nullptr);
  ASSERT_EQ(received[0].rows.size(), 3u);
  const float expected[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // bottom, middle, top
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(received[0].rows[row].second[c], expected[row][c]) << row;
}

std::vector<int> stored_rows;
// Packs both arguments into one number: row 1 of a 4 pixel image gives 1 * 100 + 4 = 104.
void store_row(int row, const float*, int width) { stored_rows.push_back(row * 100 + width); }

TEST_F(DeviceTest, CubicalMapFacesTakeTheRowsInsteadOfTheDrivers) {
  open(1);
  stored_rows.clear();
  LX_Set_Cubical_Row_Store(store_row);
  // Switched after open(), so a driver is ready to receive the row and its empty record proves the
  // diversion.
  curr_scene->output_device = LX_DEVICE_CUBICALENVMAP;
  DrawScanLine(1, 1, nullptr);
  LX_Set_Cubical_Row_Store(nullptr);
  EXPECT_EQ(stored_rows, std::vector<int>{104});
  EXPECT_TRUE(received[0].rows.empty());
}

TEST_F(DeviceTest, DriversCountingFromTheBottomGetPolylinesUnflipped) {
  drivers[1].origin = 1;
  open(2);
  // Both drivers get the same array. With three rows, y 0 becomes 2 and y 2 becomes 0 for the
  // first driver, and that flip must not reach the second.
  std::int16_t pixels[2][2] = {{1, 0}, {3, 2}};
  draw_polylines(pixels, 2, 0, nullptr);
  ASSERT_EQ(received[0].polylines.size(), 1u);
  ASSERT_EQ(received[1].polylines.size(), 1u);
  EXPECT_EQ(received[0].polylines[0], (Pixels{{1, 2}, {3, 0}}));
  EXPECT_EQ(received[1].polylines[0], (Pixels{{1, 0}, {3, 2}}));
}

// Answers progress records only; for other types the answer is left as it came.
void stop_at_once(LX_User_Interrupt_Struct* record, int* stop) {
  if (record->type == LX_INTERRUPT_PROGRESS) *stop = 1;
}

TEST_F(DeviceTest, AStopAnswerAbortsAndLeavesNoImageFile) {
  const Scratch dir;
  const std::string path = (dir.path / "frame.tif").string();
  ASSERT_EQ(Lx_Output_Driver("file", Lt_FILE, Lt_TIFF, Lt_CMDSEP, Lt_FILENAME, path.c_str(), Lt_CMDEND), 0);
  curr_scene->output_device = LX_DEVICE_USERDEFINED;
  open(0);
  Lx_Set_User_Interrupt_Handler(stop_at_once);
  EXPECT_THROW(DrawScanLine(0, 0, nullptr), LX_Abort);
  EXPECT_EQ(render_test::severity_of("FATAL_USER_ABORT"), LX_FATAL);
  // The handler goes first, so that closing cannot meet another stop answer.
  Lx_Set_User_Interrupt_Handler(nullptr);
  close_output_device();
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The frame driver writes what reached it at flush: a single pixel of the
// foreground colour on the background, read back by ImageMagick.
TEST_F(DeviceTest, TheFrameOfFileDriversIsWrittenAtFlush) {
  const Scratch dir;
  const std::string path = (dir.path / "frame.tif").string();
  ASSERT_EQ(Lx_Output_Driver("file", Lt_FILE, Lt_TIFF, Lt_CMDSEP, Lt_FILENAME, path.c_str(), Lt_CMDEND), 0);
  curr_scene->output_device = LX_DEVICE_USERDEFINED;
  curr_scene->background.constant_colour = {0, 0, 0, 1};
  open(0);
  const LX_RGBA white{1, 1, 1, 1};
  LX_Set_Device_Color(&white, 1);
  // Row 1 is the middle of three, so it has the same number counted from either end.
  set_pixel(2, 1, 1, 0);
  flush_output_device();
  close_output_device();
  // Error output is merged into the text, so a failing check prints what the converter complained
  // about.
  const auto bytes = image_reference::command_output("/usr/bin/convert '" + path + "' -depth 8 txt:- 2>&1");
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("2,1: (255,255,255)"), std::string::npos) << text;
  EXPECT_NE(text.find("1,1: (0,0,0)"), std::string::npos) << text;
}

// Keeps the pixels in plotting order and with repeats, so a pixel plotted twice would show.
Pixels line(int x0, int y0, int x1, int y1) {
  Pixels p;
  bres_line(x0, y0, x1, y1, [&](int x, int y) { p.emplace_back(x, y); });
  return p;
}

TEST_F(RenderTest, BresenhamLinesPlotTheirPixels) {
  // The slope is one half: at x = 1 and x = 3 the exact y is 0.5 and 1.5, and both ties step on to
  // the next row.
  EXPECT_EQ(line(0, 0, 4, 2), (Pixels{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
  EXPECT_EQ(line(3, 3, 3, 3), (Pixels{{3, 3}}));
  // Steep and backwards lines cover every row once.
  EXPECT_EQ(line(1, 4, 0, 0).size(), 5u);
}

TEST_F(RenderTest, DashedLinesPlotDashesAndAlwaysTheirEnd) {
  curr_scene->dashed_lines = 1;
  // Four pixels on, four off: 0-3, 8-11 and 16-19 show, and the first line ends inside a dash.
  curr_scene->pixels_per_dash = 4;
  std::set<int> plotted;
  bres_line(0, 0, 19, 0, [&](int x, int) { plotted.insert(x); });
  EXPECT_EQ(plotted, (std::set<int>{0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19}));
  plotted.clear();
  // 14 pixels: the pen is up over the last positions, which show anyway.
  bres_line(0, 0, 13, 0, [&](int x, int) { plotted.insert(x); });
  EXPECT_EQ(plotted, (std::set<int>{0, 1, 2, 3, 8, 9, 10, 11, 12, 13}));
}

TEST_F(RenderTest, ClipLineKeepsOnePixelOfMargin) {
  struct Case {
    float p0[2], p1[2];
    int rejected;
    float q0[2], q1[2];
  };
  // Coordinates run from 0 to 1 across 10 pixels, so one pixel is 0.1 and the upper limit is 1.1.
  // The first case ends at -0.2, still beyond the -0.1 margin, and is rejected.
  const float w = 10.0f, m = 1.0f / w;
  const Case cases[] = {
      {{-0.5f, 0.5f}, {-0.2f, 0.6f}, 1, {0, 0.5f}, {0, 0.6f}},          // wholly left
      {{0.5f, 0.5f}, {1.5f, 0.5f}, 0, {0.5f, 0.5f}, {1 + m, 0.5f}},      // across the right edge
      {{0.2f, 0.3f}, {0.4f, 0.5f}, 0, {0.2f, 0.3f}, {0.4f, 0.5f}},       // inside
      {{0.5f, -1.0f}, {0.5f, 0.5f}, 0, {0.5f, -m}, {0.5f, 0.5f}},        // from below
  };
  for (const Case& c : cases) {
    // clip_line moves the end points in place, so it works on copies of the constant case.
    float p0[2] = {c.p0[0], c.p0[1]}, p1[2] = {c.p1[0], c.p1[1]};
    EXPECT_EQ(clip_line(p0, p1, 10, 10), c.rejected);
    if (c.rejected) continue;
    // Negative coordinates end up at 0.
    EXPECT_NEAR(p0[0], std::max(c.q0[0], 0.0f), 1e-6f);
    EXPECT_NEAR(p0[1], std::max(c.q0[1], 0.0f), 1e-6f);
    // No accepted case expects a negative second end point, so these need no clamping to 0.
    EXPECT_NEAR(p1[0], c.q1[0], 1e-6f);
    EXPECT_NEAR(p1[1], c.q1[1], 1e-6f);
  }
}

}  // namespace device_lines_test
