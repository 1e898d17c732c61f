// The records of the accounting book: groups (a tree), ledgers (accounts inside groups),
// vouchers (dated, balanced lists of entries) and the one settings record. Each type reads
// from and writes to the JSON kept in storage; fields this program does not know are carried
// along in `extra` so a restored or newer record loses nothing when it is written back.
#pragma once

#include <boost/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::accounting {

inline constexpr std::string_view ACC_GROUPS_KEY = "qv_acc_groups";
inline constexpr std::string_view ACC_LEDGERS_KEY = "qv_acc_ledgers";
inline constexpr std::string_view ACC_VOUCHERS_KEY = "qv_acc_vouchers";
inline constexpr std::string_view ACC_SETTINGS_KEY = "qv_acc_settings";

// Values of Group::nature.
namespace nature {
inline constexpr std::string_view asset = "asset";
inline constexpr std::string_view liability = "liability";
inline constexpr std::string_view income = "income";
inline constexpr std::string_view expense = "expense";
inline constexpr std::string_view equity = "equity";
}  // namespace nature

// Values of VoucherEntry::type and Ledger::opening_type.
inline constexpr std::string_view DEBIT = "debit";
inline constexpr std::string_view CREDIT = "credit";

// Values of Voucher::source.
inline constexpr std::string_view SOURCE_POS = "pos";
inline constexpr std::string_view SOURCE_MANUAL = "manual";

struct Group {
  std::string id;
  std::string name;
  std::optional<std::string> parent_id;  // nullopt: a top-level group (stored as null)
  std::string nature;
  bool is_default = false;
  bool is_pl = false;
  std::string created_at;
  std::optional<std::string> notes;
  boost::json::object extra;
};

struct Ledger {
  std::string id;
  std::string name;
  std::string group_id;
  double opening_balance = 0;
  std::string opening_type{DEBIT};
  bool is_default = false;
  std::string created_at;
  std::optional<std::string> party_phone;
  std::optional<std::string> party_address;
  std::optional<std::string> notes;
  boost::json::object extra;
};

struct VoucherEntry {
  std::string ledger_id;
  double amount = 0;
  std::string type;  // DEBIT or CREDIT
  boost::json::object extra;
};

struct Voucher {
  std::string id;
  std::string type;    // one of VOUCHER_TYPES
  std::string number;  // when adding: the wanted number, or empty for the generated one
  std::string date;    // YYYY-MM-DD, local calendar date
  std::string narration;
  std::vector<VoucherEntry> entries;
  std::optional<std::string> party_ledger_id;
  std::string source{SOURCE_MANUAL};
  std::optional<std::string> source_ref;
  std::string created_at;
  boost::json::object extra;
};

struct FiscalYearClosure {
  std::string from;  // YYYY-MM-DD, first day of the closed year
  std::string to;    // YYYY-MM-DD, last day
  std::string closed_at;
  double net_profit = 0;  // negative for a loss
  std::optional<std::string> closing_voucher_id;
  boost::json::object extra;
};

struct VoucherType {
  std::string_view type;
  std::string_view prefix;
  std::string_view label;
};

// In the order of every type menu and chip row.
inline constexpr std::array<VoucherType, 8> VOUCHER_TYPES{{
    {"sales", "SAL", "Sales"},
    {"purchase", "PUR", "Purchase"},
    {"receipt", "RCT", "Receipt"},
    {"payment", "PMT", "Payment"},
    {"sales_return", "SRT", "Sales Return"},
    {"customer_return", "CRT", "Customer Return"},
    {"journal", "JRN", "Journal"},
    {"contra", "CTR", "Contra"},
}};

const VoucherType* findVoucherType(std::string_view type);

// Last serial issued per voucher type, in stored order. A type that is absent counts as 0.
class VoucherSerials {
 public:
  int64_t get(std::string_view type) const;
  void set(std::string_view type, int64_t serial);
  const std::vector<std::pair<std::string, int64_t>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, int64_t>> entries_;
};

struct AccountingSettings {
  int fy_start_month = 4;
  int fy_start_day = 1;
  VoucherSerials last_serials;
  std::optional<std::string> current_fy_start;  // YYYY-MM-DD
  std::optional<std::vector<FiscalYearClosure>> fy_history;  // oldest first
  boost::json::object extra;
};

// The defaults every read starts from: all eight counters at 0.
AccountingSettings defaultAccountingSettings();

// A refusal carries a reason the screens show as it is.
struct Result {
  bool ok = true;
  std::string reason;
  static Result success() { return {}; }
  static Result refused(std::string why) { return {false, std::move(why)}; }
};

// A stored member's text (empty when absent or not text) and number (0 when absent or not a
// number), for reading the stored lists in place without converting whole records.
std::string_view textOf(const boost::json::object& fields, std::string_view key);
double numberOf(const boost::json::object& fields, std::string_view key);

// JSON conversion. Reading never fails: a missing or mistyped field takes its default.
boost::json::object toJson(const Group& group);
boost::json::object toJson(const Ledger& ledger);
boost::json::object toJson(const VoucherEntry& entry);
boost::json::object toJson(const Voucher& voucher);
boost::json::object toJson(const FiscalYearClosure& closure);
boost::json::object toJson(const AccountingSettings& settings);
boost::json::object toJson(const Result& result);

Group groupFromJson(const boost::json::value& value);
Ledger ledgerFromJson(const boost::json::value& value);
VoucherEntry entryFromJson(const boost::json::value& value);
Voucher voucherFromJson(const boost::json::value& value);
FiscalYearClosure closureFromJson(const boost::json::value& value);
// The defaults overlaid with what `value` holds (counters overlaid one by one).
AccountingSettings settingsFromJson(const boost::json::value& value);

template <class Record>
boost::json::array toJsonArray(const std::vector<Record>& records) {
  boost::json::array out;
  out.reserve(records.size());
  for (const auto& record : records) out.emplace_back(toJson(record));
  return out;
}

// Elements of `value` read with `read`; anything but an array reads as an empty list.
template <class Record>
std::vector<Record> listFromJson(const boost::json::value& value,
                                 Record (*read)(const boost::json::value&)) {
  std::vector<Record> out;
  if (const auto* array = value.if_array()) {
    out.reserve(array->size());
    for (const auto& element : *array) out.push_back(read(element));
  }
  return out;
}

}  // namespace qv::accounting
