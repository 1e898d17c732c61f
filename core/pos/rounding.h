// The only rounding of amounts and quantities: to the nearest value with the given
// decimals of the exact binary number, halves away from zero (as fixed-decimal
// formatting rounds).
#pragma once

namespace qv::pos {

double roundMoney(double x);     // 2 decimals
double roundQuantity(double x);  // 3 decimals

}  // namespace qv::pos
