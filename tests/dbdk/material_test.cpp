// Materials, 2D and 3D textures: element files against dk_tool.py's at
// every version, the older body forms, the ASCII block rules, name tables
// kept within range, and damaged or failed files.
#include <cstdlib>
#include <string>
#include <vector>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_material.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_prototype.h"
#include "dbdk/dk_texture.h"
#include "dbdk/dk_texture3d.h"
#include "dbdk/dk_udf.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

// Checks readers and writers of three record kinds by round trips: a tool or a few hand-written
// bytes make the input, the library reads it, and the test compares fields, text or the bytes
// written back. The builders below put together the JSON that tool_write turns into bytes, and the
// texture listings are reused inside the material listing. Output version, input version and
// verbosity are globals that steer the library, so a test sets them before the call that depends
// on them. Each object read or allocated is handed back through its own dispose function.
class Material : public dk_test::Dk_Test {};

// Serves both as a texture record by itself and as the first texture of material_listing(), so a
// value changed here changes both cases. The tests rely on method 5, displacement 1, the third
// crop number (30) and the third txtsup_trans number (6).
const char* kTexture = R"({"name": "pic/brick.pic", "glbname": "brick", "anim": 1, "method": 5, "repeat": [2, 3],
  "scaling": [0.5, 2], "offset": [0.25, -1], "pixelInterp": 1, "ambient": 0.1, "diffuse": 0.9, "specular": 0.3,
  "reflect": 0.2, "transp": 0.4, "roughness": 0.6, "reflMap": 0.7, "rotation": 45, "uvswap": 1, "mask": 1,
  "effect": 2, "blending": 0.8, "cropping": 1, "crop": [10, 20, 30, 40], "txtsup_rot": [1, 2, 3],
  "txtsup_trans": [4, 5, 6], "txtsup_scal": [7, 8, 9], "displacement": 1,
  "shader": {"name": "bump", "active": 1, "order": 2}})";
// Five colours of four components and three factors fill the arrays. The tests read colour[3][3],
// which is the 0.25 ending the fourth colour, and factor[2], which is 0.9.
const char* kTexture3D = R"({"name": "veins", "type": 2, "spacing": 2, "taper": 0.5, "strength": 3,
  "nbIterations": 4, "power": 1.5, "mask": 2, "effect": 1, "blending": 0.5,
  "colours": [[1, 0, 0, 0.5], [0, 1, 0, 1], [0, 0, 1, 0], [1, 1, 0, 0.25], [0, 1, 1, 1]],
  "factors": [0.1, 0.3, 0.9], "scaling": [1, 2, 3], "rotation": [4, 5, 6], "translation": [7, 8, 9],
  "ambient": 0.5, "diffuse": 0.25, "specular": 0.125, "reflect": 0.75, "transp": 0.375, "roughness": 0.625,
  "displacement": 1, "shader": {"name": "wood3", "internal": 1}})";

// The second texture gives nothing but a name, so a material has to carry one full and one nearly
// empty entry in the same list. Two shaders are named and vol_shader is left out, which is why the
// reader must leave that pointer null.
std::string material_listing() {
  return std::string(R"({"name": "brick_mat", "type": 3, "ambient": [0.1, 0.2, 0.3], "diffuse": [0.4, 0.5, 0.6],
    "specular": [0.7, 0.8, 0.9], "exponent": 35, "transparency": 0.25, "reflectivity": 0.5, "refracIndex": 1.33,
    "glow": 1, "coc": 2.5, "staticBlur": 1, "blurWidht": 1.5, "blurDecay": 4,
    "mat_shader": {"name": "phong2", "active": 1, "order": 1}, "shdw_shader": {"name": "soft"},
    "textures": [)") + kTexture + R"(, {"name": "second.pic"}], "textures3d": [)" + kTexture3D + "]}";
}

