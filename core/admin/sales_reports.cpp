/*
 * Turns the stored JSON list of sales into a flat in-memory snapshot, then computes the report
 * views from it as JSON. A builder copies every text it keeps into the snapshot's own memory, so
 * the parsed JSON can go once a page has been added. The cache holds one builder between openings:
 * new sales go in front, older pages at the end, and a change stamp decides whether what was read
 * still holds. A small order record beside the list tells how much of its tail is in time order,
 * which lets a view stop reading once its period is covered. Views refer to sales by their index
 * in the snapshot, so putting sales in front makes earlier indices stale. A store is opened first
 * and covered afterwards, since covering does nothing on a cache that is not open.
 */
#include "core/admin/sales_reports.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>
#include <utility>

#include "core/export/export.h"
#include "core/platform/calendar.h"
#include "core/platform/stored_object.h"
#include "core/pos/rounding.h"
#include "core/storage/record_store.h"

namespace qv::admin::reports {

namespace json = boost::json;

namespace {

constexpr int64_t kDayMs = 86'400'000;
constexpr double kTallestBarPx = 80;
constexpr double kShortestBarPx = 4;
// Applies while the search box is empty; a search lists every match.
constexpr size_t kRecentInvoices = 10;
constexpr size_t kTopBars = 10;
const char* const kDefaultSymbol = "\u20B9";
const char* const kDash = "\u2014";

// Returns a view into `s`, so the text behind it has to outlive the result.
std::string_view trimmed(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\n\r\f\v";
  const size_t first = s.find_first_not_of(kBlanks);
  // A text of blanks alone has no first character to cut from; without this return, `substr` would
  // throw on `npos`.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// Lower case for the search: ASCII and the Latin-1 capitals (À–Þ but ×) in UTF-8. It keeps
// a text's length: `s` lowered is written at `out`, which may be `s` itself.
void putLower(char* out, std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < s.size()) {
      // In UTF-8 these letters are 0xC3 plus a second byte: 0x80 to 0x9E are the capitals, 0x97
      // among them is ×. É is C3 89 and becomes C3 A9. The second byte is read before anything is
      // written at its place, and `++i` steps over it so that it is not looked at again as a
      // character of its own.
      const auto next = static_cast<unsigned char>(s[i + 1]);
      out[i] = s[i];
      out[i + 1] = static_cast<char>(next >= 0x80 && next <= 0x9E && next != 0x97 ? next + 0x20 : next);
      ++i;
    } else {
      out[i] = s[i];
    }
  }
}

// Lowers its own copy in place, which `putLower` allows because the length does not change.
std::string lowered(std::string_view s) {
  std::string out(s);
  putLower(out.data(), out);
  return out;
}

// Searchable texts are joined by a byte no trimmed term holds, so no match spans two fields.
constexpr char kFieldBreak = '\x01';

// The view points into the JSON value; a member of another type reads as an empty text, not as an
// error.
std::string_view textOf(const json::value& v) {
  return v.is_string() ? std::string_view(v.get_string()) : std::string_view();
}

// A member that yields no number counts as 0, so one bad field does not drop the sale from the
// sums.
double numberIn(const json::value& v) { return platform::numberOf(&v).value_or(0); }

// Days since the epoch for a calendar date taken as if it were UTC. Because the time zone plays no
// part, subtracting two of these gives whole calendar days even across a change of clocks.
int64_t dayNumber(int year, int month, int day) {
  return platform::epochMillisOf(year, month, day) / kDayMs;
}

// Epoch milliseconds of a local wall time: the offset at a first guess, then at the answer,
// which is how the page's Date resolves local times.
int64_t localToEpoch(const platform::Clock& clock, int year, int month, int day, int hour = 0, int minute = 0,
                     int second = 0, int millis = 0) {
  // The wall time is first read as if it were UTC. At UTC+5:30, 10:00 local starts as 10:00 UTC;
  // the offset found there leads to 04:30 UTC, and the offset looked up again at 04:30 gives the
  // answer. The second lookup matters near a change of clocks, where the offset at the guess may
  // differ from the one at the true instant.
  const int64_t wall = platform::epochMillisOf(year, month, day, hour, minute, second, millis);
  // The offset is the local fields read as UTC minus the instant itself: 19,800,000 ms at
  // UTC+5:30, negative west of Greenwich.
  const auto offsetAt = [&](int64_t instant) {
    const auto l = clock.toLocal(instant);
    return platform::epochMillisOf(l.year, l.month, l.day, l.hour, l.minute, l.second, l.millisecond) - instant;
  };
  return wall - offsetAt(wall - offsetAt(wall));
}

// Takes exactly `count` digits. `i` and `out` change on success alone, so after a failure the
// caller's position is still the start of the number.
bool readDigits(std::string_view s, size_t& i, size_t count, int& out) {
  if (i + count > s.size()) return false;
  int value = 0;
  for (size_t k = 0; k < count; ++k) {
    const char c = s[i + k];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = value;
  i += count;
  return true;
}

// The instant of an ISO-8601 text: YYYY-MM-DD (UTC), or with THH:MM[:SS[.fff]] and Z, an
// offset, or nothing (local time).
std::optional<int64_t> parseIso(std::string_view s, const platform::Clock* clock) {
  size_t i = 0;
  int year, month, day, hour = 0, minute = 0, second = 0, millis = 0;
  // The order of the tests carries the parse: each `s[i++]` consumes its separator, and the bounds
  // test before it stops the short-circuit chain at the end of the text.
  if (!readDigits(s, i, 4, year) || i >= s.size() || s[i++] != '-' || !readDigits(s, i, 2, month) ||
      i >= s.size() || s[i++] != '-' || !readDigits(s, i, 2, day)) {
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  // A bare date means midnight UTC, while a date with a time but no zone means local time; this is
  // the rule of JavaScript's Date as well.
  if (i == s.size()) return platform::epochMillisOf(year, month, day);
  if (s[i] != 'T' && s[i] != 't' && s[i] != ' ') return std::nullopt;
  ++i;
  if (!readDigits(s, i, 2, hour) || i >= s.size() || s[i++] != ':' || !readDigits(s, i, 2, minute)) return std::nullopt;
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (!readDigits(s, i, 2, second)) return std::nullopt;
    if (i < s.size() && s[i] == '.') {
      ++i;
      const size_t start = i;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
      if (i == start) return std::nullopt;
      // Milliseconds are the first three digits, padded on the right and cut, not rounded: ".5"
      // becomes "500", ".12" becomes "1200" and then "120", and ".1239" gives 123.
      const std::string fraction = std::string(s.substr(start, std::min<size_t>(3, i - start))) + "00";
      millis = std::stoi(fraction.substr(0, 3));
    }
  }
  // Hour 24 is accepted as exactly 24:00:00.000, the midnight that ends the day.
  if (hour > 24 || minute > 59 || second > 59 || (hour == 24 && (minute || second || millis))) return std::nullopt;
  if (i == s.size()) {
    // With no clock there is no zone to resolve a local time in. Callers that pass null rely on
    // this to get answers that do not depend on the zone.
    if (!clock) return std::nullopt;
    return localToEpoch(*clock, year, month, day, hour, minute, second, millis);
  }
  int64_t offsetMs = 0;
  if (s[i] == 'Z' || s[i] == 'z') {
    ++i;
  } else if (s[i] == '+' || s[i] == '-') {
    const int sign = s[i++] == '-' ? -1 : 1;
    int oh, om;
    if (!readDigits(s, i, 2, oh)) return std::nullopt;
    if (i < s.size() && s[i] == ':') ++i;
    if (!readDigits(s, i, 2, om) || oh > 23 || om > 59) return std::nullopt;
    // The offset is what local time is ahead of UTC, hence subtracted below: "+05:30" and "+0530"
    // both give 19,800,000 ms, so 10:00 there is 04:30 UTC.
    offsetMs = sign * (oh * 3'600'000LL + om * 60'000LL);
  } else {
    return std::nullopt;
  }
  // Anything left after the zone makes the whole text invalid.
  if (i != s.size()) return std::nullopt;
  return platform::epochMillisOf(year, month, day, hour, minute, second, millis) - offsetMs;
}

// The instant of a stored sale read without a zone: what the order kept beside the list goes
// by, the same in every zone.
std::optional<int64_t> storedInstant(const json::value& sale) {
  // Yields nothing for an element that is no object, a `created_at` that is no string, or a time
  // without a zone. Any of these ends the sorted run in `extendInFront`.
  const auto* o = sale.if_object();
  const auto* at = o ? o->if_contains("created_at") : nullptr;
  return at && at->is_string() ? parseIso(std::string_view(at->get_string()), nullptr) : std::nullopt;
}

// Both integer kinds are needed: a `size_t` put into JSON is held unsigned, while the same number
// parsed back from text comes as signed. Fractional kinds are refused, as are unsigned values that
// an `int64_t` cannot hold.
std::optional<int64_t> wholeNumber(const json::value* v) {
  if (!v) return std::nullopt;
  if (const auto* i = v->if_int64()) return *i;
  if (const auto* u = v->if_uint64(); u && *u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(*u);
  return std::nullopt;
}

// The three members are the ones `salesOrderIn` checks; `newest` is written as null when there is
// none, since that reader treats a missing member as a broken record.
json::value orderJson(const SalesOrder& order) {
  return json::object{{"count", order.count},
                      {"sorted", order.sortedTail},
                      {"newest", order.newest ? json::value(*order.newest) : json::value(nullptr)}};
}

// The builder and `SnapshotCache::keeps` both pass the setting through here, so an empty setting
// compares equal to a snapshot made with the default symbol.
std::string symbolOf(std::string_view settingsSymbol) {
  return settingsSymbol.empty() ? kDefaultSymbol : std::string(settingsSymbol);
}

// Whether a member's name is `name`: compared at a length known when compiling, so without
// a call (a sale's every member is compared with up to a dozen names).
template <size_t N>
bool is(std::string_view key, const char (&name)[N]) {
  // `N` counts the literal's closing zero, hence `N - 1`. The size is compared first, so `memcmp`
  // does not run past a shorter key.
  return key.size() == N - 1 && std::memcmp(key.data(), name, N - 1) == 0;
}

// The sale's figures and texts, and its items (null when it has none). Members are read in
// one pass over the object: looked up one by one (small objects are searched member by member)
// they were most of a snapshot's time.
ReportSale saleFrom(const json::object& o, const platform::Clock& clock, const json::array*& items) {
  // The texts set here still point into `o`; `eachSale` replaces them with copies before the sale
  // is stored.
  ReportSale sale;
  items = nullptr;
  for (const auto& member : o) {
    const std::string_view key = member.key();
    const json::value& v = member.value();
    if (is(key, "invoice_number")) sale.invoice_number = textOf(v);
    else if (is(key, "created_at")) sale.created_at = textOf(v);
    else if (is(key, "total")) sale.total = numberIn(v);
    else if (is(key, "subtotal")) sale.subtotal = numberIn(v);
    else if (is(key, "tax_amount")) sale.tax_amount = numberIn(v);
    else if (is(key, "tax_rate")) sale.tax_rate = numberIn(v);
    else if (is(key, "total_qty")) sale.total_qty = numberIn(v);
    else if (is(key, "received")) sale.received = numberIn(v);
    else if (is(key, "balance")) sale.balance = platform::numberOf(&v);
    else if (is(key, "tax_enabled")) sale.tax_enabled = v.is_bool() && v.get_bool();
    else if (is(key, "payment_mode")) sale.payment_mode = textOf(v);
    else if (is(key, "items") && v.is_array()) items = &v.get_array();
    else if (is(key, "customer") && v.is_object()) {
      for (const auto& field : v.get_object()) {
        const std::string_view name = field.key();
        if (is(name, "name")) sale.name = textOf(field.value());
        else if (is(name, "phone")) sale.phone = textOf(field.value());
        else if (is(name, "address")) sale.address = textOf(field.value());
      }
    }
  }
  // Done after the loop because members can come in any order. `local` and `localDay` are filled
  // in just when the time could be parsed, so readers have to check `at` first.
  sale.at = parseIso(sale.created_at, &clock);
  if (sale.at) {
    sale.local = clock.toLocal(*sale.at);
    sale.localDay = dayNumber(sale.local.year, sale.local.month, sale.local.day);
  }
  return sale;
}

// Like `saleFrom`, it returns views into the JSON object, which `eachSale` then replaces with kept
// copies. Members that are absent leave the line's defaults.
ReportLine lineFrom(const json::object& o) {
  ReportLine line;
  for (const auto& member : o) {
    const std::string_view key = member.key();
    if (is(key, "name")) line.name = textOf(member.value());
    else if (is(key, "sku")) line.sku = textOf(member.value());
    else if (is(key, "icon")) line.icon = textOf(member.value());
    else if (is(key, "price")) line.price = numberIn(member.value());
    else if (is(key, "quantity")) line.quantity = numberIn(member.value());
  }
  return line;
}

// The sale's searchable texts: invoice number, customer name and phone, each line's name and SKU.
template <class Put>
void eachSearchable(const ReportSale& sale, std::span<const ReportLine> lines, Put put) {
  // `eachSale` runs this twice, first to measure and then to write. Both passes must see the same
  // texts in the same order, or the buffer would not fit; a new searchable field belongs here and
  // nowhere else.
  put(sale.invoice_number);
  put(sale.name);
  put(sale.phone);
  for (const ReportLine& line : lines) {
    put(line.name);
    put(line.sku);
  }
}

struct Today {
  platform::LocalDateTime local;
  int64_t day = 0;  // local day number
};

// The clock is read once, so the date and the day number cannot fall on two sides of midnight.
Today today(const platform::Clock& clock) {
  Today t;
  t.local = clock.toLocal(clock.nowMillis());
  t.day = dayNumber(t.local.year, t.local.month, t.local.day);
  return t;
}

// Modes are compared exactly. A sale paid in some other way adds to the revenue but to neither
// `cash` nor `upi`, so those two may sum to less than the revenue.
void addTo(PeriodFigures& f, const ReportSale& sale) {
  ++f.invoices;
  f.revenue += sale.total;
  if (sale.payment_mode == "Cash") f.cash += sale.total;
  if (sale.payment_mode == "UPI") f.upi += sale.total;
  f.tax += sale.tax_amount;
  f.items += sale.total_qty;
}

// Looked up by weekday number, Sunday being 0.
const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Year has its twelve month bars made before this is called, so the last branch stands for Month.
size_t dayBarCount(Period period) { return period == Period::Today ? 1 : period == Period::Week ? 7 : 30; }

// Bars run from oldest to newest, today last. `overview` finds a sale's bar by its distance from
// the end and so depends on this order.
std::vector<Bar> emptyBars(Period period, const Today& now) {
  std::vector<Bar> bars;
  if (period == Period::Year) {
    for (const char* m : kMonths) bars.push_back({m, 0});
    return bars;
  }
  const size_t n = dayBarCount(period);
  for (size_t i = 0; i < n; ++i) {
    // With 7 bars, i = 0 lies six days back and i = 6 is today. The day number times a day's
    // length, read at offset 0, gives back the calendar date with no zone applied a second time.
    const auto date = platform::localDateTimeAt((now.day - static_cast<int64_t>(n - 1 - i)) * kDayMs, 0);
    char label[8];
    std::snprintf(label, sizeof label, "%02d", date.day);
    bars.push_back({n <= 7 ? kWeekdays[date.weekday] : label, 0});
  }
  return bars;
}

// ---- name collation: symbols, then digits, then letters (accents and case as tie-breaks) ----

// Latin-1 letters U+00C0–U+00FF folded to their base letter ('\0' for × and ÷).
constexpr std::string_view kLatin1Base = "aaaaaaaceeeeiiiidnooooo\0ouuuuytsaaaaaaaceeeeiiiidnooooo\0ouuuuyty";

// The weights of a whole name are compared before any tie-break, so an accent or a capital decides
// just between names whose base letters all agree.
struct NameKey {
  std::vector<uint32_t> primary;  // class << 24 | base
  std::vector<uint8_t> secondary;  // accent (raw code) then case: lower before upper
};

// Decodes the UTF-8 text one code point at a time and gives each one weight and one tie value, so
// both vectors have the same length.
NameKey nameKey(std::string_view s) {
  NameKey key;
  for (size_t i = 0; i < s.size();) {
    uint32_t cp = static_cast<unsigned char>(s[i]);
    size_t len = cp < 0x80 ? 1 : (cp >> 5) == 6 ? 2 : (cp >> 4) == 14 ? 3 : 4;
    if (len > 1) {
      // Clears the length marks of the lead byte: the mask is 0x1F, 0x0F or 0x07 for 2, 3 or 4
      // bytes. é is C3 A9: 3 shifted by 6, with 0x29 added, makes 0xE9. The bound in the loop
      // below stops a sequence cut off at the end of the text.
      cp &= 0x3F >> (len - 1);
      for (size_t k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    i += len;
    uint32_t weight;
    uint8_t tie = 0;
    if (cp >= '0' && cp <= '9') {
      // Digits are weighed one by one, not as numbers, so "10" sorts before "9".
      weight = (1u << 24) | cp;
    } else if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z')) {
      // The class in the top byte outranks the letter, and `| 0x20` gives both cases one weight.
      // The tie value then puts "a" before "A".
      weight = (2u << 24) | (cp | 0x20);
      tie = cp <= 'Z' ? 1 : 0;
    } else if (cp >= 0xC0 && cp <= 0xFF && kLatin1Base[cp - 0xC0] != '\0') {
      weight = (2u << 24) | static_cast<uint32_t>(kLatin1Base[cp - 0xC0]);
      // Starting at 2 keeps accented letters behind both plain cases (0 and 1) when the base
      // letters are equal.
      tie = static_cast<uint8_t>(2 + (cp & 0x1F));
    } else if (cp < 0x80 || (cp >= 0x80 && cp < 0xC0)) {
      weight = cp;  // blanks, punctuation, symbols
    } else {
      // A decoded code point needs at most 21 bits, so it cannot spill into the class in the top
      // byte.
      weight = (3u << 24) | cp;  // other scripts after Latin
    }
    key.primary.push_back(weight);
    key.secondary.push_back(tie);
  }
  return key;
}

// Vectors compare element by element with a prefix first, so "cafe" comes before "cafes" whatever
// its accents.
bool nameBefore(const NameKey& a, const NameKey& b) {
  if (a.primary != b.primary) return a.primary < b.primary;
  return a.secondary < b.secondary;
}

// Two passes, because a bar's height is relative to the largest value of the set.
json::array barsJson(const std::vector<Bar>& bars) {
  double largest = 0;
  for (const auto& b : bars) largest = std::max(largest, b.value);
  json::array out;
  for (const auto& b : bars) {
    out.push_back(json::object{{"label", b.label}, {"value", b.value}, {"height", barHeight(b.value, largest)}});
  }
  return out;
}

json::object card(std::string_view label, std::string value, std::string sub = {}, bool accent = false) {
  return {{"label", label}, {"value", std::move(value)}, {"sub", std::move(sub)}, {"accent", accent}};
}

json::object summaryRow(std::string_view label, std::string value, bool strong = false) {
  return {{"label", label}, {"value", std::move(value)}, {"strong", strong}};
}

// Every mode but "Cash" gets the accent tone, an empty or unknown one included.
std::string modeTone(std::string_view mode) { return mode == "Cash" ? "success" : "accent"; }

// 5 January 2025 as "5/1/2025".
std::string shortDate(const ReportSale& sale) {
  // The words JavaScript prints for a date it cannot parse. `dateTimeText` answers the same case
  // with an empty text.
  if (!sale.at) return "Invalid Date";
  char text[24];
  std::snprintf(text, sizeof text, "%d/%d/%d", sale.local.day, sale.local.month, sale.local.year);
  return text;
}

// Callers pass the search as typed, not the trimmed and lowered term, so the message shows the
// user's own spelling.
std::string noMatch(std::string_view what, std::string_view search) {
  return "No " + std::string(what) + " match \u201C" + std::string(search) + "\u201D.";
}

// Trimming removes the space left over when the icon or the name is empty. The joined text is a
// temporary, so the trimmed view has to be copied before the statement ends.
std::string iconName(const ProductRow& row) {
  return std::string(trimmed(row.icon + " " + row.name));
}

// Percent of a whole, as Math.round does it (halves up).
long roundedPercent(double part, double whole) { return std::lround(std::floor(part / whole * 100 + 0.5)); }

}  // namespace

// Keys match exactly, in lower case, and mirror `periodKey`: a key added in one place is needed in
// the other.
std::optional<Period> periodFromKey(std::string_view key) {
  if (key == "today") return Period::Today;
  if (key == "week") return Period::Week;
  if (key == "month") return Period::Month;
  if (key == "year") return Period::Year;
  return std::nullopt;
}

std::optional<ProductSort> productSortFromKey(std::string_view key) {
  if (key == "revenue") return ProductSort::Revenue;
  if (key == "qty") return ProductSort::Qty;
  if (key == "name") return ProductSort::Name;
  return std::nullopt;
}

std::string_view periodKey(Period period) {
  switch (period) {
    case Period::Today: return "today";
    case Period::Week: return "week";
    case Period::Month: return "month";
    case Period::Year: return "year";
  }
  // Reached just for a value outside the enumeration, which a cast could produce.
  return "week";
}

std::string periodLabel(Period period) {
  std::string label(periodKey(period));
  // Lowers the first letter's code by 32, its ASCII capital: "week" gives "Week". This relies on
  // the keys being non-empty and starting with a small ASCII letter.
  label[0] = static_cast<char>(label[0] - 32);
  return label;
}

// With no clock passed, a time without a zone gives no instant; a bare date still does, as UTC
// midnight.
std::optional<int64_t> parseInstant(std::string_view text) { return parseIso(text, nullptr); }

namespace {
// `order` with `count` sales put in front of its list, whose instants (read without a zone)
// `instantAt` gives by place. Only a run that reaches the front of the list goes on into them.
template <class InstantAt>
void extendInFront(SalesOrder& order, size_t count, InstantAt instantAt) {
  // The run is counted from the back of the list. If it already broke somewhere inside the list,
  // nothing put in front can join it, and just the count grows.
  bool running = order.sortedTail == order.count;
  // Walks from the last new sale, the neighbour of the old list, to the first. If the list's
  // newest is 20 and the front holds 30, 25, then 25 and 30 both join. If the front holds 30, 10,
  // the 10 is older than 20 and stops the run, so the 30 is not tried either. Equal instants go on
  // with the run; a sale without an instant ends it.
  for (size_t i = count; running && i-- > 0;) {
    const std::optional<int64_t> at = instantAt(i);
    running = at && !(order.newest && *at < *order.newest);
    if (running) {
      order.newest = at;
      ++order.sortedTail;
    }
  }
  order.count += count;
}
}  // namespace

SalesOrder salesOrder(const json::array& stored) {
  SalesOrder order;  // an empty list's, which the whole list then goes in front of
  addInFront(order, stored);
  return order;
}

void addInFront(SalesOrder& order, const json::array& front) {
  extendInFront(order, front.size(), [&](size_t i) { return storedInstant(front[i]); });
}

// Gives an order just when the whole record is sound. Callers take "none" to mean that the list
// has to be read in full, so a damaged record costs time, not correctness.
std::optional<SalesOrder> salesOrderIn(const json::value& summary) {
  const auto* o = summary.if_object();
  const auto* member = o ? o->if_contains("order") : nullptr;
  const auto* order = member ? member->if_object() : nullptr;
  if (!order) return std::nullopt;
  const auto count = wholeNumber(order->if_contains("count"));
  const auto sorted = wholeNumber(order->if_contains("sorted"));
  const auto* newest = order->if_contains("newest");
  // `newest` has to be present but may be null. A run longer than the list is refused, since a
  // start worked out from it would be meaningless.
  if (!count || !sorted || *count < 0 || *sorted < 0 || *sorted > *count || !newest) return std::nullopt;
  SalesOrder out{static_cast<size_t>(*count), static_cast<size_t>(*sorted), wholeNumber(newest)};
  // Tells a null, which is a valid "no newest", from a value of the wrong type, which spoils the
  // record.
  if (!newest->is_null() && !out.newest) return std::nullopt;
  return out;
}

// Wraps both functions of a summarizer so that the summary also carries the order. A summary that
// is not a JSON object passes through without one.
storage::RecordStore::ListSummarizer withSalesOrder(storage::RecordStore::ListSummarizer summarizer) {
  auto of = [of = std::move(summarizer.of)](const json::array& stored) {
    json::value summary = of(stored);
    if (auto* o = summary.if_object()) (*o)["order"] = orderJson(salesOrder(stored));
    return summary;
  };
  auto addFront = [add = std::move(summarizer.addFront)](json::value& summary, const json::array& front) {
    // Read before the wrapped `add` runs, so nothing it does to the summary can lose the old
    // order. The object is looked up again after it, as `add` may have replaced the value.
    std::optional<SalesOrder> order = salesOrderIn(summary);
    add(summary, front);
    auto* o = summary.if_object();
    if (!o) return;
    if (!order) {
      o->erase("order");  // a summary kept before the order was: none to carry
      return;
    }
    addInFront(*order, front);
    (*o)["order"] = orderJson(*order);
  };
  return {std::move(of), std::move(addFront)};
}

// Hands out memory by moving a pointer through large blocks; single pieces are not given back. The
// blocks stay where they are when `blocks_` grows, so views into them remain valid.
void* SnapshotMemory::allocate(size_t bytes, size_t align) {
  // Bytes to skip up to the next multiple of `align`: an address 5 past a multiple of 8 needs (8 -
  // 5) % 8 = 3. The outer remainder turns a full `align` into 0 for an address that is already
  // aligned.
  const size_t pad = (align - reinterpret_cast<uintptr_t>(next_) % align) % align;
  if (pad + bytes <= left_) {
    std::byte* at = next_ + pad;
    next_ = at + bytes;
    left_ -= pad + bytes;
    return at;
  }
  // Not zeroed: every byte handed out is written.
  if (bytes > kBlockBytes / 4) {  // a block of its own; the current one goes on being filled
    blocks_.emplace_back(new std::byte[bytes]);
    return blocks_.back().get();
  }
  blocks_.emplace_back(new std::byte[kBlockBytes]);
  // No padding is worked out here: a fresh byte array from `new` is aligned for any ordinary type.
  // What was left of the previous block stays unused, and since larger pieces take the branch
  // above, that is about a quarter of a block at worst.
  next_ = blocks_.back().get() + bytes;
  left_ = kBlockBytes - bytes;
  return blocks_.back().get();
}

// The copy has no closing zero, so it is for use with its length. Empty texts take no memory.
std::string_view SnapshotMemory::copy(std::string_view text) {
  if (text.empty()) return {};
  auto* at = static_cast<char*>(allocate(text.size(), 1));
  std::memcpy(at, text.data(), text.size());
  return {at, text.size()};
}

SnapshotBuilder::SnapshotBuilder(std::string_view settingsSymbol, const platform::Clock& clock, size_t expectedSales)
    : local_(clock) {
  snapshot_.symbol = symbolOf(settingsSymbol);
  snapshot_.sales.reserve(expectedSales);
}

std::string_view SnapshotBuilder::copied(std::string_view text) { return snapshot_.memory_.copy(text); }

// Gives equal texts one shared copy, for names, phones, modes and the like that recur across
// sales. The table holds views into the snapshot's memory, which is why the text is copied first
// and the copy, not the caller's view into the JSON, is remembered.
std::string_view SnapshotBuilder::kept(std::string_view text) {
  if (text.empty()) return {};
  if (const auto found = known_.find(text); found != known_.end()) return *found;
  const std::string_view copy = copied(text);
  // A shop whose texts hardly recur (every line named anew) would grow the table without
  // gain: past this many, new texts are copied without being remembered.
  constexpr size_t kKnownTexts = 1 << 16;
  if (known_.size() < kKnownTexts) known_.insert(copy);
  return copy;
}

// Converts stored values one after another and hands every finished sale to `put`. By then its
// texts, lines and search text all lie in the snapshot's memory and no longer refer to `stored`.
template <class Put>
void SnapshotBuilder::eachSale(std::span<const json::value> stored, Put put) {
  SnapshotMemory& memory = snapshot_.memory_;
  // Each sale's lines and search text are taken while its members are fresh in the cache: a
  // second pass over 100,000 sales reads them all from memory again.
  for (const auto& value : stored) {
    // Elements that are no object are dropped, so the snapshot can hold fewer sales than the list
    // has places. `keepOrder` checks for exactly that.
    if (!value.is_object()) continue;
    const json::array* items = nullptr;
    ReportSale sale = saleFrom(value.get_object(), local_, items);
    // Copied without asking the table: an invoice number or time seldom recurs, and would just
    // take up room among the remembered texts.
    sale.invoice_number = copied(sale.invoice_number);
    sale.created_at = copied(sale.created_at);
    sale.payment_mode = kept(sale.payment_mode);
    sale.name = kept(sale.name);
    sale.phone = kept(sale.phone);
    sale.address = kept(sale.address);
    if (items) {
      // Counted first because the lines go into one array of exact size, and non-object items are
      // skipped again when it is filled. Both tests have to agree.
      const auto count = static_cast<size_t>(
          std::count_if(items->begin(), items->end(), [](const json::value& item) { return item.is_object(); }));
      auto* lines = static_cast<ReportLine*>(memory.allocate(count * sizeof(ReportLine), alignof(ReportLine)));
      size_t at = 0;
      for (const auto& item : *items) {
        if (!item.is_object()) continue;
        // The array is raw memory, so a line is constructed in its place; assigning to it would
        // treat those bytes as an existing object.
        ReportLine& line = *new (lines + at++) ReportLine(lineFrom(item.get_object()));
        line.name = kept(line.name);
        line.sku = kept(line.sku);
        line.icon = kept(line.icon);
      }
      sale.items = std::span<const ReportLine>(lines, count);
    }
    size_t length = 0;
    // One is added per text and one taken off below, leaving room for the breaks between texts.
    // Lengths 5, 4 and 2 give 14, and 13 bytes hold 11 characters and 2 breaks. Three texts are
    // visited even for a sale without lines, so `length - 1` cannot wrap below zero.
    eachSearchable(sale, sale.items, [&](std::string_view text) { length += text.size() + 1; });
    char* hay = static_cast<char*>(memory.allocate(length - 1, 1));
    size_t at = 0;
    eachSearchable(sale, sale.items, [&](std::string_view text) {
      // No break is written while nothing precedes it, so empty texts at the start leave the
      // result shorter than the buffer. That is why the view below uses `at` and not the measured
      // length.
      if (at > 0) hay[at++] = kFieldBreak;
      putLower(hay + at, text);
      at += text.size();
    });
    sale.haystack = std::string_view(hay, at);
    put(sale);
  }
}

// Appends, so sales already in the snapshot keep their indices.
void SnapshotBuilder::add(std::span<const json::value> stored) {
  eachSale(stored, [&](const ReportSale& sale) { snapshot_.sales.push_back(sale); });
}

void SnapshotBuilder::addFront(std::span<const json::value> stored) {
  // Collected apart and inserted in one go, which moves the existing sales once and not once per
  // new sale. Their indices all rise by the number added.
  std::vector<ReportSale> front;
  front.reserve(stored.size());
  eachSale(stored, [&](const ReportSale& sale) { front.push_back(sale); });
  auto& sales = snapshot_.sales;
  // A little room to spare for the next sales, not the table doubled (25 MB at 100,000 sales).
  if (sales.capacity() < sales.size() + front.size()) sales.reserve(sales.size() + front.size() + 512);
  sales.insert(sales.begin(), front.begin(), front.end());
}

// Gives the snapshot and its memory away, hence callable just on a builder that is being
// discarded.
SalesSnapshot SnapshotBuilder::finish() && { return std::move(snapshot_); }

// Builds a snapshot of the whole list in one go, without the cache.
SalesSnapshot SalesSnapshot::from(std::shared_ptr<const json::value> stored, std::string_view settingsSymbol,
                                  const platform::Clock& clock) {
  // Null, or JSON that is no array, gives a snapshot without sales that still has its currency
  // symbol.
  if (!stored || !stored->is_array()) return SnapshotBuilder(settingsSymbol, clock).finish();
  const json::array& list = stored->get_array();
  SnapshotBuilder builder(settingsSymbol, clock, list.size());
  builder.add(std::span<const json::value>(list.data(), list.size()));
  return std::move(builder).finish();
}

// Whether the kept sales were built under the same conditions: the same clock object, the same
// symbol, and local times that still hold. This says nothing about the list itself, which the
// stamp or the parse answers.
bool SnapshotCache::keeps(std::string_view settingsSymbol, const platform::Clock& clock) const {
  return builder_ && clock_ == &clock && builder_->snapshot().symbol == symbolOf(settingsSymbol) &&
         local_->unchanged();
}

void SnapshotCache::startBuilding(std::string_view settingsSymbol, const platform::Clock& clock,
                                  size_t expectedSales) {
  // Closed first, as indices held by a view mean nothing once the builder is replaced. Clearing
  // `stamp_` and `parse_` keeps either way of opening from taking the fresh, empty builder for a
  // current one.
  open_ = false;
  builder_.reset();  // before the clock it holds
  parse_.reset();
  stamp_.reset();
  read_ = 0;
  whole_ = false;
  sortedFrom_.reset();
  lastAt_.reset();
  local_ = std::make_unique<platform::LocalTimes>(clock);
  clock_ = &clock;
  // The new builder works on the `LocalTimes` made just above, which therefore has to exist first.
  builder_.emplace(settingsSymbol, *local_, expectedSales);
}

SnapshotCache::Progress SnapshotCache::follow(storage::RecordStore& store, std::string_view key, uint64_t stamp,
                                              std::string_view settingsSymbol, const platform::Clock& clock,
                                              size_t pageSales, bool sized,
                                              const std::function<bool()>& another) {
  Progress progress;
  // A snapshot built from an already parsed value has no stamp, so it is not taken as current here
  // and a new start follows.
  bool current = stamp_ && keeps(settingsSymbol, clock);
  if (current && *stamp_ != stamp) {
    // Sales recorded since: the newest rows alone, put in front; the rows read before are
    // `front` further on.
    const std::optional<size_t> front = store.frontAdditionsSince(key, *stamp_);
    // The additions count just when the store can number them and the page returned has exactly
    // that many rows. Otherwise the rows already read cannot be placed and everything is read
    // anew.
    const auto page = front ? store.readPage(key, 0, *front) : std::nullopt;
    current = page && page->size() == *front;
    if (current) {
      builder_->addFront(std::span<const json::value>(page->data(), page->size()));
      // Old rows moved back by the number added, so the next page must start later: with 200 read
      // and 3 new in front, reading goes on at 203.
      read_ += *front;
      progress.added = *front;
    }
  }
  // Counting the elements is asked for when the whole list is about to be read, to reserve the
  // table once.
  if (!current) startBuilding(settingsSymbol, clock, sized ? store.countElements(key) : 0);
  stamp_ = stamp;
  // A page of 0 would not advance and would not count as short, so the loop below could not reach
  // the end of the list.
  const size_t asked = std::max<size_t>(pageSales, 1);
  // `another` may use up a turn when asked, so it is asked just while there is something left to
  // read.
  while (!whole_ && another()) {
    const auto page = store.readPage(key, read_, asked);
    progress.read = true;
    // Nothing read although something is stored. Starting again leaves `stamp_` empty, and that is
    // what makes the next opening try once more.
    if (!page && store.hasStored(key)) {
      // Unreadable: no sales, as a whole read finds; the next opening reads again.
      startBuilding(settingsSymbol, clock, 0);
      whole_ = true;
      break;
    }
    if (page) {
      builder_->add(std::span<const json::value>(page->data(), page->size()));
      read_ += page->size();
      // The time of the furthest row read so far, against which `covers` measures a period. It is
      // empty when that row has no instant.
      if (!page->empty()) lastAt_ = storedInstant(page->back());
    }
    // A short page marks the end. A list of 400 read by 200 takes a third, empty page to learn
    // this; a list that is not stored at all is whole at once.
    whole_ = !page || page->size() < asked;
    if (whole_) keepOrder(store, key, stamp);
  }
  progress.ready = whole_;
  return progress;
}

// Adds the order to a kept summary that lacks one, worked out from the sales now in memory, so
// that later openings can stop early without reading the list again.
void SnapshotCache::keepOrder(storage::RecordStore& store, std::string_view key, uint64_t stamp) {
  const std::vector<ReportSale>& sales = builder_->snapshot().sales;
  if (sales.size() != read_) return;  // elements that are no sale: their places are not known here
  store.amendKeptSummary(key, stamp, [&](json::value& summary) {
    auto* members = summary.if_object();
    // An order already present is left as it is.
    if (!members || salesOrderIn(summary)) return;
    SalesOrder order;
    // Parsed without a clock, the same rule as `storedInstant`, so that an order made here equals
    // one made from the stored list.
    extendInFront(order, sales.size(), [&](size_t i) { return parseIso(sales[i].created_at, nullptr); });
    (*members)["order"] = orderJson(order);
  });
}

SnapshotCache::Opened SnapshotCache::open(storage::RecordStore& store, std::string_view key,
                                          std::string_view settingsSymbol, const platform::Clock& clock,
                                          size_t pageSales) {
  // Taken before the read: a change after it changes the stamp, so it can only cause a miss.
  const std::optional<uint64_t> stamp = store.changeStamp(key);
  // Without a stamp, changes cannot be followed page by page; the whole value is read and
  // recognised by its identity instead.
  if (!stamp) return open(store.readJson(key), settingsSymbol, clock);
  // In time order, each view reads what its period needs (`cover`); else the whole list now.
  const std::optional<size_t> ordered = sortedFrom(store, key);
  // With a known order no page is read here: just the front additions, or a new start. Without
  // one, `another` stays true and the loop runs to the end of the list.
  const Progress progress =
      follow(store, key, *stamp, settingsSymbol, clock, pageSales, !ordered, [&] { return !ordered; });
  // Set after `follow`, because a new start inside it clears both `sortedFrom_` and `open_`.
  sortedFrom_ = ordered;
  open_ = true;
  return {builder_->snapshot(), progress.read, progress.added};
}

// Whether the rows read suffice for a period starting at `since`; no `since` asks for the whole
// list. If the sorted run begins at place 3, at least 4 rows must be read, and the last of them
// must be older than `since`. A sale exactly at `since` is not enough, as the next one may have
// the same time.
bool SnapshotCache::covers(std::optional<int64_t> since) const {
  if (whole_) return true;
  // Every sale after the last one read is no newer than it, once that one is in the run.
  return since && sortedFrom_ && read_ > *sortedFrom_ && lastAt_ && *lastAt_ < *since;
}

// Nothing, when the summary is missing or holds no sound order; `open` then reads everything.
std::optional<size_t> SnapshotCache::sortedFrom(storage::RecordStore& store, std::string_view key) {
  const auto summary = store.keptSummary(key);
  const auto order = summary ? salesOrderIn(*summary) : std::nullopt;
  return order ? std::optional<size_t>(order->sortedFrom()) : std::nullopt;
}

// Reads on until the open snapshot reaches back to `since`. Without a stamp it leaves the snapshot
// as it is.
void SnapshotCache::cover(storage::RecordStore& store, std::string_view key, std::optional<int64_t> since,
                          size_t firstPageSales) {
  if (!open_ || covers(since)) return;
  const std::optional<uint64_t> stamp = store.changeStamp(key);
  if (!stamp) return;
  const std::string symbol = builder_->snapshot().symbol;  // outlives a new start
  // The list changed since it was opened. `another` answers false, so this takes in the new front
  // rows or starts over but reads no further page; the start of the run is then looked up again,
  // since new rows shift it.
  if (stamp != stamp_) {
    follow(store, key, *stamp, symbol, *clock_, kPageSales, false, [] { return false; });
    sortedFrom_ = sortedFrom(store, key);
  }
  // Small pages first: a recent period is often a page or two further on.
  for (size_t pageSales = std::max<size_t>(firstPageSales, 1); !covers(since);
       pageSales = std::min(pageSales * 2, kPageSales)) {
    bool first = true;
    // One page per call, so that `covers` is asked between pages. Sizes double up to `kPageSales`,
    // for instance 50, 100, 200, and the loop ends at the latest when the whole list has been
    // read.
    follow(store, key, *stamp, symbol, *clock_, pageSales, false, [&] { return std::exchange(first, false); });
  }
}

// Reads ahead in small steps before a view is opened. True means there is nothing more to do here:
// the list is whole, it has no stamp, or going on would disturb the open view.
bool SnapshotCache::prepare(storage::RecordStore& store, std::string_view key, std::string_view settingsSymbol,
                            const platform::Clock& clock, size_t pageSales, int64_t forMs) {
  const std::optional<uint64_t> stamp = store.changeStamp(key);
  if (!stamp) return true;
  // The open view's rows are indices into the snapshot: it only grows at its end meanwhile.
  if (open_ && (stamp != stamp_ || !keeps(settingsSymbol, clock))) return true;
  const int64_t until = clock.nowMillis() + forMs;
  // The first page is read whatever the time budget, so repeated calls make progress even with
  // `forMs` at 0. The clock is consulted from the second page on.
  bool first = true;
  const auto another = [&] { return std::exchange(first, false) || clock.nowMillis() < until; };
  if (read_ == 0 && !whole_) {
    // A first step: one short page, whatever the time (see kPrepareFirstSales).
    const auto once = [&] { return std::exchange(first, false); };
    return follow(store, key, *stamp, settingsSymbol, clock, std::min(pageSales, kPrepareFirstSales), false, once).ready;
  }
  return follow(store, key, *stamp, settingsSymbol, clock, pageSales, false, another).ready;
}

SnapshotCache::Opened SnapshotCache::open(std::shared_ptr<const json::value> stored, std::string_view settingsSymbol,
                                          const platform::Clock& clock) {
  // The parsed value is recognised by its address. `parse_` is held weakly, so the cache does not
  // keep the JSON alive; once expired it locks to null, which the test on `stored` keeps from
  // matching.
  const bool current = stored && parse_.lock() == stored && keeps(settingsSymbol, clock);
  if (!current) {
    const json::array* list = stored ? stored->if_array() : nullptr;
    startBuilding(settingsSymbol, clock, list ? list->size() : 0);
    if (list) builder_->add(std::span<const json::value>(list->data(), list->size()));
    // Set after `startBuilding`, which clears it. The stamp stays empty, so the paged way of
    // opening will not take this snapshot for its own.
    parse_ = stored;
    whole_ = true;
  }
  open_ = true;
  return {builder_->snapshot(), !current, 0};
}

// All four periods end at the same point, one day after the local midnight that began today, and
// differ in their start. Week is today and the six days before it, matching its 7 bars.
PeriodBounds periodBounds(Period period, const platform::Clock& clock) {
  const auto now = clock.toLocal(clock.nowMillis());
  const int64_t midnight = localToEpoch(clock, now.year, now.month, now.day);
  PeriodBounds b{midnight, midnight + kDayMs};
  switch (period) {
    case Period::Today: break;
    case Period::Week: b.start = midnight - 6 * kDayMs; break;
    case Period::Month: b.start = localToEpoch(clock, now.year, now.month, 1); break;
    case Period::Year: b.start = localToEpoch(clock, now.year, 1, 1); break;
  }
  return b;
}

int barHeight(double value, double largest) {
  // Written this way round so that NaN gets no bar either, along with zero and negative values.
  if (!(value > 0)) return 0;
  // With a largest value of 200, a value of 50 gets 20 px; a value of 1 would round to 0 and is
  // raised to the 4 px minimum. The floor of 1 under `largest` avoids dividing by zero and keeps
  // tiny totals from filling the chart: 0.5 alone gets 40 px.
  const double px = std::floor(value / std::max(largest, 1.0) * kTallestBarPx + 0.5);
  return static_cast<int>(std::max(px, kShortestBarPx));
}

// One pass fills the bars, the figures and the list of matching sales, which stays in snapshot
// order.
Overview overview(const SalesSnapshot& snapshot, Period period, const platform::Clock& clock) {
  const PeriodBounds bounds = periodBounds(period, clock);
  const Today now = today(clock);
  Overview o;
  o.bars = emptyBars(period, now);
  // Signed, because it is compared with and subtracted from day distances that may be negative.
  const auto n = static_cast<int64_t>(o.bars.size());
  for (size_t i = 0; i < snapshot.sales.size(); ++i) {
    const ReportSale& sale = snapshot.sales[i];
    // Tested ahead of the bounds: the month bars go by the local calendar year of a sale, not by
    // the period's limits.
    if (period == Period::Year && sale.at && sale.local.year == now.local.year) {
      o.bars[sale.local.month - 1].value += sale.total;
    }
    if (!bounds.contains(sale)) continue;
    o.invoices.push_back(i);
    addTo(o.figures, sale);
    if (period != Period::Year) {
      const int64_t back = now.day - sale.localDay;
      // The bar of today is the last one, `back` = 0. The range test keeps the index valid: on the
      // 31st, the 1st of the month is 30 days back, one more than the 30 bars reach.
      if (back >= 0 && back < n) o.bars[n - 1 - back].value += sale.total;
    }
  }
  return o;
}

// Collects the period's lines into one row per product, keyed by trimmed SKU, or by name where
// there is no SKU.
ProductAnalysis productAnalysis(const SalesSnapshot& snapshot, Period period, const platform::Clock& clock) {
  const PeriodBounds bounds = periodBounds(period, clock);
  ProductAnalysis a;
  // The keys are views into the snapshot's texts and not into `a.rows`, whose strings move as the
  // vector grows.
  std::unordered_map<std::string_view, size_t> rowOf;
  for (size_t i = 0; i < snapshot.sales.size(); ++i) {
    const ReportSale& sale = snapshot.sales[i];
    if (!bounds.contains(sale)) continue;
    a.invoices.push_back(i);
    addTo(a.figures, sale);
    for (const ReportLine& line : sale.items) {
      const std::string_view sku = trimmed(line.sku);
      const std::string_view key = sku.empty() ? std::string_view(line.name) : sku;
      auto [it, added] = rowOf.try_emplace(key, a.rows.size());
      // A product's texts come from the first line met in list order; later lines add just to its
      // numbers.
      if (added) a.rows.push_back({std::string(key), std::string(line.name), std::string(line.sku), std::string(line.icon), 0, 0, 0});
      ProductRow& row = a.rows[it->second];
      row.qty += line.quantity;
      // Rounded at every addition, so binary noise cannot build up over many lines.
      row.revenue = pos::roundMoney(row.revenue + line.amount());
      ++row.txCount;
    }
  }
  for (size_t r = 0; r < a.rows.size(); ++r) {
    const ProductRow& row = a.rows[r];
    a.units += row.qty;
    // Strictly greater, so on a tie the row met first stays on top. Both are indices into `rows`
    // and stay unset when there are none.
    if (!a.topSeller || row.qty > a.rows[*a.topSeller].qty) a.topSeller = r;
    if (!a.topRevenue || row.revenue > a.rows[*a.topRevenue].revenue) a.topRevenue = r;
  }
  return a;
}

// Returns row indices in order and leaves `rows` alone, so `topSeller` and `topRevenue` go on
// pointing at the right rows. Equal rows keep the order in which they were first met.
std::vector<size_t> sortedRows(const ProductAnalysis& a, ProductSort sort) {
  std::vector<size_t> order(a.rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto& rows = a.rows;
  switch (sort) {
    case ProductSort::Revenue:
      std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return rows[x].revenue > rows[y].revenue; });
      break;
    case ProductSort::Qty:
      std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return rows[x].qty > rows[y].qty; });
      break;
    case ProductSort::Name: {
      // The keys are made once per row, since a sort compares the same name many times. They are
      // looked up by row index and are not moved by the sort.
      std::vector<NameKey> keys;
      keys.reserve(rows.size());
      for (const auto& row : rows) keys.push_back(nameKey(row.name));
      std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return nameBefore(keys[x], keys[y]); });
      break;
    }
  }
  return order;
}

