// The run's input and output files by identity (run_inputs.h).
#include "toolkit/runtime/run_inputs.h"

#include <sys/stat.h>
#include <sys/statfs.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/file_identity.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/name_claims.h"

namespace {

// The file and, for one not held, the inode's change time: an inode freed
// and given to a new file is another file.
using File_Id = std::tuple<LX_File_Identity, time_t, long>;

std::mutex inputs_lock;
// The inputs and outputs noted, held for the run, so that no new file takes
// one's inode (inputs_lock held).
LX_File_Holds held;
// An input by what it is, whatever its change time says since (a touch, a
// mode or a new link moves it); one on an overlay folder by its whole
// resolved name too, where a change to a lower layer's file (a touch)
// copies it up and may give it a new inode.
std::set<LX_File_Identity> inputs;
std::unordered_set<std::string> input_paths;
std::atomic<int> refused{0};
std::vector<std::string> input_folders;

// What the run wrote, in the order written.
struct Run_Output {
  std::string path;
  std::string key;  // the name in its resolved folder
  std::string source;
  std::string made;  // what it was made from, and how (LX_Note_Output_Made_As)
};
std::vector<Run_Output> outputs;
// Where in `outputs` each name and each file is (the latest).
std::unordered_map<std::string, std::size_t> output_by_key;
std::map<File_Id, std::size_t> output_by_file;

// The file `path` names now, held when `hold` (into `room` when given)
// (inputs_lock held).
bool identify(const std::string& path, File_Id* id, bool hold = false, LX_File_Holds::Room* room = nullptr,
              struct stat* described = nullptr) {
  struct stat own {};
  struct stat& st = described ? *described : own;
  if (hold ? !held.Hold(path, &st, room) : path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  const LX_File_Identity file = LX_Identity_Of(st);
  // A held file's inode is no other file's for the run; a pipe's change
  // time moves with every write through it: each is known by the file
  // alone.
  if (S_ISREG(st.st_mode) && !held.Holds(file))
    *id = {file, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
  else
    *id = {file, 0, 0};
  return true;
}

// The folder resolved, the name as it is: a name the run wrote is the same
// output however its folder is spelled. The last folder is remembered, as
// an export writes its files into one or two.
std::string output_key(const std::string& path) {
  namespace fs = std::filesystem;
  static std::string remembered_folder, remembered;
  std::error_code ec;
  const fs::path whole = fs::absolute(path, ec);
  if (ec) return path;
  const std::string folder = whole.parent_path().string();
  if (folder != remembered_folder || remembered.empty()) {
    const fs::path resolved = fs::weakly_canonical(whole.parent_path(), ec);
    if (ec) return whole.string();
    remembered_folder = folder;
    remembered = resolved.string();
  }
  return (fs::path(remembered) / whole.filename()).string();
}

// The whole name of a regular file with every link resolved; empty when
// it cannot be told.
std::string resolved_name(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(path, ec);
  return ec ? std::string() : real.string();
}

bool on_overlay(const std::string& path) {
  constexpr long kOverlay = 0x794c7630;  // the kernel's OVERLAYFS_SUPER_MAGIC
  struct statfs fs {};
  return ::statfs(path.c_str(), &fs) == 0 && static_cast<long>(fs.f_type) == kOverlay;
}

// Notes the input `path` names; a file the run wrote is none (inputs_lock
// held).
void note_input(const std::string& path, bool unless_written) {
  File_Id id;
  struct stat st {};
  if (!identify(path, &id, true, nullptr, &st) || (unless_written && output_by_file.contains(id))) return;
  inputs.insert(std::get<0>(id));
  if (!S_ISREG(st.st_mode) || !on_overlay(path)) return;
  if (std::string whole = resolved_name(path); !whole.empty()) input_paths.insert(std::move(whole));
}

}  // namespace

void LX_Note_Run_Input(const std::string& path) {
  const std::lock_guard<std::mutex> hold(inputs_lock);
  note_input(path, false);
}

void LX_Note_Run_Side_Input(const std::string& path) {
  const std::lock_guard<std::mutex> hold(inputs_lock);
  note_input(path, true);
}

void LX_Forget_Run_Input(const std::string& path) {
  const std::lock_guard<std::mutex> hold(inputs_lock);
  struct stat st {};
  // The file itself, not one a link there leads to.
  if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // A held file's inode stays its own: nothing new can take it.
  if (held.Holds(LX_Identity_Of(st))) return;
  inputs.erase(LX_Identity_Of(st));
  input_paths.erase(resolved_name(path));
}

// Room made for an output noted later: its record, a node of each index
// and the hold of its file; `outputs` and `output_by_key` have room for
// every note made ready and not yet taken (inputs_lock held to change them).
struct LX_Run_Output_Note::Room {
  Run_Output record;
  std::unordered_map<std::string, std::size_t>::node_type by_key;
  std::map<File_Id, std::size_t>::node_type by_file;
  LX_File_Holds::Room hold;
  bool ready = false;  // counted in notes_ready
};

namespace {

std::size_t notes_ready = 0;  // made ready, not yet taken (inputs_lock)
std::size_t key_room = 0;     // names output_by_key takes without growing (inputs_lock)

// Room for `more` elements beyond those held, grown by doubling (a list
// noted into one by one moves its elements a few times, not every time).
void make_room(std::size_t more) {
  const std::size_t wanted = outputs.size() + more;
  if (outputs.capacity() < wanted) outputs.reserve(std::max(wanted, 2 * outputs.capacity()));
  // Asked only when it grows: asked again, the table may shrink, and grow
  // on the next name.
  if (const std::size_t keys = output_by_key.size() + more; keys > key_room) {
    output_by_key.reserve(2 * keys);
    key_room = 2 * keys;
  }
}

}  // namespace

LX_Run_Output_Note::LX_Run_Output_Note(const std::string& path, const std::string& made)
    : room_(std::make_unique<Room>()) {
  room_->record.path = path;
  room_->record.made = made;
  room_->hold = LX_File_Holds::Make_Room();
  {
    std::map<File_Id, std::size_t> one;
    one.emplace(File_Id{}, 0);
    room_->by_file = one.extract(one.begin());
  }
  const std::lock_guard<std::mutex> hold(inputs_lock);
  room_->record.key = output_key(path);
  std::unordered_map<std::string, std::size_t> one;
  one.emplace(room_->record.key, 0);
  room_->by_key = one.extract(one.begin());
  make_room(notes_ready + 1);
  ++notes_ready;
  room_->ready = true;
}

LX_Run_Output_Note::LX_Run_Output_Note(LX_Run_Output_Note&&) noexcept = default;

LX_Run_Output_Note::~LX_Run_Output_Note() {
  if (!room_ || !room_->ready) return;
  const std::lock_guard<std::mutex> hold(inputs_lock);
  --notes_ready;
}

void LX_Run_Output_Note::Take() {
  if (!room_ || !room_->ready) return;
  const std::lock_guard<std::mutex> hold(inputs_lock);
  --notes_ready;
  room_->ready = false;
  File_Id id;
  struct stat st {};
  const bool known = identify(room_->record.path, &id, true, &room_->hold, &st);
  const std::size_t at = outputs.size();
  // Into the room made: no node, bucket or element is allocated here.
  output_by_key.insert(std::move(room_->by_key)).position->second = at;
  if (known) {
    room_->by_file.key() = id;
    output_by_file.insert(std::move(room_->by_file)).position->second = at;
    // A file the run made is its own, though what made it read it back
    // under its temporary name (an image's size read for its attributes).
    if (S_ISREG(st.st_mode)) inputs.erase(std::get<0>(id));
  }
  outputs.push_back(std::move(room_->record));
}

void LX_Note_Run_Output(const std::string& path) { LX_Run_Output_Note(path).Take(); }

bool LX_Is_Run_Input(const std::string& path) {
  const std::lock_guard<std::mutex> hold(inputs_lock);
  File_Id id;
  struct stat st {};
  if (!identify(path, &id, false, nullptr, &st)) return false;
  if (inputs.contains(std::get<0>(id))) return true;
  return S_ISREG(st.st_mode) && !input_paths.empty() && input_paths.contains(resolved_name(path));
}

bool LX_Is_Run_Output(const std::string& path) {
  const std::lock_guard<std::mutex> hold(inputs_lock);
  File_Id id;
  return identify(path, &id) && output_by_file.contains(id);
}

bool LX_Is_Run_Output_Made_As(const std::string& path, const std::string& made) {
  if (made.empty()) return false;
  const std::lock_guard<std::mutex> hold(inputs_lock);
  File_Id id;
  if (!identify(path, &id)) return false;
  const auto at = output_by_file.find(id);
  return at != output_by_file.end() && outputs[at->second].made == made;
}

void LX_Note_Run_Output_Made_As(const std::string& path, const std::string& made) {
  const std::lock_guard<std::mutex> hold(inputs_lock);
  File_Id id;
  if (!identify(path, &id)) return;
  if (const auto at = output_by_file.find(id); at != output_by_file.end()) outputs[at->second].made = made;
}

std::string LX_Made_From(const std::string& source, const std::string& how) {
  LX_File_Identity file;
  if (!LX_Identify_File(source, &file)) return std::string();
  return std::to_string(file.device) + ":" + std::to_string(file.inode) + "\n" + how;
}

std::size_t LX_Run_Output_Count() {
  const std::lock_guard<std::mutex> hold(inputs_lock);
  return outputs.size();
}

std::vector<std::string> LX_Run_Outputs_Since(std::size_t first) {
  const std::lock_guard<std::mutex> hold(inputs_lock);
  std::vector<std::string> paths;
  for (std::size_t i = first; i < outputs.size(); ++i) paths.push_back(outputs[i].path);
  return paths;
}

bool LX_Say_Shortage_After_Outputs(int severity, const char* caller, std::size_t first, const char* fallback) {
  if (LX_Run_Output_Count() == first) return false;
  // Copying the name may itself run short: then the fallback, which
  // takes no memory.
  bool named = false;
  try {
    const std::string path = LX_Run_Outputs_Since(first).front();
    named = true;
    LX_Report_Memory_Shortage_After_Written(severity, caller, path.c_str());
  } catch (const std::bad_alloc&) {
    if (named) throw;
    LX_Report_Memory_Shortage_After_Written(severity, caller, fallback);
  }
  return true;
}

void LX_Note_Run_Outputs_Source(std::size_t first, const std::string& source) {
  const std::lock_guard<std::mutex> hold(inputs_lock);
  for (std::size_t i = first; i < outputs.size(); ++i)
    if (outputs[i].source.empty()) outputs[i].source = source;
}

bool LX_Run_Output_Source(const std::string& path, std::string* source) {
  const std::lock_guard<std::mutex> hold(inputs_lock);
  File_Id id;
  const bool known = identify(path, &id);
  auto found = [&](std::size_t at) {
    *source = outputs[at].source;
    return true;
  };
  if (const auto at = output_by_key.find(output_key(path)); at != output_by_key.end()) return found(at->second);
  if (const auto at = known ? output_by_file.find(id) : output_by_file.end(); at != output_by_file.end())
    return found(at->second);
  return false;
}

bool LX_Refuse_Run_Input_As_Output(const std::string& path, const char* caller) {
  if (!LX_Is_Run_Input(path)) return false;
  Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_IS_INPUT", caller, path.c_str());
  LX_Count_Refused_Output();
  return true;
}

void LX_Count_Refused_Output() { refused.fetch_add(1); }

int LX_Refused_Outputs() { return refused.load(); }

void LX_Forget_Run_Inputs() {
  LX_Forget_Name_Claims();
  const std::lock_guard<std::mutex> hold(inputs_lock);
  inputs.clear();
  input_paths.clear();
  held.Release();
  outputs.clear();
  output_by_key.clear();
  key_room = 0;
  output_by_file.clear();
  input_folders.clear();
  refused.store(0);
}

void LX_Note_Input_Folder(const std::string& file) {
  if (file.empty()) return;
  std::error_code ec;
  const std::filesystem::path whole = std::filesystem::absolute(file, ec);
  if (ec) return;
  LX_Note_Naming_Folder(whole.lexically_normal().parent_path().string());
}

void LX_Note_Naming_Folder(const std::string& folder) {
  if (folder.empty()) return;
  const std::string normal = std::filesystem::path(folder).lexically_normal().string();
  const std::lock_guard<std::mutex> hold(inputs_lock);
  if (std::find(input_folders.begin(), input_folders.end(), normal) == input_folders.end())
    input_folders.push_back(normal);
}

std::vector<std::string> LX_Input_Folders() {
  const std::lock_guard<std::mutex> hold(inputs_lock);
  return input_folders;
}

void LX_Forget_Input_Folders() {
  const std::lock_guard<std::mutex> hold(inputs_lock);
  input_folders.clear();
}
