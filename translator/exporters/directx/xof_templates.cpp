// The template block of a ".x" file: the standard DirectX templates with
// their published GUIDs, held once as data and written either as text or
// as binary tokens (the binary block stops after Mesh).
#include <cstdlib>

#include "translator/exporters/directx/xof_export.h"

namespace {

// Keeps the template definitions in one constant table and prints them through two writers, one
// for text and one for binary tokens. The entry point picks the writer by output format and
// decides how many leading table rows to write, so the order of the rows matters as much as their
// content. Text takes each member's type from its type string, while binary prefers its token and
// falls back to the type string when there is none. Both writers walk the members in table order
// and then add the restriction, if the template has one.
enum class Member_Kind : std::uint8_t { Basic, Array, Template };
// What the template accepts as nested data: None prints no clause, Open prints the ellipsis in
// brackets, and the other two print a single template name in brackets.
enum class Restriction : std::uint8_t { None, Open, Material, Animation };

// The type string and the token describe the same type for the two formats, so a change to one
// needs the same change to the other. They may be spelled differently: the filename member is
// STRING in text and the LPSTR token in binary.
struct Member {
  Member_Kind kind;
  const char* type;   // the type as the text names it
  XOF_Token token;    // basic types (also an array's basic element); 0 for a template type
  const char* name;
  const char* size;   // arrays: a number, or the member that holds the size
};

// The GUID stays a string because text prints it as it is and binary parses it when writing. The
// member count is kept by hand and must equal the number of initialized members: one too many
// would hand null strings to the writers, one too few would drop a member silently.
struct Template {
  const char* name;
  const char* guid;
  Member members[5];
  int member_count;
  Restriction restriction;
};

// Marks a type that has no token of its own and must be written by name in binary.
constexpr XOF_Token kNone = static_cast<XOF_Token>(0);
constexpr Member B(const char* type, XOF_Token token, const char* name) {
  return {Member_Kind::Basic, type, token, name, nullptr};
}
constexpr Member T(const char* type, const char* name) { return {Member_Kind::Template, type, kNone, name, nullptr}; }
// An array of a template type passes kNone as its token, as the vertices of Mesh do with Vector.
// The size is text in both cases, either a literal such as "16" or the name of a count member
// declared earlier in the same template.
constexpr Member A(const char* type, XOF_Token token, const char* name, const char* size) {
  return {Member_Kind::Array, type, token, name, size};
}

constexpr XOF_Token W = XOF_TOKEN_WORD, D = XOF_TOKEN_DWORD, F = XOF_TOKEN_FLOAT;

// Rows are written from the first onward and cut off by count, so position decides which output a
// template appears in. Each template also stands after the templates its members refer to, such as
// Vector and MeshFace before Mesh; keep that when adding a row.
constexpr Template kTemplates[] = {
    {"Header", "3D82AB43-62DA-11cf-AB39-0020AF71E433", {B("WORD", W, "major"), B("WORD", W, "minor"), B("DWORD", D, "flags")}, 3, Restriction::None},
    {"Vector", "3D82AB5E-62DA-11cf-AB39-0020AF71E433", {B("FLOAT", F, "x"), B("FLOAT", F, "y"), B("FLOAT", F, "z")}, 3, Restriction::None},
    {"Coords2d", "F6F23F44-7686-11cf-8F52-0040333594A3", {B("FLOAT", F, "u"), B("FLOAT", F, "v")}, 2, Restriction::None},
    {"Matrix4x4", "F6F23F45-7686-11cf-8F52-0040333594A3", {A("FLOAT", F, "matrix", "16")}, 1, Restriction::None},
    {"ColorRGBA", "35FF44E0-6C7C-11cf-8F52-0040333594A3", {B("FLOAT", F, "red"), B("FLOAT", F, "green"), B("FLOAT", F, "blue"), B("FLOAT", F, "alpha")}, 4, Restriction::None},
    {"ColorRGB", "D3E16E81-7835-11cf-8F52-0040333594A3", {B("FLOAT", F, "red"), B("FLOAT", F, "green"), B("FLOAT", F, "blue")}, 3, Restriction::None},
    {"IndexedColor", "1630B820-7842-11cf-8F52-0040333594A3", {B("DWORD", D, "index"), T("ColorRGBA", "indexColor")}, 2, Restriction::None},
    {"Boolean", "4885AE61-78E8-11cf-8F52-0040333594A3", {B("WORD", W, "truefalse")}, 1, Restriction::None},
    {"Boolean2d", "4885AE63-78E8-11cf-8F52-0040333594A3", {T("Boolean", "u"), T("Boolean", "v")}, 2, Restriction::None},
    {"MaterialWrap", "4885AE60-78E8-11cf-8F52-0040333594A3", {T("Boolean", "u"), T("Boolean", "v")}, 2, Restriction::None},
    {"TextureFilename", "A42790E1-7810-11cf-8F52-0040333594A3", {B("STRING", XOF_TOKEN_LPSTR, "filename")}, 1, Restriction::None},
    {"Material", "3D82AB4D-62DA-11cf-AB39-0020AF71E433", {T("ColorRGBA", "faceColor"), B("FLOAT", F, "power"), T("ColorRGB", "specularColor"), T("ColorRGB", "emissiveColor")}, 4, Restriction::Open},
    {"MeshFace", "3D82AB5F-62DA-11cf-AB39-0020AF71E433", {B("DWORD", D, "nFaceVertexIndices"), A("DWORD", D, "faceVertexIndices", "nFaceVertexIndices")}, 2, Restriction::None},
    {"MeshFaceWraps", "4885AE62-78E8-11cf-8F52-0040333594A3", {B("DWORD", D, "nFaceWrapValues"), T("Boolean2d", "faceWrapValues")}, 2, Restriction::None},
    {"MeshTextureCoords", "F6F23F40-7686-11cf-8F52-0040333594A3", {B("DWORD", D, "nTextureCoords"), A("Coords2d", kNone, "textureCoords", "nTextureCoords")}, 2, Restriction::None},
    {"MeshMaterialList", "F6F23F42-7686-11cf-8F52-0040333594A3", {B("DWORD", D, "nMaterials"), B("DWORD", D, "nFaceIndexes"), A("DWORD", D, "faceIndexes", "nFaceIndexes")}, 3, Restriction::Material},
    {"MeshNormals", "F6F23F43-7686-11cf-8F52-0040333594A3", {B("DWORD", D, "nNormals"), A("Vector", kNone, "normals", "nNormals"), B("DWORD", D, "nFaceNormals"), A("MeshFace", kNone, "faceNormals", "nFaceNormals")}, 4, Restriction::None},
    {"MeshVertexColors", "1630B821-7842-11cf-8F52-0040333594A3", {B("DWORD", D, "nVertexColors"), A("IndexedColor", kNone, "vertexColors", "nVertexColors")}, 2, Restriction::None},
    {"Mesh", "3D82AB44-62DA-11cf-AB39-0020AF71E433", {B("DWORD", D, "nVertices"), A("Vector", kNone, "vertices", "nVertices"), B("DWORD", D, "nFaces"), A("MeshFace", kNone, "faces", "nFaces")}, 4, Restriction::Open},
    {"FrameTransformMatrix", "F6F23F41-7686-11cf-8F52-0040333594A3", {T("Matrix4x4", "frameMatrix")}, 1, Restriction::None},
    {"Frame", "3D82AB46-62DA-11cf-AB39-0020AF71E433", {}, 0, Restriction::Open},
    {"FloatKeys", "10DD46A9-775B-11cf-8F52-0040333594A3", {B("DWORD", D, "nValues"), A("FLOAT", F, "values", "nValues")}, 2, Restriction::None},
    {"TimedFloatKeys", "F406B180-7B3B-11cf-8F52-0040333594A3", {B("DWORD", D, "time"), T("FloatKeys", "tfkeys")}, 2, Restriction::None},
    {"AnimationKey", "10DD46A8-775B-11cf-8F52-0040333594A3", {B("DWORD", D, "keyType"), B("DWORD", D, "nKeys"), A("TimedFloatKeys", kNone, "keys", "nKeys")}, 3, Restriction::None},
    {"AnimationOptions", "E2BF56C0-840F-11cf-8F52-0040333594A3", {B("DWORD", D, "openclosed"), B("DWORD", D, "positionquality")}, 2, Restriction::None},
    {"Animation", "3D82AB4F-62DA-11cf-AB39-0020AF71E433", {}, 0, Restriction::Open},
    {"AnimationSet", "3D82AB50-62DA-11cf-AB39-0020AF71E433", {}, 0, Restriction::Animation},
};

constexpr int kTemplateCount = static_cast<int>(sizeof kTemplates / sizeof kTemplates[0]);
// The binary block ends with Mesh; the text block holds the six animation
// templates at its end only with animation data.
constexpr int kFrameTemplates = 19;
// With 27 rows this gives 21, so text without animation data ends with Frame. A row added after
// Mesh but before FloatKeys needs no change here, but one added among the animation rows changes
// the 6, and one added before Mesh changes the 19 above.
constexpr int kWithoutAnimation = kTemplateCount - 6;

// Looking at the first character is enough because a size is either a plain number or a member
// name, and member names in the table start with a letter.
bool is_number(const char* text) { return text[0] >= '0' && text[0] <= '9'; }

void write_text_template(Export_IO_File& out, const Template& t) {
  out.Put("\ntemplate ");
  out.Put(t.name);
  out.Put(" {\n <");
  out.Put(t.guid);
  out.Put(">\n");
  // The matrix member, for example, comes out as " array FLOAT matrix[16];". A template with no
  // members, such as Frame, goes straight from its GUID to its restriction.
  for (int i = 0; i < t.member_count; ++i) {
    const Member& m = t.members[i];
    out.Put(' ');
    if (m.kind == Member_Kind::Array) out.Put("array ");
    out.Put(m.type);
    out.Put(' ');
    out.Put(m.name);
    if (m.kind == Member_Kind::Array) {
      out.Put('[');
      out.Put(m.size);
      out.Put(']');
    }
    out.Put(";\n");
  }
  switch (t.restriction) {
    case Restriction::Open: out.Put(" [...]\n"); break;
    case Restriction::Material: out.Put(" [Material]\n"); break;
    case Restriction::Animation: out.Put(" [Animation]\n"); break;
    case Restriction::None: break;
  }
  out.Put("}\n");
}

// Writes the type and then the member name. For arrays the caller puts the array token before this
// and the bracketed size after it.
void write_binary_element(XOF_Token token, const char* type, const char* name) {
  if (token != kNone) {
    LX_XOF_Bin_Token(token);
  } else {
    LX_XOF_Bin_Name(type);
  }
  LX_XOF_Bin_Name(name);
}

void write_binary_template(const Template& t) {
  LX_XOF_Bin_Token(XOF_TOKEN_TEMPLATE);
  LX_XOF_Bin_Name(t.name);
  LX_XOF_Bin_Token(XOF_TOKEN_OBRACE);
  LX_XOF_Bin_Guid(LX_XOF_Parse_Guid(t.guid));
  for (int i = 0; i < t.member_count; ++i) {
    const Member& m = t.members[i];
    if (m.kind == Member_Kind::Array) {
      LX_XOF_Bin_Token(XOF_TOKEN_ARRAY);
      write_binary_element(m.token, m.type, m.name);
      LX_XOF_Bin_Token(XOF_TOKEN_OBRACKET);
      // A literal size must go out as an integer token and a count member as a name token: "16"
      // becomes the integer 16, while "nFaces" stays a name.
      if (is_number(m.size)) {
        LX_XOF_Bin_Integer(static_cast<std::uint32_t>(std::atoi(m.size)));
      } else {
        LX_XOF_Bin_Name(m.size);
      }
      LX_XOF_Bin_Token(XOF_TOKEN_CBRACKET);
    } else {
      write_binary_element(m.kind == Member_Kind::Basic ? m.token : kNone, m.type, m.name);
    }
    LX_XOF_Bin_Token(XOF_TOKEN_SEMICOLON);
  }
  switch (t.restriction) {
    case Restriction::Open:
      LX_XOF_Bin_Token(XOF_TOKEN_OBRACKET);
      for (int i = 0; i < 3; ++i) LX_XOF_Bin_Token(XOF_TOKEN_DOT);
      LX_XOF_Bin_Token(XOF_TOKEN_CBRACKET);
      break;
    case Restriction::Material:
      LX_XOF_Bin_Token(XOF_TOKEN_OBRACKET);
      LX_XOF_Bin_Name("Material");
      LX_XOF_Bin_Token(XOF_TOKEN_CBRACKET);
      break;
    // Covers None, which has no clause, and Animation, whose only user is the last row and lies
    // beyond the end of the binary block.
    default:
      break;
  }
  LX_XOF_Bin_Token(XOF_TOKEN_CBRACE);
}

}  // namespace

void LX_XOF_Write_Templates() {
  if (xof_binary()) {
    for (int i = 0; i < kFrameTemplates; ++i) write_binary_template(kTemplates[i]);
    return;
  }
  Export_IO_File& out = *xof.out;
  // Only the text form looks at the animation option; the binary block has the same length either
  // way.
  const int count = xof.options.output_animation_data ? kTemplateCount : kWithoutAnimation;
  for (int i = 0; i < count; ++i) write_text_template(out, kTemplates[i]);
  out.Newline();
}