// Groups all sales by trimmed customer name, case included; sales without a name share the walk-in
// group. Contact details come from the first sale met for that name.
std::vector<CustomerGroup> customerGroups(const SalesSnapshot& snapshot) {
  std::vector<CustomerGroup> groups;
  std::unordered_map<std::string_view, size_t> groupOf;
  for (size_t i = 0; i < snapshot.sales.size(); ++i) {
    const ReportSale& sale = snapshot.sales[i];
    const std::string_view name = trimmed(sale.name);
    const std::string_view key = name.empty() ? CustomerGroup::kWalkInKey : name;
    auto [it, added] = groupOf.try_emplace(key, groups.size());
    if (added) groups.push_back({std::string(key), std::string(sale.name), std::string(sale.phone), std::string(sale.address), {}, 0, 0});
    CustomerGroup& g = groups[it->second];
    g.invoices.push_back(i);
    g.spent += sale.total;
    // A negative balance counts as nothing due and does not offset other sales: balances of 100
    // and -30 leave 100.
    g.due += std::max(sale.balance.value_or(0), 0.0);
  }
  // Has to come last, as sorting moves the groups away from the places noted in `groupOf`.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const CustomerGroup& a, const CustomerGroup& b) { return a.spent > b.spent; });
  return groups;
}

