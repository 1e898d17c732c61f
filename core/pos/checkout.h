// Checkout and the cart's other stored transitions: recording or updating a sale, saving
// the cart as a booking, loading a booking or a sale into the cart, and discarding it.
// Each takes the cart the screen holds and returns the new cart, the message to show and
// what happened; the screen renders that and keeps nothing else.
#pragma once

#include <boost/json.hpp>

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "core/accounting/store.h"
#include "core/pos/cart.h"
#include "core/pos/store.h"

namespace qv::pos {

enum class CheckoutEvent {
  Ignored,        // busy, empty cart, or this cart was already recorded: nothing at all
  NeedsCustomer,  // `message` goes to the customer section, which opens
  Refused,        // storage could not keep the sale or booking; `reason` says so, cart kept
  SaleRecorded,
  SaleUpdated,
  BookingSaved,
  BookingLoaded,
  SaleLoaded,
  Cleared,
};

struct CheckoutOutcome {
  CartState cart;
  CheckoutEvent event = CheckoutEvent::Ignored;
  std::string message;               // customer-section message; empty clears it
  bool openCustomerSection = false;  // the section opens (it never closes by itself but on reset)
  std::string reason;                // why a sale or booking was refused
  std::string warning;               // the sale stands but something after it was not stored
  std::optional<PosTransaction> sale;  // recorded or updated: shown and offered for printing
  std::optional<Booking> booking;      // saved or loaded

  bool ok() const { return event != CheckoutEvent::Refused; }
};

const char* toString(CheckoutEvent event);
boost::json::object toJson(const CheckoutOutcome& outcome);

// What the booking dialog opens with, or the message that keeps it closed.
struct BookingDialogPreset {
  bool open = false;
  std::string message;  // shown in the customer section, which opens
  std::string name;
  std::string notes;
};

class Checkout {
 public:
  Checkout(PosStore& pos, accounting::AccountingStore& accounting)
      : pos_(pos), accounting_(accounting) {}

  // A fresh cart (with its own token).
  CartState emptyCart();

  CheckoutOutcome completeSale(CartState cart);
  // `localText` is "now" as the page writes local date and time, for an unnamed booking.
  BookingDialogPreset bookingDialogPreset(const CartState& cart, const std::string& localText);
  CheckoutOutcome saveCartAsBooking(CartState cart, std::string_view dialogName,
                                    std::string_view dialogNotes, const std::string& localText);
  CheckoutOutcome loadBookingIntoCart(CartState cart, std::string_view bookingId);
  CheckoutOutcome loadSaleForEdit(CartState cart, std::string_view saleId);
  CheckoutOutcome clearCart(CartState cart);

  // "DD/MM/YYYY, HH:MM:SS" of the current local time, when the page gives none.
  std::string localNowText();

 private:
  bool alreadyRecorded(const std::string& token) const;
  void postToBook(const PosTransaction& sale, bool firstPosting, CheckoutOutcome& outcome);

  // When and under which number a sale is recorded.
  struct SaleStamp {
    int64_t moment;
    std::string date, time;
    std::string manualNumber;  // empty: the next number of the series
  };
  // The writes of a sale, each joining the caller's batch.
  void writeSale(PosTransaction& sale, const CartState& cart, const SaleStamp& stamp);
  void writeStock(const CartState& cart);
  void writeCustomer(const CartState& cart, const PosTransaction& sale);
  // Everything a sale changes (the sale and its number, the booking it bills, the stock, its
  // vouchers, the customer) in one batch, which the desktop engine stores as one transaction:
  // after a crash the sale is there with all of it or not at all. Nothing when the batch was
  // not stored or the posting refused; then nothing of it was written.
  std::optional<PosTransaction> storeWholeSale(PosTransaction sale, const CartState& cart,
                                               const SaleStamp& stamp);
  // The fallback: the sale alone first (false when even that is not stored), then the stock,
  // the posting and the customer, each failure with its own warning and the sale standing.
  bool storeSaleStepByStep(PosTransaction& sale, const CartState& cart, const SaleStamp& stamp,
                           CheckoutOutcome& outcome);

  PosStore& pos_;
  accounting::AccountingStore& accounting_;
  std::deque<std::string> recordedTokens_;  // the last few carts recorded
};

}  // namespace qv::pos
