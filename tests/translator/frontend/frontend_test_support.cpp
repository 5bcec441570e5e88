// Helpers of the front-end tests.
#include "frontend_test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "tests/support/hang_guard.h"
#include "tests/support/unprivileged.h"
#include "toolkit/runtime/lumora.h"

namespace vx_test_support {

// mkdtemp() replaces the six X in place, so it needs a writable buffer with a closing null, which
// the string is copied into. The folder's final name is read back from that buffer.
Scratch_Dir::Scratch_Dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vx_frontend_XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  path = buffer.data();
}

Scratch_Dir::~Scratch_Dir() {
  // With an error code the removal does not throw for a file it cannot delete, which a destructor
  // must not do. A failure is ignored.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

// Makes missing parent folders and replaces an existing file. Binary mode writes the bytes just as
// given.
void Write_File(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// A file that cannot be opened reads as an empty string, so a caller that must tell missing from
// empty has to check for existence itself.
std::string Read_File(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sets the variable for the lifetime of the object, or removes it when value is null. The old text
// is copied before the change, because the pointer from getenv() may not outlive it.
Scoped_Env::Scoped_Env(const char* variable, const char* value) : name(variable) {
  const char* old = std::getenv(variable);
  // Kept apart from the text, since a variable set to nothing and one not set at all must be
  // restored differently.
  had_previous = old != nullptr;
  if (old) previous = old;
  if (value)
    ::setenv(variable, value, 1);
  else
    ::unsetenv(variable);
}

Scoped_Env::~Scoped_Env() {
  if (had_previous)
    ::setenv(name.c_str(), previous.c_str(), 1);
  else
    ::unsetenv(name.c_str());
}

void Toolkit_Test::SetUp() { Lx_Initialize(nullptr, nullptr); }
void Toolkit_Test::TearDown() { Lx_Reset(); }

// Files already in the folder are left alone, so a test can write its own options before calling
// this.
void Write_Empty_Option_Files(const std::filesystem::path& folder) {
  for (const char* name : {"setup.ini", "envvar.ini"})
    if (!std::filesystem::exists(folder / name)) Write_File(folder / name, "");
}

// A path fixed when the tests were built wins. Otherwise the build folder comes from the
// environment, with the current directory as the last resort.
std::string Vx_Program() {
#ifdef VX_PROGRAM
  return VX_PROGRAM;
#else
  const char* build = std::getenv("VX_BINARY_DIR");
  return std::string(build ? build : ".") + "/translator/frontend/vx";
#endif
}

// Makes the text of a flat grid of n by n quads over (n + 1) by (n + 1) vertices, written row by
// row. With mapped, four texture vertices come first and each corner names one of them.
std::string Grid_Obj(int n, bool mapped) {
  std::string obj = mapped ? "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n" : "";
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) obj += "v " + std::to_string(i) + " " + std::to_string(j) + " 0\n";
  // Each quad's corners take the four texture vertices in turn.
  const auto corner = [mapped](int v, int t) {
    return std::to_string(v) + (mapped ? "/" + std::to_string(t) : std::string());
  };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // The one-based number of the quad's first corner. For n = 2 and i = j = 1 it is 1 * 3 + 1 +
      // 1 = 5, and the face is 5, 6, 9, 8, which goes once around the quad.
      const int a = j * (n + 1) + i + 1;
      obj += "f " + corner(a, 1) + " " + corner(a + 1, 2) + " " + corner(a + n + 2, 3) + " " + corner(a + n + 1, 4) +
             "\n";
    }
  return obj;
}

// Describes the folder as a map from name to content, so that two states can be compared as a
// whole. It does not go into subfolders, and the names in aside are left out.
std::map<std::string, std::string> Held_In(const std::filesystem::path& folder, const std::set<std::string>& aside) {
  std::map<std::string, std::string> held;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (aside.contains(name)) continue;
    // The status of the entry itself: a link is reported by its target and not followed. Pipes get
    // a mark in place of their content, because opening one to read would wait for a writer.
    const std::filesystem::file_status st = std::filesystem::symlink_status(e.path());
    if (std::filesystem::is_symlink(st))
      held[name] = "-> " + std::filesystem::read_symlink(e.path()).string();
    else if (std::filesystem::is_directory(st))
      held[name] = "<folder>";
    else if (std::filesystem::is_fifo(st))
      held[name] = "<pipe>";
    else
      held[name] = Read_File(e.path());
  }
  return held;
}

