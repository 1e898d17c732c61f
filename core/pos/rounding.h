// The only rounding of amounts and quantities: to the nearest value with the given
// decimals of the exact binary number, halves away from zero (as fixed-decimal
// formatting rounds).
#pragma once

#include <string>

namespace qv::pos {

double roundMoney(double x);     // 2 decimals
double roundQuantity(double x);  // 3 decimals

// An amount rounded by roundMoney and written with exactly two decimals (as toFixed(2) writes it).
std::string twoDecimals(double x);

}  // namespace qv::pos
