// An unbounded channel: many senders, one receiver, messages in order.
//
// The receiver learns that the channel is finished when every sender is gone
// and nothing is left to take.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

#include "base/mutex.h"

namespace brindlet {

template <class T>
class Sender;
template <class T>
class Receiver;

namespace detail {

template <class T>
struct State {
  Mutex lock;
  std::condition_variable ready;
  std::deque<T> queue GUARDED_BY(lock);
  int senders GUARDED_BY(lock) = 0;
  bool receiver_gone GUARDED_BY(lock) = false;
};

}  // namespace detail

template <class T>
class Sender {
 public:
  Sender() = default;
  Sender(const Sender& other) : state_(other.state_) { join(); }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { leave(); }

  // False when the receiver is gone; the message is then dropped.
  bool send(T message) const {
    if (!state_) return false;
    {
      LockGuard guard(state_->lock);
      if (state_->receiver_gone) return false;
      state_->queue.push_back(std::move(message));
    }
    state_->ready.notify_one();
    return true;
  }

  bool connected() const { return state_ != nullptr; }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel();

  explicit Sender(std::shared_ptr<detail::State<T>> state) : state_(std::move(state)) { join(); }

  void join() {
    if (!state_) return;
    LockGuard guard(state_->lock);
    ++state_->senders;
  }

  void leave() {
    if (!state_) return;
    bool last;
    {
      LockGuard guard(state_->lock);
      last = --state_->senders == 0;
    }
    if (last) state_->ready.notify_all();
    state_.reset();
  }

  std::shared_ptr<detail::State<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;
  ~Receiver() {
    if (!state_) return;
    LockGuard guard(state_->lock);
    state_->receiver_gone = true;
    state_->queue.clear();
  }

  // Waits for the next message; nothing when every sender is gone.
  std::optional<T> recv() {
    UniqueLock guard(state_->lock);
    while (state_->queue.empty() && state_->senders != 0) guard.wait(state_->ready);
    return take();
  }

  // Waits at most `timeout`; nothing on time-out or when every sender is gone.
  template <class Rep, class Period>
  std::optional<T> recv_for(std::chrono::duration<Rep, Period> timeout) {
    UniqueLock guard(state_->lock);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (state_->queue.empty() && state_->senders != 0) {
      if (guard.wait_until(state_->ready, deadline) == std::cv_status::timeout) break;
    }
    return take();
  }

  std::optional<T> try_recv() {
    LockGuard guard(state_->lock);
    return take();
  }

  // True when every sender is gone and the queue is empty.
  bool finished() {
    LockGuard guard(state_->lock);
    return state_->senders == 0 && state_->queue.empty();
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel();

  explicit Receiver(std::shared_ptr<detail::State<T>> state) : state_(std::move(state)) {}

  std::optional<T> take() REQUIRES(state_->lock) {
    if (state_->queue.empty()) return std::nullopt;
    T message = std::move(state_->queue.front());
    state_->queue.pop_front();
    return message;
  }

  std::shared_ptr<detail::State<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto state = std::make_shared<detail::State<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace brindlet
