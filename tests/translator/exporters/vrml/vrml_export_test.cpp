// The VRML exporter on scenes built through the toolkit API: the empty
// scene's layout, camera and lights, DEF names, materials, the VRML 1.0
// blocks of instances with several surfaces, reserved and very long
// surface names, and output that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/translator/exporters/exporter_test_support.h"
#include "toolkit/export/exporter_entries.h"
#include "toolkit/runtime/api/lx_notify.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/surface_record.h"
#include "translator/exporters/vrml/vrml_export.h"

namespace {

using exporter_test::define_object;
using exporter_test::Exporter_Test;
using exporter_test::Mesh;
using exporter_test::Option;
using exporter_test::reported;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Counts matches that do not overlap, stepping on by the length of the part. The part must not be
// empty, or the search would stay at one place and not end.
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The text with the header's lines that change from run to run (the file's
// path and the time of export) taken out.
std::string masked(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    // Lines keep their line feed, so what is left can be compared byte for byte; a last line
    // without one runs to the end of the text.
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(at, end - at);
    if (line.rfind("# VRML file:", 0) != 0 && line.rfind("# Date/time of export:", 0) != 0) out += line;
    at = end;
  }
  return out;
}

// Valid only while the scene has an active camera, which the fixture's SetUp asserts.
Camera_Type* camera() { return LX_Camera_Of(curr_scene->active_camera); }

// Aims the camera at the origin with +Y up. The position should not lie on the Y axis, where the
// view direction and up would be parallel.
void look(float fx, float fy, float fz) {
  Camera_Type* c = camera();
  c->look_from = {fx, fy, fz, 1};
  c->look_at = {0, 0, 0, 1};
  c->up = {0, 1, 0, 1};
}

// A unit square of two surfaces (or one), with normals.
Mesh two_surface_square(const char* first, const char* second) {
  // Two squares side by side share the edge of vertices 2 and 3, and a triangle lies over half of
  // the first. Polygons count vertices from 1, while the exporter writes them from 0. Surfaces go
  // by polygon: the first square gets one, the second square and the triangle the other.
  Mesh m;
  m.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
  m.polygons = {{1, 2, 3, 4}, {2, 5, 6, 3}, {1, 2, 3}};
  m.normals = std::vector<LdVector>(6, LdVector{0, 0, 1});
  m.surfaces = {first, second, second};
  return m;
}

// Each run exports the current scene to the same out.wrl and hands back its text, so a test can
// change the scene between runs and compare. The counts of the latest run stay in stats.
class VRMLExport : public Exporter_Test {
 protected:
  void SetUp() override {
    Exporter_Test::SetUp();
    ASSERT_NE(curr_scene->active_camera, nullptr);
  }
  std::string run(std::int16_t version, const std::vector<Option>& more = {}, int expected = 0) {
    // The version is given in tenths: 10 asks for VRML 1.0 and 20 for 2.0. Further options follow
    // it in the list.
    std::vector<Option> options = {{"file_version", version}};
    options.insert(options.end(), more.begin(), more.end());
    // Cleared so that the counts checked afterwards belong to this run alone.
    stats = {};
    const int result = exporter_test::run_exporter(LX_Export_VRML_File, file("out.wrl"), options, &stats);
    EXPECT_EQ(result, expected);
    // After an expected failure there should be no file to read, so the text is empty.
    return expected == 0 ? read("out.wrl") : std::string();
  }
  Export_Stats stats{};
};

// Compares the whole file, so a change in spacing or node order fails here. From z = 10 the camera
// looks along -Z, which is VRML's default direction, and no orientation line is expected. The
// field of view is in radians: 0.927295 is about 53.13 degrees.
TEST_F(VRMLExport, EmptySceneVersionTwoIsTheFixedLayout) {
  look(0, 0, 10);
  const std::string text = masked(run(20));
  const std::string expected =
      "#VRML V2.0 utf8\n\n#\n#\n# This file was converted by the Vertexa geometry converter of Tessaly.\n#\n"
      "\n"
      "WorldInfo {\n\tinfo \"Gravity: off\"\n}\nNavigationInfo {\n\theadlight FALSE\n}\n\nTransform {\n\tchildren [\n"
      "\t\tViewpoint {\n\t\t\tfieldOfView 0.927295\n\t\t\tposition 0 0 10\n\t\t}\n"
      "\n\t\t# Current light source name = defaultambient\n\t\t# Ambient light source\n\t\tPointLight {\n"
      "\t\t\tambientIntensity 1\n\t\t\tintensity 0\n\t\t\ton TRUE\n\t\t\tcolor  1 1 1\n\t\t}\n"
      "\t]    # End of children nodes\n}    # End of outer Transform node\n";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(stats.objects, 0);
  EXPECT_EQ(stats.cameras, 1);
  EXPECT_EQ(stats.lights, 1);  // the ambient light, as a PointLight
}

