// What went wrong in an issue's sources, each problem with the place an editor has to look at.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace zebbuild {

struct Where {
  std::string file;  // as the editor wrote it, or the manifest's path
  int line = 0;      // 1-based; 0 when the file as a whole is meant
  int column = 0;    // 1-based; 0 when not known
};

class Problems {
 public:
  void Error(const Where& where, const std::string& text);
  void Warning(const Where& where, const std::string& text);
  // With strict on, every warning counts as an error.
  void SetStrict(bool strict) { strict_ = strict; }
  bool Failed() const { return errors_ > 0; }
  size_t ErrorCount() const { return errors_; }
  // "FILE:LINE: text" (or "FILE:LINE:COLUMN: text"), one line each, in the order they were found.
  const std::vector<std::string>& Lines() const { return lines_; }
  // The same lines for an editor to work through: each file's problems together, in the order of its
  // lines, the files in the order they were first named.
  std::string Text() const;

 private:
  void Add(const Where& where, const std::string& line);
  std::vector<std::string> lines_;
  std::vector<Where> places_;
  size_t errors_ = 0;
  bool strict_ = false;
};

std::string Format(const Where& where, const std::string& text);

}  // namespace zebbuild
