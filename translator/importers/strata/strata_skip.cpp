// The classes of a Strata StudioPro file the importer steps over: records
// carry no length, so each class's layout is known here well enough to
// read past it and stay aligned with the next record.
#include "translator/importers/strata/strata_import.h"

namespace {

void skipping(const char* name) { Strata_Debug("Skipping %s.\n", name); }

// One skipped part: its "Skipping" line, its version byte.
void part(Strata_Stream& s, const char* name, int version) {
  // The name is logged before the version is checked, because a mismatch ends the import and the
  // debug output then already names the class. The check itself consumes the version byte.
  skipping(name);
  Check_Class_Version(s, version, name);
}

// The same two bytes read as signed, so FF FF gives -1 and callers can tell a negative count from
// a large one.
std::int16_t s16(Strata_Stream& s) { return static_cast<std::int16_t>(s.U16()); }

// "4 bytes; 4-byte a; 4-byte b; a + b bytes", the sum taken in 64 bits.
void skip_external(Strata_Stream& s) {
  s.Skip(4);
  // Two separate statements fix the order in which the lengths are read. With a = 10 and b = 6 the
  // whole block takes 12 + 16 = 28 bytes; a sum of zero or less skips nothing.
  const std::int64_t a = s.I32();
  const std::int64_t b = s.I32();
  s.Skip(a + b);
}

// Parts lie base class first, each with its own version byte, so every function here steps over
// its base part before its own. Changing that order would misalign everything after it.
void Skip_T2dBezierCurve(Strata_Stream& s) {
  Parse_T2dEntity(s);
  part(s, "T2dBezierCurve", 0);
  // The count is unsigned: 3 gives 24 bytes, and 65535 gives 524280.
  s.Skip(std::int64_t{8} * s.U16());
}
void Skip_T2dBezierHole(Strata_Stream& s) {
  Skip_T2dBezierCurve(s);
  part(s, "T2dBezierHole", 0);
}
void Skip_T2dBezierRegion(Strata_Stream& s) {
  Skip_T2dBezierHole(s);
  part(s, "T2dBezierRegion", 0);
  const std::int16_t n = s16(s);
  // The two extra bytes are present even for a count of zero: 0 skips 2 bytes, 3 skips 14. A
  // negative count has neither items nor the two bytes.
  if (n >= 0) s.Skip(std::int64_t{4} * n + 2);
}
void Skip_TClosedRib(Strata_Stream& s) {
  Skip_T2dBezierRegion(s);
  part(s, "TClosedRib", 1);
  s.Skip(2);
}
// Builds on the curve alone, so unlike TClosedRib it has no hole or region part to step over.
void Skip_TOpenRib(Strata_Stream& s) {
  Skip_T2dBezierCurve(s);
  part(s, "TOpenRib", 1);
  s.Skip(2);
}
void Skip_T2dGroup(Strata_Stream& s) {
  Parse_T2dEntity(s);
  part(s, "T2dGroup", 0);
  // Multiplied in 64 bits, since 600000000 items already make 2400000000 bytes. A negative count
  // skips nothing.
  s.Skip(std::int64_t{4} * s.I32());
}
void Skip_T2dRect(Strata_Stream& s) {
  Parse_T2dEntity(s);
  part(s, "T2dRect", 0);
  s.Skip(1);
}
void Skip_T2dRoundRect(Strata_Stream& s) {
  Skip_T2dRect(s);
  part(s, "T2dRoundRect", 0);
  s.Skip(8);
}
void Skip_TEntity_Part(Strata_Stream& s, const char* name, int version, int bytes) {
  Parse_TEntity(s);
  part(s, name, version);
  s.Skip(bytes);
}
void Skip_TBezierMesh(Strata_Stream& s) {
  Parse_TEntity(s);
  part(s, "TBezierMesh", 0);
  s.Skip(1);
  // The count comes before the mapping block but its items come after it, so it is kept until the
  // block has been read.
  const std::uint8_t n = s.U8();
  s.Skip(2);
  Parse_MappingParameters(s);
  s.Skip(std::int64_t{4} * n);
}
void Skip_TTriangle(Strata_Stream& s) { Skip_TEntity_Part(s, "TTriangle", 0, 38); }
void Skip_TSmoothTriangle(Strata_Stream& s) {
  Skip_TTriangle(s);
  part(s, "TSmoothTriangle", 0);
  s.Skip(36);
}
// After the version byte this part has a fixed size: 8 + 26 + 26 + 4 = 64 bytes.
void Skip_TBlendingShader(Strata_Stream& s) {
  Parse_TShader(s);
  part(s, "TBlendingShader", 0);
  s.Skip(8);
  Parse_MappingParameters(s);
  Parse_MappingParameters(s);
  s.Skip(4);
}
void Skip_TExternalShader(Strata_Stream& s) {
  Parse_TShader(s);
  part(s, "TExternalShader", 0);
  skip_external(s);
}
void Skip_TEnvironment(Strata_Stream& s) {
  part(s, "TEnvironment", 1);
  s.Skip(113);
  // The argument is evaluated first, so the length byte is consumed before the bytes it counts. A
  // length of 5 makes the part 1 + 113 + 1 + 5 = 120 bytes.
  s.Skip(s.U8());
}
void Skip_TShaderEnvironment(Strata_Stream& s) {
  Skip_TEnvironment(s);
  part(s, "TShaderEnvironment", 0);
  s.Skip(4);
  Parse_MappingParameters(s);
}
void Skip_TExternalEnvironment(Strata_Stream& s) {
  Skip_TEnvironment(s);
  part(s, "TExternalEnvironment", 0);
  skip_external(s);
}
void Skip_TEnvironment_Part(Strata_Stream& s, const char* name, int version, int bytes) {
  Skip_TEnvironment(s);
  part(s, name, version);
  s.Skip(bytes);
}
void Skip_TLayer(Strata_Stream& s) {
  Check_Class_Version(s, 0, "TLayer");
  s.Skip(8);
}
void Skip_TLinkages(Strata_Stream& s) {
  Check_Class_Version(s, 0, "TLinkages");
  s.Skip(4);
  const std::int16_t n = s16(s);
  // Unlike T2dBezierRegion, nothing follows the items, so a count of zero needs no skip.
  if (n > 0) s.Skip(std::int64_t{4} * n);
}

}  // namespace

