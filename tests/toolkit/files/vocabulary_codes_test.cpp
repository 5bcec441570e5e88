// The keyword codes other libraries keep as constants (LX_CODE_...) and in
// their token tables, against the one Lumscript vocabulary.
#include <gtest/gtest.h>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/lumscript_vocabulary.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/surface_blocks.h"

namespace {

// Holds the keyword codes used across the toolkit to the values of the one vocabulary, in two
// stages. Codes kept as constants are compared with a lookup by keyword name while compiling, so a
// mismatch stops the build. Codes that come out of token conversion functions can only be compared
// by running them, which the test fixture does with the runtime initialised. A code changed in one
// place alone therefore fails here.
#define SAME(constant, name) static_assert((constant) == LX_Lumscript_Code_Of(name), #constant " is not " name)
// The lookup must stay usable in a constant expression. The name has to be a string literal,
// because it is joined to the text of the message, which shows the constant as it is spelled here.
SAME(LX_CODE_OBJECT, "OBJECT");
SAME(LX_CODE_INSTANCE, "INSTANCE");
SAME(LX_CODE_GROUP, "GROUP");
SAME(LX_CODE_LIGHT, "LIGHT");
SAME(LX_CODE_TEXTURE, "TEXTURE");
SAME(LX_CODE_SURFACE, "SURFACE");
SAME(LX_CODE_CAMERA, "CAMERA");
SAME(LX_CODE_OUTPUTDRIVER, "OUTPUTDRIVER");
SAME(LX_CODE_ANIMCHAN, "ANIMCHAN");
SAME(LX_CODE_ANIMCTRLR, "ANIMCTRLR");
// The keyword has an underscore that the constant lacks; the lookup needs the keyword's own
// spelling.
SAME(LX_CODE_XAXIS, "X_AXIS");
SAME(LX_CODE_YAXIS, "Y_AXIS");
SAME(LX_CODE_ZAXIS, "Z_AXIS");
SAME(LX_CODE_BEZIER, "BEZIER");
SAME(LX_CODE_BETA, "BETA");
SAME(LX_CODE_BETA2, "BETA2");
SAME(LX_CODE_CARDINAL, "CARDINAL");
SAME(LX_CODE_TENSION, "TENSION");
SAME(LX_CODE_ILLUMINATION, "ILLUMINATION");
// This constant and the next drop the _COMP ending of their keywords.
SAME(LX_CODE_DIFFUSE, "DIFFUSE_COMP");
SAME(LX_CODE_SPECULAR, "SPECULAR_COMP");
SAME(LX_CODE_DISABLED, "DISABLED");
SAME(LX_CODE_OFF, "OFF");
// The three shading constants leave out the _SHADING ending, while PHONG and BLINN below are
// spelled the same on both sides.
SAME(LX_CODE_FLAT, "FLAT_SHADING");
SAME(LX_CODE_GOURAUD, "GOURAUD_SHADING");
SAME(LX_CODE_SMOOTH, "SMOOTH_SHADING");
SAME(LX_CODE_PHONG, "PHONG");
SAME(LX_CODE_BLINN, "BLINN");
SAME(LX_CODE_RGB, "RGB");
SAME(LX_CODE_COLORNAME, "COLORNAME");
SAME(LX_CODE_OUTLINE, "OUTLINE");
SAME(LX_CODE_BOTH, "BOTH");
SAME(LX_CODE_INTERIOR, "INTERIOR");
#undef SAME

class VocabularyCodes : public ::testing::Test {
 protected:
  // Runs before the test body, so the conversions that fill the case table are called on an
  // initialised runtime.
  void SetUp() override { Lx_Initialize(nullptr, nullptr); }
  void TearDown() override { Lx_Reset(); }
};

// The token tables of the argument parsers and the node kinds.
TEST_F(VocabularyCodes, TokenTablesOfTheRuntime) {
  struct Case {
    // What the conversion returned. The field is 16 bits wide and braces forbid narrowing, which
    // is why the results of the general token translation are cast in the table.
    std::int16_t code;
    std::int16_t expected;
    // Names the row in the failure message, as the two numbers alone would not tell which token
    // went wrong.
    const char* what;
  } cases[] = {
      {Convert_SamplingMethod_To_Short(Lt_POINTSAMPLE), lx_code::POINTSAMPLE, "pointsample"},
      {Convert_SamplingMethod_To_Short(Lt_MIPMAP), lx_code::MIPMAP, "mipmap"},
      {Convert_SamplingMethod_To_Short(Lt_BILINEAR), lx_code::BILINEAR, "bilinear"},
      {Convert_SamplingMethod_To_Short(Lt_EWA), lx_code::EWA, "ewa"},
      {Convert_ImageFileType_To_Short(Lt_DGPRLE), lx_code::DGPRLE, "rle"},
      {Convert_ImageFileType_To_Short(Lt_RASTER), lx_code::RASTER, "raster"},
      {Convert_ImageFileType_To_Short(Lt_TIFF), lx_code::TIFFIMG, "tiff"},
      {Convert_ImageFileType_To_Short(Lt_TARGA), lx_code::TARGA, "targa"},
      {Convert_ImageFileType_To_Short(Lt_GIF), lx_code::GIF, "gif"},
      {Convert_ImageFileType_To_Short(Lt_FLIC), lx_code::FLIC, "flic"},
      {Convert_ImageFileType_To_Short(Lt_JPEG), lx_code::JPEG, "jpeg"},
      {Convert_ImageFileType_To_Short(Lt_BMP), lx_code::BMP, "bmp"},
      {Convert_ImageFileType_To_Short(Lt_IFF), lx_code::IFFIMG, "iff"},
      {Convert_ImageFileType_To_Short(Lt_SOFTPIC), lx_code::SOFT_PIC, "softpic"},
      {Convert_ImageFileType_To_Short(Lt_SGIIMG), lx_code::SGI_IMG, "sgiimg"},
      {Convert_ImageFileType_To_Short(Lt_PSD), lx_code::PSD_IMG, "psd"},
      {Convert_ImageFileType_To_Short(Lt_EIIMG), lx_code::EI_IMG, "eiimg"},
      {Convert_CullingType_To_Short(Lt_OFF), lx_code::OFF, "off"},
      {Convert_CullingType_To_Short(Lt_FRONT), lx_code::FRONT, "front"},
      {Convert_CullingType_To_Short(Lt_BACK), lx_code::BACK, "back"},
      {Convert_CullingType_To_Short(Lt_DISABLED), lx_code::DISABLED, "disabled"},
      {Convert_TYPEx_To_Short(Lt_TYPE1), lx_code::TYPE1, "type1"},
      {Convert_TYPEx_To_Short(Lt_TYPE4), lx_code::TYPE4, "type4"},
      {Convert_TYPEx_To_Short(Lt_TYPE5), lx_code::TYPE5, "type5"},
      {Convert_TYPEx_To_Short(Lt_TYPE10), lx_code::TYPE10, "type10"},
      {static_cast<std::int16_t>(LX_TranslateFromToken(Lt_OBJECT)), lx_code::OBJECT, "object"},
      {static_cast<std::int16_t>(LX_TranslateFromToken(Lt_CAMERA)), lx_code::CAMERA, "camera"},
      {static_cast<std::int16_t>(LX_TranslateFromToken(Lt_ANIMCTRLR)), lx_code::ANIMCTRLR, "animctrlr"},
  };
  // A failed row does not end the loop, so one run lists every code that differs.
  for (const Case& c : cases) EXPECT_EQ(c.code, c.expected) << c.what;
}

}  // namespace
