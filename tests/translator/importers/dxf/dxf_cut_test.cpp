// DXF files cut short, ASCII and binary alike: every cut of ezdxf's
// binary drawings of two faces (both group code widths) is said with the
// byte it ends at; the faces read whole before it are kept, as ezdxf reads
// them from the whole file, and a cut before the first one fails. An
// ASCII drawing cut short is said with its line.
#include <array>
#include <cstdio>
#include <sstream>

#include "tests/translator/frontend/frontend_test_support.h"
#include "tests/translator/importers/dxf/dxf_test_support.h"
#include "toolkit/runtime/abort.h"

namespace {

using namespace dxf_test;

// The corners of every 3DFACE of a drawing as ezdxf reads them, turned
// into the scene's Y-up axes, face by face.
std::vector<Polygon> ezdxf_faces(const std::string& path) {
  const auto r = vx_test_support::Run_Program(
      "/usr/bin/python3",
      {"-c",
       "import sys, ezdxf\n"
       "for e in ezdxf.readfile(sys.argv[1]).modelspace().query('3DFACE'):\n"
       "    v = [tuple(p) for p in e.wcs_vertices()]\n"
       "    print(' '.join('%r %r %r' % (x, z, -y) for x, y, z in v))\n",
       path},
      std::filesystem::path(path).parent_path());
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<Polygon> faces;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream numbers(line);
    Polygon face;
    Corner c;
    while (numbers >> c.x >> c.y >> c.z) face.push_back(c);
    faces.push_back(face);
  }
  return faces;
}

bool same(const Polygon& a, const Polygon& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
  return true;
}

class Dxf_Cut : public Dxf_Test {
 protected:
  // The status of an import of the first `length` bytes, the faces kept
  // (one object a layer, "first" and "second") and the cut's report.
  struct Outcome {
    int status;
    std::vector<Polygon> faces;
    const vx_reports::Report* cut;
  };
  // The file is written once and cut shorter in place: lengths go down.
  Outcome import_cut(const std::string& bytes, std::size_t length) {
    // A failed import leaves the scene as it found it.
    if (kept_) fresh_scene();
    vx_reports::reports().clear();
    messages().clear();
    const std::filesystem::path path = file("cut.dxf");
    if (!std::filesystem::exists(path) || std::filesystem::file_size(path) < length) write_file(path, bytes);
    std::filesystem::resize_file(path, length);
    Outcome o{import_path(path.string()), {}, nullptr};
    for (const char* layer : {"first", "second"})
      for (const Polygon& p : polygons_of(layer)) o.faces.push_back(p);
    o.cut = vx_reports::find("ERR_FILE_CUT_SHORT");
    kept_ = o.status == 0;
    if (!kept_) {
      EXPECT_EQ(names_of(curr_scene->instances), (std::vector<std::string>{"world"})) << length;
    }
    return o;
  }
  bool kept_ = true;
};

// Every cut of the Release 12 drawing (1-byte group codes), and of the
// R2000 one (2-byte codes) every cut around its faces, every one of its
// sentinel and first group and every 97th byte elsewhere.
TEST_F(Dxf_Cut, EveryCutOfABinaryDrawingIsSaidAndKeepsTheFacesReadWhole) {
  dxf_print_warnings = 0;
  for (const char* name : {"two_faces_r12.dxf", "two_faces_r2000.dxf"}) {
    SCOPED_TRACE(name);
    const bool every = name == std::string("two_faces_r12.dxf");
    const std::string bytes = read_file(fixture(name));
    const std::vector<Polygon> theirs = ezdxf_faces(fixture(name));
    ASSERT_EQ(theirs.size(), 2u);
    // A face is whole once the group code after it is read: the name of
    // the entity that follows it begins there.
    const std::string face_name("3DFACE\0", 7);
    const std::size_t first = bytes.find(face_name);
    const std::size_t second = bytes.find(face_name, first + 1);
    const std::size_t endsec = bytes.find(std::string("ENDSEC\0", 7), second);
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(endsec, std::string::npos);
    std::filesystem::remove(file("cut.dxf"));
    for (std::size_t length = bytes.size() + 1; length-- > 0;) {
      if (!every && length >= 64 && (length + 40 < first || length > endsec + 40) && length % 97 != 0 &&
          length != bytes.size())
        continue;
      const Outcome o = import_cut(bytes, length);
      const std::size_t whole = length >= endsec ? 2 : length >= second ? 1 : 0;
      if (length == bytes.size()) {
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.cut, nullptr) << o.cut->text;
      } else {
        ASSERT_NE(o.cut, nullptr) << "cut at " << length;
        // Before its first 18 bytes the file is no binary drawing yet.
        const std::string place = length == 0 ? "line 0" : length < 18 ? "line 1" : "byte " + std::to_string(length);
        EXPECT_NE(o.cut->text.find("is cut short: it ends at " + place + ", "), std::string::npos) << o.cut->text;
        EXPECT_EQ(o.cut->type, whole ? LX_WARNING : LX_RECOVERABLE) << "cut at " << length;
        EXPECT_EQ(o.status, whole ? 0 : 1) << "cut at " << length << ": " << o.cut->text;
      }
      const std::size_t kept = length == bytes.size() ? 2 : whole;
      ASSERT_EQ(o.faces.size(), kept) << "cut at " << length;
      for (std::size_t f = 0; f < kept; ++f) EXPECT_TRUE(same(o.faces[f], theirs[f])) << "cut at " << length;
    }
  }
}

