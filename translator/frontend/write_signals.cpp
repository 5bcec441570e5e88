// Failed writes as failures, not signals (write_signals.h).
#include "translator/frontend/write_signals.h"

#include <poll.h>
#include <sys/stat.h>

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

namespace {

// The cause of an earlier failed write to standard output is long gone from
// errno; a pipe whose reader has left still tells.
int lost_cause_of_stdout() {
  struct stat st {};
  pollfd out{1, POLLOUT, 0};
  if (fstat(1, &st) == 0 && S_ISFIFO(st.st_mode) && poll(&out, 1, 0) == 1 && (out.revents & POLLERR)) return EPIPE;
  return EIO;
}

}  // namespace

int Status_After_Standard_Streams(int status) {
  errno = 0;
  const bool out_failed = std::fflush(stdout) != 0 || std::ferror(stdout);
  const int cause = errno ? errno : lost_cause_of_stdout();
  if (out_failed) std::fprintf(stderr, "Could not write to the standard output: %s.\n", std::strerror(cause));
  std::fflush(stderr);
  return out_failed || std::ferror(stderr) ? 1 : status;
}
