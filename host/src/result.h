// Replies and fallible values of the host: a value, or the error text the page receives.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace qv::host {

struct Error {
  std::string text;
};

template <class T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : state_(std::move(value)) {}
  Expected(Error error) : state_(std::move(error)) {}
  bool ok() const { return state_.index() == 0; }
  const T& value() const { return std::get<0>(state_); }
  const std::string& error() const { return std::get<1>(state_).text; }

 private:
  std::variant<T, Error> state_;
};

// What a host command answers: no value, null, a text, or an error text.
struct [[nodiscard]] CommandReply {
  enum class Kind { Nothing, Null, Text, Error };
  Kind kind = Kind::Nothing;
  std::string text;

  static CommandReply nothing() { return {}; }
  static CommandReply null() { return {Kind::Null, {}}; }
  static CommandReply value(std::string text) { return {Kind::Text, std::move(text)}; }
  static CommandReply failure(std::string text) { return {Kind::Error, std::move(text)}; }
  bool failed() const { return kind == Kind::Error; }
  bool operator==(const CommandReply&) const = default;
};

// A failed operation's error text, or nothing on success.
using Status = std::optional<std::string>;

}  // namespace qv::host
