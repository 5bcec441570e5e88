// The Strata StudioPro record stream: big-endian fields read through the
// bounded file reader, strings, skips, the class version rule, and the
// readers of the compound field types many classes share.
#include <cstring>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/text_format.h"
#include "translator/importers/strata/strata_import.h"

namespace {

// The largest piece a skip reads at once, 1048576 bytes, so a long skip never asks for its whole
// length in one read.
constexpr std::size_t kSkipChunk = std::size_t{1} << 20;

}  // namespace

// Callers count on this not returning: Check_Class_Version would otherwise go on from its "prior
// to" message to its "later than" one.
void Strata_Fail(const std::string& text) {
  Import_IO_Report_Error(LX_RECOVERABLE, text);
  Import_IO_Abort_Import(text.c_str());
}

void Strata_Early_End(const LX_File_Reader& file, const std::string& where) {
  // A failed read is looked for first, so that it is not reported as a file that was cut short.
  if (file.Error()) LX_Read_Failed("Strata StudioPro", file.Path().c_str(), file.Error_Number());
  LX_Report_Cut_File(kStrataEntryName, "Strata StudioPro", file.Path().c_str(), LX_Byte_Place(file.Size()), where, "");
  Import_IO_Abort_Import("cut short");  // not reached: the report leaves
}

LX_Byte_Cursor Strata_Stream::Bytes(std::size_t n) {
  LX_Byte_Cursor c;
  // Taken before the read, so the message gives the place where the field starts.
  const std::uint64_t at = file.Position();
  if (!file.Read(n, &c))
    Strata_Early_End(file, LX_Format("inside the %zu bytes of a field at byte %llu", n, static_cast<unsigned long long>(at)));
  return c;
}

std::uint8_t Strata_Stream::U8() { return Bytes(1).U8(); }
std::uint16_t Strata_Stream::U16() { return Bytes(2).U16_BE(); }
std::uint32_t Strata_Stream::U32() { return Bytes(4).U32_BE(); }
float Strata_Stream::F32() { return Bytes(4).F32_BE(); }

// Checks that the items fit in the rest of the file without consuming anything. Call it before
// allocating for a count that came from the file.
void Strata_Stream::Need(std::uint64_t count, std::uint64_t size) {
  if (!LX_Count_Fits(count, size, file.Remaining()))
    Strata_Early_End(file, LX_Format("inside %llu items of %llu bytes at byte %llu", static_cast<unsigned long long>(count),
                                     static_cast<unsigned long long>(size),
                                     static_cast<unsigned long long>(file.Position())));
}

void Strata_Stream::Skip(std::int64_t n) {
  if (n <= 0) return;
  // The whole length is checked up front, so a skip past the end fails before its first piece is
  // read. A skip of 2500000 bytes then reads 1048576 twice and 402848 once.
  Need(static_cast<std::uint64_t>(n), 1);
  while (n > 0) {
    // Compared as 64-bit values and narrowed only once the rest is known to fit in one piece.
    const std::size_t step = n > static_cast<std::int64_t>(kSkipChunk) ? kSkipChunk : static_cast<std::size_t>(n);
    Bytes(step);
    n -= static_cast<std::int64_t>(step);
  }
}

// Consumes exactly the given length, wherever the text ends inside it. Leading spaces are dropped
// and trailing ones kept; a field of spaces alone becomes empty.
std::string Strata_Stream::Characters(std::size_t length) {
  if (length == 0) return {};
  LX_Byte_Cursor c = Bytes(length);
  std::string text(reinterpret_cast<const char*>(c.Here()), length);
  // The text ends at its first zero, as the file's C strings do.
  text.resize(std::strlen(text.c_str()));
  const std::size_t first = text.find_first_not_of(' ');
  text.erase(0, first == std::string::npos ? text.size() : first);
  return text;
}

// Consumes the version byte and accepts only an exact match; a lower and a higher version end the
// import with different messages.
void Check_Class_Version(Strata_Stream& s, int expected, const char* name) {
  const int found = s.U8();
  if (found == expected) return;
  if (found < expected)
    Strata_Fail(LX_Format("%s class version Incorrect. Expecting %d, found %d. StudioPro versions prior to v1.75 "
                          "not supported. Aborting.\n",
                          name, expected, found));
  Strata_Fail(std::string(name) +
              " class version Incorrect. StudioPro versions later than v1.75 not supported. Aborting.\n");
}

