/*
 * Looks up catalogue items and customers by linear scans over lists the caller holds. Results are
 * positions in those lists, so they hold only while the list keeps its order. Text is folded to
 * lower case on both sides before it is compared, except phone numbers, which are compared as
 * typed. A scanned code must equal a whole SKU, while the other two lookups accept a part of the
 * text.
 */
#include "core/pos/screen_search.h"

#include <algorithm>
#include <cctype>

namespace qv::pos {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, so each char passes through unsigned char first.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim(std::string_view s) {
  // The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage
  // return.
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool contains(std::string_view text, std::string_view part) {
  // An empty part is found in any text, so callers must decide beforehand what empty input means.
  return text.find(part) != std::string_view::npos;
}

}  // namespace

ScanMatch matchScannedCode(const std::vector<SearchableItem>& items, std::string_view code) {
  const std::string wanted = lower(trim(code));
  ScanMatch match;
  // Without this return, a blank code would equal the blank SKU of items that have none.
  if (wanted.empty()) return match;
  size_t found = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (lower(trim(items[i].sku)) != wanted) continue;
    // Keeps the first match and goes on counting, since a second match makes the code ambiguous
    // and the position is then dropped.
    if (found++ == 0) match.position = i;
  }
  if (found == 1) return match;
  match.position.reset();
  match.message = (found == 0 ? "No item with code " : "More than one item has code ") +
                  std::string(trim(code));
  return match;
}

std::vector<size_t> matchCatalogue(const std::vector<SearchableItem>& items,
                                   std::string_view search) {
  const std::string needle = lower(search);
  std::vector<size_t> kept;
  kept.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    if (needle.empty() || contains(lower(items[i].name), needle) ||
        contains(lower(items[i].sku), needle)) {
      kept.push_back(i);
    }
  }
  return kept;
}

std::vector<size_t> suggestCustomers(const std::vector<SuggestibleCustomer>& customers,
                                     std::string_view typedName, std::string_view typedPhone) {
  const std::string name = lower(trim(typedName));
  std::vector<size_t> found;
  for (size_t i = 0; i < customers.size() && found.size() < kMaxSuggestions; ++i) {
    // The emptiness checks stop an untyped field from matching every customer.
    const bool byName = !name.empty() && contains(lower(customers[i].name), name);
    const bool byPhone = !typedPhone.empty() && contains(customers[i].phone, typedPhone);
    if (byName || byPhone) found.push_back(i);
  }
  return found;
}

}  // namespace qv::pos
