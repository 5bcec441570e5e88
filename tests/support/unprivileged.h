// Running a program as a user whom file modes bind. Root reads and writes
// whatever a file's mode says (and the tests run as root in CI), so a test
// of what a refused read or write does runs its program as "nobody" when
// it is root, in a folder of its own handed over to that user; as any
// other user it runs the program as it is. Every such run goes through
// Unprivileged(), and works in an Unprivileged_Folder: the temporary
// folder may lie inside a private one (TMPDIR under a `mktemp -d` folder,
// mode 0700) that such a user cannot enter.
#pragma once
#include <spawn.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace vx_test {

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNogroup = 65534;

inline bool Running_As_Root() { return ::geteuid() == 0; }

// The user such a run runs as, for messages.
inline std::string Unprivileged_User() { return Running_As_Root() ? "nobody" : "the user running the tests"; }

// The command (program first) that runs `command` as such a user:
// setpriv dropping root's ids and groups first, when this process is root.
inline std::vector<std::string> Unprivileged(const std::vector<std::string>& command) {
  if (!Running_As_Root()) return command;
  std::vector<std::string> dropped = {"/usr/bin/setpriv", "--reuid=" + std::to_string(kNobody),
                                      "--regid=" + std::to_string(kNogroup), "--clear-groups"};
  dropped.insert(dropped.end(), command.begin(), command.end());
  return dropped;
}

// Whether test(1) answers yes to `question` (e.g. {"-x", program}) asked
// as that user: the user is asked itself, as modes alone do not tell (a
// folder above closed to it, an ACL).
inline bool Unprivileged_May(const std::vector<std::string>& question) {
  std::vector<std::string> words = {"/usr/bin/test"};
  words.insert(words.end(), question.begin(), question.end());
  words = Unprivileged(words);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Gives `folder` and everything in it to that user, so that the program
// works there as its owner would (nothing to do for any other user).
inline void Hand_Over(const std::filesystem::path& folder) {
  if (!Running_As_Root()) return;
  (void)::lchown(folder.c_str(), kNobody, kNogroup);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    (void)::lchown(entry.path().c_str(), kNobody, kNogroup);
}

// A fresh folder that user owns and can reach by its full name, removed
// again: in the temporary folder, or in /tmp when that user cannot reach
// the temporary folder. When there is none, `path` is empty and `problem`
// says why (a test asserts it empty first).
struct Unprivileged_Folder {
  std::filesystem::path path;
  std::string problem;
  Unprivileged_Folder() {
    std::error_code ec;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
    std::vector<std::filesystem::path> places;
    if (!ec) places.push_back(temporary);
    if (ec || temporary != "/tmp") places.emplace_back("/tmp");
    for (const std::filesystem::path& place : places) {
      std::string made = (place / "vx_unprivileged_XXXXXX").string();
      if (!::mkdtemp(made.data())) continue;
      Hand_Over(made);
      if (Unprivileged_May({"-w", made, "-a", "-x", made})) {
        path = made;
        return;
      }
      std::filesystem::remove_all(made, ec);
    }
    problem = "No folder for a run as " + Unprivileged_User() + ": it cannot reach one made in " +
              (places.size() == 1 ? "'" + places[0].string() + "'"
                                  : "the temporary folder '" + places[0].string() + "' or in /tmp") +
              " (a folder above is closed to it).";
  }
  ~Unprivileged_Folder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  Unprivileged_Folder(const Unprivileged_Folder&) = delete;
  Unprivileged_Folder& operator=(const Unprivileged_Folder&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return path / name; }
};

}  // namespace vx_test