// Where the cut falls is named: the section, or between sections.
TEST_F(Dxf_Cut, TheSectionACutFallsInIsNamed) {
  dxf_print_warnings = 0;
  const std::string bytes = read_file(fixture("two_faces_r2000.dxf"));
  const struct {
    const char* inside;
    const char* said;
  } cases[] = {{"$ACADVER", "inside its HEADER section"},
               {"AcDbLayerTableRecord", "inside its TABLES section"},
               {"AcDbFace", "inside its ENTITIES section; the 1 entity it holds whole before the cut is read."},
               {"ACAD_GROUP", "inside its OBJECTS section; the 2 entities it holds whole before the cut are read."}};
  for (const auto& c : cases) {
    const std::size_t at = c.inside == std::string("AcDbFace") ? bytes.rfind(c.inside) : bytes.find(c.inside);
    ASSERT_NE(at, std::string::npos) << c.inside;
    const Outcome o = import_cut(bytes, at + 2);
    ASSERT_NE(o.cut, nullptr) << c.inside;
    EXPECT_NE(o.cut->text.find(c.said), std::string::npos) << o.cut->text;
  }
  // A cut right after a section's ENDSEC falls between sections.
  const std::size_t endsec = bytes.find(std::string("ENDSEC\0", 7));
  const Outcome o = import_cut(bytes, endsec + 7);
  ASSERT_NE(o.cut, nullptr);
  EXPECT_NE(o.cut->text.find("between its sections; nothing before it is whole"), std::string::npos) << o.cut->text;
}

// ASCII is cut as binary is: said with the line the file ends at, the
// faces read whole kept; a drawing whose EOF group is missing is cut too.
TEST_F(Dxf_Cut, AnAsciiDrawingCutShortKeepsItsWholeEntities) {
  const std::string a = face3d("a", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}});
  const std::string b = face3d("b", {{{2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}}});
  const std::string whole = entities(a + b);
  const struct {
    const char* what;
    std::string text;
    int status;
    std::vector<const char*> objects;
    const char* said;
  } cases[] = {
      {"inside the second face", whole.substr(0, whole.find("3DFACE", whole.find("3DFACE") + 1) + 20), 0, {"a"},
       "ends at line 38, inside its ENTITIES section; the 1 entity it holds whole before the cut is read."},
      {"inside the first face", whole.substr(0, whole.find("3DFACE") + 20), 1, {},
       "ends at line 10, inside its ENTITIES section; nothing before it is whole, so nothing of it is read."},
      {"without its EOF", whole.substr(0, whole.find("0\nEOF")), 0, {"a", "b"},
       "ends at line 62, between its sections; the 2 entities it holds whole before the cut are read."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_scene();
    vx_reports::reports().clear();
    EXPECT_EQ(import("cut.dxf", c.text), c.status);
    const vx_reports::Report* cut = vx_reports::find("ERR_FILE_CUT_SHORT");
    ASSERT_NE(cut, nullptr);
    EXPECT_NE(cut->text.find(c.said), std::string::npos) << cut->text;
    EXPECT_EQ(names_of(curr_scene->objects).size(), c.objects.size());
    for (const char* name : c.objects) EXPECT_NE(object(name), nullptr) << name;
    if (c.status) {
      EXPECT_EQ(names_of(curr_scene->instances), (std::vector<std::string>{"world"}));
    }
  }
}

}  // namespace
