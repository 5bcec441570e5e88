// Keyword tokens <-> the 16-bit codes that records store, for the token
// families of sampling methods, image file types, culling and numbered types.
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/error_report.h"

namespace {

// Maps tokens to codes and back by a linear search of one small table per family. A row holds the
// address of a token's global, not its value, because the globals are null until LX_Init_Tokens
// fills them. An unknown image type, culling or numbered type goes to LX_Default_Reached and gives
// 0 or null; an unknown sampling method falls back to Lt_EWA without a report.
struct Row {
  LdToken* token;
  std::int16_t code;
};

const Row kSampling[] = {{&Lt_POINTSAMPLE, 452}, {&Lt_MIPMAP, 453}, {&Lt_BILINEAR, 456}, {&Lt_EWA, 457}};
const Row kImageTypes[] = {
    {&Lt_DGPRLE, 421}, {&Lt_RASTER, 424}, {&Lt_TIFF, 445}, {&Lt_TARGA, 543},   {&Lt_GIF, 544},
    {&Lt_FLIC, 644},   {&Lt_JPEG, 791},   {&Lt_BMP, 792},  {&Lt_IFF, 809},     {&Lt_SOFTPIC, 821},
    {&Lt_SGIIMG, 840}, {&Lt_PSD, 841},    {&Lt_EIIMG, 842},
};
const Row kCulling[] = {{&Lt_OFF, 271}, {&Lt_FRONT, 370}, {&Lt_BACK, 371}, {&Lt_DISABLED, 489}};
// The codes jump from 611 for Lt_TYPE4 to 778 for Lt_TYPE5, so they cannot be computed from the
// type's number. Lt_OFF has the same code, 271, as in kCulling.
const Row kTypes[] = {
    {&Lt_OFF, 271},   {&Lt_TYPE1, 608}, {&Lt_TYPE2, 609}, {&Lt_TYPE3, 610}, {&Lt_TYPE4, 611}, {&Lt_TYPE5, 778},
    {&Lt_TYPE6, 779}, {&Lt_TYPE7, 780}, {&Lt_TYPE8, 781}, {&Lt_TYPE9, 782}, {&Lt_TYPE10, 783},
};

template <std::size_t N>
const Row* by_token(const Row (&rows)[N], LdToken token) {
  // While the globals are still null, a null token would match the first row without the test on
  // token.
  for (const auto& row : rows)
    if (token && *row.token == token) return &row;
  return nullptr;
}

template <std::size_t N>
const Row* by_code(const Row (&rows)[N], std::int16_t code) {
  for (const auto& row : rows)
    if (row.code == code) return &row;
  return nullptr;
}

template <std::size_t N>
std::int16_t to_code(const Row (&rows)[N], LdToken token, const char* caller) {
  if (const Row* row = by_token(rows, token)) return row->code;
  LX_Default_Reached(caller);
  // No row has code 0, so it cannot be mistaken for a match; converting it back calls
  // LX_Default_Reached again and gives null.
  return 0;
}

template <std::size_t N>
LdToken to_token(const Row (&rows)[N], std::int16_t code, const char* caller) {
  if (const Row* row = by_code(rows, code)) return *row->token;
  LX_Default_Reached(caller);
  return nullptr;
}

}  // namespace

std::int16_t Convert_SamplingMethod_To_Short(LdToken token) {
  const Row* row = by_token(kSampling, token);
  // 457 is the code of the Lt_EWA row, so both directions share one default.
  return row ? row->code : 457;
}

LdToken Convert_SamplingMethod_To_LdToken(std::int16_t code) {
  const Row* row = by_code(kSampling, code);
  return row ? *row->token : Lt_EWA;
}

std::int16_t Convert_ImageFileType_To_Short(LdToken token) {
  return to_code(kImageTypes, token, "Convert_ImageFileType_To_Short()");
}
LdToken Convert_ImageFileType_To_LdToken(std::int16_t code) {
  return to_token(kImageTypes, code, "Convert_ImageFileType_To_LdToken()");
}
std::int16_t Convert_CullingType_To_Short(LdToken token) {
  return to_code(kCulling, token, "Convert_CullingType_To_Short()");
}
LdToken Convert_CullingType_To_LdToken(std::int16_t code) {
  return to_token(kCulling, code, "Convert_CullingType_To_LdToken()");
}
std::int16_t Convert_TYPEx_To_Short(LdToken token) { return to_code(kTypes, token, "Convert_TYPEx_To_Short()"); }
LdToken Convert_TYPEx_To_LdToken(std::int16_t code) { return to_token(kTypes, code, "Convert_TYPEx_To_LdToken()"); }
