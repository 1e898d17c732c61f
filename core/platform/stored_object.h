// Reading stored records with defaults. Records written by earlier versions or by hand may
// lack members or hold the wrong kinds; every reader falls back to the default and carries
// members it does not know along unchanged (`extra`), so a later write loses nothing.
#pragma once

#include <boost/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace qv::platform {

// A number member: integers and doubles both read as double; anything else as nothing.
std::optional<double> numberOf(const boost::json::value* v);

// A JSON number from a double: integral values inside the exact range become integers,
// so stored documents read like the page's own JSON.
boost::json::value jsonNumber(double x);

// Reads known members of a stored object (anything but an object reads as empty) and
// remembers which they were, so the remaining ones can be carried along.
class StoredObjectReader {
 public:
  explicit StoredObjectReader(const boost::json::value& v);

  std::string text(boost::json::string_view key, std::string fallback = {});
  std::optional<std::string> optionalText(boost::json::string_view key);
  double number(boost::json::string_view key, double fallback = 0);
  std::optional<double> optionalNumber(boost::json::string_view key);
  bool flag(boost::json::string_view key, bool fallback = false);
  std::optional<bool> optionalFlag(boost::json::string_view key);
  // True unless the member holds exactly false.
  bool notFalse(boost::json::string_view key);
  // The member as stored, or null when absent.
  const boost::json::value* member(boost::json::string_view key);

  // The members no call above asked for, in stored order.
  boost::json::object extra() const;

 private:
  const boost::json::object& object_;
  std::vector<boost::json::string_view> known_;
};

}  // namespace qv::platform
