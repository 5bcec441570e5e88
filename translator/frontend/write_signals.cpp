// Failed writes as failures, not signals (write_signals.h).
#include "translator/frontend/write_signals.h"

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

int Status_After_Standard_Streams(int status) {
  errno = 0;
  const bool out_failed = std::fflush(stdout) != 0 || std::ferror(stdout);
  const int cause = errno ? errno : EIO;
  if (out_failed) std::fprintf(stderr, "Could not write to the standard output: %s.\n", std::strerror(cause));
  std::fflush(stderr);
  return out_failed || std::ferror(stderr) ? 1 : status;
}
