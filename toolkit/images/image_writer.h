// Image file writers behind the file output drivers. A writer takes the
// rows of one image top row first, as RGBA bytes, and writes its file
// under a temporary name beside the target; Finish puts the file in place,
// and a writer dropped before Finish leaves nothing behind.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/runtime/replaced_files.h"

struct LX_Image_Writer_Settings {
  std::string path;  // the target
  int width = 0;
  int height = 0;
  int channels = 3;  // written: 3 RGB, 4 RGBA where the type keeps alpha
  bool grey = false;  // TIFF: one 8-bit sample, minimum is black, from each pixel's r
  bool quantize = false;
  std::int32_t colours = -1;  // for quantising: -1 from the options, else the count
  std::string options;        // "key = value" pairs, separated by blanks or commas
  const char* caller = "Lx_Image_Save()";
};

class LX_Image_Writer {
 public:
  virtual ~LX_Image_Writer() = default;
  // The next row from the top: width pixels of 4 bytes (r, g, b, a).
  // False after a report.
  virtual bool Row(const unsigned char* rgba) = 0;
  // After the last row: completes the file and puts it in place. False
  // after a report; nothing is left then.
  virtual bool Finish() = 0;
};

struct LdImage;
// Ends an image being saved without putting its files in place and
// without a report (a conversion that failed half way).
void LX_Abandon_Image_Save(LdImage* image);

// The writer of a type token, its file opened; null after a report.
std::unique_ptr<LX_Image_Writer> LX_Open_Image_Writer(LdToken type, const LX_Image_Writer_Settings& settings);
bool LX_Image_Writer_Available(LdToken type);
const char* LX_Image_Writer_Name(LdToken type);
// The image-type code of a type token (Lt_PPM: 820).
std::int16_t LX_Image_Writer_Type_Code(LdToken type);

// The value of `key` in an option string ("compression = lzw, quality=80"),
// keys compared without case; nothing when the key is absent.
std::optional<std::string> LX_Image_Option(std::string_view options, std::string_view key);
// The colour count the settings ask for: `colours` when positive, else
// 2^colormaplength (a bit depth 1..8) from the options, else 256.
int LX_Image_Colour_Count(const LX_Image_Writer_Settings& settings);

// A file written under a temporary name in the target's directory
// (LX_Replacement: through a link, with the mode of the file it replaces,
// a device written into).
class LX_Image_Temp_File {
 public:
  LX_Image_Temp_File() = default;
  LX_Image_Temp_File(const LX_Image_Temp_File&) = delete;
  LX_Image_Temp_File& operator=(const LX_Image_Temp_File&) = delete;
  LX_Image_Temp_File(LX_Image_Temp_File&& other) noexcept { take(other); }
  ~LX_Image_Temp_File();  // removes the temporary file unless committed

  // Makes the temporary file and opens it for writing; a writer that
  // `seeks` writes a pipe whole first (LX_Replacement::Create). False after
  // "OUTERR_FILE_OPEN_WRITE".
  bool Create(const std::string& target, const char* caller, bool seeks = false);
  FILE* Stream() const { return stream_; }
  // The file written: the temporary, or a device written into.
  const std::string& Written() const { return replacement_.Written(); }
  const std::string& Target() const { return target_; }
  // Closes the stream (when open) and renames the file onto the target
  // (while an LX_Output_Batch is open, when the batch is put in place).
  // False after "OUTERR_FILE_WRITE" or "OUTERR_FILE_COMMIT".
  bool Commit();
  // Writes bytes; false after "OUTERR_FILE_WRITE".
  bool Write(const void* data, std::size_t size);
  bool Seek(long long offset);
  void Discard();
  // For a write made on Stream() that failed with `error`: reports
  // "OUTERR_FILE_WRITE" naming the target and the cause, discards; false.
  bool Fail_Write(int error);

 private:
  void take(LX_Image_Temp_File& other) {
    target_ = std::move(other.target_);
    replacement_ = std::move(other.replacement_);
    caller_ = other.caller_;
    stream_ = other.stream_;
    other.stream_ = nullptr;
  }
  std::string target_;
  LX_Replacement replacement_;
  const char* caller_ = "Lx_Image_Save()";
  FILE* stream_ = nullptr;
};
