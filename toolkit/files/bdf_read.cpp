// Lx_BDF_Read: loads a binary scene file into the current scene. It checks
// the header (at the start or behind a 128-byte prefix), hands each
// selected top-level block to its kind's codec, skips the others, and at
// the end marker resolves the references the codecs queued. Items read
// before a failure stay in the scene; the queued references are dropped.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

#include "toolkit/files/bdf_codecs.h"
#include "toolkit/files/bdf_header.h"
#include "toolkit/files/bdf_options.h"
#include "toolkit/runtime/abort.h"
#include "toolkit/runtime/api/lx_bdf.h"
#include "toolkit/runtime/api/lx_notify.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/scene/bdf_names.h"
#include "toolkit/scene/scene_record.h"

namespace {

const char* const kCaller = "Lx_BDF_Read()";

int clamp_int(std::uint64_t v) { return v > 0x7fffffff ? 0x7fffffff : static_cast<int>(v); }

// The state one read sets up and always takes down again, on every path.
class Read_Session {
 public:
  explicit Read_Session(std::uint64_t size) : size_(size) {
    LX_Tell_User_Interrupt_Handler(LX_INTERRUPT_BEGIN, 0, clamp_int(size), Lt_BDFLOAD);
    LX_BDF_TranslateNameInit();
    LX_BDF_ResolveInit();
    LX_BDF_MakeNameUniqueInit();
    // Keys set by the blocks read are the file's, never recorded ones.
    auto_record_ = curr_scene->anim_auto_record;
    curr_scene->anim_auto_record = 0;
  }
  ~Read_Session() {
    LX_BDF_TranslateNameInit();
    LX_BDF_ResolveInit();
    LX_BDF_MakeNameUniqueFree();
    if (curr_scene) curr_scene->anim_auto_record = auto_record_;
    LX_Tell_User_Interrupt_Handler(LX_INTERRUPT_END, -1, -1, Lt_BDFLOAD);
  }
  Read_Session(const Read_Session&) = delete;
  Read_Session& operator=(const Read_Session&) = delete;

  // Before every fourth top-level header; the handler's answer is only
  // reported, the read goes on.
  void Progress(std::uint64_t offset) {
    if (++headers_ % 4 == 0)
      LX_Tell_User_Interrupt_Handler(LX_INTERRUPT_PROGRESS, clamp_int(offset), clamp_int(size_), Lt_BDFLOAD);
  }

 private:
  std::uint64_t size_;
  std::int16_t auto_record_ = 0;
  long headers_ = 0;
};

bool is_selected(const LX_BDF_Kind& kind, std::int32_t mask) {
  const bool all = mask == 0 || (mask & LX_BDF_SELECT_ALL);
  if (kind.opcode == LX_BDF_CONTROLLER_BLOCK) return all || (mask & LX_BDF_SELECT_ANIMATION);
  return all || (mask & kind.select_bit);
}

// The top-level packets up to the end marker; 0 when all were read.
int read_blocks(LX_BDF_Reader& file, const char* path, const LX_BDF_Options& options, Read_Session& session) {
  const std::int32_t mask = options.select_mask;
  const bool all = mask == 0 || (mask & LX_BDF_SELECT_ALL);
  const char* pattern = options.select_pattern && options.select_pattern[0] != '*' ? options.select_pattern : nullptr;
  const LX_BDF_Read_Context context{path, pattern, static_cast<std::int16_t>(all || (mask & LX_BDF_SELECT_ANIMATION))};
  for (;;) {
    session.Progress(file.Offset());
    // Whatever a codec left open ends with its block.
    file.Reset_Nesting();
    std::uint16_t opcode = 0;
    std::int32_t length = 0;
    if (LX_Read_BDF_PacketHeader(&file, path, &opcode, &length)) return 1;
    if (opcode == LX_BDF_END_OPCODE) return LX_BDF_ResolveData(path);
    const LX_BDF_Kind* kind = length == LX_BDF_BLOCK_LENGTH ? LX_BDF_Find_Kind(opcode) : nullptr;
    if (!kind) {
      if (LX_Read_BDF_SkipPacket(&file, path, opcode, length, 1)) return 1;
      if (LX_BDF_Check_Packet_Count(&file, kCaller, opcode, length)) return 1;
      continue;
    }
    if (!is_selected(*kind, mask)) {
      if (LX_Read_BDF_SkipPacket(&file, path, opcode, length, 0)) return 1;
      continue;
    }
    const LX_BDF_Codec codec = LX_BDF_Codec_Of(opcode);
    if (!codec.read) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_NOCODEC", kCaller, kind->name, path, "read");
      return 1;
    }
    if (codec.read(&file, &context)) return 1;
  }
}

int read_file(const char* file_name, const LX_BDF_Options& options) {
  std::string path = file_name;
  if (options.search_path) {
    FILE* found = LX_Search_Open_File(file_name, "rb", 0, options.search_path, &path);
    if (found) REMOTE_FCLOSE(found);
    else path.clear();
  }
  LX_BDF_Reader file;
  if (path.empty() || !file.Open_File(path.c_str())) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kCaller, "binary data", file_name);
    return 1;
  }
  Read_Session session(file.Size());
  if (options.verify_header) return LX_BDF_Verify_Header(&file);

  int failed = 1;
  bool said = false;  // a read that failed, named with its cause
  const LX_Shortage_Watch shortages;
  bool refused = false;  // a block operator new could not give
  try {
    failed = LX_BDF_Read_Header(&file, path.c_str());
    if (!failed) failed = read_blocks(file, path.c_str(), options, session);
  } catch (const LX_Abort& abort) {
    // A fatal report whose handler leaves by exception ends this read only.
    failed = 1;
    said = abort.key() == "ERR_FILE_READ_CAUSE";
  } catch (const std::bad_alloc&) {
    failed = 1;
    refused = true;
  }
  // A read that ran short fails for want of memory, not for the file, and
  // says so once, whatever the blocks answered.
  if (refused || shortages.Ran_Short()) {
    shortages.Say(LX_RECOVERABLE, kCaller);
    return 1;
  }
  // A file that is no binary scene file has been reported as such.
  if (failed == 1 && !said) Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_READ", kCaller, path.c_str());
  return failed ? 1 : 0;
}

}  // namespace

int Lx_BDF_Read(const char* file_name, int* status, ...) {
  if (status) *status = 1;
  LX_Init_Lx_Function(kCaller);
  if (!file_name || !LX_Check_Name(kCaller, file_name, 1)) return 1;
  va_list ap;
  va_start(ap, status);
  LX_Arg_List list(ap);
  LX_BDF_Options options;
  const int bad_options = LX_BDF_Parse_Options(kCaller, true, list, &options);
  va_end(ap);
  if (bad_options) return 1;
  const int result = read_file(file_name, options);
  if (status) *status = result;
  return result;
}
