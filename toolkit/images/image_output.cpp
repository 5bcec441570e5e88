// What the image writers share: the temporary output file, option strings,
// and the table of writers by type token.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "toolkit/images/image_types.h"
#include "toolkit/images/image_writer.h"
#include "toolkit/images/writers.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/runtime/string_utils.h"

namespace {

// Finds the writer for an image type token and gives the writers what they share: option parsing,
// a colour count and the output file. LX_Open_Image_Writer looks the token up in kWriters, creates
// an LX_Image_Temp_File for the target path and moves it into the writer it opens. The writer's
// bytes then go through stream_ into the replacement file, which Commit puts in place and Discard,
// also run by the destructor, gives up.
struct Writer_Row {
  const LdToken* token;
  std::int16_t code;
  const char* name;
  std::unique_ptr<LX_Image_Writer> (*open)(const LX_Image_Writer_Settings&, LX_Image_Temp_File&&);
  // Goes back in its file (libtiff to the directory offset, SGI to each
  // row's plane): a pipe takes its file whole once it is written.
  bool seeks;
};

// A null open marks a type that has a name and a code but no writer, so the name can still appear
// in the error message.
const Writer_Row kWriters[] = {
    {&Lt_TIFF, LX_IMAGE_TIFF, "TIFF output", LX_Open_TIFF_Writer, true},
    {&Lt_JPEG, LX_IMAGE_JPEG, "JPEG output", LX_Open_JPEG_Writer, false},
    {&Lt_GIF, LX_IMAGE_GIF, "GIF output", LX_Open_GIF_Writer, false},
    {&Lt_TARGA, LX_IMAGE_TARGA, "Targa output", LX_Open_Targa_Writer, false},
    {&Lt_BMP, LX_IMAGE_BMP, "BMP output", LX_Open_BMP_Writer, false},
    {&Lt_PPM, 820, "PPM output", LX_Open_PPM_Writer, false},
    {&Lt_SGIIMG, LX_IMAGE_SGIIMG, "Silicon Graphics RGB output", LX_Open_SGI_Writer, true},
    {&Lt_PSD, LX_IMAGE_PSD, "PhotoShop PSD output", nullptr, false},
    {&Lt_DGPRLE, LX_IMAGE_DGPRLE, "RLE output", nullptr, false},
    {&Lt_IFF, LX_IMAGE_IFF, "IFF output", LX_Open_IFF_Writer, false},
    {&Lt_EIIMG, LX_IMAGE_EIIMG, "Electric Image output", nullptr, false},
    {&Lt_SOFTPIC, LX_IMAGE_SOFTPIC, "SoftImage .pic output", LX_Open_PIC_Writer, false},
};

// The rows hold addresses of the token variables, so their values are read at each lookup. A null
// type matches no row, even if a token variable is itself null.
const Writer_Row* row_of(LdToken type) {
  for (const Writer_Row& r : kWriters)
    if (type && *r.token == type) return &r;
  return nullptr;
}

}  // namespace

std::unique_ptr<LX_Image_Writer> LX_Open_Image_Writer(LdToken type, const LX_Image_Writer_Settings& settings) {
  const Writer_Row* row = row_of(type);
  if (!row || !row->open) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NOT_IN_BUILD", settings.caller, row ? row->name : "this image output");
    return nullptr;
  }
  LX_Image_Temp_File file;
  // On failure the local file's destructor cleans up; on success ownership passes to the opener by
  // the move below.
  if (!file.Create(settings.path, settings.caller, row->seeks)) return nullptr;
  return row->open(settings, std::move(file));
}

bool LX_Image_Writer_Available(LdToken type) {
  const Writer_Row* row = row_of(type);
  return row && row->open;
}

const char* LX_Image_Writer_Name(LdToken type) {
  const Writer_Row* row = row_of(type);
  return row ? row->name : "this image output";
}

std::int16_t LX_Image_Writer_Type_Code(LdToken type) {
  const Writer_Row* row = row_of(type);
  return row ? row->code : 0;
}

