/*
 * Divides the tax a sale recorded into central and state halves or one integrated amount, and
 * reads the GSTINs and state codes that decide which. splitSale drives the work: it checks the
 * switch and the shop's number, settles the place of supply, sums the lines by code and rate in
 * unrounded doubles, and uses those sums as weights for sharing out the recorded subtotal and tax.
 * From there the amounts are integer paise and turn back into rupees when a row is built, so
 * adding rows up loses nothing.
 */
#include "core/pos/gst.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

#include "core/accounting/search_text.h"
#include "core/pos/rounding.h"

namespace qv::pos::gst {
namespace {

using accounting::trimBlanks;

// A missing member and one that is not a string both read as empty, so callers see a single kind
// of absence.
std::string extraText(const boost::json::object& extra, const char* member) {
  const boost::json::value* v = extra.if_contains(member);
  return v != nullptr && v->is_string() ? std::string(trimBlanks(v->get_string())) : std::string();
}

// llround removes the binary error of the product: 0.29 * 100 is 28.999999999999996 as a double
// and becomes 29, where a plain cast would give 28.
int64_t paise(double amount) { return std::llround(roundMoney(amount) * 100); }
double rupees(int64_t p) { return static_cast<double>(p) / 100; }

// Shares `target` paise out in proportion to `weights`; what rounding leaves over goes to the
// heaviest share (the first of equals), so the shares always add up to the target.
std::vector<int64_t> shareOut(int64_t target, const std::vector<double>& weights) {
  std::vector<int64_t> shares(weights.size(), 0);
  if (weights.empty()) return shares;
  double whole = 0;
  for (const double w : weights) whole += w;
  size_t heaviest = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    // Magnitude decides, so a negative weight can be the heaviest too.
    if (std::fabs(weights[i]) > std::fabs(weights[heaviest])) heaviest = i;
    // Weights that sum to zero give no proportion; the shares stay 0 and the whole target then
    // goes to the heaviest.
    if (whole != 0) shares[i] = std::llround(static_cast<double>(target) * weights[i] / whole);
  }
  int64_t given = 0;
  for (const int64_t s : shares) given += s;
  // Rounding can give out too much as well as too little: 5 paise over the weights 1 and 1 become
  // 3 and 3, and the first share drops to 2.
  shares[heaviest] += target - given;
  return shares;
}

// The pair of hsn and rate is the key splitSale searches by; the two sums serve as weights and do
// not reach a row themselves.
struct Group {
  std::string hsn;
  double rate = 0;
  double base = 0, tax = 0;  // unrounded, as the bill summed them
};

}  // namespace

// Built on the first call and shared from then on. The codes have gaps (no 25 or 28, and 97 stands
// apart), so a code cannot serve as an index.
const std::vector<State>& states() {
  static const std::vector<State> all = {
      {"01", "Jammu and Kashmir"}, {"02", "Himachal Pradesh"}, {"03", "Punjab"},
      {"04", "Chandigarh"}, {"05", "Uttarakhand"}, {"06", "Haryana"}, {"07", "Delhi"},
      {"08", "Rajasthan"}, {"09", "Uttar Pradesh"}, {"10", "Bihar"}, {"11", "Sikkim"},
      {"12", "Arunachal Pradesh"}, {"13", "Nagaland"}, {"14", "Manipur"}, {"15", "Mizoram"},
      {"16", "Tripura"}, {"17", "Meghalaya"}, {"18", "Assam"}, {"19", "West Bengal"},
      {"20", "Jharkhand"}, {"21", "Odisha"}, {"22", "Chhattisgarh"}, {"23", "Madhya Pradesh"},
      {"24", "Gujarat"}, {"26", "Dadra and Nagar Haveli and Daman and Diu"},
      {"27", "Maharashtra"}, {"29", "Karnataka"}, {"30", "Goa"}, {"31", "Lakshadweep"},
      {"32", "Kerala"}, {"33", "Tamil Nadu"}, {"34", "Puducherry"},
      {"35", "Andaman and Nicobar Islands"}, {"36", "Telangana"}, {"37", "Andhra Pradesh"},
      {"38", "Ladakh"}, {"97", "Other Territory"},
  };
  return all;
}

