// Image formats from file-name extensions: the script token codes of the
// image drivers, and the API tokens of the image calls.
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/string_utils.h"

namespace {

struct Extension_Code {
  const char* extension;
  std::int16_t code;
};

// Four-character extensions are tried first, then five, then six.
constexpr Extension_Code kFileTypes[] = {
    {".tif", 445},  {".tga", 543},  {".jpg", 791},  {".bmp", 792},   {".gif", 544},  {".fli", 644},
    {".flc", 644},  {".cel", 644},  {".iff", 809},  {".ham", 809},   {".lbm", 809},  {".pic", 821},
    {".rgb", 840},  {".int", 840},  {".psd", 841},  {".img", 842},   {".tiff", 445}, {".jpeg", 791},
    {".flic", 644}, {".rgba", 840}, {".inta", 840}, {".targa", 543},
};

bool ends_with(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && std::string_view(s).substr(s.size() - tail.size()) == tail;
}

}  // namespace

int LX_Find_File_Type(const char* name, std::int16_t* code) {
  const std::string n = LX_Lower_Case(name ? name : "");
  for (const Extension_Code& e : kFileTypes) {
    if (ends_with(n, e.extension)) {
      *code = e.code;
      return 0;
    }
  }
  return 1;
}

int LX_Determine_File_Type(const char* name, std::int16_t* code) {
  if (LX_Find_File_Type(name, code) == 0) return 0;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_FILETYPE", "LX_Determine_File_Type()", name ? name : "");
  return 1;
}

int Lx_Determine_Image_File_Type(const char* name, LdToken* token) {
  const std::string n = LX_Lower_Case(name ? name : "");
  struct Tail {
    const char* tail;
    const LdToken* token;
  };
  const Tail four[] = {
      {".tif", &Lt_TIFF}, {".tga", &Lt_TARGA},   {".jpg", &Lt_JPEG},   {".gif", &Lt_GIF},    {".fli", &Lt_FLIC},
      {".flc", &Lt_FLIC}, {".cel", &Lt_FLIC},    {".iff", &Lt_IFF},    {".lbm", &Lt_IFF},    {".ham", &Lt_IFF},
      {".bmp", &Lt_BMP},  {".dib", &Lt_BMP},     {".pic", &Lt_SOFTPIC}, {".rgb", &Lt_SGIIMG}, {".int", &Lt_SGIIMG},
      {".psd", &Lt_PSD},  {".img", &Lt_EIIMG},
  };
  if (n.size() >= 4) {
    const std::string_view last4 = std::string_view(n).substr(n.size() - 4);
    for (const Tail& t : four) {
      if (last4 == t.tail) {
        *token = *t.token;
        return 0;
      }
    }
    if (ends_with(n, ".jp") || ends_with(n, ".j")) {
      *token = Lt_JPEG;
      return 0;
    }
  }
  *token = Lt_TIFF;
  return 1;
}
