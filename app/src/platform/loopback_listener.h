// A small TCP listener on 127.0.0.1 for the browser's return from the
// sign-in page: one fixed port, connections accepted one at a time and
// waited on together.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace brindlet {

// One accepted connection; closed when destroyed.
class LoopbackConnection {
 public:
  virtual ~LoopbackConnection() = default;
  // Back to blocking mode, each read and write given up after `wait`.
  virtual bool set_time_outs(std::chrono::milliseconds wait) = 0;
  // Bytes read (at most `size`), 0 at the end of the stream, nothing when
  // the read failed or timed out.
  virtual std::optional<std::size_t> read(char* buffer, std::size_t size) = 0;
  // Writes all the bytes; false when that failed or timed out.
  virtual bool write(std::string_view bytes) = 0;
};

// What a wait on the listener and its connections found ready.
struct LoopbackReady {
  bool listener = false;       // a connection waits to be accepted
  std::vector<bool> readable;  // per connection waited on: a read does not block
};

class LoopbackListener {
 public:
  virtual ~LoopbackListener() = default;
  // The port the socket reports after binding.
  virtual std::optional<std::uint16_t> port() = 0;
  virtual bool set_non_blocking() = 0;
  // Waits at most `wait` for a connection and takes it; nothing when none
  // came or the accept failed.
  virtual std::unique_ptr<LoopbackConnection> accept_within(std::chrono::milliseconds wait) = 0;
  // Waits at most `wait` until a connection can be accepted or one of
  // `connections` (each accepted here) has bytes or its end to read; a
  // connection's readiness holds until it is read. Nothing is ready after a
  // failed wait, and a failing wait must not spin: it then counts as the
  // whole wait.
  virtual LoopbackReady wait_for_any(const std::vector<LoopbackConnection*>& connections,
                                     std::chrono::milliseconds wait) = 0;
};

// Listens on 127.0.0.1:`port` (IPv4, backlog 128, the address reusable
// after an earlier listener's close but never shared with a live one);
// nothing when the port cannot be bound or listened on.
std::unique_ptr<LoopbackListener> listen_on_loopback(std::uint16_t port);

}  // namespace brindlet