std::vector<std::string> Temporaries_Under(const std::filesystem::path& folder) {
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.path().filename().string().find(".vxtmp-") != std::string::npos) left.push_back(e.path().string());
  return left;
}

// Occupies each backup name from number from up to 999, so that a program looking for a free one
// finds none in that range. Number 0 stands for ".bak".
void Take_Backup_Names(const std::filesystem::path& folder, const std::string& name, int from) {
  const std::string stem = std::filesystem::path(name).stem().string();
  // Beside the folder and not in it, so the folder itself gains only the backup names. The names
  // are hard links to this one file, which needs both places on the same file system.
  const std::filesystem::path taken = folder.parent_path() / "taken";
  Write_File(taken, "taken");
  for (int i = from; i <= 999; ++i) {
    std::string extension = ".bak";
    if (i > 0) {
      extension = ".bk1";
      const std::string digits = std::to_string(i);
      // The digits overwrite the end of ".bk1", so the extension stays at three characters: 7
      // gives ".bk7", 42 gives ".b42" and 123 gives ".123".
      extension.replace(extension.size() - digits.size(), digits.size(), digits);
    }
    std::filesystem::create_hard_link(taken, folder / (stem + extension));
  }
}

Run_Result Run_Vx(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                  const std::vector<std::string>& environment) {
  return Run_Program(Vx_Program(), arguments, directory, environment);
}

namespace {

// vx as that user can run it: where it was built, or, when a folder above
// it is closed to that user (a checkout in a private `mktemp -d` folder), a
// copy with its run-time data in a folder of that user's, made once for
// the test program and removed at its end. Empty when neither can run.
// Runs started together ask at once: the copy is made once.
std::string unprivileged_vx() {
  if (vx_test::Unprivileged_May({"-x", Vx_Program()})) return Vx_Program();
  static std::mutex making;
  const std::lock_guard<std::mutex> one_at_a_time(making);
  // Static, so the copy serves all later calls and its folder goes when the program ends. It stays
  // set even if the folder could not be made, so a failure is not tried again.
  static std::optional<vx_test::Unprivileged_Folder> copy;
  if (!copy) {
    copy.emplace();
    if (copy->path.empty()) return {};
    const std::filesystem::path built(Vx_Program());
    // A failed copy is not reported here. The check at the end, whether that user may run the
    // file, decides the result.
    std::error_code ec;
    std::filesystem::copy_file(built, copy->path / "vx", ec);
    if (!ec)
      std::filesystem::copy(built.parent_path() / "runtime", copy->path / "runtime",
                            std::filesystem::copy_options::recursive, ec);
    vx_test::Hand_Over(copy->path);
  }
  const std::string vx = (copy->path / "vx").string();
  return !copy->path.empty() && vx_test::Unprivileged_May({"-x", vx}) ? vx : std::string();
}

}  // namespace

// Builds the command line that runs vx as the other user. When that cannot work it records a test
// failure saying why and returns an empty command, which callers have to check for before using
// front().
std::vector<std::string> Unprivileged_Vx_Command(const std::vector<std::string>& arguments,
                                                 const std::filesystem::path& directory) {
  vx_test::Hand_Over(directory);
  std::string cannot;
  const std::string vx = unprivileged_vx();
  if (vx.empty())
    cannot = "cannot run '" + Vx_Program() + "' (a folder above it is closed to that user) nor a copy of it";
  else if (!vx_test::Unprivileged_May({"-w", directory.string(), "-a", "-x", directory.string()}))
    cannot = "cannot work in '" + directory.string() + "' (make it a vx_test::Unprivileged_Folder)";
  if (!cannot.empty()) {
    ADD_FAILURE() << "vx cannot run as " << vx_test::Unprivileged_User() << ": that user " << cannot << ".";
    return {};
  }
  std::vector<std::string> command = {vx};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return vx_test::Unprivileged(command);
}