TEST_F(VRMLExport, EmptySceneVersionOneHasTheDefaultMaterialAndNoAmbientLight) {
  look(0, 0, 10);
  const std::string text = masked(run(10));
  EXPECT_EQ(text.rfind("#VRML V1.0 ascii\n\n#\n", 0), 0u) << text;
  // The two lines starting with # are comments in the output, so faceType is the only hint a
  // reader takes from this node.
  EXPECT_TRUE(contains(text, "\nSeparator {\n\nShapeHints {\n#\tvertexOrdering COUNTERCLOCKWISE\n#\tshapeType SOLID\n"
                             "\tfaceType CONVEX\n}\n# Surface definitions\nDEF default Material {\n"))
      << text;
  // The focal distance is the way from the camera to the point it looks at: from (0, 0, 10) to the
  // origin is 10.
  EXPECT_TRUE(contains(text, "PerspectiveCamera {\n\theightAngle 0.927295\n\tposition 0 0 10\n\tfocalDistance 10\n}\n"
                             "}    # Closing scene separator\n"))
      << text;
  EXPECT_FALSE(contains(text, "Light"));
  EXPECT_EQ(stats.lights, 0);
  EXPECT_EQ(stats.objects, 0);
  // The default material counts as a surface even though no object uses it.
  EXPECT_EQ(stats.surfaces, 1);
}

TEST_F(VRMLExport, CameraOrientationAndProjection) {
  look(0, 0, -10);  // along +Z: half a turn about +Y
  EXPECT_TRUE(contains(run(10), "\torientation 0 1 0 3.1416\n"));
  EXPECT_TRUE(contains(run(20), "\t\t\torientation 0 1 0 3.1416\n"));
  look(0, 0, 10);
  // Back at the default direction the line has to disappear again, rather than be written with a
  // zero angle.
  EXPECT_FALSE(contains(run(10), "orientation"));

  // Neither version writes a node for an orthographic camera, and the camera is not counted
  // either.
  camera()->projection = 307;  // orthographic
  for (std::int16_t version : {10, 20}) {
    const std::string text = run(version);
    EXPECT_FALSE(contains(text, "Camera") || contains(text, "Viewpoint")) << text;
    EXPECT_EQ(stats.cameras, 0);
  }
}

// Directions come from location to shine_at, scaled to length 1: (0, 0, 10) to the origin gives 0
// 0 -1, and (0, 10, 0) gives 0 -1 0. Angles turn from degrees into radians: a cutoff of 30 becomes
// 0.523599.
TEST_F(VRMLExport, SpotAndDirectionalLights) {
  LX_Light_Struct spot{};
  init_light_to_default(&spot);
  spot.type = Lt_SPOT;
  spot.location = {0, 0, 10, 1};
  spot.shine_at = {0, 0, 0, 1};
  spot.cutoff = 30;
  spot.delta = 10;
  ASSERT_EQ(alloc_light("lamp", &spot, 0), 0);
  LX_Light_Struct sun{};
  init_light_to_default(&sun);
  sun.type = Lt_DIRECTION;
  sun.location = {0, 10, 0, 1};
  sun.shine_at = {0, 0, 0, 1};
  ASSERT_EQ(alloc_light("sun", &sun, 0), 0);

  std::string text = run(10);
  EXPECT_TRUE(contains(text, "\n# Current light source name = lamp\nSpotLight {\n\tcolor  1 1 1\n\tintensity 1\n"
                             "\ton TRUE\n\tdirection 0 0 -1\n\tlocation  0 0 10\n\tcutOffAngle 0.523599\n"
                             "\tdropOffRate 0\n}\n"))
      << text;
  EXPECT_TRUE(contains(text, "DirectionalLight {\n\tcolor  1 1 1\n\tintensity 1\n\ton TRUE\n\tdirection 0 -1 0\n}\n"))
      << text;
  // Version 1.0 leaves out the ambient light, so only the lamp and the sun count; version 2.0
  // below writes it as well and reaches 3.
  EXPECT_EQ(stats.lights, 2);
  text = run(20);
  // The beam width is the cutoff less delta: 30 - 10 = 20 degrees, or 0.349066 radians. Version
  // 1.0 above has no such field and writes a drop-off rate of 0.
  EXPECT_TRUE(contains(text, "\t\t\tambientIntensity 0\n\t\t\ton TRUE\n\t\t\tdirection 0 0 -1\n"
                             "\t\t\tlocation  0 0 10\n\t\t\tcutOffAngle 0.523599\n\t\t\tbeamWidth 0.349066\n"))
      << text;
  EXPECT_EQ(stats.lights, 3);
  // A version other than 1.0 and 2.0 writes 2.0 text without lights.
  text = run(30);
  EXPECT_TRUE(contains(text, "#VRML V2.0 utf8"));
  // The search minds upper and lower case, so a "headlight" field does not count as a light.
  EXPECT_FALSE(contains(text, "Light"));
}

