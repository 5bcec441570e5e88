// Failed writes as failures, not signals (write_signals.h).
#include "translator/frontend/write_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

void Ignore_Write_Signals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
  sigaction(SIGPIPE, &ignore, nullptr);
}

void Hold_Closed_Standard_Streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one, as the ones below are open.
    const int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

namespace {

int kept_stdout_cause = 0;

// What an earlier failed write to standard output met, where no flush kept
// it: a pipe whose reader has left, a stream closed or open for reading
// only.
int lost_cause_of_stdout() {
  struct stat st {};
  pollfd out{1, POLLOUT, 0};
  if (fstat(1, &st) == 0 && S_ISFIFO(st.st_mode) && poll(&out, 1, 0) == 1 && (out.revents & POLLERR)) return EPIPE;
  const int flags = ::fcntl(1, F_GETFL);
  if (flags == -1 || (flags & O_ACCMODE) == O_RDONLY) return EBADF;
  return EIO;
}

}  // namespace

void Flush_Standard_Output() {
  errno = 0;
  if (std::fflush(stdout) != 0 && errno != 0) kept_stdout_cause = errno;
}

int Status_After_Standard_Streams(int status) {
  Flush_Standard_Output();
  const bool out_failed = std::ferror(stdout) != 0;
  const int cause = kept_stdout_cause ? kept_stdout_cause : lost_cause_of_stdout();
  if (out_failed) std::fprintf(stderr, "Could not write to the standard output: %s.\n", std::strerror(cause));
  std::fflush(stderr);
  return out_failed || std::ferror(stderr) ? 1 : status;
}