// The magic goes in without quotes because it is a JSON number; the tag in ascii_header is text
// and gets them.
std::string header(const char* magic, int version) {
  return std::string(R"({"header": {"magic": )") + magic + R"(, "version_index": )" + std::to_string(version) +
         R"(, "comment": null}})";
}
std::string ascii_header(const char* tag, int version) {
  return std::string(R"({"ascii_header": {"tag": ")") + tag + R"(", "version_index": )" + std::to_string(version) + "}}";
}
std::string prototype(int version, const char* kinds) {
  return R"({"prototype": {"version_index": )" + std::to_string(version) + R"(, "kinds": )" + kinds + "}}";
}

// The three element files: the tool's bytes in both forms, read by us and
// written again byte for byte, at output versions 2.62, 2.66, 3.0 and 3.7.
TEST_F(Material, ElementFilesOfEveryVersionEqualTheTools) {
  // One row for each element kind. The kinds list is JSON text pasted into the prototype piece as
  // it stands; the material's list includes the numbers of the other two, as its record nests both
  // of those elements.
  struct Case {
    const char* magic;
    const char* tag;
    const char* kinds;
    const char* piece;
    std::string record;
  } cases[] = {{"1400960576", "MTRL", "[13, 15, 14, 28]", "material", material_listing()},
               {"1400960579", "TXMP", "[14, 28]", "texture", kTexture},
               {"1400960580", "TX3D", "[15, 28]", "texture3d", kTexture3D}};
  for (const Case& c : cases) {
    for (int version : {1, 3, 4, 7}) {
      DK_settingsReset();
      // Set after the reset and before any write: the writers take their output version from this
      // global, and the bytes can match the tool's only if both use the same index.
      DK_VERSION = version;
      const std::string what = std::string(c.piece) + " version " + std::to_string(version);
      // A binary file is four pieces in this order: header, prototype, tag, record. The ASCII one
      // below has just a header and a record, whose key is the piece name with "_ascii" added.
      const std::vector<unsigned char> binary = tool_write(
          R"({"pieces": [)" + header(c.magic, version) + ", " + prototype(version, c.kinds) + R"(, {"tag": ")" + c.tag +
          R"("}, {")" + c.piece + R"(": )" + c.record + "}]}");
      const std::vector<unsigned char> ascii = tool_write(R"({"pieces": [)" + ascii_header(c.tag, version) + R"(, {")" +
                                                          c.piece + R"(_ascii": )" + c.record + "}]}");
      for (int mode : {1, 0}) {
        const std::vector<unsigned char>& file = mode ? binary : ascii;
        DK_Stream in(file.data(), file.size());
        DK_Stream out;
        // The tag's letters choose the reader: MTRL has T at index 1; TXMP has X there but M at
        // index 2; TX3D has 3 at index 2 and falls to the last branch.
        if (c.tag[1] == 'T') {
          DK_Material* m = DK_materialReadStream(&in);
          ASSERT_TRUE(m) << what;
          EXPECT_EQ(m->nbTextures, 2);
          EXPECT_EQ(m->nbTextures3D, 1);
          EXPECT_EQ(m->staticBlur, 1);
          EXPECT_EQ(m->textures->crop[2], 30);
          // Shaders exist in binary files from 3.0 on.
          EXPECT_EQ(m->shdw_shader != nullptr, mode == 0 || version >= 4) << what;
          EXPECT_EQ(m->vol_shader, nullptr);
          DK_materialWriteStream(&out, m, mode);
          DK_materialDispose(&m);
        } else if (c.tag[2] == 'M') {
          DK_Texture* t = DK_textureReadStream(&in);
          ASSERT_TRUE(t) << what;
          EXPECT_EQ(t->method, 5);
          // ASCII carries the displacement at every version, binary from index 4 on, so the binary
          // files of indexes 1 and 3 must read back as 0.
          EXPECT_EQ(t->displacement, mode == 0 || version >= 4 ? 1 : 0) << what;
          // This field enters the binary form at index 2, so of the versions tried only index 1
          // loses it and reads 0 instead of 6.
          EXPECT_EQ(t->txtsup_trans[2], mode == 0 || version >= 2 ? 6.0f : 0.0f) << what;
          DK_textureWriteStream(&out, t, mode);
          DK_textureDispose(&t);
        } else {
          DK_Texture3D* t = DK_texture3DReadStream(&in);
          ASSERT_TRUE(t) << what;
          EXPECT_EQ(t->colour[3][3], 0.25f);
          EXPECT_EQ(t->factor[2], 0.9f);
          DK_texture3DWriteStream(&out, t, mode);
          DK_texture3DDispose(&t);
        }
        // Checked apart from the bytes written, since a reader that stopped before the end of its
        // input could still have gathered every field.
        EXPECT_EQ(dk_left(&in), 0u) << what;
        EXPECT_EQ(out.bytes, file) << what << " mode " << mode;
      }
    }
  }
}

