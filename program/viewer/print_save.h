// What the options menu's entries 8 and 9 run for the viewer: the boxes, the printing, the file name and the saving.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/core/memory.h"

void PrintArticle(pc::FarPtr buffer, uint32_t size);
void SaveArticle(pc::FarPtr buffer, uint32_t size);

// The file-name editor of the save box: one key (upper-cased, 0 for an extended key) applied to the
// name. Returns true when the key ends the editing (Enter, or Esc with an empty name).
bool EditFileName(std::string& name, uint8_t key);
// A name DOS would take for a device rather than a file in the current directory.
bool IsDeviceName(std::string_view name);
