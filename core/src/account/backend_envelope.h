// The maker's service's request and answer bodies.
//
// A request names one function and carries its arguments: {"args":…,
// "format":"json","path":"module:function"}, compact, with the members of
// every object in ascending byte order of their names, so that equal calls
// are equal bytes. An answer is an object whose "status" is "success" when
// the function worked, with its result in "value", or its error code in
// "errorData" when it did not.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace brindlet::account {

// The request body for the function at `path` with `args` (an object; any
// other value, null included, gives the empty object).
// Floats keep a fraction part (7.0), as the service reads them.
std::string write_backend_call(std::string_view path, const Json& args);

struct BackendAnswer {
  bool success = false;                   // "status" is exactly the string "success"
  Json value;                             // the result on success; null when absent
  std::optional<std::string> error_data;  // "errorData" when it is a string
};

// The answer in `body`; nothing when the body is not JSON. JSON that is no
// object is an answer without success and without a code.
std::optional<BackendAnswer> read_backend_answer(std::string_view body);

}  // namespace brindlet::account
