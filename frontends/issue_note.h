// The note near the start of the engine's file that tells the desktop an issue from the bare engine: the
// engine carries it reading kEngineNote, and the builder rewrites it to kIssueNote in every issue. The
// shared MIME database's magic rule (packaging/zebrolux.xml) looks for kIssueNote in the first
// kNoteWithin bytes, where an ELF file keeps its notes; the programs that hold the text as data keep it
// far beyond, so neither the engine nor the builder is taken for an issue.
#pragma once
#include <cstddef>

namespace frontends {

constexpr char kEngineNote[] = "ZEBROLUX-ENGINE:";
constexpr char kIssueNote[] = "ZEBROLUX-ISSUE::";
constexpr size_t kNoteSize = sizeof(kEngineNote) - 1;
static_assert(sizeof(kEngineNote) == sizeof(kIssueNote));
constexpr size_t kNoteWithin = 8192;

}  // namespace frontends
