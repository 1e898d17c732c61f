// Goods and services tax as a tax invoice states it: the supplier's and the buyer's state
// from their GSTINs, the place of supply, and the recorded tax of a sale split per HSN/SAC code
// and rate into central and state tax (a sale inside the shop's state) or integrated tax (a
// sale to another state).
//
// The split only divides what the sale recorded: taxable values add up to its subtotal, the
// taxes to its tax amount, and each central/state pair to the tax it halves (the odd paisa
// goes to central tax).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pos/records.h"

namespace qv::pos::gst {

struct State {
  std::string_view code;  // two digits, as GSTINs begin
  std::string_view name;
};
const std::vector<State>& states();
// The state's name for a two-digit code; nothing for an unknown code.
std::optional<std::string_view> stateName(std::string_view code);

// Trimmed and in upper case, as a GSTIN is kept.
std::string normalGstin(std::string_view typed);
// 15 characters: a known state code, the PAN (five letters, four digits, a letter), the entity
// number, and two more letters or digits. Letter case and surrounding blanks do not matter.
bool isWellFormedGstin(std::string_view gstin);
// The state code of a well-formed GSTIN; nothing otherwise.
std::optional<std::string> gstinState(std::string_view gstin);

// The optional code of a catalogue item or sale line (member "hsn"), trimmed.
std::string hsnOf(const CatalogueItem& item);

// A tax amount split into two halves in whole paise; `central` takes the odd paisa.
struct Halves {
  double central = 0;
  double state = 0;
};
Halves halve(double tax);

// One row of the summary: the lines of one HSN/SAC code and rate (or, in `byRate`, of one
// rate) with their share of the sale's taxable value and tax.
struct TaxRow {
  std::string hsn;  // empty in `byRate` and `total`, and for lines without a code
  double rate = 0;
  double taxable = 0;
  double central = 0, state = 0, integrated = 0;
  double tax = 0;  // central + state, or integrated
};

struct Split {
  bool interState = false;
  std::string shopState;       // state code of the shop's GSTIN
  std::string placeOfSupply;   // state code where the supply is made
  std::string buyerGstin;      // as kept on the sale, empty when none
  std::vector<TaxRow> rows;    // per HSN/SAC code and rate, in line order
  std::vector<TaxRow> byRate;  // per rate, in line order
  TaxRow total;
};

// The switch "Show GST split (CGST/SGST/IGST)": the tax settings' extra member `gst_split`,
// on only when it holds true. Tax settings stored without it (all of them before the switch
// existed) read as off, and the defaults do not carry it.
bool splitOn(const TaxSettings& tax);
void setSplit(TaxSettings& tax, bool on);

// The buyer's details kept on a sale or customer (`gstin` and `state` members).
std::string buyerGstin(const CustomerDetails& customer);
std::string buyerState(const CustomerDetails& customer);

// The split a document prints for a sale, or nothing when it prints the single tax row as
// before: the switch is off, the sale was recorded without tax, or the shop's GSTIN is not
// well-formed. A buyer with a well-formed GSTIN is in that GSTIN's state, else in the state
// chosen at the counter; without either the supply is made in the shop's state.
std::optional<Split> splitSale(const PosTransaction& sale, const TaxSettings& tax,
                               const ReceiptConfig& config);

// "29-Karnataka", or the code alone when it is not known.
std::string placeText(std::string_view code);

}  // namespace qv::pos::gst
