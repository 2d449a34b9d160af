// The state the X11 platform's concepts share, one file for each beside it
// (x11_windows, x11_capture, x11_input, x11_clipboard): the connection for
// windows, capture and input with its lock, the clipboard's own connection,
// thread and lock, and the helpers over properties they all read.
#pragma once

#include "base/mutex.h"
#include "platform/linux/process_scanner.h"
#include "platform/linux/x11_platform.h"
#include "platform/linux/x11_window_watch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// Xlib's types as Xlib declares them, so that no Xlib header, and none of
// its macros (Status, None, Bool), reaches past the files that include this
// one.
typedef struct _XDisplay Display;
typedef union _XEvent XEvent;
typedef unsigned long XID;
typedef XID Window;
typedef unsigned long Atom;
typedef unsigned long Time;
typedef struct xcb_connection_t xcb_connection_t;

namespace brindlet {

struct WindowProperty {
  Atom type = 0;  // none
  int format = 0;
  unsigned long count = 0;
  std::string bytes;  // for format 32, `count` longs as the client holds them
  bool cut = false;   // the value was longer than what was read
};

// Reads `most` 32-bit units of the value at most; a longer value comes cut,
// and is not deleted then. Nothing when the window has no such property.
// A `type` of 0 takes any type.
std::optional<WindowProperty> get_window_property(Display* d, Window w, Atom name, Atom type = 0, bool remove = false,
                                                  long most = 0x1000000);
// The 32-bit values of a property of format 32.
std::vector<unsigned long> longs_of(const WindowProperty& p);
// Latin-1 text (STRING, the old window names) as UTF-8.
std::string latin1_to_utf8(std::string_view text);

// A shared memory segment the server writes captures into (x11_capture).
struct ShmSegment;

struct X11Platform::State {
  // What open() sets before any other thread can reach the state and never
  // changes after (the screen, the extensions found, the atoms, the
  // clipboard's window) is read without a lock, and the atomics need none;
  // the rest is guarded.

  // The connection for windows, capture and input; one user at a time.
  Mutex lock;
  Display* display GUARDED_BY(lock) = nullptr;
  Window root = 0;
  int screen = 0;
  int depth = 0;
  bool has_shape = false;
  int shape_event_base = 0;
  bool has_test = false;
  bool has_screensaver = false;
  bool has_shm = false;
  bool has_composite = false;
  Atom compositor_selection = 0;  // _NET_WM_CM_S<screen>
  // A compositing manager owns that selection; kept up to date from XFixes
  // notices on the clipboard's connection.
  std::atomic<bool> compositing{false};
  CaptureMethod method GUARDED_BY(lock) = CaptureMethod::automatic;
  // Remembers the names of the processes of the last scan; has its own lock.
  ProcessScanner processes;
  // The shared memory segments captures are written into, kept for the next
  // ones. A segment whose pixels were lent stays busy (held elsewhere) until
  // they are let go.
  std::vector<std::shared_ptr<ShmSegment>> segments GUARDED_BY(lock);

  Atom net_client_list = 0, net_client_list_stacking = 0, net_wm_pid = 0, net_wm_name = 0, utf8_string = 0,
       wm_state = 0, net_wm_state = 0, net_wm_state_hidden = 0, net_active_window = 0;

  // The answers about windows kept between questions, and the notices that
  // drop them; read from the connection before each answer.
  WindowWatch watch GUARDED_BY(lock);
  // The wait for news: the news counted when the last wait ended, whether
  // one waits now (another thread that reads news then wakes it), and the
  // counter that wakes it, kept set until a wait takes it.
  std::uint64_t news_taken GUARDED_BY(lock) = 0;
  bool news_waiter GUARDED_BY(lock) = false;
  int news_wake = -1;

  // A second connection on which the area test sends its questions about
  // many windows at once and then reads the answers; made on first use.
  xcb_connection_t* xcb GUARDED_BY(lock) = nullptr;
  bool xcb_tried GUARDED_BY(lock) = false;
  std::string display_name;

