// The clipboard on X11: the CLIPBOARD selection, served by a thread of its
// own on a connection of its own, saved within the bounds of what is worth
// giving back.
#include "platform/linux/x11_error_trap.h"
#include "platform/linux/x11_state.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace brindlet {

namespace {

constexpr std::chrono::milliseconds kClipboardWait{100};
// Data above this size is sent in chunks of this size.
constexpr std::size_t kIncrementalChunk = 256 * 1024;

// The 32-bit units to read for `bytes` of 8-bit data and one more byte,
// which tells a longer value.
long units_for(std::size_t bytes) { return static_cast<long>(bytes / 4 + 1); }

}  // namespace

void X11Platform::State::dispatch(XEvent& event) {
  if (fixes_event_base != 0 && event.type == fixes_event_base + XFixesSelectionNotify) {
    auto& notify = reinterpret_cast<XFixesSelectionNotifyEvent&>(event);
    if (notify.selection == compositor_selection) {
      compositing.store(notify.subtype == XFixesSetSelectionOwnerNotify && notify.owner != None);
    }
    if (notify.selection == clipboard) {
      sequence.fetch_add(1);
      owner_changes.emplace_back(notify.owner, notify.selection_timestamp);
      if (owner_changes.size() > 64) owner_changes.pop_front();
    }
    return;
  }
  switch (event.type) {
    case SelectionRequest:
      serve(event);
      break;
    case PropertyNotify:
      if (event.xproperty.window == root) {
        if (event.xproperty.atom == net_active_window) {
          ++active_changes;
          clip_news.notify_all();
        }
      } else if (event.xproperty.state == PropertyDelete) {
        send_next_chunk(event.xproperty.window, event.xproperty.atom);
      }
      break;
    case SelectionClear:
      if (event.xselectionclear.selection == clipboard) {
        owning = false;
        served.clear();
      }
      break;
    default:
      break;
  }
}

bool X11Platform::State::wait_event(std::chrono::steady_clock::time_point deadline, auto&& wanted, XEvent& out) {
  while (true) {
    while (XPending(clip) > 0) {
      XEvent event;
      XNextEvent(clip, &event);
      if (wanted(event)) {
        out = event;
        return true;
      }
      dispatch(event);
    }
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    pollfd p{ConnectionNumber(clip), POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(std::max<long long>(left, 1)));
  }
}

void X11Platform::State::pump() {
  XEvent unused;
  wait_event(
      std::chrono::steady_clock::now(), [](const XEvent&) { return false; }, unused);
}

