// An unbounded channel: many senders, one receiver, messages in order.
//
// The receiver learns that the channel is finished when every sender is gone
// and nothing is left to take.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace brindlet {

template <class T>
class Sender;
template <class T>
class Receiver;

namespace channel_detail {

template <class T>
struct State {
  std::mutex lock;
  std::condition_variable ready;
  std::deque<T> queue;
  int senders = 0;
  bool receiver_gone = false;
};

}  // namespace channel_detail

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
      std::lock_guard guard(state_->lock);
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

  explicit Sender(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) { join(); }

  void join() {
    if (!state_) return;
    std::lock_guard guard(state_->lock);
    ++state_->senders;
  }

  void leave() {
    if (!state_) return;
    bool last;
    {
      std::lock_guard guard(state_->lock);
      last = --state_->senders == 0;
    }
    if (last) state_->ready.notify_all();
    state_.reset();
  }

  std::shared_ptr<channel_detail::State<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;
  ~Receiver() {
    if (!state_) return;
    std::lock_guard guard(state_->lock);
    state_->receiver_gone = true;
    state_->queue.clear();
  }

  // Waits for the next message; nothing when every sender is gone.
  std::optional<T> recv() {
    std::unique_lock guard(state_->lock);
    state_->ready.wait(guard, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return take(guard);
  }

  // Waits at most `timeout`; nothing on time-out or when every sender is gone.
  template <class Rep, class Period>
  std::optional<T> recv_for(std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock guard(state_->lock);
    state_->ready.wait_for(guard, timeout, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return take(guard);
  }

  std::optional<T> try_recv() {
    std::unique_lock guard(state_->lock);
    return take(guard);
  }

  // True when every sender is gone and the queue is empty.
  bool finished() {
    std::lock_guard guard(state_->lock);
    return state_->senders == 0 && state_->queue.empty();
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel();

  explicit Receiver(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}

  std::optional<T> take(std::unique_lock<std::mutex>&) {
    if (state_->queue.empty()) return std::nullopt;
    T message = std::move(state_->queue.front());
    state_->queue.pop_front();
    return message;
  }

  std::shared_ptr<channel_detail::State<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto state = std::make_shared<channel_detail::State<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace brindlet
