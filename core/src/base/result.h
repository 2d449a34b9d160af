// Result of a fallible operation: a value, or an error of a kind with its
// text.
//
// The kind tells callers what they may do with the text: a `player` text is
// a sentence for the player, passed on unchanged; the others describe a
// fault for the logs (and, for unreadable data, the reader's description),
// and a caller shows the player its own sentence for them. An io error keeps
// the system's error code, and any error may name the step that failed.
#pragma once

#include <string>
#include <system_error>
#include <utility>
#include <variant>

namespace brindlet {

enum class ErrorKind {
  player,      // a sentence for the player
  io,          // a call of the system failed; `code` holds its error
  unreadable,  // data that is not what it should be (a file, an answer)
  not_found,   // what was asked for is not there
  internal,    // a fault of the program itself
};

struct Error {
  ErrorKind kind = ErrorKind::player;
  std::string text;
  std::error_code code;  // the system's (or a peer's) own error, when it gave one
  std::string step;      // the step that failed, when the caller tells steps apart
};

// A sentence for the player.
inline Error fail(std::string text) { return Error{ErrorKind::player, std::move(text), {}, {}}; }
inline Error fail(ErrorKind kind, std::string text, std::error_code code = {}, std::string step = {}) {
  return Error{kind, std::move(text), code, std::move(step)};
}

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const std::string& error() const { return std::get<1>(v_).text; }
  const Error& failure() const { return std::get<1>(v_); }
  ErrorKind kind() const { return std::get<1>(v_).kind; }
  Error take_error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_.text; }
  const Error& failure() const { return error_; }
  ErrorKind kind() const { return error_.kind; }
  Error take_error() && { return std::move(error_); }

 private:
  Error error_;
  bool failed_ = false;
};

}  // namespace brindlet
