// Processors claimed for the programs a test starts, so that tests run at
// once (ctest -j) pin their programs to different processors instead of
// each to the first ones it may use. A claim is an flock on a file named
// for the processor in a folder of the temporary folder: it needs nothing
// from whoever runs the tests, holds across test processes (and checkouts
// sharing that folder), and the kernel drops it when the process ends, so
// a test that dies leaves none behind. A claim never waits: when too few
// processors are free, the sets are filled with claimed ones, from a place
// that differs from process to process.
#pragma once
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vx_test {

// The processors this process may use, in order.
inline std::vector<int> Allowed_Processors() {
  std::vector<int> cpus;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  if (cpus.empty()) cpus.push_back(0);
  return cpus;
}

// The folder of the claims of this user's tests: under the temporary
// folder, so two checkouts tested at once with a private TMPDIR each (and
// their own processors) do not see each other's. Empty when it cannot be
// made: nothing is claimed then.
inline std::filesystem::path Processor_Claims_Folder() {
  std::error_code ec;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path(ec) / ("vx-processor-claims-" + std::to_string(::getuid()));
  if (ec) return {};
  std::filesystem::create_directory(folder, ec);
  return std::filesystem::is_directory(folder, ec) ? folder : std::filesystem::path();
}

class Processor_Claims {
 public:
  // `sets` sets of `each` processors among `allowed` (each at most the
  // number allowed); a set's processors differ, and sets share processors
  // only when there are fewer than sets × each.
  Processor_Claims(std::size_t sets, std::size_t each, const std::vector<int>& allowed = Allowed_Processors(),
                   const std::filesystem::path& folder = Processor_Claims_Folder()) {
    const std::size_t wanted = sets * each;
    std::vector<int> order;  // the free ones first, then the others
    std::vector<int> others;
    for (const int cpu : allowed) {
      if (order.size() < wanted && !folder.empty() && claim(folder, cpu))
        order.push_back(cpu);
      else
        others.push_back(cpu);
    }
    free_ = folder.empty() ? std::min(wanted, allowed.size()) : held_.size();
    if (!others.empty()) {
      const std::size_t from = static_cast<std::size_t>(::getpid()) % others.size();
      for (std::size_t k = 0; k < others.size(); ++k) order.push_back(others[(from + k) % others.size()]);
    }
    for (std::size_t set = 0; set < sets; ++set) {
      std::vector<int>& cpus = sets_.emplace_back();
      for (std::size_t k = 0; k < each && k < order.size(); ++k) cpus.push_back(order[(set * each + k) % order.size()]);
    }
  }
  Processor_Claims(const Processor_Claims&) = delete;
  Processor_Claims& operator=(const Processor_Claims&) = delete;
  ~Processor_Claims() {
    for (const int fd : held_) ::close(fd);
  }

  const std::vector<int>& Set(std::size_t set) const { return sets_[set]; }
  // How many processors were free for this claim: those it now holds, or
  // all it asked for when claims cannot be made here.
  std::size_t Free() const { return free_; }

 private:
  bool claim(const std::filesystem::path& folder, int cpu) {
    const std::string name = (folder / std::to_string(cpu)).string();
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return false;
    }
    held_.push_back(fd);
    return true;
  }

  std::vector<std::vector<int>> sets_;
  std::vector<int> held_;
  std::size_t free_ = 0;
};

// A cpu_set_t of these processors.
inline cpu_set_t Processor_Set(const std::vector<int>& cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (const int cpu : cpus) CPU_SET(cpu, &set);
  return set;
}

}  // namespace vx_test
