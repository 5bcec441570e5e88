// Image formats from file-name extensions: the script token codes of the
// image drivers, and the API tokens of the image calls.
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/string_utils.h"

namespace {

struct Extension_Code {
  const char* extension;
  std::int16_t code;
};

// The one table of image extensions, for a name whose file says nothing
// of its type (toolkit/images asks a file's bytes first).
constexpr Extension_Code kFileTypes[] = {
    {".tif", 445},  {".tiff", 445}, {".tga", 543},  {".targa", 543}, {".jpg", 791},  {".jpeg", 791},
    {".bmp", 792},  {".dib", 792},  {".gif", 544},  {".fli", 644},   {".flc", 644},  {".cel", 644},
    {".flic", 644}, {".iff", 809},  {".ham", 809},  {".lbm", 809},   {".pic", 821},  {".rgb", 840},
    {".rgba", 840}, {".sgi", 840},  {".bw", 840},   {".int", 840},   {".inta", 840}, {".psd", 841},
    {".img", 842},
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
  std::int16_t code = 0;
  if (LX_Find_File_Type(name, &code) == 0) {
    *token = Convert_ImageFileType_To_LdToken(code);
    return 0;
  }
  // A name cut short of its extension ("photo.jp") is taken for a JPEG.
  const std::string n = LX_Lower_Case(name ? name : "");
  if (n.size() >= 4 && (ends_with(n, ".jp") || ends_with(n, ".j"))) {
    *token = Lt_JPEG;
    return 0;
  }
  *token = Lt_TIFF;
  return 1;
}
