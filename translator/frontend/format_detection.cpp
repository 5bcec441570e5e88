// Input format detection by probing every importer in the fixed order.
#include "translator/frontend/format_detection.h"

#include "toolkit/runtime/abort.h"
#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/text_rules.h"

namespace {

std::int32_t probe(const Import_Converter& converter, const char* path) {
  const char* names[] = {kProbeOptionName, nullptr};
  const void* values[] = {path, nullptr};
  std::int32_t status = 0;
  converter.entry(names, values, &status, nullptr);
  return status;
}

bool carries_extension(const char* path, std::span<const char* const> extensions) {
  for (const char* extension : extensions)
    if (compare_filename_extension(path, extension, nullptr, nullptr)) return true;
  return false;
}

bool utf16_text(const char* path) {
  LX_File_Reader file;
  return file.Open(path) && LX_Is_UTF16_Text(file.Peek(kLX_UTF16_Head));
}

}  // namespace

Format_Code Probe_Input_File_Format(const char* path, int pass, const Import_Registry& registry) {
  if (!path) return FORMAT_NONE;
  if (carries_extension(path, Import_Detected_Extensions(FORMAT_LM_BDF)) && registry.verify_bdf_header &&
      registry.verify_bdf_header(path) == 0)
    return FORMAT_LM_BDF;
  // UTF-16 text is none a probe reads: the lenient pass gives it to the
  // first text reader of its extension, which says why it is not read.
  const bool utf16 = pass == 1 && utf16_text(path);
  for (Format_Code code : Import_Probe_Order()) {
    const Import_Converter* converter = registry.find(code);
    const Import_Format* format = Find_Import_Format(code);
    if (!converter || !converter->entry || !format) continue;
    std::int32_t status = probe(*converter, path);
    if (status > 0) return code;
    const bool maybe = status == 0 || (utf16 && Import_Format_Reads_Text(code));
    if (pass == 1 && maybe && carries_extension(path, Detection_Extensions(*format))) return code;
  }
  return FORMAT_NONE;
}

Format_Code Determine_Input_File_Format(const char* path, const Import_Registry& registry) {
  Format_Code code = Probe_Input_File_Format(path, 0, registry);
  return code != FORMAT_NONE ? code : Probe_Input_File_Format(path, 1, registry);
}

bool Input_Read_Fails(const char* path, const char* shown) {
  // More than any probe reads of a file's head.
  constexpr std::size_t kProbedBytes = std::size_t{1} << 16;
  LX_File_Reader file;
  if (!path || !file.Open(path)) return false;
  file.Peek(kProbedBytes);
  if (!file.Error()) return false;
  try {
    LX_Read_Failed("input", shown ? shown : path, file.Error_Number());
  } catch (const LX_Abort&) {
    // Said; the file loop goes on to the next input.
  }
  return true;
}