Run_Result Run_Vx_Unprivileged(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                               const std::vector<std::string>& environment) {
  const std::vector<std::string> command = Unprivileged_Vx_Command(arguments, directory);
  if (command.empty()) return {-1, "", "vx cannot run as " + vx_test::Unprivileged_User()};
  return Run_Program(command.front(), {command.begin() + 1, command.end()}, directory, environment);
}

Run_Result Run_Vx_With_File_Limit(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                                  long long bytes, const std::vector<std::string>& environment) {
  return With_File_Limit(bytes, [&] { return Run_Vx(arguments, directory, environment); });
}

// Calls run with the file size limit lowered for this process, from which the started program
// inherits it. Limit and signal handling are both put back before the result is returned.
Run_Result With_File_Limit(long long bytes, const std::function<Run_Result()>& run) {
  // The limit and the ignored signal pass to the program; this process
  // writes nothing while they hold.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limited = saved;
  // Only the soft limit is lowered. The hard one stays, so the old value can be restored without
  // special rights.
  limited.rlim_cur = static_cast<rlim_t>(bytes);
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  // With SIGXFSZ ignored, a write past the limit fails with an error and does not end the program.
  // An ignored signal stays ignored across the start of a program, and spawn_program() does not
  // list this one among those it resets.
  sigaction(SIGXFSZ, &ignore, &previous);
  setrlimit(RLIMIT_FSIZE, &limited);
  Run_Result result = run();
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);
  return result;
}