// Works outwards from each equals sign: back over spaces to the key, forward over spaces to the
// value. Case is ignored and the value comes back in lower case, so "Quality = 85, x=1" asked for
// "quality" gives "85". The first match wins, and a key followed by no word gives an empty string
// rather than nullopt.
std::optional<std::string> LX_Image_Option(std::string_view options, std::string_view key) {
  const std::string text = LX_Lower_Case(std::string(options));
  const std::string wanted = LX_Lower_Case(std::string(key));
  auto is_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'; };
  for (std::size_t at = 0; (at = text.find('=', at)) != std::string::npos; ++at) {
    std::size_t k_end = at;
    while (k_end > 0 && std::isspace(static_cast<unsigned char>(text[k_end - 1]))) --k_end;
    std::size_t k_begin = k_end;
    while (k_begin > 0 && is_word(text[k_begin - 1])) --k_begin;
    // The whole word must match: asking for "length" does not find "colormaplength=4".
    if (text.compare(k_begin, k_end - k_begin, wanted) != 0 || k_end - k_begin != wanted.size()) continue;
    std::size_t v_begin = at + 1;
    while (v_begin < text.size() && std::isspace(static_cast<unsigned char>(text[v_begin]))) ++v_begin;
    std::size_t v_end = v_begin;
    while (v_end < text.size() && is_word(text[v_end])) ++v_end;
    return text.substr(v_begin, v_end - v_begin);
  }
  return std::nullopt;
}

// An explicit count wins over the option and is capped at 256. The option gives bits, so
// "colormaplength=4" means 16 colours; values outside 1 to 8 fall through to 256.
int LX_Image_Colour_Count(const LX_Image_Writer_Settings& settings) {
  if (settings.colours > 0) return settings.colours > 256 ? 256 : settings.colours;
  if (auto depth = LX_Image_Option(settings.options, "colormaplength")) {
    const int bits = std::atoi(depth->c_str());
    if (bits >= 1 && bits <= 8) return 1 << bits;
  }
  return 256;
}

LX_Image_Temp_File::~LX_Image_Temp_File() { Discard(); }

bool LX_Image_Temp_File::Create(const std::string& target, const char* caller, bool seeks) {
  caller_ = caller;
  target_ = target;
  // Checked before the replacement is created, so a refused target gets no output file.
  if (LX_Refuse_Run_Input_As_Output(target, caller)) return false;
  const int fd = replacement_.Create(target, true, seeks);
  if (fd < 0) {
    replacement_.Report_Failure(caller, target, errno);
    return false;
  }
  stream_ = LX_Open_Descriptor_Stream(fd, "wb");
  if (!stream_) {
    // Saved first, because the cleanup in Discard can change errno.
    const int error = errno;
    Discard();
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", caller, target.c_str(), std::strerror(error));
    return false;
  }
  return true;
}

// Reports, drops the file and returns false so that callers can return its result directly. With
// stream_ then null, later Write and Seek calls fail without a second report. An error of 0 is
// reported as EIO, since a short write need not set errno.
bool LX_Image_Temp_File::Fail_Write(int error) {
  Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_WRITE", caller_, target_.c_str(), std::strerror(error ? error : EIO));
  Discard();
  return false;
}

bool LX_Image_Temp_File::Write(const void* data, std::size_t size) {
  if (!stream_) return false;
  if (size && std::fwrite(data, 1, size, stream_) != size) return Fail_Write(errno);
  return true;
}

// The offset counts from the start of the file. A writer that calls this needs seeks set in its
// kWriters row.
bool LX_Image_Temp_File::Seek(long long offset) {
  if (!stream_) return false;
  if (std::fseek(stream_, static_cast<long>(offset), SEEK_SET) != 0) return Fail_Write(errno);
  return true;
}

bool LX_Image_Temp_File::Commit() {
  if (!replacement_.Writing()) return false;
  return replacement_.Close_And_Place(stream_, caller_, target_, false);
}

void LX_Image_Temp_File::Discard() {
  // Clearing stream_ keeps a second call from closing it twice, as happens when the destructor
  // runs after Fail_Write.
  if (stream_) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  replacement_.Discard();
}
