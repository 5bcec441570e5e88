// Fatal reports held on the threads of a crew. A fatal report ends the run
// where it is made (the renderer closed, the handler told, the program
// ended); made on a worker, or on the thread that leads workers while they
// run, that end would free what the others still use, and would end the
// program beside threads still at work. A thread that holds its fatal
// reports says none and ends nothing: the report unwinds its work as
// LX_Held_Fatal, the crew carries it to the thread that waits for the
// crew, and that thread says it once every worker has stopped.
#pragma once
#include <exception>
#include <string>

// Holds this thread's fatal reports while it lives (it may be nested).
class LX_Fatal_Reports_Held {
 public:
  LX_Fatal_Reports_Held();
  ~LX_Fatal_Reports_Held();
  LX_Fatal_Reports_Held(const LX_Fatal_Reports_Held&) = delete;
  LX_Fatal_Reports_Held& operator=(const LX_Fatal_Reports_Held&) = delete;
};

// Whether this thread holds its fatal reports.
bool LX_Fatal_Reports_Are_Held();

// A fatal report made on a thread that holds them: its key and its whole
// text, not yet said. No std::exception, so that nothing which catches
// those takes it for a fault of its own work.
class LX_Held_Fatal {
 public:
  LX_Held_Fatal(std::string key, std::string text) : key_(std::move(key)), text_(std::move(text)) {}
  const std::string& key() const noexcept { return key_; }
  const std::string& text() const noexcept { return text_; }

 private:
  std::string key_;
  std::string text_;
};

// What stopped a crew, given on by the thread that waited for it once the
// crew is down: a held fatal report is said as it would have been where it
// was made (which ends the run) unless this thread holds its own, any
// other failure (std::bad_alloc) is thrown again.
[[noreturn]] void LX_Give_On_Crew_Failure(std::exception_ptr failure);
