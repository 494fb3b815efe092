// An issue file read as data: the engine that carries no issue of its own takes the issue table and
// the data bank from the file it is given, and reads it exactly as the issue's own program would,
// without ever running the program image the file carries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace frontends {

// Where the issue table of an issue file's bytes starts: behind a marker, and naming a bank that begins
// with the bank's signature where the file's end says it must. Nothing when the bytes hold no issue.
std::optional<size_t> FindWrittenIssueTable(const std::vector<uint8_t>& file);

// Where the presentation artwork of an issue file's bytes starts; nothing when it carries none.
std::optional<size_t> FindWrittenArtwork(const std::vector<uint8_t>& file);

// True when the running engine has no issue built in.
bool EngineHasNoIssue();

// Makes the issue table of the file at path the program's. error: why not, for the reader.
bool TakeIssueTableFrom(const std::string& path, std::string* error);

}  // namespace frontends