Vector2d Parse_Vector2d(Strata_Stream& s) {
  LX_Byte_Cursor c = s.Bytes(8);
  Vector2d v;
  v.x = c.F32_BE();
  v.y = c.F32_BE();
  return v;
}

Vector3d Parse_Vector3d(Strata_Stream& s) {
  LX_Byte_Cursor c = s.Bytes(12);
  Vector3d v;
  v.x = c.F32_BE();
  v.y = c.F32_BE();
  v.z = c.F32_BE();
  return v;
}

Matrix512 Parse_Matrix512(Strata_Stream& s) {
  LX_Byte_Cursor c = s.Bytes(64);
  Matrix512 m;
  for (float& f : m.m) f = c.F32_BE();
  return m;
}

MappingParameters Parse_MappingParameters(Strata_Stream& s) {
  // Six 4-byte values and two single bytes make the 26; the size must change together with the
  // fields read below.
  LX_Byte_Cursor c = s.Bytes(26);
  MappingParameters m;
  m.horizontalRepetitions = c.I32_BE();
  m.verticalRepetitions = c.I32_BE();
  m.depthRepetitions = c.I32_BE();
  m.horizontalScale = c.F32_BE();
  m.verticalScale = c.F32_BE();
  m.depthScale = c.F32_BE();
  m.style = c.U8();
  m.tiling = c.U8();
  return m;
}

CameraState Parse_CameraState(Strata_Stream& s) {
  // The fields below use all 80 bytes: 20 up to the view centre, 36 for the three vectors, then
  // 24.
  LX_Byte_Cursor c = s.Bytes(80);
  CameraState k;
  k.time = c.U16_BE();
  k.version = c.U16_BE();
  k.focalLength = c.F32_BE();
  k.scale = c.F32_BE();
  k.viewCenter.h = c.I32_BE();
  k.viewCenter.v = c.I32_BE();
  for (Vector3d* v : {&k.viewFrom, &k.viewTowards, &k.viewUp}) {
    v->x = c.F32_BE();
    v->y = c.F32_BE();
    v->z = c.F32_BE();
  }
  k.viewID = c.I32_BE();
  k.orientation = c.U8();
  k.pad = c.U8();
  k.windowBounds.top = c.U16_BE();
  k.windowBounds.left = c.U16_BE();
  k.windowBounds.bottom = c.U16_BE();
  k.windowBounds.right = c.U16_BE();
  k.windowRenderer = c.U16_BE();
  k.apertureRadius = c.F32_BE();
  k.depthOfField = c.F32_BE();
  return k;
}

ShaderRecord Parse_ShaderRecord(Strata_Stream& s) {
  LX_Byte_Cursor c = s.Bytes(82);
  ShaderRecord r;
  r.theShader = c.I32_BE();
  r.theShaderOrigin.x = c.F32_BE();
  r.theShaderOrigin.y = c.F32_BE();
  r.theShaderOrigin.z = c.F32_BE();
  for (float& f : r.theShaderTransform.m) f = c.F32_BE();
  r.hasMappingRecord = c.U8();
  r.filled = c.U8();
  // The mapping block is in the file only when the flag is set, so a record takes 82 or 108 bytes.
  // Without it the defaults keep their initial values, and users must test hasMappingRecord first.
  if (r.hasMappingRecord) r.defaults = Parse_MappingParameters(s);
  return r;
}

KeyFrame Parse_KeyFrame(Strata_Stream& s) {
  KeyFrame k;
  k.Time = s.U16();
  k.Origin = Parse_Vector3d(s);
  k.Transform = Parse_Matrix512(s);
  LX_Byte_Cursor c = s.Bytes(18);
  k.easeIn = c.F32_BE();
  k.easeOut = c.F32_BE();
  k.weight = c.F32_BE();
  k.ContinuityOrder = c.U16_BE();
  k.isAlive = c.U8();
  k.doLinearInterpolate = c.U8();
  const auto count = static_cast<std::int16_t>(c.U16_BE());
  if (count > 0) {
    // 82 bytes is the least a shader record can take, so a count the file cannot hold is refused
    // before memory is reserved: 30000 records need at least 2460000 bytes. Mapping blocks come on
    // top and are checked as they are read.
    s.Need(static_cast<std::uint64_t>(count), 82);
    k.shaders.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) k.shaders.push_back(Parse_ShaderRecord(s));
  }
  return k;
}