TEST_F(Material, TaggedBodiesReadAsListedOnes) {
  const std::vector<unsigned char> bytes =
      tool_write(R"({"pieces": [{"material": )" + material_listing() + R"(, "tagged": true}]})");
  DK_Stream in(bytes.data(), bytes.size());
  // A bare body has no header to take the version from, so it is given by hand. The null prototype
  // tells the reader that ids stand in the body itself.
  SI_versionInput = 3.7f;
  DK_Material* m = DK_materialReadBinary(&in, nullptr);
  EXPECT_EQ(dk_left(&in), 0u);
  EXPECT_FALSE(in.failed);
  const std::vector<unsigned char> listed =
      tool_write(R"({"pieces": [)" + header("1400960576", 7) + ", " + prototype(7, "[13, 15, 14, 28]") +
                 R"(, {"tag": "MTRL"}, {"material": )" + material_listing() + "}]}");
  DK_Stream out;
  // Reading by ids must fill the same fields as reading by prototype, so writing the result gives
  // the tool's listed file. No DK_VERSION is set here: the version the fixture starts with has to
  // be index 7 for the bytes to agree.
  DK_materialWriteStream(&out, m, 1);
  EXPECT_EQ(out.bytes, listed);
  DK_materialDispose(&m);
}

std::string ascii_of(const DK_Material* m) {
  DK_Stream s;
  DK_materialWriteAscii(&s, m, "", 0);
  return dk_text(s);
}