Time X11Platform::State::server_time() {
  // A zero-length append gives a PropertyNotify carrying the server's time.
  XChangeProperty(clip, clip_window, clock, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XFlush(clip);
  XEvent event;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  if (wait_event(
          deadline,
          [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == clip_window && e.xproperty.atom == clock;
          },
          event)) {
    return event.xproperty.time;
  }
  return CurrentTime;
}

std::optional<WindowProperty> X11Platform::State::convert(Atom target, std::chrono::steady_clock::time_point answer_by,
                                                          std::chrono::steady_clock::time_point end, std::size_t most,
                                                          bool& busy) {
  XDeleteProperty(clip, clip_window, transfer);
  XConvertSelection(clip, clipboard, target, transfer, clip_window, CurrentTime);
  XFlush(clip);
  XEvent event;
  if (!wait_event(
          answer_by,
          [&](const XEvent& e) {
            return e.type == SelectionNotify && e.xselection.requestor == clip_window &&
                   e.xselection.selection == clipboard;
          },
          event)) {
    busy = true;
    return std::nullopt;
  }
  if (event.xselection.property == None) return std::nullopt;
  std::optional<WindowProperty> p =
      get_window_property(clip, clip_window, transfer, AnyPropertyType, true, units_for(most));
  if (p && p->cut) XDeleteProperty(clip, clip_window, transfer);
  if (!p || p->type != incr) {
    if (p && p->format == 8 && (p->cut || p->bytes.size() > most)) return std::nullopt;
    return p;
  }
  // An incremental transfer: deleting the property asked for the first
  // chunk; each chunk comes as a new value, an empty one ends the data. The
  // size announced is at least that of the data: a larger one is refused
  // before any chunk is taken.
  const std::vector<unsigned long> announced = longs_of(*p);
  if (!announced.empty() && announced[0] > most) return std::nullopt;
  WindowProperty whole;
  whole.format = 8;
  if (!announced.empty()) whole.bytes.reserve(announced[0]);
  while (true) {
    XEvent chunk_event;
    if (!wait_event(
            end,
            [&](const XEvent& e) {
              return e.type == PropertyNotify && e.xproperty.window == clip_window && e.xproperty.atom == transfer &&
                     e.xproperty.state == PropertyNewValue;
            },
            chunk_event)) {
      return std::nullopt;
    }
    std::optional<WindowProperty> chunk =
        get_window_property(clip, clip_window, transfer, AnyPropertyType, true, units_for(most - whole.bytes.size()));
    if (!chunk) return std::nullopt;
    if (chunk->cut || chunk->bytes.size() > most - whole.bytes.size()) {
      XDeleteProperty(clip, clip_window, transfer);
      return std::nullopt;
    }
    if (chunk->bytes.empty()) {
      whole.count = whole.bytes.size();
      return whole;
    }
    whole.type = chunk->type;
    whole.format = chunk->format;
    whole.bytes += chunk->bytes;
  }
}

void X11Platform::State::serve(const XEvent& event) {
  const XSelectionRequestEvent& request = event.xselectionrequest;
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = None;
  Atom property = request.property != None ? request.property : request.target;
  // The data went whole into the reader's property (a large one is counted
  // once its last chunk went).
  bool handed = false;
  ErrorTrap trap(clip);
  if (owning && request.selection == clipboard) {
    if (request.target == targets) {
      std::vector<long> list = {static_cast<long>(targets), static_cast<long>(timestamp)};
      for (const ClipboardEntry& e : served)
        list.push_back(static_cast<long>(XInternAtom(clip, e.type.c_str(), False)));
      XChangeProperty(clip, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
      reply.xselection.property = property;
    } else if (request.target == timestamp) {
      long t = static_cast<long>(owned_since);
      XChangeProperty(clip, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&t), 1);
      reply.xselection.property = property;
    } else {
      for (const ClipboardEntry& e : served) {
        if (XInternAtom(clip, e.type.c_str(), False) != request.target) continue;
        if (e.bytes.size() > kIncrementalChunk) {
          // Large data goes in chunks, each once the requestor deleted the last.
          XSelectInput(clip, request.requestor, PropertyChangeMask);
          long size = static_cast<long>(e.bytes.size());
          XChangeProperty(clip, request.requestor, property, incr, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(&size), 1);
          if (outgoing.size() >= 16) outgoing.pop_front();
          outgoing.push_back(Outgoing{request.requestor, property, request.target,
                                      std::make_shared<const std::string>(e.bytes), 0, false});
        } else {
          XChangeProperty(clip, request.requestor, property, request.target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(e.bytes.data()), static_cast<int>(e.bytes.size()));
          handed = true;
        }
        reply.xselection.property = property;
        break;
      }
    }
  }
  XSendEvent(clip, request.requestor, False, 0, &reply);
  if (handed) {
    // The server has passed the answer on before a waiter lets the keys
    // that follow the paste go: the reader gets it first.
    XSync(clip, False);
    ++reads;
    clip_news.notify_all();
  } else {
    XFlush(clip);
  }
}

void X11Platform::State::send_next_chunk(Window requestor, Atom property) {
  auto it = std::find_if(outgoing.begin(), outgoing.end(),
                         [&](const Outgoing& o) { return o.requestor == requestor && o.property == property; });
  if (it == outgoing.end()) return;
  ErrorTrap trap(clip);
  if (it->finished) {
    XChangeProperty(clip, requestor, property, it->type, 8, PropModeReplace, nullptr, 0);
    XSelectInput(clip, requestor, NoEventMask);
    outgoing.erase(it);
    XSync(clip, False);
    ++reads;
    clip_news.notify_all();
  } else {
    std::size_t n = std::min(kIncrementalChunk, it->bytes->size() - it->sent);
    XChangeProperty(clip, requestor, property, it->type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(it->bytes->data() + it->sent), static_cast<int>(n));
    it->sent += n;
    it->finished = it->sent == it->bytes->size();
  }
  XFlush(clip);
}

bool X11Platform::State::take_ownership(const ClipboardSnapshot& contents) {
  Time now = server_time();
  if (contents.empty()) {
    // An empty clipboard: nobody owns it.
    served.clear();
    owning = false;
    XSetSelectionOwner(clip, clipboard, None, now);
  } else {
    served = contents;
    owned_since = now;
    XSetSelectionOwner(clip, clipboard, clip_window, now);
    if (XGetSelectionOwner(clip, clipboard) != clip_window) {
      served.clear();
      owning = false;
      return false;
    }
    owning = true;
  }
  // Wait for the change notice of our own change, so that the counter
  // already holds it when we return.
  if (fixes_event_base != 0) {
    Window expected = contents.empty() ? None : clip_window;
    // Handed the list rather than capturing it: the analysis checks a lambda
    // on its own, as if no lock were held.
    auto seen = [&](const std::deque<std::pair<Window, Time>>& changes) {
      for (auto& [owner, time] : changes) {
        if (owner == expected && (now == CurrentTime || time == now)) return true;
      }
      return false;
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!seen(owner_changes) && std::chrono::steady_clock::now() < deadline) {
      XEvent unused;
      wait_event(
          std::chrono::steady_clock::now() + std::chrono::milliseconds(10), [](const XEvent&) { return false; },
          unused);
    }
    owner_changes.clear();
  }
  return true;
}

void X11Platform::State::clip_loop() {
  while (!stopping.load()) {
    // Every call on this connection leaves Xlib's queue empty (PumpAtEnd):
    // what is still to be read lies in the socket.
    pollfd fds[2] = {{clip_fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
    ::poll(fds, 2, -1);
    if (stopping.load()) break;
    // The server went away: Xlib would end the process at the next read,
    // so this connection is left alone from now on.
    if (fds[0].revents & (POLLHUP | POLLERR)) break;
    if (fds[0].revents & POLLIN) {
      char byte;
      if (::recv(fds[0].fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0) break;
    }
    LockGuard guard(clip_lock);
    pump();
  }
}

std::optional<ClipboardSnapshot> X11Platform::save_clipboard() {
  State& s = *state_;
  LockGuard guard(s.clip_lock);
  State::PumpAtEnd pumped{s};
  s.pump();
  Window owner = XGetSelectionOwner(s.clip, s.clipboard);
  if (owner == None) return ClipboardSnapshot{};
  if (owner == s.clip_window && s.owning) return s.served;
  // One wait for the whole save, whatever the owner lists and however it
  // answers: the price check and the paste are waiting.
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + kMostClipboardWait;
  bool busy = false;
  std::optional<WindowProperty> list =
      s.convert(s.targets, start + kClipboardWait, end, kMostClipboardOffers * 4, busy);
  if (busy) return std::nullopt;
  ClipboardSnapshot snapshot;
  if (!list || list->format != 32) return snapshot;
  // Only the kinds worth keeping are named; the rest stay unnamed, never asked for.
  const std::vector<unsigned long> offered = longs_of(*list);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < offered.size() && i < kMostClipboardOffers; ++i) {
    const auto kept = std::find(s.kept_kinds.begin(), s.kept_kinds.end(), offered[i]);
    names.emplace_back(kept == s.kept_kinds.end()
                           ? std::string_view{}
                           : kKeptClipboardKinds[static_cast<std::size_t>(kept - s.kept_kinds.begin())]);
  }
  std::size_t bytes = 0;
  for (std::size_t place : clipboard_kinds_to_save(names)) {
    if (std::chrono::steady_clock::now() >= end) break;
    bool slow = false;
    std::optional<WindowProperty> data = s.convert(offered[place], end, end, kMostClipboardBytes - bytes, slow);
    if (!data || data->format != 8) continue;
    bytes += data->bytes.size();
    snapshot.push_back(ClipboardEntry{names[place], std::move(data->bytes)});
  }
  return snapshot;
}

bool X11Platform::restore_clipboard(const ClipboardSnapshot& contents) {
  // What is served must be what a save would keep again.
  if (!clipboard_within_bounds(contents)) return false;
  State& s = *state_;
  LockGuard guard(s.clip_lock);
  State::PumpAtEnd pumped{s};
  s.pump();
  return s.take_ownership(contents);
}

bool X11Platform::set_clipboard_text(const std::string& text) {
  return restore_clipboard({{"UTF8_STRING", text}, {"text/plain;charset=utf-8", text}});
}

std::optional<std::string> X11Platform::clipboard_text() {
  State& s = *state_;
  LockGuard guard(s.clip_lock);
  State::PumpAtEnd pumped{s};
  s.pump();
  Window owner = XGetSelectionOwner(s.clip, s.clipboard);
  if (owner == None) return std::nullopt;
  if (owner == s.clip_window && s.owning) {
    for (const ClipboardEntry& e : s.served) {
      if (e.type == "UTF8_STRING" || e.type == "text/plain;charset=utf-8") return e.bytes;
    }
    return std::nullopt;
  }
  const auto end = std::chrono::steady_clock::now() + kMostClipboardWait;
  for (Atom target : {s.utf8_string, s.text_plain_utf8, static_cast<Atom>(XA_STRING)}) {
    bool busy = false;
    const auto answer_by = std::min(end, std::chrono::steady_clock::now() + kClipboardWait);
    std::optional<WindowProperty> data = s.convert(target, answer_by, end, kMostClipboardBytes, busy);
    if (busy) return std::nullopt;
    if (data && data->format == 8) return data->type == XA_STRING ? latin1_to_utf8(data->bytes) : data->bytes;
  }
  return std::nullopt;
}

std::uint64_t X11Platform::clipboard_reads() {
  State& s = *state_;
  LockGuard guard(s.clip_lock);
  return s.reads;
}

bool X11Platform::wait_for_clipboard_read(std::uint64_t seen, std::chrono::steady_clock::time_point deadline) {
  State& s = *state_;
  // The clipboard's thread serves the reader and counts the read while this
  // one waits without the lock.
  UniqueLock guard(s.clip_lock);
  while (s.reads == seen) {
    if (guard.wait_until(s.clip_news, deadline) == std::cv_status::timeout) return s.reads != seen;
  }
  return true;
}

std::uint64_t X11Platform::clipboard_sequence() {
  State& s = *state_;
  LockGuard guard(s.clip_lock);
  State::PumpAtEnd pumped{s};
  XSync(s.clip, False);
  s.pump();
  return s.sequence.load();
}

}  // namespace brindlet
