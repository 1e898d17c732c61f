// The POS screen's two lookups: which catalogue items a search keeps, and which stored
// customers the phone field suggests.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::pos {

struct SearchableItem {
  std::string name;
  std::string sku;
};

// Positions of the items whose name or SKU contains `search`, ignoring letter case; an
// empty search keeps every item.
std::vector<size_t> matchCatalogue(const std::vector<SearchableItem>& items,
                                   std::string_view search);

// What a scanned code (typed, then Enter) finds: the one item whose SKU equals the trimmed code
// ignoring letter case, or why there is none to add.
struct ScanMatch {
  std::optional<size_t> position;
  std::string message;  // when no single item matched
};
ScanMatch matchScannedCode(const std::vector<SearchableItem>& items, std::string_view code);

struct SuggestibleCustomer {
  std::string name;
  std::string phone;
};

inline constexpr size_t kMaxSuggestions = 5;

// Positions (list order, at most 5) of the customers whose name contains the typed name
// (trimmed, ignoring case) when one is typed, or whose phone contains the typed phone
// when one is typed. Nothing typed suggests nobody.
std::vector<size_t> suggestCustomers(const std::vector<SuggestibleCustomer>& customers,
                                     std::string_view typedName, std::string_view typedPhone);

}  // namespace qv::pos
