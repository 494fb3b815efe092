// The issue name from the issue table becomes a file name (the text version): it must be a plain DOS
// name of the current folder, whatever the bank says.
#pragma once
#include <string_view>

// 1 to 8 DOS file-name characters, no path, no drive, no extension, no device.
bool IsIssueFileName(std::string_view name);
