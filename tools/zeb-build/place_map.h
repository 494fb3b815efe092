// The live preview's map of an issue's items, so that the reader's place survives a rebuild: an item is
// known by its label (or, without one, by its kind and file), not by its number, which moves when an
// item is added or taken away above it.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "tools/zeb-build/issue_model.h"

namespace zebbuild {

struct PlaceNode {
  std::string key;
  Kind kind = Kind::kArticle;
  std::string label;
  std::vector<PlaceNode> items;  // a sub-menu's items, left column first
};

// The root menu's items.
std::vector<PlaceNode> PlaceMapOf(const Issue& issue);

// The engine's note of the reader's place in the build before, as a note for the new one: each item
// found again by its key; an item that is gone leaves the reader on its menu, not opened.
std::string TranslatePlace(const std::string& note, const std::vector<PlaceNode>& before,
                           const std::vector<PlaceNode>& after);

// --preview-at=MENU/ITEM: each step an item's label (any case) or its number; the last is opened (a
// sub-menu shows its first item highlighted). Nothing, with a message naming the step and the choices,
// when a step names no item.
std::optional<std::string> PlaceFromPath(const std::string& path, const std::vector<PlaceNode>& map,
                                         std::string& error);

}  // namespace zebbuild
