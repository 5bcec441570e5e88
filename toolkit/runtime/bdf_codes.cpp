// The code tables of binary scene files and the anti-alias packets.
#include "toolkit/runtime/bdf_codes.h"

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/error_report.h"

namespace {

// Token codes the scene holds, indexed by their file code.
constexpr std::int16_t kSampling[] = {452 /* pointsample */, 456 /* bilinear */, 453 /* mipmap */, 457 /* ewa */};
// One past the last index of kSampling (0 to 3), so it can't be confused with a table entry. A
// fifth row in the table would take this number.
constexpr std::int16_t kSamplingOther = 4;
constexpr std::int16_t kDisabledCode = 489;

// The position in the table is the number written to the file: 445 is stored as 2. Reordering or
// inserting rows would change the meaning of files already written; new types belong at the end.
constexpr std::int16_t kImageTypes[] = {
    421 /* dgprle */, 424 /* raster */, 445 /* tiff */,    543 /* targa */, 544 /* gif */,
    644 /* flic */,   791 /* jpeg */,   792 /* bmp */,     809 /* iff */,   820 /* ppm */,
    821 /* softpic */, 840 /* sgiimg */, 841 /* psd */,   842 /* eiimg */,
};

// Position is the file code here too: 271 is stored as 3.
constexpr std::int16_t kCulling[] = {489 /* disabled */, 371 /* back */, 370 /* front */, 271 /* off */};

// The pattern-type tokens by file code (Lt_OFF last).
LdToken* const kPatternTypes[] = {&Lt_TYPE1, &Lt_TYPE2, &Lt_TYPE3, &Lt_TYPE4, &Lt_TYPE5, &Lt_TYPE6,
                                  &Lt_TYPE7, &Lt_TYPE8, &Lt_TYPE9, &Lt_TYPE10, &Lt_OFF};

// Returns -1 when the code is absent, because 0 is a valid file code.
template <std::size_t N>
int index_of(const std::int16_t (&table)[N], std::int16_t code) {
  for (std::size_t i = 0; i < N; ++i)
    if (table[i] == code) return static_cast<int>(i);
  return -1;
}

// An unlisted code is passed to LX_Default_Reached and then written as 0, the first row, so the
// result alone does not show that the conversion failed.
template <std::size_t N>
std::int16_t to_file(const std::int16_t (&table)[N], std::int16_t token_code, const char* caller) {
  const int i = index_of(table, token_code);
  if (i >= 0) return static_cast<std::int16_t>(i);
  LX_Default_Reached(caller);
  return 0;
}

int bad_code(const char* caller, std::int16_t file_code, const char* what) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADCODE", caller, static_cast<int>(file_code), what);
  return 1;
}

template <std::size_t N>
int from_file(const std::int16_t (&table)[N], std::int16_t file_code, std::int16_t* token_code, const char* caller,
              const char* what) {
  // The sign is tested before the cast, which would turn a negative code into a huge index. With
  // the fourteen image types, 0 to 13 pass and 14 is refused, leaving *token_code unchanged.
  if (file_code < 0 || static_cast<std::size_t>(file_code) >= N) return bad_code(caller, file_code, what);
  *token_code = table[file_code];
  return 0;
}

}  // namespace

// Codes outside the table become 4 without a report, unlike the image type and culling
// conversions.
std::int16_t Convert_SamplingMethod_To_BDF_Token(std::int16_t token_code) {
  const int i = index_of(kSampling, token_code);
  return i >= 0 ? static_cast<std::int16_t>(i) : kSamplingOther;
}

// Never fails: 4 and other codes outside the table read back as 489. A disabled method therefore
// survives the round trip (489, 4, 489), while another unlisted code comes back as disabled.
std::int16_t Convert_SamplingMethod_From_BDF_Token(std::int16_t file_code) {
  if (file_code >= 0 && file_code < static_cast<std::int16_t>(std::size(kSampling))) return kSampling[file_code];
  return kDisabledCode;
}

std::int16_t Convert_ImageFileType_To_BDF_Token(std::int16_t token_code) {
  return to_file(kImageTypes, token_code, "Convert_ImageFileType_To_BDF_Token()");
}

int Convert_ImageFileType_From_BDF_Token(std::int16_t file_code, std::int16_t* token_code) {
  return from_file(kImageTypes, file_code, token_code, "Convert_ImageFileType_From_BDF_Token()", "image file type");
}

std::int16_t Convert_CullingType_To_BDF_Token(std::int16_t token_code) {
  return to_file(kCulling, token_code, "Convert_CullingType_To_BDF_Token()");
}

int Convert_CullingType_From_BDF_Token(std::int16_t file_code, std::int16_t* token_code) {
  return from_file(kCulling, file_code, token_code, "Convert_CullingType_From_BDF_Token()", "culling");
}

// Compares tokens by identity; Lt_OFF gives 10. A null or unlisted token ends up as 0, which is
// also the code of Lt_TYPE1.
std::int16_t Convert_TYPEx_To_BDF_Token(LdToken token) {
  for (std::size_t i = 0; i < std::size(kPatternTypes); ++i)
    if (token && *kPatternTypes[i] == token) return static_cast<std::int16_t>(i);
  LX_Default_Reached("Convert_TYPEx_To_BDF_Token()");
  return 0;
}

int Convert_TYPEx_From_BDF_Token(std::int16_t file_code, LdToken* token) {
  // Accepts 0 to 10. Unlike from_file, a refusal clears the output, so the caller gets null and
  // not an older token.
  if (file_code < 0 || static_cast<std::size_t>(file_code) >= std::size(kPatternTypes)) {
    *token = nullptr;
    return bad_code("Convert_TYPEx_From_BDF_Token()", file_code, "pattern type");
  }
  *token = *kPatternTypes[file_code];
  return 0;
}

int LX_BDF_Write_Common_AntiAlias_Params(LX_BDF_Writer* file, const LX_BDF_AntiAlias* record) {
  // The chain stops at the first packet that fails; packets written before it stay in the file.
  return LX_FileWritePacket_Short(file, 1, LX_BDF_AA_ENABLED_OPCODE, &record->enabled) ||
                 LX_FileWritePacket_Short(file, 1, LX_BDF_AA_X_OPCODE, &record->oversample_x) ||
                 LX_FileWritePacket_Short(file, 1, LX_BDF_AA_Y_OPCODE, &record->oversample_y)
             ? 1
             : 0;
}

int LX_BDF_Read_Common_AntiAlias_Param(LX_BDF_Reader* file, std::uint16_t opcode, LX_BDF_AntiAlias* record) {
  switch (opcode) {
    case LX_BDF_AA_ENABLED_OPCODE: return LX_FileRead_Short(file, 1, &record->enabled);
    case LX_BDF_AA_X_OPCODE: return LX_FileRead_Short(file, 1, &record->oversample_x);
    case LX_BDF_AA_Y_OPCODE: return LX_FileRead_Short(file, 1, &record->oversample_y);
    // Marks an opcode that is none of these three; nothing has been read from the file in that
    // case.
    default: return -1;
  }
}
