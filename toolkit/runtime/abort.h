// The exception a fatal report unwinds with while an importer, the binary
// scene reader or the script interpreter runs: the client's error handler
// throws it and that entry catches it, then removes what it had created.
// Nothing in the toolkit uses setjmp/longjmp.
#pragma once
#include <exception>
#include <string>

class LX_Abort : public std::exception {
 public:
  LX_Abort(std::string key, std::string text) : key_(std::move(key)), text_(std::move(text)) {}
  // The key and the finished text of the report that ended the work.
  const std::string& key() const noexcept { return key_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string key_;
  std::string text_;
};