TEST_F(Material, AsciiLinesFollowTheShadingModel) {
  DK_Material* m = DK_materialAllocate();
  std::string text = ascii_of(m);
  for (const char* line : {"  type          PHONG\n", "  ambient       0.500  0.500  0.500\n",
                           "  diffuse       0.750  0.750  0.750\n", "  specular      1.000  1.000  1.000\n",
                           "  exponent      20.000\n", "  refracIndex   1.000\n", "  glow   0\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  for (const char* absent : {"staticBlur", "shader", "texture"}) EXPECT_EQ(text.find(absent), std::string::npos);
  // Each change of type alters which lines are written, not the stored values: a shadow material
  // drops all four shading lines, a constant one keeps diffuse but not ambient.
  m->type = DK_MATERIAL_SHADOW;
  text = ascii_of(m);
  for (const char* absent : {"ambient", "diffuse", "specular", "exponent"}) EXPECT_EQ(text.find(absent), std::string::npos);
  m->type = DK_MATERIAL_CONSTANT;
  text = ascii_of(m);
  EXPECT_EQ(text.find("ambient"), std::string::npos);
  EXPECT_NE(text.find("diffuse"), std::string::npos);

  // A glow line of 1 reads back as 1; unknown keywords and type names.
  DK_Stream in(std::string("[0] { name \"m\" type GOURAUD glow 1 odd 3 texture [0] { cropping 10 30 20 40 } }"));
  // The reader starts at the index "[0]", after the block's keyword. The unknown "odd 3" is passed
  // over without losing the texture that follows, and GOURAUD, not in the table, becomes CONSTANT.
  DK_Material* r = DK_materialReadAscii(&in);
  EXPECT_EQ(r->glow, 1);
  EXPECT_EQ(r->type, DK_MATERIAL_CONSTANT);
  ASSERT_EQ(r->nbTextures, 1);
  // ASCII order differs from memory order: the text gives crop[0], crop[2], crop[1], crop[3], so
  // "10 30 20 40" is stored as 10, 20, 30, 40. The writer swaps back, as the cropping line checked
  // below shows.
  EXPECT_EQ(r->textures->crop[0], 10);
  EXPECT_EQ(r->textures->crop[1], 20);
  EXPECT_EQ(r->textures->crop[2], 30);
  EXPECT_EQ(r->textures->crop[3], 40);
  EXPECT_NE(ascii_of(r).find("glow   1\n"), std::string::npos);
  EXPECT_NE(ascii_of(r).find("    cropping   10  30  20  40\n"), std::string::npos);
  DK_materialDispose(&r);
  DK_materialDispose(&m);
}

TEST_F(Material, OlderBodies) {
  // Material id 9: a reflection colour whose mean is the reflectivity; a
  // texture entry flagged as a name is dropped and not counted.
  DK_Stream s;
  dk_writeI16(&s, 9);
  // The mean is (0.3 + 0.6 + 0.9) / 3 = 0.6, the reflectivity expected below.
  for (float v : {0.3f, 0.6f, 0.9f}) dk_writeF32(&s, v);
  dk_writeI16(&s, 16);
  // Two entries are announced, each opening with a flag: 1 means a name follows, 0 a body. The
  // first is dropped, so the count ends at 1 and the body must land in the first slot.
  dk_writeI16(&s, 2);
  dk_writeI16(&s, 1);
  DK_stringWriteBinary(&s, "elsewhere");
  dk_writeI16(&s, 0);
  dk_writeI16(&s, 19);  // texture: the old alpha switch
  dk_writeI16(&s, 1);
  // Two zeros are needed: the first ends the texture's body, the second the material's.
  dk_writeI16(&s, 0);
  dk_writeI16(&s, 0);
  DK_Stream in(s.bytes.data(), s.bytes.size());
  DK_Material* m = DK_materialReadBinary(&in, nullptr);
  EXPECT_FLOAT_EQ(m->reflectivity, 0.6f);
  ASSERT_EQ(m->nbTextures, 1);
  EXPECT_EQ(m->textures->mask, DK_TEXTURE_ALPHA);
  EXPECT_EQ(dk_left(&in), 0u);
  DK_materialDispose(&m);

  // The older 3D texture: three colours and one position become five and three.
  DK_Stream t;
  // Each call writes 14 bytes, a two-byte id and three four-byte floats; the cut that removes id 7
  // further down counts on this size.
  auto vec = [&](std::int16_t id, float x, float y, float z) {
    dk_writeI16(&t, id);
    for (float v : {x, y, z}) dk_writeF32(&t, v);
  };
  vec(7, 1, 0, 0);
  vec(8, 0, 1, 0);
  vec(9, 0, 0, 1);
  dk_writeI16(&t, 10);
  dk_writeF32(&t, 0.4f);
  dk_writeI16(&t, 0);
  DK_Stream tin(t.bytes.data(), t.bytes.size());
  DK_Texture3D* x = DK_texture3DReadBinary(&tin, nullptr);
  // The new colours are midpoints of their neighbours: red and green give (0.5, 0.5, 0), green and
  // blue give (0, 0.5, 0.5).
  const float c1[4] = {0.5f, 0.5f, 0, 0}, c3[4] = {0, 0.5f, 0.5f, 0};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(x->colour[1][k], c1[k]);
    EXPECT_EQ(x->colour[3][k], c3[k]);
  }
  // The old position 0.4 becomes the middle factor, with the others halfway to each end: 0.4 / 2 =
  // 0.2 and (0.4 + 1) / 2 = 0.7.
  EXPECT_FLOAT_EQ(x->factor[0], 0.2f);
  EXPECT_FLOAT_EQ(x->factor[1], 0.4f);
  EXPECT_FLOAT_EQ(x->factor[2], 0.7f);
  DK_texture3DDispose(&x);
  // Without id 7 nothing is converted.
  std::vector<unsigned char> no7(t.bytes.begin() + 14, t.bytes.end());
  DK_Stream nin(no7.data(), no7.size());
  x = DK_texture3DReadBinary(&nin, nullptr);
  // Unconverted, the position stays in factor[0] where it was read, instead of moving to
  // factor[1].
  EXPECT_EQ(x->factor[0], 0.4f);
  EXPECT_EQ(x->colour[1][0], 0.0f);
  DK_texture3DDispose(&x);
}

TEST_F(Material, NamesOutsideTheirTablesAreWrittenAsTheReadersFallBack) {
  DK_option.verbosity = 1;
  DK_Material* m = DK_materialAllocate();
  // 0x7FFF is 32767, the number looked for in the messages. Values beyond the table and, with
  // method -3, below it are both tried.
  m->type = 0x7FFF;
  m->textures = DK_textureAllocate();
  m->textures->method = -3;
  m->textures->anim = 7;
  m->textures3D = DK_texture3DAllocate();
  m->textures3D->type = 9;
  // The counts are set by hand to match the single entries hung on the material, which then belong
  // to it and go with its dispose.
  m->nbTextures = m->nbTextures3D = 1;
  const std::string text = ascii_of(m);
  for (const char* line : {"type          CONSTANT\n", "method     XY\n", "anim       STATIC\n", "type       MARBLE\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  const std::string said = messages();
  for (const char* what : {"32767", "-3", "9"}) EXPECT_NE(said.find(what), std::string::npos) << said;
  // Read back they are the names written.
  DK_Stream in(text.substr(text.find("[0]")));
  DK_Material* r = DK_materialReadAscii(&in);
  EXPECT_EQ(r->type, DK_MATERIAL_CONSTANT);
  // XY is entry 1, so the fallback for a method isn't simply the first name of its table.
  EXPECT_EQ(r->textures->method, 1);
  EXPECT_EQ(r->textures3D->type, 0);
  EXPECT_EQ(ascii_of(r), text);
  DK_materialDispose(&r);
  DK_materialDispose(&m);
}

TEST_F(Material, FilesWrittenWholeOrNotAtAll) {
  DK_Material* m = DK_materialAllocate();
  m->name = dk_strdup("m");
  const std::string base = path("m");
  // Mode 2 is neither ASCII (0) nor binary (1): the call must return 0 and leave no file behind.
  EXPECT_EQ(DK_materialWriteFile(base.c_str(), m, 2), 0);
  EXPECT_FALSE(dk_test::fs::exists(base + ".mtr"));
  EXPECT_EQ(DK_materialWriteFile(path("no/such/folder/m").c_str(), m, 1), 0);
  // The order matters: binary comes last, so the file left on disk is the binary one whose magic
  // is altered below.
  for (int mode : {0, 1}) {
    ASSERT_EQ(DK_materialWriteFile(base.c_str(), m, mode), 1);
    DK_Material* back = DK_materialReadFile(base.c_str());
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->name, "m");
    DK_materialDispose(&back);
  }
  // The general magic is a material file too; a shape file's is not.
  std::vector<unsigned char> bytes = dk_test::read_file(base + ".mtr");
  // Byte 3 is the last of the magic, high byte first: 1400960576 is 0x5380F640, so 0x40 is what
  // gets replaced, here by 0x34 and later by 0x42.
  bytes[3] = 0x34;
  DK_Stream general(bytes.data(), bytes.size());
  DK_Material* g = DK_materialReadStream(&general);
  EXPECT_TRUE(g);
  DK_materialDispose(&g);
  bytes[3] = 0x42;
  DK_Stream shape(bytes.data(), bytes.size());
  EXPECT_EQ(DK_materialReadStream(&shape), nullptr);
  // A texture file whose block isn't "texture".
  DK_Stream wrong(std::string("TXMP: x v3.70\n\nmaterial [0] { }"));
  EXPECT_EQ(DK_textureReadStream(&wrong), nullptr);
  for (const char* t : {"t"}) {
    DK_Texture* tx = DK_textureAllocate();
    DK_Texture3D* t3 = DK_texture3DAllocate();
    // Both files share one base name and are kept apart by the extension the writers add. One is
    // written as binary and the other as ASCII, while the readers are told neither form.
    EXPECT_EQ(DK_textureWriteFile(path(t).c_str(), tx, 1), 1);
    EXPECT_EQ(DK_texture3DWriteFile(path(t).c_str(), t3, 0), 1);
    EXPECT_TRUE(dk_test::fs::exists(path("t.txt")));
    EXPECT_TRUE(dk_test::fs::exists(path("t.t3D")));
    DK_Texture* a = DK_textureReadFile(path(t).c_str());
    DK_Texture3D* b = DK_texture3DReadFile(path(t).c_str());
    EXPECT_TRUE(a && b);
    DK_textureDispose(&a);
    DK_texture3DDispose(&b);
    DK_textureDispose(&tx);
    DK_texture3DDispose(&t3);
  }
  DK_materialDispose(&m);
}

TEST_F(Material, DamagedBodies) {
  // A texture count the bytes left can't hold allocates nothing.
  DK_Stream s;
  dk_writeI16(&s, 16);
  // After this count just the two bytes of the closing zero remain. The body reader still returns
  // a material, with an empty list, so it has to be disposed of.
  dk_writeI16(&s, 30000);
  dk_writeI16(&s, 0);
  DK_Stream in(s.bytes.data(), s.bytes.size());
  DK_Material* m = DK_materialReadBinary(&in, nullptr);
  EXPECT_EQ(m->nbTextures, 0);
  EXPECT_EQ(m->textures, nullptr);
  DK_materialDispose(&m);
  // An unknown id whose length can't be known fails the file.
  const std::vector<unsigned char> file = tool_write(
      R"({"pieces": [)" + header("1400960576", 7) + R"(, {"tag": "MTRL"}, {"material": {"name": "x"}, "tagged": true}]})");
  std::vector<unsigned char> bad = file;
  // The two bytes make id 77, high byte first. The offset is the length of the header and tag
  // before the body, so it must move if either changes size.
  bad[92] = 0, bad[93] = 77;  // the first id
  DK_Stream b(bad.data(), bad.size());
  EXPECT_EQ(DK_materialReadStream(&b), nullptr);
  // The same file unaltered must read, which shows that the id alone caused the failure above.
  DK_Stream good(file.data(), file.size());
  DK_Material* ok = DK_materialReadStream(&good);
  EXPECT_TRUE(ok);
  DK_materialDispose(&ok);
  // A 300-character picture name and a block cut before "}".
  const std::string name(300, 'p');
  DK_Stream cut(std::string("[0] { name \"") + name + "\" method UV cropping 1 2");
  DK_Texture* t = DK_textureReadAscii(&cut);
  EXPECT_EQ(std::string(t->name), name);
  EXPECT_EQ(t->method, 4);
  // The second number of an ASCII crop belongs to crop[2], so "cropping 1 2" puts the 2 there even
  // though the text ends before the other two.
  EXPECT_EQ(t->crop[2], 2);
  DK_Stream again;
  // The cut texture must still be complete enough to write as a binary file, and the long name
  // must come back from it whole.
  DK_textureWriteStream(&again, t, 1);
  DK_Stream back(again.bytes.data(), again.bytes.size());
  DK_Texture* t2 = DK_textureReadStream(&back);
  EXPECT_EQ(std::string(t2->name), name);
  DK_textureDispose(&t2);
  DK_textureDispose(&t);
}

}  // namespace
