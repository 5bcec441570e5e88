// Running a program as a user whom file modes bind. Root reads and writes
// whatever a file's mode says (and the tests run as root in CI), so a test
// of what a refused read or write does runs its program as "nobody" when
// it is root, in a scratch folder handed over to that user; as any other
// user it runs the program as it is.
#pragma once
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vx_test {

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNogroup = 65534;

inline bool Running_As_Root() { return ::geteuid() == 0; }

// The command (program first) that runs `command` as such a user:
// setpriv dropping root's ids and groups first, when this process is root.
inline std::vector<std::string> Unprivileged(const std::vector<std::string>& command) {
  if (!Running_As_Root()) return command;
  std::vector<std::string> dropped = {"/usr/bin/setpriv", "--reuid=" + std::to_string(kNobody),
                                      "--regid=" + std::to_string(kNogroup), "--clear-groups"};
  dropped.insert(dropped.end(), command.begin(), command.end());
  return dropped;
}

// Gives `folder` and everything in it to that user, so that the program
// works there as its owner would (nothing to do for any other user).
inline void Hand_Over(const std::filesystem::path& folder) {
  if (!Running_As_Root()) return;
  (void)::lchown(folder.c_str(), kNobody, kNogroup);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    (void)::lchown(entry.path().c_str(), kNobody, kNogroup);
}

}  // namespace vx_test
