// Shared helpers of the front-end tests: scratch directories, files, the
// toolkit started for a test, and running the real vx program.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/current_folder.h"
#include "tests/support/program_environment.h"

namespace vx_test_support {

// A fresh directory under the system's temporary directory, removed again.
struct Scratch_Dir {
  std::filesystem::path path;
  Scratch_Dir();
  ~Scratch_Dir();
  std::filesystem::path operator/(const std::string& name) const { return path / name; }
};

void Write_File(const std::filesystem::path& path, const std::string& content);
// An OBJ of a flat grid of n by n quads, for a file of some size in any
// output format; `mapped`, each quad with texture coordinates from 0 to 1.
std::string Grid_Obj(int n, bool mapped = false);
std::string Read_File(const std::filesystem::path& path);

// Takes every backup name of `name` in `folder` from ".bk1" (or ".bak"
// with from == 0) to ".999": each a hard link to one file beside the
// folder.
void Take_Backup_Names(const std::filesystem::path& folder, const std::string& name, int from = 0);

// What `folder` holds: each name with its content, or the kind of what
// stands there ("-> target" for a link, "<folder>", "<pipe>"); the names
// in `aside` left out.
std::map<std::string, std::string> Held_In(const std::filesystem::path& folder,
                                           const std::set<std::string>& aside = {});
// The temporary files (".vxtmp-" names) left anywhere under `folder`.
std::vector<std::string> Temporaries_Under(const std::filesystem::path& folder);

// Sets (or, with a null value, removes) a process environment variable for
// the lifetime of the object.
struct Scoped_Env {
  std::string name;
  std::string previous;
  bool had_previous;
  Scoped_Env(const char* variable, const char* value);
  ~Scoped_Env();
};

// Starts the toolkit for a test and resets it afterwards.
class Toolkit_Test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

struct Run_Result {
  int status = -1;
  std::string out;
  std::string err;
};

// The vx program of this build.
std::string Vx_Program();

// Empty option files (setup.ini, envvar.ini) in the folder vx runs in, so
// that it reads no defaults.
void Write_Empty_Option_Files(const std::filesystem::path& folder);
inline void Write_Empty_Option_Files(const Scratch_Dir& dir) { Write_Empty_Option_Files(dir.path); }

// Runs the vx program in `directory` with standard input from /dev/null,
// this process's environment without LM_ variables and with `environment`
// ("NAME=value", vx_test::Vx_Environment for the usual search paths) in
// place of the variables of those names (vx_test::Program_Environment).
Run_Result Run_Vx(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                  const std::vector<std::string>& environment = {});
// Waits for the process `pid` to end, killing it (SIGKILL) should it not
// end within `seconds`, so that a run that hangs fails its test instead of
// blocking it: whether it ended by itself. `wait_status` is waitpid's.
bool Wait_Within(int pid, int seconds, int* wait_status);
// Runs vx as Run_Vx does, as a user whom file modes bind
// (tests/support/unprivileged.h): as "nobody" when this process is root,
// in `directory` (a vx_test::Unprivileged_Folder) handed over to that user
// first with all it holds. Where a folder above vx is closed to that user,
// a copy of vx in a folder it reaches runs. A run that user cannot make
// (no such copy, or the folder out of its reach) fails the test, saying
// why.
Run_Result Run_Vx_Unprivileged(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                               const std::vector<std::string>& environment = {});
// Runs vx as Run_Vx does, with every file it writes limited to `bytes`: a
// write beyond fails (EFBIG) as a write to a full disk fails, SIGXFSZ
// ignored so that the program goes on to report it. Its captured output
// counts against the limit too.
Run_Result Run_Vx_With_File_Limit(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                                  long long bytes, const std::vector<std::string>& environment = {});
// Runs `run` with every file the programs it starts write limited to
// `bytes`, as Run_Vx_With_File_Limit does.
Run_Result With_File_Limit(long long bytes, const std::function<Run_Result()>& run);
// Runs vx as Run_Vx does, with its standard input a pipe (or a socket)
// that holds `piped` (at most 64 KB, what either takes before it is read)
// and is then closed: "/dev/stdin" and "/dev/fd/0" name it.
Run_Result Run_Vx_Piped(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                        const std::string& piped, const std::vector<std::string>& environment = {},
                        bool socket = false);
// Runs vx as Run_Vx does, with its standard output a pipe whose reader
// has gone (`vx ... | head -1` once head has ended); result.out is empty.
Run_Result Run_Vx_Into_Closed_Pipe(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                                   const std::vector<std::string>& environment = {});
// Starts vx as Run_Vx runs it, without waiting for it, its output thrown
// away (its error stream into `err_path` when given): the process id, or -1.
int Start_Vx(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
             const std::vector<std::string>& environment = {}, const std::string& err_path = "/dev/null");
// Starts another program as Start_Vx starts vx.
int Start_Program(const std::string& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& directory, const std::vector<std::string>& environment = {},
                  const std::string& err_path = "/dev/null");
// Starts `command` (a program and its arguments) as Start_Program does,
// sends it `signals` one after the other as soon as it makes a file in
// `watched` (or after a minute), and waits for it to end (killed after
// half a minute more, should it ignore them). `wrote` says whether it
// made a file; `wait_status` is waitpid's.
struct Signalled_Run {
  bool wrote = false;
  bool ended = false;
  int wait_status = 0;
};
Signalled_Run Signal_When_Writing(const std::vector<std::string>& command, const std::filesystem::path& directory,
                                  const std::vector<std::string>& environment, const std::filesystem::path& watched,
                                  const std::vector<int>& signals);
// Where a program's output reaches a stream, and what it may write.
struct Stream_Setup {
  // A named pipe this process holds open for reading before the program
  // starts (so that opening it for writing does not wait) and reads while
  // it runs; none when empty.
  std::filesystem::path named_pipe;
  // Standard output appended to this file (">> log"); when empty, a pipe
  // this process reads to its end.
  std::filesystem::path log;
  // The most bytes each file the program writes may hold (RLIMIT_FSIZE,
  // set in the child, whose write past it then fails as on a full disk:
  // vx ignores SIGXFSZ); 0 for no limit.
  long long file_limit = 0;
};
// What the streams took and how the program ended.
struct Stream_Run {
  bool ended = false;  // false: it hung and was killed (tests/support/hang_guard.h)
  int status = -1;
  std::string piped;  // what the named pipe's reader got
  std::string out;    // what standard output took, when it was a pipe
  std::string err;
};
// Runs `command` (a program and its arguments) as Run_Program does, its
// streams as `setup` says.
Stream_Run Run_Into_Streams(const std::vector<std::string>& command, const std::filesystem::path& directory,
                            const std::vector<std::string>& environment, const Stream_Setup& setup);
// The command that runs vx as Run_Vx_Unprivileged runs it, in `directory`
// (handed over to that user); empty, after a test failure saying why,
// when that user cannot run it there.
std::vector<std::string> Unprivileged_Vx_Command(const std::vector<std::string>& arguments,
                                                 const std::filesystem::path& directory);
// Opens the named pipe `pipe` for writing once a reader holds it open (vx
// waiting to read it), trying for up to `seconds`: the descriptor, which
// blocks on writes, or -1.
int Open_Pipe_When_Read(const std::filesystem::path& pipe, int seconds);
// The same for another program of the build.
Run_Result Run_Program(const std::string& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& directory, const std::vector<std::string>& environment = {});

}  // namespace vx_test_support
