// A fixture script run by one Python for a whole test program
// ("SCRIPT serve", tests/fixtures/serve_lines.py), fed a command a line:
// where a Python a command took longer than what the tests compare.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace vx_test {

class Python_Server {
 public:
  // The server of a script, started at its first use.
  static Python_Server& of(const std::string& script) {
    static std::map<std::string, std::unique_ptr<Python_Server>> servers;
    auto& server = servers[script];
    if (!server) server.reset(new Python_Server(script));
    return *server;
  }
  // Runs the script with the arguments, its standard output into out_path;
  // "status N", or why it did not run.
  std::string run(const std::vector<std::string>& arguments, const std::string& out_path) {
    if (!to_ || !from_) return "the script's server did not start";
    std::string line = out_path;
    for (const std::string& a : arguments) line += "\t" + a;
    std::fprintf(to_, "%s\n", line.c_str());
    std::fflush(to_);
    // The whole line, however long (an error's text), or the next answer
    // would be read from its rest.
    char* read = nullptr;
    std::size_t capacity = 0;
    const ssize_t length = ::getline(&read, &capacity, from_);
    std::string answer = length > 0 ? std::string(read, static_cast<std::size_t>(length)) : "";
    std::free(read);
    if (length <= 0) return "the script's server ended";
    if (answer.back() == '\n') answer.pop_back();
    return answer;
  }
  // The exit status of a run, -1 when it did not run.
  int status(const std::vector<std::string>& arguments, const std::string& out_path) {
    const std::string answer = run(arguments, out_path);
    return answer.rfind("status ", 0) == 0 ? std::stoi(answer.substr(7)) : -1;
  }
  ~Python_Server() {
    if (to_) std::fclose(to_);  // the end of its input ends it
    if (from_) std::fclose(from_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }

 private:
  explicit Python_Server(std::string script) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]), ::close(in[1]);
      return;
    }
    // Debian's python3, which has numpy.
    std::string python = "/usr/bin/python3", serve = "serve";
    char* argv[] = {python.data(), script.data(), serve.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const int spawned = posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]), ::close(out[1]);
    if (spawned != 0) {
      ::close(in[1]), ::close(out[0]);
      pid_ = 0;
      return;
    }
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
  }
  pid_t pid_ = 0;
  std::FILE* to_ = nullptr;
  std::FILE* from_ = nullptr;
};

}  // namespace vx_test
