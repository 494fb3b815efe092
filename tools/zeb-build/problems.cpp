#include "tools/zeb-build/problems.h"

#include <algorithm>
#include <tuple>

#include "pc/host/quoted_name.h"

namespace zebbuild {

std::string Format(const Where& where, const std::string& text) {
  std::string out = pc::host::QuotedName(where.file);
  if (where.line > 0) {
    out += ":" + std::to_string(where.line);
    if (where.column > 0) out += ":" + std::to_string(where.column);
  }
  // The text names files and values from the manifest, which may come from anyone.
  return out + ": " + pc::host::QuotedName(text);
}

void Problems::Add(const Where& where, const std::string& line) {
  lines_.push_back(line);
  places_.push_back(where);
}

void Problems::Error(const Where& where, const std::string& text) {
  Add(where, Format(where, text));
  ++errors_;
}

void Problems::Warning(const Where& where, const std::string& text) {
  if (strict_) {
    Error(where, text + " (an error under --strict)");
    return;
  }
  Add(where, Format(where, "warning: " + text));
}

std::string Problems::Text() const {
  std::vector<std::string> files;
  for (const Where& w : places_) {
    if (std::find(files.begin(), files.end(), w.file) == files.end()) files.push_back(w.file);
  }
  std::vector<size_t> order(lines_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto rank = [&](size_t i) {
    size_t file = size_t(std::find(files.begin(), files.end(), places_[i].file) - files.begin());
    return std::tuple(file, places_[i].line, places_[i].column);
  };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rank(a) < rank(b); });
  std::string out;
  for (size_t i : order) out += lines_[i] + "\n";
  return out;
}

}  // namespace zebbuild