// ---- search ----

std::string searchTerm(std::string_view text) { return lowered(trimmed(text)); }

// `term` must come from `searchTerm`: the haystack was lowered when the snapshot was built, so a
// capital in the term would not be found. An empty term matches everything.
bool invoiceMatches(const ReportSale& sale, std::string_view term) {
  return term.empty() || sale.haystack.find(term) != std::string::npos;
}

bool productMatches(const ProductRow& row, std::string_view term) {
  return term.empty() || lowered(row.name).find(term) != std::string::npos ||
         lowered(row.sku).find(term) != std::string::npos;
}

bool groupMatches(const CustomerGroup& g, const SalesSnapshot& snapshot, std::string_view term) {
  if (term.empty() || lowered(g.name).find(term) != std::string::npos ||
      lowered(g.phone).find(term) != std::string::npos) {
    return true;
  }
  // Falls back to the invoices, so a customer is also found by an invoice number, by a product
  // bought, or by a phone number given on a later sale.
  return std::any_of(g.invoices.begin(), g.invoices.end(),
                     [&](size_t i) { return invoiceMatches(snapshot.sales[i], term); });
}

// ---- texts ----

std::string fixed(double value, int decimals) {
  if (!std::isfinite(value)) return exporting::numberText(value);
  // The digits are worked out without the sign, so negative values round as positive ones do. The
  // minus is put back at the end, unless the result is all zeros: -0.001 gives "0.00".
  double magnitude = std::fabs(value);
  // Fast path without printf: within 0.375 of an integer n, |value| × 10^d (off the exact
  // product by under 0.125 below 2^50) rounds to n whichever way ties go.
  if (decimals >= 0 && decimals <= 3) {
    const double scaled = magnitude * std::pow(10.0, decimals);
    const double n = std::nearbyint(scaled);
    if (scaled < 0x1p50 && std::fabs(scaled - n) < 0.375) {
      std::string digits = std::to_string(static_cast<int64_t>(n));
      // Ensures at least one digit before the point. 0.05 at 2 decimals is 5, padded to "005" and
      // then "0.05"; 12.3 is 1230 and becomes "12.30".
      if (digits.size() <= static_cast<size_t>(decimals)) digits.insert(0, decimals + 1 - digits.size(), '0');
      if (decimals > 0) digits.insert(digits.size() - decimals, 1, '.');
      return (value < 0 && n != 0 ? "-" : "") + digits;
    }
  }
  // An exact halfway case at d decimals is an odd multiple of 2^-(d+1); printf would round
  // it to even, the page away from zero.
  const double tieScale = std::ldexp(1.0, decimals + 1);
  const double scaled = magnitude * tieScale;
  if (scaled == std::floor(scaled) && std::fmod(scaled, 2.0) == 1.0 && magnitude < 1e15) {
    magnitude = std::nextafter(magnitude, std::numeric_limits<double>::infinity());
  }
  // Room for the largest double, which has 309 digits before the point.
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", decimals, magnitude);
  const bool zero = std::strtod(text, nullptr) == 0;
  return (value < 0 && !zero ? "-" : "") + std::string(text);
}

