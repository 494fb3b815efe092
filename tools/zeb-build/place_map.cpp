/*
 * Turns an issue's menus into a tree of keyed nodes and uses such trees to work out where a reader
 * stands. TranslatePlace walks the old and the new tree in step, one menu level for each number in
 * the note; PlaceFromPath walks one tree by the steps of a typed path. Both collect item numbers
 * in a ReaderPlace and hand back its note as text. Item numbers count from 1, so 0 serves as "not
 * found" throughout.
 */
#include "tools/zeb-build/place_map.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "program/common/place.h"

namespace zebbuild {
namespace {

// The prefixes keep the two sorts of key apart, so a labelled item cannot match an unlabelled one.
// A sub-menu without a label goes by its screen's identity, any other item by its data's.
std::string KeyOf(const Item& item) {
  if (!item.label.empty()) return "label:" + item.label;
  const std::string& identity = item.menu ? item.menu->screen.identity : item.data.identity;
  return "kind:" + std::to_string(int(item.kind)) + "|" + identity;
}

std::vector<PlaceNode> NodesOf(const Menu& menu) {
  std::vector<PlaceNode> nodes;
  // The numbering runs on from the left column into the right: with three items on the left, the
  // first on the right is number 4.
  for (const auto* column : {&menu.left, &menu.right}) {
    for (const Item& item : *column) {
      PlaceNode node{KeyOf(item), item.kind, item.label, {}};
      if (item.menu) node.items = NodesOf(*item.menu);
      nodes.push_back(std::move(node));
    }
  }
  return nodes;
}

// The new number of the item old number n stood for: the one with its key nearest its old place.
int FindAgain(const std::vector<PlaceNode>& before, int n, const std::vector<PlaceNode>& after) {
  if (n < 1 || size_t(n) > before.size()) return 0;
  const std::string& key = before[size_t(n - 1)].key;
  int best = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i].key != key) continue;
    // On a tie the strict comparison keeps the earlier item: for old number 3 with matches at 2
    // and 4, the answer is 2.
    if (best == 0 || std::abs(int(i) + 1 - n) < std::abs(best - n)) best = int(i) + 1;
  }
  return best;
}

std::string Lower(std::string s) {
  // The cast matters because tolower is undefined for the negative values a plain char can hold.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::vector<PlaceNode> PlaceMapOf(const Issue& issue) { return NodesOf(issue.root); }

std::string TranslatePlace(const std::string& note, const std::vector<PlaceNode>& before,
                           const std::vector<PlaceNode>& after) {
  std::optional<ReaderPlace> old_place = ParsePlaceNote(note);
  if (!old_place) return {};
  ReaderPlace place;
  const std::vector<PlaceNode>* was = &before;
  const std::vector<PlaceNode>* is = &after;
  for (size_t depth = 0; depth < old_place->items.size(); ++depth) {
    int n = old_place->items[depth];
    int found = FindAgain(*was, n, *is);
    if (found == 0) {
      // Gone: its menu, at the item now where it stood (the engine keeps that within the menu).
      if (!is->empty()) place.items.push_back(std::min(n, int(is->size())));
      // Leaves before the fields below are copied, since they describe a position inside the item
      // that is gone.
      return PlaceNote(place);
    }
    place.items.push_back(found);
    if (depth + 1 < old_place->items.size()) {
      // Both indexes are in range, as FindAgain found n in the old menu and its match in the new
      // one. If the match is no longer a menu, its list is empty and the next round stops there.
      was = &(*was)[size_t(n - 1)].items;
      is = &(*is)[size_t(found - 1)].items;
    }
  }
  place.open = old_place->open;
  place.picture = old_place->picture;
  place.row = old_place->row;
  place.scan = old_place->scan;
  return PlaceNote(place);
}

std::optional<std::string> PlaceFromPath(const std::string& path, const std::vector<PlaceNode>& map,
                                         std::string& error) {
  ReaderPlace place;
  const std::vector<PlaceNode>* menu = &map;
  size_t at = 0;
  // The <= lets an empty path, or one ending in a slash, yield an empty step, which is then
  // reported as an error.
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    std::string step = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    at = slash == std::string::npos ? path.size() + 1 : slash + 1;
    int found = 0;
    bool number = !step.empty() && std::all_of(step.begin(), step.end(), [](char c) { return c >= '0' && c <= '9'; });
    // A number in range wins over a label spelt the same. The length limit keeps stoi from
    // overflowing; a longer or out-of-range number, such as 1999, is still tried as a label.
    if (number && step.size() < 4 && std::stoi(step) >= 1 && size_t(std::stoi(step)) <= menu->size())
      found = std::stoi(step);
    for (size_t i = 0; found == 0 && i < menu->size(); ++i)
      if (!(*menu)[i].label.empty() && Lower((*menu)[i].label) == Lower(step)) found = int(i) + 1;
    if (found == 0) {
      error = "--preview-at: no item '" + step + "' on that menu; its items are:";
      for (size_t i = 0; i < menu->size(); ++i) {
        error += " " + std::to_string(i + 1);
        if (!(*menu)[i].label.empty()) error += " \"" + (*menu)[i].label + "\"";
      }
      return std::nullopt;
    }
    place.items.push_back(found);
    const PlaceNode& node = (*menu)[size_t(found - 1)];
    // at already points past this step, so it lies beyond the end only after the last one.
    bool last = at > path.size();
    if (node.kind == Kind::kMenu || node.kind == Kind::kLockedMenu) {
      menu = &node.items;
      if (last && !menu->empty()) place.items.push_back(1);
    } else if (!last) {
      error = "--preview-at: '" + step + "' is not a sub-menu, so nothing lies beyond it";
      return std::nullopt;
    } else {
      place.open = true;
    }
  }
  return PlaceNote(place);
}

}  // namespace zebbuild