// Matches the upper-case class name exactly. True means the record has been consumed; false means
// nothing was read, so the stream still stands where the caller left it.
bool Strata_Skip_Record(Strata_Stream& s, const std::string& name) {
  if (name == "T2DBEZIERCURVE") Skip_T2dBezierCurve(s);
  else if (name == "T2DBEZIERHOLE") Skip_T2dBezierHole(s);
  else if (name == "T2DBEZIERREGION") Skip_T2dBezierRegion(s);
  else if (name == "TCLOSEDRIB") Skip_TClosedRib(s);
  else if (name == "TOPENRIB") Skip_TOpenRib(s);
  else if (name == "T2DGROUP") Skip_T2dGroup(s);
  else if (name == "T2DROUNDRECT") Skip_T2dRoundRect(s);
  else if (name == "T3DPAINT") Skip_TEntity_Part(s, "T3dPaint", 1, 1);
  else if (name == "TBEZIERMESH") Skip_TBezierMesh(s);
  else if (name == "TEXTERNALENTITY") {
    Parse_TEntity(s);
    part(s, "TExternalEntity", 0);
    skip_external(s);
  } else if (name == "TSKINENTITY") Skip_TEntity_Part(s, "TSkinEntity", 2, 28);
  else if (name == "TSKINENTITYNEW") Skip_TEntity_Part(s, "TSkinEntityNew", 4, 10);
  else if (name == "TTRIANGLE") Skip_TTriangle(s);
  else if (name == "TSMOOTHTRIANGLE") Skip_TSmoothTriangle(s);
  else if (name == "TBLENDINGSHADER") Skip_TBlendingShader(s);
  else if (name == "TEXTERNALSHADER") Skip_TExternalShader(s);
  else if (name == "TENVIRONMENT") Skip_TEnvironment(s);
  else if (name == "TSHADERENVIRONMENT") Skip_TShaderEnvironment(s);
  else if (name == "TEXTERNALENVIRONMENT") Skip_TExternalEnvironment(s);
  else if (name == "THORIZONENVIRONMENT") Skip_TEnvironment_Part(s, "THorizonEnvironment", 1, 20);
  else if (name == "TPICTUREENVIRONMENT") Skip_TEnvironment_Part(s, "TPictureEnvironment", 1, 20);
  else if (name == "TRGBENVIRONMENT") Skip_TEnvironment_Part(s, "TRGBEnvironment", 0, 4);
  else if (name == "TLAYER") Skip_TLayer(s);
  else if (name == "TLINKAGES") Skip_TLinkages(s);
  else if (name == "TQUICKDISPLAYLIST") {
    // The record has no bytes after its class id.
  } else
    return false;
  return true;
}