// Whole quantities are shown without decimals: 3 stays "3", while 2.25 at one decimal becomes
// "2.3".
std::string quantityText(double value, int decimals) {
  if (std::isfinite(value) && value == std::floor(value)) return exporting::numberText(value);
  return fixed(value, decimals);
}

// The symbol comes first, so a minus stands between it and the digits.
std::string money(double value, std::string_view symbol) { return std::string(symbol) + fixed(value, 2); }

std::string dateTimeText(const ReportSale& sale) {
  if (!sale.at) return {};
  char text[40];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d", sale.local.day, sale.local.month, sale.local.year,
                sale.local.hour, sale.local.minute);
  return text;
}

// Just a count of exactly 1 takes the singular: "1 item", "0 items", "2.5 items".
std::string counted(double count, std::string_view word) {
  return exporting::numberText(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

// ---- views ----

json::object overviewView(const SalesSnapshot& snapshot, Period period, std::string_view search,
                          const platform::Clock& clock) {
  const Overview o = overview(snapshot, period, clock);
  const PeriodFigures& f = o.figures;
  const std::string& sym = snapshot.symbol;
  // Sums of quantities kept to 3 decimals: no binary noise in "2.5 items sold".
  const double items = pos::roundQuantity(f.items);

  json::object view{
      {"period", periodKey(period)},
      {"hasInvoices", f.invoices > 0},
      {"revenue", money(f.revenue, sym)},
      {"invoicesText", counted(static_cast<double>(f.invoices), "invoice")},
      {"itemsText", counted(items, "item") + " sold"},
      {"bars", barsJson(o.bars)},
      {"cards", json::array{card("Invoices", std::to_string(f.invoices), exporting::numberText(items) + " items"),
                            card("Revenue", money(f.revenue, sym)), card("Cash", money(f.cash, sym), "", true),
                            card("UPI", money(f.upi, sym), "", true)}},
  };
  // The three members are set to null and not left out, so the reader of the view finds the same
  // keys either way.
  if (f.invoices == 0) {
    view["summary"] = nullptr;
    view["split"] = nullptr;
    view["list"] = nullptr;
    return view;
  }
  view["summary"] = json::array{summaryRow("Invoices", std::to_string(f.invoices)),
                                summaryRow("Items Sold", exporting::numberText(items)),
                                summaryRow("Tax Collected", money(f.tax, sym)),
                                summaryRow("Cash Payments", money(f.cash, sym)),
                                summaryRow("UPI Payments", money(f.upi, sym)),
                                summaryRow("Total Revenue", money(f.revenue, sym), true)};
  if (f.revenue > 0 && (f.cash > 0 || f.upi > 0)) {
    // Both are shares of the whole revenue, so sales paid in another way leave the two short of
    // 100.
    const long cash = roundedPercent(f.cash, f.revenue);
    const long upi = roundedPercent(f.upi, f.revenue);
    view["split"] = json::object{{"cashPercent", cash},
                                 {"cashText", "Cash " + std::to_string(cash) + "%"},
                                 {"upiText", "UPI " + std::to_string(upi) + "%"}};
  } else {
    view["split"] = nullptr;
  }

  const std::string term = searchTerm(search);
  json::array rows;
  for (size_t i : o.invoices) {
    // The cut at ten applies to the unsearched list. Sales come in snapshot order, so these are
    // the first ones of the period in the stored list.
    if (term.empty() && rows.size() == kRecentInvoices) break;
    const ReportSale& sale = snapshot.sales[i];
    if (!invoiceMatches(sale, term)) continue;
    // `index` is the sale's place in the snapshot, which `invoiceDetail` takes back; it holds
    // until sales are put in front. The texts are copied into the JSON, so the view does not
    // depend on the snapshot afterwards.
    rows.push_back(json::object{{"index", i},
                                {"invoice", sale.invoice_number},
                                {"date", shortDate(sale)},
                                {"customer", sale.name.empty() ? std::string_view(kDash) : sale.name},
                                {"mode", sale.payment_mode},
                                {"modeTone", modeTone(sale.payment_mode)},
                                {"total", money(sale.total, sym)}});
  }
  // Taken before `rows` is moved into the object, as the title and the empty message both need the
  // count.
  const size_t matches = rows.size();
  view["list"] = json::object{
      {"title", term.empty() ? std::string("Recent Invoices") : "Search Results (" + std::to_string(matches) + ")"},
      {"rows", std::move(rows)},
      {"empty", !term.empty() && matches == 0 ? noMatch("invoices", search) : ""}};
  return view;
}

json::object productsView(const SalesSnapshot& snapshot, Period period, ProductSort sort, std::string_view search,
                          const platform::Clock& clock) {
  const ProductAnalysis a = productAnalysis(snapshot, period, clock);
  const std::string& sym = snapshot.symbol;
  json::object view{{"period", periodKey(period)}, {"hasRows", !a.rows.empty()}};
  // With nothing sold, the view has just its period and `hasRows`; the other members are left out.
  if (a.rows.empty()) return view;

  const auto units = [](double q) { return quantityText(q, 1); };
  const ProductRow* seller = a.topSeller ? &a.rows[*a.topSeller] : nullptr;
  const ProductRow* earner = a.topRevenue ? &a.rows[*a.topRevenue] : nullptr;
  view["cards"] = json::array{
      card("Unique Products", std::to_string(a.rows.size()), "sold this period"),
      card("Total Units Sold", units(a.units), "across " + counted(static_cast<double>(a.invoices.size()), "invoice")),
      card("Top Seller", seller ? iconName(*seller) : kDash, seller ? units(seller->qty) + " units sold" : ""),
      card("Top Revenue", earner ? money(earner->revenue, sym) : kDash, earner ? earner->name : ""),
  };

  // The bars and the contribution list go by revenue whatever sort was chosen for the table.
  const std::vector<size_t> byRevenue = sortedRows(a, ProductSort::Revenue);
  const size_t barCount = std::min(kTopBars, byRevenue.size());
  json::array bars;
  for (size_t i = 0; i < barCount; ++i) {
    const ProductRow& row = a.rows[byRevenue[i]];
    // Fades from 1 for the first bar to 0.75 for the last. A single bar would divide 0 by 0, which
    // the lower limit of 1 on the divisor prevents.
    const double opacity = 0.75 + 0.25 * (1 - static_cast<double>(i) / std::max<double>(barCount - 1.0, 1.0));
    // The width is held between 1.5 and 100, so that even a product with hardly any revenue shows
    // a sliver.
    bars.push_back(json::object{{"label", iconName(row)},
                                {"width", std::min(std::max(a.share(row), 1.5), 100.0)},
                                {"opacity", opacity},
                                {"revenue", money(row.revenue, sym)}});
  }
  view["topBars"] = json::object{
      {"sub", "Top " + std::to_string(barCount) + " products \u00B7 " +
                  (period == Period::Today ? std::string("today") : "this " + std::string(periodKey(period)))},
      {"bars", std::move(bars)}};

  const std::string term = searchTerm(search);
  json::array rows;
  for (size_t r : sortedRows(a, sort)) {
    const ProductRow& row = a.rows[r];
    if (!productMatches(row, term)) continue;
    const double share = a.share(row);
    // The position counts the rows shown, so under a search the numbering still starts at 1 and
    // has no gaps.
    rows.push_back(json::object{{"position", rows.size() + 1},
                                {"icon", row.icon},
                                {"name", row.name},
                                {"sku", row.sku.empty() ? kDash : row.sku},
                                {"units", units(row.qty)},
                                {"revenue", money(row.revenue, sym)},
                                {"average", money(row.revenue / row.qty, sym)},
                                {"shareWidth", std::min(std::max(share, 0.0), 100.0)},
                                {"share", fixed(share, 1) + "%"},
                                {"invoices", row.txCount}});
  }
  // Noted before `rows` is moved away below.
  const bool noRows = rows.empty();
  json::object breakdown{
      {"sub", counted(static_cast<double>(a.rows.size()), "product") + " \u00B7 sort by"},
      {"sort", sort == ProductSort::Revenue ? "revenue" : sort == ProductSort::Qty ? "qty" : "name"},
      {"rows", std::move(rows)},
      {"empty", noRows ? noMatch("products", search) : ""},
  };
  // The totals cover the whole period, not just the rows a search left over, and are dropped for a
  // single product, whose own row already shows them.
  if (a.rows.size() > 1) {
    breakdown["footer"] = json::object{{"units", units(a.units)}, {"revenue", money(a.figures.revenue, sym)}};
  } else {
    breakdown["footer"] = nullptr;
  }
  view["breakdown"] = std::move(breakdown);

  json::array contribution;
  // Runs over all products and ignores the search.
  for (size_t r : byRevenue) {
    const ProductRow& row = a.rows[r];
    const double share = a.share(row);
    contribution.push_back(json::object{{"label", iconName(row)},
                                        {"units", "\u00D7 " + units(row.qty) + " units"},
                                        {"revenue", money(row.revenue, sym)},
                                        {"share", "(" + fixed(share, 1) + "%)"},
                                        {"width", std::min(std::max(share, 0.0), 100.0)}});
  }
  view["contribution"] = std::move(contribution);
  return view;
}

// Covers every sale in the snapshot with no period, so the list has to be read in full beforehand
// for complete totals.
json::object ledgerView(const SalesSnapshot& snapshot, std::string_view search) {
  const std::vector<CustomerGroup> groups = customerGroups(snapshot);
  const std::string term = searchTerm(search);
  json::array rows;
  for (const CustomerGroup& g : groups) {
    if (!groupMatches(g, snapshot, term)) continue;
    // `key` is what `customerDetail` takes to find the group again; the name shown can differ from
    // it, as for walk-ins.
    rows.push_back(json::object{{"key", g.key},
                                {"name", g.walkIn() ? std::string("Walk-in") : g.name},
                                {"phone", g.phone},
                                {"spent", money(g.spent, snapshot.symbol)},
                                {"count", counted(static_cast<double>(g.invoices.size()), "invoice")}});
  }
  // A shop without sales gets its own message, ahead of the one for a search without matches; with
  // rows to show the text stays empty.
  std::string empty;
  if (snapshot.sales.empty()) empty = "No transactions yet";
  else if (rows.empty()) empty = noMatch("customers", search);
  return {{"hasGroups", !groups.empty()}, {"groups", std::move(rows)}, {"empty", std::move(empty)}};
}

json::object invoiceDetail(const SalesSnapshot& snapshot, size_t index) {
  // The index comes from an earlier view, so one past the end is answered with `found` false and
  // not read.
  if (index >= snapshot.sales.size()) return {{"found", false}};
  const ReportSale& sale = snapshot.sales[index];
  const std::string& sym = snapshot.symbol;
  json::value customer = nullptr;
  // An address alone is not enough for a customer block; without name and phone it stays null.
  if (!sale.name.empty() || !sale.phone.empty()) {
    customer = json::object{{"name", sale.name}, {"phone", sale.phone}, {"address", sale.address}};
  }
  json::array items;
  for (const ReportLine& line : sale.items) {
    items.push_back(json::object{{"item", std::string(line.icon) + " " + std::string(line.name)},
                                 {"sku", line.sku.empty() ? std::string_view(kDash) : line.sku},
                                 {"qty", quantityText(line.quantity, 2)},
                                 {"price", money(line.price, sym)},
                                 {"amount", money(line.amount(), sym)}});
  }
  return {{"found", true}, {"customer", std::move(customer)}, {"items", std::move(items)},
          {"total", money(sale.total, sym)}};
}

// Builds the groups anew and looks for an exact key, the trimmed name or the walk-in key as
// `ledgerView` gave it out. An unknown key gives `found` false.
json::object customerDetail(const SalesSnapshot& snapshot, std::string_view key) {
  for (const CustomerGroup& g : customerGroups(snapshot)) {
    if (g.key != key) continue;
    json::array invoices;
    for (size_t i : g.invoices) {
      const ReportSale& sale = snapshot.sales[i];
      invoices.push_back(json::object{{"invoice", sale.invoice_number},
                                      {"stamp", dateTimeText(sale)},
                                      {"mode", sale.payment_mode},
                                      {"modeTone", modeTone(sale.payment_mode)},
                                      {"total", money(sale.total, snapshot.symbol)}});
    }
    return {{"found", true}, {"phone", g.phone}, {"address", g.address}, {"invoices", std::move(invoices)}};
  }
  return {{"found", false}};
}

}  // namespace qv::admin::reports