namespace {

// Starts the program in `directory` with standard input from /dev/null, its
// output into the two files, and the environment of
// vx_test::Program_Environment(environment); the process id, or -1.
// `out_fd`, when not -1, is the standard output instead of `out_path`.
pid_t spawn_program(const std::string& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& directory, const std::vector<std::string>& environment,
                    const std::string& out_path, const std::string& err_path, int input = -1,
                    int out_fd = -1) {
  // Held here until the spawn is done, because envp only points into these strings.
  std::vector<std::string> env = vx_test::Program_Environment(environment);

  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv, envp;
  // The pointers lead into argv_text, which must therefore be complete by now and must not grow
  // afterwards.
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Duplicating onto 0 gives a descriptor without the close-on-exec flag, so the program keeps it
  // although the caller opened the original with O_CLOEXEC.
  if (input >= 0)
    posix_spawn_file_actions_adddup2(&actions, input, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The actions run in the order they were added. The files above are opened before the change of
  // directory, so a relative output path counts from the caller's directory, while a relative
  // program path is looked up from the new one.
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  // The ending signals at their defaults and none held, as a shell started
  // from a terminal gives them, whoever started the tests: a run in the
  // background of a script inherits SIGINT ignored, which vx keeps.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (const int signal_number : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE}) sigaddset(&defaults, signal_number);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Without these flags the two signal sets above would have no effect.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Runs the program to its end and collects its output. The output goes to files and not pipes, so
// the program can write any amount while this process only waits. A program that could not be
// started gives the default result.
Run_Result run_program(const std::string& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& directory, const std::vector<std::string>& environment,
                       int input) {
  Scratch_Dir capture;
  const std::string out_path = (capture.path / "out").string();
  const std::string err_path = (capture.path / "err").string();
  Run_Result result;
  const pid_t pid = spawn_program(program, arguments, directory, environment, out_path, err_path, input);
  if (pid < 0) return result;
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  // A program ended by a signal is reported the way a shell does it: SIGTERM, number 15, gives
  // 143.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  result.out = Read_File(out_path);
  result.err = Read_File(err_path);
  return result;
}

}  // namespace

int Start_Vx(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
             const std::vector<std::string>& environment, const std::string& err_path) {
  return Start_Program(Vx_Program(), arguments, directory, environment, err_path);
}

// Does not wait for the program. The caller gets the process id, or -1, and has to collect the
// process itself, for instance with Wait_Within(). Standard output is thrown away.
int Start_Program(const std::string& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& directory, const std::vector<std::string>& environment,
                  const std::string& err_path) {
  return spawn_program(program, arguments, directory, environment, "/dev/null", err_path);
}

// Starts the command, waits until something is created in the watched folder, then sends the
// signals in the order given. A setup or start that fails returns a default result.
Signalled_Run Signal_When_Writing(const std::vector<std::string>& command, const std::filesystem::path& directory,
                                  const std::vector<std::string>& environment, const std::filesystem::path& watched,
                                  const std::vector<int>& signals) {
  Signalled_Run run;
  const int watch = ::inotify_init1(IN_CLOEXEC);
  // The watch is in place before the program starts, so even its first file cannot be missed.
  if (watch < 0 || ::inotify_add_watch(watch, watched.c_str(), IN_CREATE) < 0 || command.empty()) {
    if (watch >= 0) ::close(watch);
    return run;
  }
  const pid_t pid = Start_Program(command.front(), {command.begin() + 1, command.end()}, directory, environment);
  if (pid < 0) {
    ::close(watch);
    return run;
  }
  pollfd created{watch, POLLIN, 0};
  // Waits up to 60 seconds. The signals are sent also when nothing was created, and wrote then
  // tells that they came without that sign.
  run.wrote = ::poll(&created, 1, 60000) == 1;
  for (const int signal_number : signals) ::kill(pid, signal_number);
  ::close(watch);
  // A program that outlives the signals by about 30 seconds is killed, so the test cannot hang
  // here.
  run.ended = Wait_Within(pid, 30, &run.wait_status);
  return run;
}

int Open_Pipe_When_Read(const std::filesystem::path& pipe, int seconds) {
  // Each try sleeps 2 ms, which makes 500 tries a second: 10 seconds are 5000 tries.
  for (long tries = 0; tries < seconds * 500L; ++tries) {
    // Opened this way, a pipe without a reader fails at once and does not block, so success means
    // that a reader has opened it.
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      // The non-blocking mode was needed only for the opening. It is cleared so that later writes
      // wait for room as usual.
      if (::fcntl(fd, F_SETFL, 0) == 0) return fd;
      ::close(fd);
      return -1;
    }
    ::usleep(2000);
  }
  return -1;
}

Run_Result Run_Vx_Into_Closed_Pipe(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                                   const std::vector<std::string>& environment) {
  Scratch_Dir capture;
  const std::string err_path = (capture.path / "err").string();
  Run_Result result;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return result;
  ::close(ends[0]);  // the reader has gone
  // SIGPIPE is at its default in the program, so if it is ended by writing to this pipe, the
  // status is 128 + 13 = 141.
  const pid_t pid = spawn_program(Vx_Program(), arguments, directory, environment, "", err_path, -1, ends[1]);
  ::close(ends[1]);
  if (pid < 0) return result;
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  result.err = Read_File(err_path);
  return result;
}

Run_Result Run_Program(const std::string& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& directory, const std::vector<std::string>& environment) {
  return run_program(program, arguments, directory, environment, -1);
}

namespace {

// Appends what `fd` holds now to `into`: false once it has ended (its
// writers gone) or failed, true while it may hold more.
bool read_available(int fd, std::string* into) {
  char block[65536];
  for (;;) {
    // The descriptor must be non-blocking. Otherwise this loop would wait for the writer and not
    // return when there is nothing more for now.
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n > 0) {
      into->append(block, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 is the end of the stream and gives false, as does a real error. Only "nothing
    // at the moment" gives true.
    return n < 0 && errno == EAGAIN;
  }
}

}  // namespace

// Runs the command while reading its standard output and, if asked for, a named pipe at the same
// time, so that neither can fill up and block the program. If the setup fails, the default result
// comes back.
Stream_Run Run_Into_Streams(const std::vector<std::string>& command, const std::filesystem::path& directory,
                            const std::vector<std::string>& environment, const Stream_Setup& setup) {
  Stream_Run run;
  if (command.empty()) return run;
  std::vector<std::string> words;
  // prlimit sets the limit for the command alone, so this process can go on writing files while it
  // runs.
  if (setup.file_limit > 0) words = {"/usr/bin/prlimit", "--fsize=" + std::to_string(setup.file_limit), "--"};
  words.insert(words.end(), command.begin(), command.end());
  // Opened for reading before the program starts. Without blocking this succeeds although there is
  // no writer yet, and the program then finds a reader when it opens the pipe.
  const int named = setup.named_pipe.empty()
                        ? -1
                        : ::open(setup.named_pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (!setup.named_pipe.empty() && named < 0) return run;
  int out = -1, out_end = -1;
  if (setup.log.empty()) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return run;
    out = ends[0];
    out_end = ends[1];
    ::fcntl(out, F_SETFL, O_NONBLOCK);
  } else {
    // With a log file, standard output is appended to it and nothing is read back: out stays -1
    // and the collected output empty.
    out_end = ::open(setup.log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  }
  Scratch_Dir capture;
  const std::string err_path = (capture.path / "err").string();
  const pid_t pid = out_end < 0 ? -1
                                : spawn_program(words.front(), {words.begin() + 1, words.end()}, directory,
                                                environment, "", err_path, -1, out_end);
  // This process must give up its own write end, or the pipe would never read as ended.
  if (out_end >= 0) ::close(out_end);
  // Read until the program has ended and both streams are drained: a
  // named pipe with no writer reads as ended before the program opens it
  // and after it closes it, so only the program's end says it is done.
  using Clock = std::chrono::steady_clock;
  const auto hung = Clock::now() + std::chrono::seconds(kHangSeconds);
  bool out_open = out >= 0;
  int wait_status = 0;
  while (pid > 0) {
    // True while a writer holds the named pipe open (nothing to read now).
    const bool written = named >= 0 && read_available(named, &run.piped);
    if (out_open) out_open = read_available(out, &run.out);
    if (run.ended) {
      // The end of the program alone is not enough: a process it started may still hold the pipe
      // open. Reading goes on until the pipe ends or the time is up.
      if (!out_open || Clock::now() > hung) break;
    } else if (::waitpid(pid, &wait_status, WNOHANG) == pid) {
      run.ended = true;  // what it wrote is read before the end
      continue;
    } else if (Clock::now() > hung) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &wait_status, 0);
      // The program was killed for taking too long. ended stays false, so no status is set and the
      // caller can tell this from a normal end.
      break;
    }
    // A pipe with no writer is ready at once: it is not waited on.
    pollfd ready[2] = {{out_open ? out : -1, POLLIN, 0}, {written ? named : -1, POLLIN, 0}};
    ::poll(ready, 2, 20);
  }
  if (named >= 0) ::close(named);
  if (out >= 0) ::close(out);
  if (run.ended) run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  run.err = Read_File(err_path);
  return run;
}

// Looks once a millisecond whether the process has ended. When the time is up it kills the process
// and returns false. Either way the process is collected and wait_status comes from that.
bool Wait_Within(int pid, int seconds, int* wait_status) {
  for (long waited = 0; waited < seconds * 1000L; ++waited) {
    if (::waitpid(pid, wait_status, WNOHANG) == pid) return true;
    ::usleep(1000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, wait_status, 0);
  return false;
}

// Runs vx with the given text on its standard input, through a pipe or, with socket, a socket
// pair. Text longer than 65536 bytes is not sent and gives the default result.
Run_Result Run_Vx_Piped(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                        const std::string& piped, const std::vector<std::string>& environment, bool socket) {
  int ends[2];
  if (socket ? ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0 : ::pipe2(ends, O_CLOEXEC) != 0)
    return {};
  // Written whole before the program starts: no writer waits on it.
  bool written = piped.size() <= 65536;
  // Nobody reads while this loop runs, so text that does not fit the buffer would block it for
  // good. A pipe on Linux normally holds 65536 bytes, the limit above. A single write may take
  // only part of the text, hence the loop.
  for (std::size_t put = 0; written && put < piped.size();) {
    const ssize_t n = ::write(ends[1], piped.data() + put, piped.size() - put);
    written = n > 0;
    if (written) put += static_cast<std::size_t>(n);
  }
  ::close(ends[1]);
  Run_Result result;
  // The write end is closed by now, so the program meets the end of input right after the text and
  // does not wait for more.
  if (written) result = run_program(Vx_Program(), arguments, directory, environment, ends[0]);
  ::close(ends[0]);
  return result;
}

}  // namespace vx_test_support