// One counter numbers surfaces and instances together, which keeps names apart even when two clean
// to the same text: red gets 1, the box surface 2 and the instance 3. The default material carries
// no number.
TEST_F(VRMLExport, DefNamesRunOnAcrossSurfacesAndInstances) {
  const float red[3] = {1, 0, 0};
  ASSERT_EQ(Lx_Surface("red", Lt_COLOR, Lt_RGB, red, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Surface("3d box", Lt_COLOR, Lt_RGB, red, Lt_CMDEND), 0);
  define_object("cube", two_surface_square("red", "3d box"));
  exporter_test::add_instance("cube#2", "cube");
  const std::string text = run(10);
  EXPECT_TRUE(contains(text, "DEF default Material {\n")) << text;
  EXPECT_TRUE(contains(text, "DEF red1 Material {\n")) << text;
  // A VRML name may not start with a digit or hold a space, hence the n_ in front and the
  // underscore.
  EXPECT_TRUE(contains(text, "DEF n_3d_box2 Material {\n")) << text;
  // The instance's #2 is cut off before the running number is added, giving cube3; the comment
  // line keeps the full name.
  EXPECT_TRUE(contains(text, "# Data for object 'cube#2'\nDEF cube3 Separator {\n")) << text;
  // A name with nothing left after trimming still has to yield a usable one.
  EXPECT_EQ(lx_vrml_clean_name(" \t "), "a");
  // Only the last # and what follows it is cut; an earlier # becomes an underscore.
  EXPECT_EQ(lx_vrml_clean_name("a#b#3"), "a_b");
  EXPECT_EQ(lx_vrml_clean_name("  9 lives\t"), "n_9_lives");
}

TEST_F(VRMLExport, VersionOneInstanceWithTwoSurfacesIsOneSeparator) {
  const float red[3] = {1, 0, 0}, blue[3] = {0, 0, 1};
  ASSERT_EQ(Lx_Surface("red", Lt_COLOR, Lt_RGB, red, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Surface("blue", Lt_COLOR, Lt_RGB, blue, Lt_CMDEND), 0);
  define_object("square", two_surface_square("red", "blue"));
  exporter_test::add_instance("square", "square");
  const std::string text = run(10);
  // Starting at the object's heading leaves the scene's outer Separator out of the count. If the
  // heading were absent, substr would throw and fail the test.
  const std::string body = text.substr(text.find("# Data for object"));
  EXPECT_EQ(count_of(body, "Separator {"), 1u) << body;
  EXPECT_EQ(count_of(body, "IndexedFaceSet {"), 2u);
  // Polygon 1 2 3 4 comes out as 0, 1, 2, 3 with -1 closing it. The mesh has one normal for each
  // vertex, so the normal indices repeat the vertex indices.
  EXPECT_TRUE(contains(body, "\tUSE red1\n\tIndexedFaceSet {\n\t\tcoordIndex [\n\t\t0, 1, 2, 3, -1,\n\t\t]\n"
                             "\t\tnormalIndex [\n\t\t0, 1, 2, 3, -1,\n\t\t]\t\n\t}\n"))
      << body;
  // The index lists of the second set continue their arrays; the mesh's
  // last polygon alone ends without a comma.
  EXPECT_TRUE(contains(body, "\tUSE blue2\n\tIndexedFaceSet {\n\t\tcoordIndex [\n\t\t1, 4, 5, 2, -1,\n"
                             "\t\t0, 1, 2, -1\n\t\t]\n\t\tnormalIndex [\n\t\t1, 4, 5, 2, -1,\n\t\t0, 1, 2, -1\n\t\t]\t\n"))
      << body;
  EXPECT_EQ(stats.objects, 1);
  EXPECT_EQ(stats.polygons, 3);

  const std::string v2 = run(20);
  // Version 2.0 splits the instance by surface as well, with one Shape for each of the two.
  EXPECT_EQ(count_of(v2, "Shape {"), 2u);
  EXPECT_TRUE(contains(v2, "# Surface definition: \"blue\"\n"));
  EXPECT_TRUE(contains(v2, "\t\t\t\tnormalPerVertex TRUE\n\t\t\t\tsolid           FALSE\n"));
}

TEST_F(VRMLExport, ShininessTransparencyAndColours) {
  const float grey[3] = {0.5f, 0.5f, 0.5f};
  ASSERT_EQ(Lx_Surface("paint", Lt_COLOR, Lt_RGB, grey, Lt_CMDEND), 0);
  define_object("tri", two_surface_square("paint", "paint"));
  exporter_test::add_instance("tri", "tri");
  Surface_Type* s = lookup_surface("paint");
  ASSERT_NE(s, nullptr);
  // Shininess is scaled by 128 and held at 1: 64 gives 0.5, while 200 would give 1.5625 and is
  // written as 1.
  struct Case {
    std::int16_t shininess;
    const char* line;
  };
  for (const Case& c : {Case{200, "\tshininess 1\n"}, Case{64, "\tshininess 0.5\n"}, Case{0, "\tshininess 0\n"}}) {
    s->shininess = c.shininess;
    const std::string v1 = run(10);
    // The text is cut to this one material, since the default material has a shininess line of its
    // own that could match instead.
    const std::string material = v1.substr(v1.find("DEF paint1"));
    EXPECT_TRUE(contains(material.substr(0, material.find('}')), c.line)) << material;
    EXPECT_TRUE(contains(run(20), std::string("\t\t\t\t") + c.line));
  }
  // Transparency is the opposite of opacity: 1 - 0.25 = 0.75.
  s->face_opacity = 0.25f;
  EXPECT_TRUE(contains(run(20), "\t\t\t\t\ttransparency 0.75\n"));
}

// A name of 10000 characters must come through whole in the definition, its uses and the comment,
// so no fixed-size buffer may shorten it.
TEST_F(VRMLExport, ReservedAndVeryLongSurfaceNames) {
  const std::string long_name(10000, 'w');
  const float grey[3] = {0.5f, 0.5f, 0.5f};
  ASSERT_EQ(Lx_Surface(long_name.c_str(), Lt_COLOR, Lt_RGB, grey, Lt_CMDEND), 0);
  define_object("a", two_surface_square("LUMORA___HIDDEN", long_name.c_str()));
  exporter_test::add_instance("a", "a");
  const std::string text = run(10);
  EXPECT_FALSE(contains(text, "LUMORA"));
  // The reserved surface has no definition: the default one stands in.
  EXPECT_TRUE(contains(text, "\tUSE default\n\tIndexedFaceSet")) << text.substr(0, 3000);
  // The number is 1 although the reserved surface comes first in the mesh: a surface without a
  // definition takes no number.
  EXPECT_TRUE(contains(text, "DEF " + long_name + "1 Material"));
  EXPECT_TRUE(contains(text, "\tUSE " + long_name + "1\n"));
  EXPECT_TRUE(contains(run(20), "# Surface definition: \"" + long_name + "\"\n"));
}

TEST_F(VRMLExport, UnknownOptionIsReportedAndCrLfEndsEveryLine) {
  // The unknown option is reported, yet run still expects a result of 0: it does not stop the
  // export.
  const std::string text = run(10, {{"no_such_option", 1}, {"line_ending_type", 0, "crlf"}});
  EXPECT_TRUE(reported("ERR_GEOM_EXPORT_BAD_TOKEN"));
  std::size_t lf = 0, crlf = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') ++lf, crlf += i > 0 && text[i - 1] == '\r';
  // Without this an empty file would pass, as zero line feeds equal zero pairs.
  EXPECT_GT(lf, 10u);
  EXPECT_EQ(lf, crlf);
}

TEST_F(VRMLExport, FullDeviceFailsAndAMissingFolderLeavesNothing) {
  define_object("tri", two_surface_square("default", "default"));
  exporter_test::add_instance("tri", "tri");
  // Linux's /dev/full opens normally and refuses the writes for lack of space, so this reaches the
  // write failure and not the open failure. Systems without the device skip the step.
  if (std::filesystem::exists("/dev/full")) {
    const int result = exporter_test::run_exporter(LX_Export_VRML_File, "/dev/full", {}, &stats);
    EXPECT_EQ(result, 1);
  }
  const int result = exporter_test::run_exporter(LX_Export_VRML_File, file("missing/out.wrl"), {}, &stats);
  EXPECT_EQ(result, 1);
  // The exporter must not create the folder on its own.
  EXPECT_FALSE(std::filesystem::exists(file("missing")));
}

// Setting the answer to 1 asks the exporter to stop the first time it calls the handler.
void vrml_stop_at_once(LX_User_Interrupt_Struct*, int* answer) { *answer = 1; }

TEST_F(VRMLExport, AnInterruptLeavesNoFile) {
  define_object("tri", two_surface_square("default", "default"));
  exporter_test::add_instance("tri", "tri");
  for (std::int16_t version : {10, 20}) {
    Lx_Set_User_Interrupt_Handler(vrml_stop_at_once);
    run(version, {}, 1);
    // The handler is set for the whole toolkit, so it is taken back before the checks; left in
    // place, it would stop later exports too.
    Lx_Reset_User_Interrupt_Handler();
    // The whole folder is checked, so a temporary file under another name would fail as well as
    // out.wrl.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path)) << version;
    EXPECT_TRUE(reported("OUTERR_FILE_INTERRUPTED"));
  }
}

}  // namespace