// The code has to match exactly, with its leading zero: "9" is unknown, "09" is found.
std::optional<std::string_view> stateName(std::string_view code) {
  for (const State& s : states()) {
    if (s.code == code) return s.name;
  }
  return std::nullopt;
}

std::string normalGstin(std::string_view typed) {
  std::string out(trimBlanks(typed));
  // toupper is undefined for negative values, which the bytes of non-ASCII text have where char is
  // signed, hence the cast.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool isWellFormedGstin(std::string_view typed) {
  const std::string g = normalGstin(typed);
  // The length comes first because the checks below index up to the 15th byte without a bound of
  // their own.
  if (g.size() != 15 || !stateName(g.substr(0, 2))) return false;
  const auto letters = [&](size_t from, size_t count) {
    return std::all_of(g.begin() + from, g.begin() + from + count,
                       [](char c) { return c >= 'A' && c <= 'Z'; });
  };
  const auto digits = [&](size_t from, size_t count) {
    return std::all_of(g.begin() + from, g.begin() + from + count,
                       [](char c) { return c >= '0' && c <= '9'; });
  };
  const auto alnum = [&](size_t from, size_t count) {
    return std::all_of(g.begin() + from, g.begin() + from + count, [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
  };
  // Positions count from 0: letters at 2 to 6, digits at 7 to 10, a letter at 11, letters or
  // digits at 12 to 14.
  return letters(2, 5) && digits(7, 4) && letters(11, 1) && alnum(12, 3);
}

std::optional<std::string> gstinState(std::string_view gstin) {
  if (!isWellFormedGstin(gstin)) return std::nullopt;
  return normalGstin(gstin).substr(0, 2);
}

bool splitOn(const TaxSettings& tax) {
  const boost::json::value* v = tax.extra.if_contains("gst_split");
  return v != nullptr && v->is_bool() && v->get_bool();
}
void setSplit(TaxSettings& tax, bool on) { tax.extra["gst_split"] = on; }

std::string hsnOf(const CatalogueItem& item) { return extraText(item.extra, "hsn"); }

std::string buyerGstin(const CustomerDetails& customer) { return extraText(customer.extra, "gstin"); }
std::string buyerState(const CustomerDetails& customer) { return extraText(customer.extra, "state"); }

// 17.99 is 1799 paise: 899 go to the state and 900 to central tax. Taking central as the
// difference keeps the sum exact.
Halves halve(double tax) {
  const int64_t whole = paise(tax);
  const int64_t state = whole / 2;  // toward zero: the odd paisa stays with central tax
  return {rupees(whole - state), rupees(state)};
}

std::string placeText(std::string_view code) {
  const auto name = stateName(code);
  return name ? std::string(code) + "-" + std::string(*name) : std::string(code);
}

std::optional<Split> splitSale(const PosTransaction& sale, const TaxSettings& tax,
                               const ReceiptConfig& config) {
  if (!splitOn(tax) || !sale.tax_enabled) return std::nullopt;
  const auto shop = gstinState(config.gstin);
  if (!shop) return std::nullopt;

  Split split;
  split.shopState = *shop;
  // Kept as recorded even when malformed; such a number merely has no say in the place of supply.
  split.buyerGstin = buyerGstin(sale.customer);
  if (const auto fromGstin = gstinState(split.buyerGstin)) {
    split.placeOfSupply = *fromGstin;
  } else if (const std::string chosen = buyerState(sale.customer); stateName(chosen)) {
    split.placeOfSupply = chosen;
  } else {
    split.placeOfSupply = *shop;
  }
  split.interState = split.placeOfSupply != *shop;

  // Prices included the tax when the lines add up to more than the recorded net amounts
  // (the sale keeps its totals, not the setting it was billed under).
  double gross = 0;
  for (const SaleLine& line : sale.items) gross += line.price * line.quantity;
  // The subtotal was recorded after the discount, so the discount is added back before comparing.
  // 100 with 10 off gives 90 + 10 = 100 and reads as exclusive; 118 recorded as 100 net reads as
  // inclusive.
  const double net = sale.subtotal + sale.discount_amount.value_or(0);
  const bool inclusive = paise(gross) != paise(net);

  std::vector<Group> groups;
  for (const SaleLine& line : sale.items) {
    // A line's own rate of 0 is a value and wins over the sale's rate, so an exempt line stays
    // exempt.
    const double rate = line.tax_rate.value_or(sale.tax_rate);
    const std::string hsn = hsnOf(line);
    auto g = std::find_if(groups.begin(), groups.end(),
                          [&](const Group& x) { return x.hsn == hsn && x.rate == rate; });
    // Appending keeps the groups in line order, and taking the iterator insert returns matters
    // because the vector may have moved its elements.
    if (g == groups.end()) g = groups.insert(groups.end(), Group{hsn, rate});
    const double amount = line.price * line.quantity;
    if (rate == 0) {
      g->base += amount;
    } else if (inclusive) {
      // 118 at 18% is 118 / 1.18 = 100 net and 18 tax.
      const double lineNet = amount / (1 + rate / 100);
      g->base += lineNet;
      g->tax += amount - lineNet;
    } else {
      g->base += amount;
      g->tax += rate / 100 * amount;
    }
  }

  std::vector<double> baseWeights, taxWeights;
  for (const Group& g : groups) {
    baseWeights.push_back(g.base);
    taxWeights.push_back(g.tax);
  }
  // The weights are sums before the discount, so sharing the reduced subtotal spreads the discount
  // in proportion: weights 300 and 100 with a subtotal of 360 give 270 and 90.
  const std::vector<int64_t> taxable = shareOut(paise(sale.subtotal), baseWeights);
  const std::vector<int64_t> taxes = shareOut(paise(sale.tax_amount), taxWeights);

  struct Paise {
    int64_t taxable = 0, central = 0, state = 0, integrated = 0;
  };
  const auto row = [&](std::string hsn, double rate, const Paise& p) {
    return TaxRow{std::move(hsn), rate, rupees(p.taxable), rupees(p.central), rupees(p.state),
                  rupees(p.integrated), rupees(p.central + p.state + p.integrated)};
  };
  std::vector<std::pair<double, Paise>> perRate;
  Paise total;
  for (size_t i = 0; i < groups.size(); ++i) {
    Paise p;
    p.taxable = taxable[i];
    if (split.interState) {
      p.integrated = taxes[i];
    } else {
      // Halving happens per row, and the rate and grand totals add up the halves so that the
      // columns agree: two rows of 5 paise at one rate give 6 central and 4 state.
      p.state = taxes[i] / 2;
      p.central = taxes[i] - p.state;
    }
    split.rows.push_back(row(groups[i].hsn, groups[i].rate, p));
    auto r = std::find_if(perRate.begin(), perRate.end(),
                          [&](const auto& x) { return x.first == groups[i].rate; });
    if (r == perRate.end()) r = perRate.insert(perRate.end(), {groups[i].rate, Paise{}});
    // The pointer into perRate is taken after the insertion above, which may move the elements.
    for (Paise* sum : {&r->second, &total}) {
      sum->taxable += p.taxable;
      sum->central += p.central;
      sum->state += p.state;
      sum->integrated += p.integrated;
    }
  }
  for (const auto& [rate, p] : perRate) split.byRate.push_back(row("", rate, p));
  split.total = row("", 0, total);
  return split;
}

}  // namespace qv::pos::gst