  // The clipboard's connection, served by `clip_thread`.
  Mutex clip_lock;
  Display* clip GUARDED_BY(clip_lock) = nullptr;
  int clip_fd = -1;  // its socket, which the clipboard thread polls without the lock
  Window clip_window = 0;
  int fixes_event_base = 0;
  Atom clipboard = 0, targets = 0, timestamp = 0, multiple = 0, incr = 0, transfer = 0, atom_pair = 0,
       text_plain_utf8 = 0;
  // Where the server's time is asked for: not the transfer's property, which
  // an owner whose data was refused may still write chunks of any kind into.
  Atom clock = 0;
  // The kinds worth keeping, in the order of kKeptClipboardKinds: an owner's
  // list is read against them without asking the server each atom's name.
  std::vector<Atom> kept_kinds;
  ClipboardSnapshot served GUARDED_BY(clip_lock);  // what we serve while we own the selection
  bool owning GUARDED_BY(clip_lock) = false;
  Time owned_since GUARDED_BY(clip_lock) = 0;  // the current time
  std::atomic<std::uint64_t> sequence{0};
  // Owner changes seen: (owner, selection timestamp), for waiting on our own.
  std::deque<std::pair<Window, Time>> owner_changes GUARDED_BY(clip_lock);
  // What the waits on this connection wait for, each raised as the notice
  // comes: the contents we serve handed to a reader, and a change of the
  // root's _NET_ACTIVE_WINDOW (the root's property notices come on this
  // connection too, so that a wait for the foreground takes none of the
  // engine's news).
  std::uint64_t reads GUARDED_BY(clip_lock) = 0;
  std::uint64_t active_changes GUARDED_BY(clip_lock) = 0;
  std::condition_variable clip_news;
  std::thread clip_thread;
  std::atomic<bool> stopping{false};
  int wake[2] = {-1, -1};

  ~State();
  // Reads the notices that have come on the connection; news read while
  // another thread waits for it wakes that thread.
  void absorb() REQUIRES(lock) {
    const std::uint64_t before = watch.news();
    watch.absorb(display);
    if (news_waiter && watch.news() != before) ring_news();
  }
  void ring_news() const {
    const std::uint64_t one = 1;
    ssize_t ignored = ::write(news_wake, &one, sizeof one);
    (void)ignored;
  }
  std::optional<ClientCover> cover_of(Window window, Window allowed) REQUIRES(lock);
  // The client area's top-left corner on the screen, kept while nothing moves.
  std::optional<ScreenPoint> origin_of(Window window) REQUIRES(lock);
  // Detaches the server from the free segments (all of them when `all`).
  void release_segments(bool all) REQUIRES(lock);
  // A free segment of at least `bytes`, made when none is.
  std::shared_ptr<ShmSegment> free_segment(std::size_t bytes) REQUIRES(lock);

  // Clipboard connection helpers; called with clip_lock held.
  void dispatch(XEvent& event) REQUIRES(clip_lock);
  bool wait_event(std::chrono::steady_clock::time_point deadline, auto&& wanted, XEvent& out) REQUIRES(clip_lock);
  void pump() REQUIRES(clip_lock);
  Time server_time() REQUIRES(clip_lock);
  // Asks the owner for `target`: the answer must come by `answer_by` (else
  // `busy` is set), incremental data by `end`. 8-bit data above `most`
  // bytes is refused; a longer list of 32-bit data comes cut.
  std::optional<WindowProperty> convert(Atom target, std::chrono::steady_clock::time_point answer_by,
                                        std::chrono::steady_clock::time_point end, std::size_t most, bool& busy)
      REQUIRES(clip_lock);
  bool take_ownership(const ClipboardSnapshot& contents) REQUIRES(clip_lock);
  // Answers a SelectionRequest.
  void serve(const XEvent& event) REQUIRES(clip_lock);
  void send_next_chunk(Window requestor, Atom property) REQUIRES(clip_lock);

  // Incremental transfers under way to other programs.
  struct Outgoing {
    Window requestor = 0;
    Atom property = 0;
    Atom type = 0;
    std::shared_ptr<const std::string> bytes;
    std::size_t sent = 0;
    bool finished = false;  // the closing empty chunk is due
  };
  std::deque<Outgoing> outgoing GUARDED_BY(clip_lock);
  void clip_loop() EXCLUDES(clip_lock);

  // Declared after the clipboard lock's guard in each call on the
  // clipboard's connection: reads what came during the call before the lock
  // goes. The clipboard thread waits on the socket alone, so nothing may be
  // left in Xlib's queue for it.
  struct PumpAtEnd {
    State& state;
    ~PumpAtEnd() NO_THREAD_SAFETY_ANALYSIS { state.pump(); }
  };
};

}  // namespace brindlet
