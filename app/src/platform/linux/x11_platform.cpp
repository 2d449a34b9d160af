#include "platform/linux/x11_platform.h"
#include "platform/linux/process_scanner.h"
#include "platform/game_input.h"
#include "platform/linux/x11_error_trap.h"
#include "platform/linux/x11_window_watch.h"
#include "base/mutex.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <X11/XF86keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <thread>

namespace brindlet {

namespace {

struct Property {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  std::string bytes;  // for format 32, `count` longs as the client holds them
  bool cut = false;   // the value was longer than what was read
};

// Reads `most` 32-bit units of the value at most; a longer value comes cut,
// and is not deleted then.
std::optional<Property> get_property(Display* d, Window w, Atom name, Atom type = AnyPropertyType,
                                     bool remove = false, long most = 0x1000000) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  int status = XGetWindowProperty(d, w, name, 0, most, remove ? True : False, type, &actual, &format,
                                  &count, &after, &data);
  if (status != Success || actual == None) {
    if (data) XFree(data);
    return std::nullopt;
  }
  Property p;
  p.type = actual;
  p.format = format;
  p.count = count;
  p.cut = after > 0;
  std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
  if (data) {
    p.bytes.assign(reinterpret_cast<const char*>(data), count * unit);
    XFree(data);
  }
  return p;
}

std::vector<unsigned long> longs_of(const Property& p) {
  std::vector<unsigned long> out;
  if (p.format != 32) return out;
  out.resize(p.count);
  if (p.count > 0) std::memcpy(out.data(), p.bytes.data(), p.count * sizeof(long));
  return out;
}

std::string latin1_to_utf8(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

struct KeysymRow {
  std::uint8_t vk;
  KeySym sym;
};

// Virtual keys other than digits, letters and F1-F24 (US layout for the
// punctuation keys).
constexpr KeysymRow kNamedKeys[] = {
    {8, XK_BackSpace},   {9, XK_Tab},          {12, XK_Clear},       {13, XK_Return},
    {16, XK_Shift_L},    {17, XK_Control_L},   {18, XK_Alt_L},       {19, XK_Pause},
    {20, XK_Caps_Lock},  {27, XK_Escape},      {32, XK_space},       {33, XK_Prior},
    {34, XK_Next},       {35, XK_End},         {36, XK_Home},        {37, XK_Left},
    {38, XK_Up},         {39, XK_Right},       {40, XK_Down},        {41, XK_Select},
    {42, XK_Print},      {43, XK_Execute},     {44, XK_Print},       {45, XK_Insert},
    {46, XK_Delete},     {47, XK_Help},        {91, XK_Super_L},     {92, XK_Super_R},
    {93, XK_Menu},       {96, XK_KP_0},        {97, XK_KP_1},        {98, XK_KP_2},
    {99, XK_KP_3},       {100, XK_KP_4},       {101, XK_KP_5},       {102, XK_KP_6},
    {103, XK_KP_7},      {104, XK_KP_8},       {105, XK_KP_9},       {106, XK_KP_Multiply},
    {107, XK_KP_Add},    {108, XK_KP_Separator}, {109, XK_KP_Subtract}, {110, XK_KP_Decimal},
    {111, XK_KP_Divide}, {144, XK_Num_Lock},   {145, XK_Scroll_Lock}, {160, XK_Shift_L},
    {161, XK_Shift_R},   {162, XK_Control_L},  {163, XK_Control_R},  {164, XK_Alt_L},
    {165, XK_Alt_R},     {173, XF86XK_AudioMute}, {174, XF86XK_AudioLowerVolume},
    {175, XF86XK_AudioRaiseVolume}, {176, XF86XK_AudioNext}, {177, XF86XK_AudioPrev},
    {178, XF86XK_AudioStop}, {179, XF86XK_AudioPlay}, {186, XK_semicolon}, {187, XK_equal},
    {188, XK_comma},     {189, XK_minus},      {190, XK_period},     {191, XK_slash},
    {192, XK_grave},     {219, XK_bracketleft}, {220, XK_backslash}, {221, XK_bracketright},
    {222, XK_apostrophe}, {226, XK_less},
};

// The key that gives the keysym without a modifier (the key a virtual-key
// code names), else any key that gives it.
KeyCode keycode_for(Display* d, KeySym sym) {
  if (sym == 0) return 0;
  int min_code = 0, max_code = 0;
  XDisplayKeycodes(d, &min_code, &max_code);
  for (int code = min_code; code <= max_code; ++code) {
    if (XkbKeycodeToKeysym(d, static_cast<KeyCode>(code), 0, 0) == sym) return static_cast<KeyCode>(code);
  }
  return XKeysymToKeycode(d, sym);
}

constexpr unsigned kMouseButtons[7] = {0, 1, 3, 0, 2, 8, 9};

bool is_mouse_code(std::uint8_t code) {
  return code == 1 || code == 2 || code == 4 || code == 5 || code == 6;
}

// How long the owner has for its first answer before it counts as busy.
constexpr std::chrono::milliseconds kClipboardWait{100};
// Data above this size is sent in chunks of this size.
constexpr std::size_t kIncrementalChunk = 256 * 1024;

// The 32-bit units to read for `bytes` of 8-bit data and one more byte,
// which tells a longer value.
long units_for(std::size_t bytes) { return static_cast<long>(bytes / 4 + 1); }

}  // namespace

unsigned long keysym_for_virtual_key(std::uint8_t vk) {
  if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
  if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
  if (vk >= 112 && vk <= 135) return XK_F1 + (vk - 112);
  for (const KeysymRow& row : kNamedKeys) {
    if (row.vk == vk) return row.sym;
  }
  return 0;
}

// ---- state ----------------------------------------------------------------

// A shared memory segment the server writes captures into. Its memory stays
// mapped for as long as anything holds it, lent pixels included; the
// server's side is detached by the state.
struct ShmSegment {
  XShmSegmentInfo info{};
  std::size_t size = 0;
  ShmSegment() = default;
  ShmSegment(const ShmSegment&) = delete;
  ShmSegment& operator=(const ShmSegment&) = delete;
  ~ShmSegment() {
    if (info.shmaddr) shmdt(info.shmaddr);
  }
};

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
  Visual* visual = nullptr;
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

  Atom net_client_list = 0, net_client_list_stacking = 0, net_wm_pid = 0, net_wm_name = 0,
       utf8_string = 0, wm_state = 0, net_wm_state = 0, net_wm_state_hidden = 0, net_active_window = 0;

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
  Time owned_since GUARDED_BY(clip_lock) = CurrentTime;
  std::atomic<std::uint64_t> sequence{0};
  // Owner changes seen: (owner, selection timestamp), for waiting on our own.
  std::deque<std::pair<Window, Time>> owner_changes GUARDED_BY(clip_lock);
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
  std::optional<Property> convert(Atom target, std::chrono::steady_clock::time_point answer_by,
                                  std::chrono::steady_clock::time_point end, std::size_t most, bool& busy)
      REQUIRES(clip_lock);
  bool take_ownership(const ClipboardSnapshot& contents) REQUIRES(clip_lock);
  void serve(const XSelectionRequestEvent& request) REQUIRES(clip_lock);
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

X11Platform::State::~State() {
  if (clip_thread.joinable()) {
    stopping.store(true);
    char c = 1;
    ssize_t ignored = ::write(wake[1], &c, 1);
    (void)ignored;
    clip_thread.join();
  }
  if (news_wake >= 0) ::close(news_wake);
  if (wake[0] >= 0) ::close(wake[0]);
  if (wake[1] >= 0) ::close(wake[1]);
  if (clip) XCloseDisplay(clip);
  if (xcb) xcb_disconnect(xcb);
  if (display) {
    // Pixels still lent stay mapped until let go; the server lets go now.
    release_segments(true);
    XCloseDisplay(display);
  }
}

void X11Platform::State::release_segments(bool all) {
  std::vector<std::shared_ptr<ShmSegment>> kept;
  for (std::shared_ptr<ShmSegment>& segment : segments) {
    if (!all && segment.use_count() > 1) {
      kept.push_back(std::move(segment));
    } else {
      XShmDetach(display, &segment->info);
    }
  }
  const bool detached = kept.size() < segments.size();
  segments = std::move(kept);
  if (detached) XSync(display, False);
}

std::shared_ptr<ShmSegment> X11Platform::State::free_segment(std::size_t bytes) {
  // use_count() of 1: only this list holds it. Another thread letting go of
  // lent pixels can only make a busy segment free, never the other way.
  for (const std::shared_ptr<ShmSegment>& segment : segments) {
    if (segment.use_count() == 1 && segment->size >= bytes) return segment;
  }
  // The free ones are all too small: one of the size asked takes their place.
  release_segments(false);
  int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return nullptr;
  void* address = shmat(id, nullptr, 0);
  // The segment goes away once both sides have detached.
  shmctl(id, IPC_RMID, nullptr);
  if (address == reinterpret_cast<void*>(-1)) return nullptr;
  auto segment = std::make_shared<ShmSegment>();
  segment->info.shmid = id;
  segment->info.shmaddr = static_cast<char*>(address);
  segment->info.readOnly = False;
  segment->size = bytes;
  ErrorTrap trap(display);
  if (!XShmAttach(display, &segment->info) || trap.failed()) return nullptr;
  segments.push_back(segment);
  return segment;
}

X11Platform::X11Platform(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11Platform::~X11Platform() = default;

// Not checked: it fills in the state before any other thread can reach it
// (the clipboard thread starts last, and the platform is handed out after),
// so the guarded members are written here without their locks.
std::unique_ptr<X11Platform> X11Platform::open(const char* display_name) NO_THREAD_SAFETY_ANALYSIS {
  XInitThreads();
  auto s = std::make_unique<State>();
  s->display = XOpenDisplay(display_name);
  if (!s->display) return nullptr;
  s->display_name = DisplayString(s->display);
  Display* d = s->display;
  s->screen = DefaultScreen(d);
  s->root = RootWindow(d, s->screen);
  s->visual = DefaultVisual(d, s->screen);
  s->depth = DefaultDepth(d, s->screen);
  int event_base, error_base, major, minor;
  s->has_shape = XShapeQueryExtension(d, &s->shape_event_base, &error_base);
  s->has_test = XTestQueryExtension(d, &event_base, &error_base, &major, &minor);
  s->has_screensaver = XScreenSaverQueryExtension(d, &event_base, &error_base);
  Bool pixmaps;
  s->has_shm = XShmQueryVersion(d, &major, &minor, &pixmaps) && s->visual->c_class == TrueColor;
  if (XCompositeQueryExtension(d, &event_base, &error_base)) {
    major = 0;
    minor = 2;
    XCompositeQueryVersion(d, &major, &minor);
    s->has_composite = major > 0 || minor >= 2;  // window pixmaps came with 0.2
  }
  std::string cm = "_NET_WM_CM_S" + std::to_string(s->screen);
  s->compositor_selection = XInternAtom(d, cm.c_str(), False);
  s->net_client_list = XInternAtom(d, "_NET_CLIENT_LIST", False);
  s->net_client_list_stacking = XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False);
  s->net_wm_pid = XInternAtom(d, "_NET_WM_PID", False);
  s->net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
  s->utf8_string = XInternAtom(d, "UTF8_STRING", False);
  s->wm_state = XInternAtom(d, "WM_STATE", False);
  s->net_wm_state = XInternAtom(d, "_NET_WM_STATE", False);
  s->net_wm_state_hidden = XInternAtom(d, "_NET_WM_STATE_HIDDEN", False);
  s->net_active_window = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  s->watch.start(d, s->root,
                 WindowWatch::Atoms{s->net_active_window, s->net_client_list, s->net_client_list_stacking,
                                    s->wm_state, s->net_wm_state, s->net_wm_name, s->net_wm_pid},
                 s->has_shape ? s->shape_event_base : -1);

  // The clipboard's own connection and window.
  s->clip = XOpenDisplay(display_name);
  if (!s->clip) return nullptr;
  Display* c = s->clip;
  s->clip_fd = ConnectionNumber(c);
  s->clip_window = XCreateSimpleWindow(c, DefaultRootWindow(c), -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(c, s->clip_window, PropertyChangeMask);
  s->clipboard = XInternAtom(c, "CLIPBOARD", False);
  s->targets = XInternAtom(c, "TARGETS", False);
  s->timestamp = XInternAtom(c, "TIMESTAMP", False);
  s->multiple = XInternAtom(c, "MULTIPLE", False);
  s->incr = XInternAtom(c, "INCR", False);
  s->transfer = XInternAtom(c, "BRINDLET_CLIPBOARD", False);
  s->clock = XInternAtom(c, "BRINDLET_CLIPBOARD_TIME", False);
  s->atom_pair = XInternAtom(c, "ATOM_PAIR", False);
  s->text_plain_utf8 = XInternAtom(c, "text/plain;charset=utf-8", False);
  for (std::string_view kind : kKeptClipboardKinds) {
    s->kept_kinds.push_back(XInternAtom(c, std::string(kind).c_str(), False));
  }
  int fixes_error;
  if (XFixesQueryExtension(c, &s->fixes_event_base, &fixes_error)) {
    XFixesSelectSelectionInput(c, DefaultRootWindow(c), s->clipboard,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    XFixesSelectSelectionInput(c, DefaultRootWindow(c), s->compositor_selection,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
  }
  XSync(c, False);
  // Read after subscribing, so that no change is missed in between.
  s->compositing.store(XGetSelectionOwner(c, s->compositor_selection) != None);
  if (::pipe2(s->wake, O_CLOEXEC) != 0) return nullptr;
  s->news_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (s->news_wake < 0) return nullptr;
  State* raw = s.get();
  s->clip_thread = std::thread([raw] { raw->clip_loop(); });
  return std::unique_ptr<X11Platform>(new X11Platform(std::move(s)));
}

// ---- windows ----------------------------------------------------------------

std::vector<ProcessEntry> X11Platform::list_processes() { return state_->processes.scan(); }

std::uint32_t X11Platform::own_pid() { return static_cast<std::uint32_t>(::getpid()); }

std::vector<TopWindow> X11Platform::top_level_windows() {
  State& s = *state_;
  LockGuard guard(s.lock);
  Display* d = s.display;
  s.absorb();
  if (s.watch.windows) return *s.watch.windows;
  std::vector<unsigned long> clients;
  bool stacking = false;
  if (auto p = get_property(d, s.root, s.net_client_list_stacking, XA_WINDOW)) {
    clients = longs_of(*p);
    stacking = true;
  }
  if (clients.empty()) {
    stacking = false;
    if (auto p = get_property(d, s.root, s.net_client_list, XA_WINDOW)) clients = longs_of(*p);
  }
  // Stacking order is bottom to top; callers want the topmost first.
  if (stacking) std::reverse(clients.begin(), clients.end());

  std::vector<TopWindow> windows;
  ErrorTrap trap(d);
  // Subscribed before reading, so that a change after the reading comes as
  // a notice that drops the kept list.
  s.watch.follow_listed(d, clients);
  for (unsigned long id : clients) {
    Window w = id;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, w, &attributes)) continue;
    TopWindow top;
    top.window = w;
    if (auto p = get_property(d, w, s.net_wm_pid, XA_CARDINAL)) {
      auto v = longs_of(*p);
      if (!v.empty()) top.pid = static_cast<std::uint32_t>(v[0]);
    }
    if (auto p = get_property(d, w, s.net_wm_name, s.utf8_string); p && p->format == 8) {
      top.title = p->bytes;
    } else if (auto q = get_property(d, w, XA_WM_NAME); q && q->format == 8) {
      top.title = q->type == XA_STRING ? latin1_to_utf8(q->bytes) : q->bytes;
    }
    long state = -1;
    if (auto p = get_property(d, w, s.wm_state, s.wm_state)) {
      auto v = longs_of(*p);
      if (!v.empty()) state = static_cast<long>(v[0]);
    }
    top.visible = state == -1 ? attributes.map_state == IsViewable : state != WithdrawnState;
    Window owner = 0;
    top.owned = XGetTransientForHint(d, w, &owner) && owner != 0;
    top.area = static_cast<std::int64_t>(attributes.width) * attributes.height;
    windows.push_back(std::move(top));
  }
  // A window that went away in between makes the list worth reading again.
  if (!trap.failed()) s.watch.windows = windows;
  return windows;
}

// Each answer below is kept by the watch once read, until a notice drops it.

bool X11Platform::window_exists(WindowHandle window) {
  State& s = *state_;
  if (window == 0) return false;
  LockGuard guard(s.lock);
  s.absorb();
  return s.watch.follow(s.display, window) != nullptr;
}

bool X11Platform::window_minimised(WindowHandle window) {
  State& s = *state_;
  if (window == 0) return false;
  LockGuard guard(s.lock);
  s.absorb();
  WindowWatch::Kept* kept = s.watch.follow(s.display, window);
  if (!kept) return false;
  if (kept->minimised) return *kept->minimised;
  ErrorTrap trap(s.display);
  bool minimised = false;
  if (auto p = get_property(s.display, window, s.wm_state, s.wm_state)) {
    auto v = longs_of(*p);
    if (!v.empty() && v[0] == IconicState) minimised = true;
  }
  if (auto p = get_property(s.display, window, s.net_wm_state, XA_ATOM); p && !minimised) {
    for (unsigned long atom : longs_of(*p)) {
      if (atom == s.net_wm_state_hidden) minimised = true;
    }
  }
  if (!trap.failed_with_reply()) kept->minimised = minimised;
  return minimised;
}

std::optional<std::pair<std::int32_t, std::int32_t>> X11Platform::client_size(WindowHandle window) {
  State& s = *state_;
  if (window == 0) return std::nullopt;
  LockGuard guard(s.lock);
  s.absorb();
  WindowWatch::Kept* kept = s.watch.follow(s.display, window);
  if (!kept) return std::nullopt;
  if (kept->size && kept->size_at == s.watch.moves()) return kept->size;
  ErrorTrap trap(s.display);
  Window root;
  int x, y;
  unsigned width, height, border, depth;
  if (!XGetGeometry(s.display, window, &root, &x, &y, &width, &height, &border, &depth) ||
      trap.failed_with_reply()) {
    return std::nullopt;
  }
  kept->size = std::make_pair(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
  kept->size_at = s.watch.moves();
  return kept->size;
}

std::optional<ScreenPoint> X11Platform::client_origin(WindowHandle window) {
  State& s = *state_;
  if (window == 0) return std::nullopt;
  LockGuard guard(s.lock);
  return s.origin_of(window);
}

std::optional<ScreenPoint> X11Platform::State::origin_of(Window window) {
  absorb();
  WindowWatch::Kept* kept = watch.follow(display, window);
  if (!kept) return std::nullopt;
  if (kept->origin && kept->origin_at == watch.moves()) return kept->origin;
  ErrorTrap trap(display);
  int x = 0, y = 0;
  Window child;
  if (!XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child) || trap.failed_with_reply()) {
    return std::nullopt;
  }
  kept->origin = ScreenPoint{x, y};
  kept->origin_at = watch.moves();
  return kept->origin;
}

bool X11Platform::wait_for_window_news(std::optional<std::chrono::steady_clock::time_point> deadline) {
  State& s = *state_;
  while (true) {
    int connection = -1;
    {
      LockGuard guard(s.lock);
      s.absorb();
      if (s.watch.news() != s.news_taken) {
        s.news_taken = s.watch.news();
        return true;
      }
      // What this thread asked for goes out before it sleeps; what other
      // threads read from here on wakes it through the counter.
      XFlush(s.display);
      s.news_waiter = true;
      connection = ConnectionNumber(s.display);
    }
    int timeout = -1;
    if (deadline) {
      const auto left = *deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) timeout = 0;
      else timeout = static_cast<int>(std::min<std::int64_t>(
               std::chrono::ceil<std::chrono::milliseconds>(left).count(), std::numeric_limits<int>::max()));
    }
    pollfd fds[2] = {{connection, POLLIN, 0}, {s.news_wake, POLLIN, 0}};
    const int ready = timeout == 0 ? 0 : ::poll(fds, 2, timeout);
    bool woken = false;
    if (fds[1].revents & POLLIN) {
      std::uint64_t count = 0;
      woken = ::read(s.news_wake, &count, sizeof count) == sizeof count;
    }
    {
      LockGuard guard(s.lock);
      s.news_waiter = false;
      s.absorb();
      if (s.watch.news() != s.news_taken) {
        s.news_taken = s.watch.news();
        return true;
      }
    }
    if (woken || ready == 0 || (deadline && std::chrono::steady_clock::now() >= *deadline)) return false;
    if (fds[0].revents & (POLLHUP | POLLERR)) {
      // The server went away: the connection stays readable and brings no
      // news again, so only a wake or the deadline ends this wait.
      pollfd wake{s.news_wake, POLLIN, 0};
      if (::poll(&wake, 1, timeout) > 0) {
        std::uint64_t count = 0;
        (void)!::read(s.news_wake, &count, sizeof count);
      }
      return false;
    }
  }
}

void X11Platform::wake_window_wait() { state_->ring_news(); }

WindowHandle X11Platform::foreground_window() {
  State& s = *state_;
  LockGuard guard(s.lock);
  s.absorb();
  if (s.watch.active) return *s.watch.active;
  ErrorTrap trap(s.display);
  WindowHandle active = 0;
  if (auto p = get_property(s.display, s.root, s.net_active_window, XA_WINDOW)) {
    auto v = longs_of(*p);
    if (!v.empty()) active = v[0];
  }
  if (!trap.failed_with_reply()) s.watch.active = active;
  return active;
}

void X11Platform::bring_to_front(WindowHandle window) {
  State& s = *state_;
  if (window == 0) return;
  LockGuard guard(s.lock);
  ErrorTrap trap(s.display);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = s.net_active_window;
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // from a pager-like tool: window managers obey it
  event.xclient.data.l[1] = CurrentTime;
  event.xclient.data.l[2] = 0;
  XSendEvent(s.display, s.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(s.display);
}

namespace {

bool input_shape_contains(Display* d, bool has_shape, Window w, int x, int y) {
  if (!has_shape) return true;
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(d, w, ShapeInput, &count, &ordering);
  bool inside = false;
  for (int i = 0; i < count; ++i) {
    const XRectangle& r = rects[i];
    if (x >= r.x && y >= r.y && x < r.x + static_cast<int>(r.width) && y < r.y + static_cast<int>(r.height)) {
      inside = true;
      break;
    }
  }
  if (rects) XFree(rects);
  return inside;
}

// Whether the window's input shape is its whole area: one rectangle from its
// corner, of its size.
bool input_shape_whole(Display* d, Window w) {
  Window root;
  int x, y;
  unsigned width, height, border, depth;
  if (!XGetGeometry(d, w, &root, &x, &y, &width, &height, &border, &depth)) return false;
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(d, w, ShapeInput, &count, &ordering);
  const bool whole = count == 1 && rects[0].x <= 0 && rects[0].y <= 0 &&
                     rects[0].x + static_cast<int>(rects[0].width) >= static_cast<int>(width) &&
                     rects[0].y + static_cast<int>(rects[0].height) >= static_cast<int>(height);
  if (rects) XFree(rects);
  return whole;
}

// The client window at or under `frame` (the window that carries WM_STATE).
Window find_client(Display* d, Window frame, Atom wm_state, int depth = 0) {
  if (auto p = get_property(d, frame, wm_state, wm_state)) return frame;
  if (depth > 3) return 0;
  Window root, parent;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, frame, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = count; i-- > 0 && found == 0;) found = find_client(d, children[i], wm_state, depth + 1);
  if (children) XFree(children);
  return found;
}

}  // namespace

WindowHandle X11Platform::window_at(ScreenPoint point) {
  State& s = *state_;
  LockGuard guard(s.lock);
  Display* d = s.display;
  ErrorTrap trap(d);
  Window root, parent;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, s.root, &root, &parent, &children, &count)) return 0;
  WindowHandle found = 0;
  // Children come bottom to top.
  for (unsigned i = count; i-- > 0;) {
    Window w = children[i];
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.c_class == InputOnly) continue;
    int lx = point.x - a.x - a.border_width;
    int ly = point.y - a.y - a.border_width;
    if (lx < 0 || ly < 0 || lx >= a.width || ly >= a.height) continue;
    if (!input_shape_contains(d, s.has_shape, w, lx, ly)) continue;
    Window client = find_client(d, w, s.wm_state);
    if (client == 0) client = w;
    if (client != w) {
      int cx = 0, cy = 0;
      Window child;
      XWindowAttributes ca;
      if (XTranslateCoordinates(d, s.root, client, point.x, point.y, &cx, &cy, &child) &&
          XGetWindowAttributes(d, client, &ca) && cx >= 0 && cy >= 0 && cx < ca.width && cy < ca.height &&
          !input_shape_contains(d, s.has_shape, client, cx, cy)) {
        continue;  // the client lets input through here
      }
    }
    found = client;
    break;
  }
  if (children) XFree(children);
  return found;
}

std::optional<ClientCover> X11Platform::client_cover(WindowHandle window, WindowHandle allowed) {
  State& s = *state_;
  if (window == 0) return std::nullopt;
  LockGuard guard(s.lock);
  s.absorb();
  if (const auto& kept = s.watch.cover;
      kept && kept->window == window && kept->allowed == allowed && kept->at == s.watch.moves()) {
    return kept->cover;
  }
  // Only what is read once the window is followed is kept: its own changes
  // then come as notices too.
  const bool followed = s.watch.follow(s.display, window) != nullptr;
  const std::uint64_t at = s.watch.moves();
  std::optional<ClientCover> cover = s.cover_of(window, allowed);
  s.absorb();
  if (cover && followed && s.watch.moves() == at) {
    s.watch.cover = WindowWatch::KeptCover{window, allowed, at, *cover};
  }
  return cover;
}

std::optional<ClientCover> X11Platform::State::cover_of(Window window, Window allowed) {
  if (!xcb_tried) {
    xcb_tried = true;
    xcb = xcb_connect(display_name.c_str(), nullptr);
    if (xcb_connection_has_error(xcb)) {
      xcb_disconnect(xcb);
      xcb = nullptr;
    }
  }
  xcb_connection_t* c = xcb;
  if (!c) return std::nullopt;
  // Errors come with their replies and are dropped there, never queued.
  // The error is taken by address: it is set by the reply call, which may be
  // evaluated after the other argument.
  auto reply = [](auto* got, xcb_generic_error_t** error) {
    std::free(*error);
    *error = nullptr;
    return std::unique_ptr<std::remove_pointer_t<decltype(got)>, decltype(&std::free)>(got, &std::free);
  };

  // The game's position and size, and its top-level window (its own, or the
  // window manager's frame): the chain of parents up to the root.
  auto where = xcb_translate_coordinates(c, window, root, 0, 0);
  auto size = xcb_get_geometry(c, window);
  auto root_tree = xcb_query_tree(c, root);
  xcb_generic_error_t* error = nullptr;
  auto origin = reply(xcb_translate_coordinates_reply(c, where, &error), &error);
  auto geometry = reply(xcb_get_geometry_reply(c, size, &error), &error);
  auto tree = reply(xcb_query_tree_reply(c, root_tree, &error), &error);
  if (!origin || !geometry || !tree) return std::nullopt;
  ClientCover cover;
  cover.client = ScreenRect{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
  cover.screen = ScreenRect{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
  const long left = origin->dst_x, top = origin->dst_y;
  const long right = left + geometry->width, bottom = top + geometry->height;
  xcb_window_t frame = window;
  for (int depth = 0; depth < 8; ++depth) {
    auto up = reply(xcb_query_tree_reply(c, xcb_query_tree(c, frame), &error), &error);
    if (!up) return std::nullopt;
    if (up->parent == root || up->parent == XCB_NONE) break;
    frame = up->parent;
  }

  // Children come bottom to top: only those above the game can cover it.
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  int at = -1;
  for (int i = 0; i < count; ++i) {
    if (children[i] == frame) at = i;
  }
  if (at < 0) return std::nullopt;
  std::vector<xcb_get_window_attributes_cookie_t> asked_attributes;
  std::vector<xcb_get_geometry_cookie_t> asked_geometry;
  for (int i = at + 1; i < count; ++i) {
    asked_attributes.push_back(xcb_get_window_attributes(c, children[i]));
    asked_geometry.push_back(xcb_get_geometry(c, children[i]));
  }
  std::vector<std::pair<Window, ScreenRect>> over;
  for (std::size_t k = 0; k < asked_attributes.size(); ++k) {
    auto a = reply(xcb_get_window_attributes_reply(c, asked_attributes[k], &error), &error);
    auto g = reply(xcb_get_geometry_reply(c, asked_geometry[k], &error), &error);
    if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class == XCB_WINDOW_CLASS_INPUT_ONLY) continue;
    const long wl = g->x, wt = g->y, ww = g->width + 2L * g->border_width, wh = g->height + 2L * g->border_width;
    if (wl + ww <= left || wt + wh <= top || wl >= right || wt >= bottom) continue;
    over.emplace_back(children[at + 1 + static_cast<int>(k)],
                      ScreenRect{g->x, g->y, static_cast<std::int32_t>(ww), static_cast<std::int32_t>(wh)});
  }
  if (over.empty()) return cover;
  // The allowed window does not count as covering. A window whose input
  // shape (or its client's) leaves holes lets input through them: a point
  // under it is for the window system to tell. A change of a shape comes
  // as a notice that drops the cover.
  Display* d = display;
  ErrorTrap trap(d);
  for (const auto& [w, rect] : over) {
    const Window client = find_client(d, w, wm_state);
    if (allowed != 0 && (w == allowed || client == allowed)) {
      cover.allowed.push_back(rect);
      continue;
    }
    cover.above.push_back(rect);
    if (!has_shape) {
      cover.solid.push_back(rect);
      continue;
    }
    bool solid = true;
    for (Window part : {w, client != w ? client : Window{0}}) {
      if (part == 0) continue;
      XShapeSelectInput(d, part, ShapeNotifyMask);
      solid = solid && input_shape_whole(d, part);
    }
    if (solid) cover.solid.push_back(rect);
  }
  if (trap.failed_with_reply()) return std::nullopt;
  return cover;
}

std::optional<ScreenPoint> X11Platform::cursor_position() {
  State& s = *state_;
  LockGuard guard(s.lock);
  Window root, child;
  int rx, ry, wx, wy;
  unsigned mask;
  if (!XQueryPointer(s.display, s.root, &root, &child, &rx, &ry, &wx, &wy, &mask)) return std::nullopt;
  return ScreenPoint{rx, ry};
}

// ---- capture ----------------------------------------------------------------

void X11Platform::set_capture_method(CaptureMethod method) {
  LockGuard guard(state_->lock);
  state_->method = method;
}

bool X11Platform::shared_memory_available() const { return state_->has_shm; }

namespace {

// Whether the image's pixels are the frames' own bytes: 32 bits each,
// blue, green, red, unused, in memory order. Images of pixmaps come
// without colour masks: those of the screen's visual are taken for them.
bool in_frame_order(XImage* image, const Visual* screen_visual) {
  if (image->red_mask == 0 && image->green_mask == 0 && image->blue_mask == 0) {
    image->red_mask = screen_visual->red_mask;
    image->green_mask = screen_visual->green_mask;
    image->blue_mask = screen_visual->blue_mask;
  }
  return image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
         image->blue_mask == 0xFF && image->byte_order == LSBFirst;
}

// Copies an image's pixels into BGRA rows of `pixels` from byte `offset`
// on, rows `out_stride` apart. An empty `pixels` is filled with the image
// alone, each byte written once. Images of pixmaps come without colour
// masks: those of the screen's visual are taken for them.
void copy_pixels(XImage* image, std::vector<std::uint8_t>& pixels, std::size_t offset, std::size_t out_stride,
                 const Visual* screen_visual) {
  const bool direct = in_frame_order(image, screen_visual);
  int w = image->width, h = image->height;
  if (direct && pixels.empty()) {
    pixels.reserve(static_cast<std::size_t>(h) * static_cast<std::size_t>(w) * 4);
    for (int y = 0; y < h; ++y) {
      const auto* row =
          reinterpret_cast<const std::uint8_t*>(image->data + static_cast<std::size_t>(y) * image->bytes_per_line);
      pixels.insert(pixels.end(), row, row + static_cast<std::size_t>(w) * 4);
    }
    return;
  }
  if (pixels.empty()) pixels.resize(static_cast<std::size_t>(h) * out_stride);
  std::uint8_t* out = pixels.data() + offset;
  if (direct) {
    for (int y = 0; y < h; ++y) {
      std::memcpy(out + static_cast<std::size_t>(y) * out_stride,
                  image->data + static_cast<std::size_t>(y) * image->bytes_per_line, static_cast<std::size_t>(w) * 4);
    }
    return;
  }
  auto shift_of = [](unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      ++shift;
    }
    return shift;
  };
  auto scale = [](unsigned long value, unsigned long mask, int shift) -> std::uint8_t {
    unsigned long max = mask >> shift;
    if (max == 0) return 0;
    return static_cast<std::uint8_t>((value & mask) >> shift) * 255 / max;
  };
  int rs = shift_of(image->red_mask), gs = shift_of(image->green_mask), bs = shift_of(image->blue_mask);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = out + static_cast<std::size_t>(y) * out_stride;
    for (int x = 0; x < w; ++x) {
      unsigned long p = XGetPixel(image, x, y);
      row[x * 4 + 0] = scale(p, image->blue_mask, bs);
      row[x * 4 + 1] = scale(p, image->green_mask, gs);
      row[x * 4 + 2] = scale(p, image->red_mask, rs);
      row[x * 4 + 3] = 0;
    }
  }
}

}  // namespace

namespace {

// Where a picture is read from.
struct CaptureSource {
  Drawable drawable = 0;
  Visual* visual = nullptr;
  int depth = 0;
  std::int64_t width = 0;   // of the drawable
  std::int64_t height = 0;
  std::int64_t x = 0;       // where the client's (0, 0) lies in it
  std::int64_t y = 0;
  Pixmap pixmap = 0;        // to free afterwards
};

// Copies the w x h area at (x, y) of the drawable into BGRA rows of
// `pixels` (see copy_pixels), through a shared memory segment when
// `use_shm`. With `lent` given, pixels the server wrote in the order
// asked for are lent there without a copy, `pixels` left empty.
bool grab(X11Platform::State& s, Drawable drawable, Visual* visual, int depth, int x, int y, int w, int h,
          std::vector<std::uint8_t>& pixels, std::size_t offset, std::size_t stride, bool use_shm,
          std::shared_ptr<const std::uint8_t>* lent = nullptr) REQUIRES(s.lock) {
  Display* d = s.display;
  if (use_shm) {
    XShmSegmentInfo unset{};
    XImage* image = XShmCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &unset,
                                    static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (image != nullptr) {
      std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * image->height;
      std::shared_ptr<ShmSegment> segment = s.free_segment(bytes);
      bool ok = segment != nullptr;
      if (ok) {
        image->data = segment->info.shmaddr;
        image->obdata = reinterpret_cast<char*>(&segment->info);
        ErrorTrap trap(d);
        ok = XShmGetImage(d, drawable, image, x, y, AllPlanes) && !trap.failed_with_reply();
        if (ok && lent && pixels.empty() && offset == 0 && stride == std::size_t(image->bytes_per_line) &&
            in_frame_order(image, s.visual)) {
          *lent = std::shared_ptr<const std::uint8_t>(segment, reinterpret_cast<const std::uint8_t*>(image->data));
        } else if (ok) {
          copy_pixels(image, pixels, offset, stride, s.visual);
        }
      }
      image->data = nullptr;
      XDestroyImage(image);
      if (ok) return true;
    }
    if (s.method == X11Platform::CaptureMethod::shared_memory) return false;
  }
  ErrorTrap trap(d);
  XImage* image = XGetImage(d, drawable, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (image == nullptr || trap.failed_with_reply()) {
    if (image) XDestroyImage(image);
    return false;
  }
  copy_pixels(image, pixels, offset, stride, s.visual);
  XDestroyImage(image);
  return true;
}

// Zeroes the rows of `pixels` (rows `stride` bytes apart) outside the
// rectangle of w x h pixels at (x, y), and the parts of its rows beside it.
void clear_outside(std::vector<std::uint8_t>& pixels, std::size_t stride, std::size_t rows, std::size_t x,
                   std::size_t y, std::size_t w, std::size_t h) {
  std::uint8_t* p = pixels.data();
  std::memset(p, 0, y * stride);
  for (std::size_t row = y; row < y + h; ++row) {
    std::memset(p + row * stride, 0, x * 4);
    std::memset(p + row * stride + (x + w) * 4, 0, stride - (x + w) * 4);
  }
  std::memset(p + (y + h) * stride, 0, (rows - y - h) * stride);
}

// The game window's own picture, kept by the server while a compositing
// manager redirects the top-level windows; nullopt otherwise.
std::optional<CaptureSource> composited_source(X11Platform::State& s, Window client) REQUIRES(s.lock) {
  Display* d = s.display;
  if (!s.has_composite || !s.compositing.load()) return std::nullopt;
  ErrorTrap trap(d);
  // The top-level window of the client: the window manager's frame, if any.
  Window top = client;
  while (true) {
    Window root, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, top, &root, &parent, &children, &count)) return std::nullopt;
    if (children) XFree(children);
    if (parent == root || parent == 0) break;
    top = parent;
  }
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, top, &a) || a.map_state != IsViewable) return std::nullopt;
  int cx = 0, cy = 0;
  Window child;
  if (!XTranslateCoordinates(d, client, top, 0, 0, &cx, &cy, &child)) return std::nullopt;
  Pixmap pixmap = XCompositeNameWindowPixmap(d, top);
  if (trap.failed() || pixmap == 0) return std::nullopt;
  CaptureSource source;
  source.drawable = pixmap;
  source.pixmap = pixmap;
  source.visual = a.visual;
  source.depth = a.depth;
  source.width = a.width + 2 * a.border_width;
  source.height = a.height + 2 * a.border_width;
  source.x = cx + a.border_width;
  source.y = cy + a.border_width;
  return source;
}

}  // namespace

std::optional<CapturedFrame> X11Platform::capture_client_area(WindowHandle window, CaptureRect rect,
                                                              CaptureStorage storage) {
  if (rect.width == 0 || rect.height == 0 || window == 0) return std::nullopt;
  State& s = *state_;
  LockGuard guard(s.lock);
  Display* d = s.display;
  if (s.method == CaptureMethod::shared_memory && !s.has_shm) return std::nullopt;

  std::optional<CaptureSource> source = composited_source(s, window);
  if (!source) {
    const std::optional<ScreenPoint> origin = s.origin_of(window);
    if (!origin) return std::nullopt;
    source = CaptureSource{s.root,    s.visual, s.depth, DisplayWidth(d, s.screen), DisplayHeight(d, s.screen),
                           origin->x, origin->y, 0};
  }

  CapturedFrame frame;
  frame.width = rect.width;
  frame.height = rect.height;
  frame.stride = static_cast<std::uint64_t>(rect.width) * 4;

  // The rectangle in the source, added in 32 bits like screen positions, and
  // the part of it the source holds; the rest stays zero.
  std::int32_t sx = static_cast<std::int32_t>(static_cast<std::uint32_t>(source->x) + static_cast<std::uint32_t>(rect.x));
  std::int32_t sy = static_cast<std::int32_t>(static_cast<std::uint32_t>(source->y) + static_cast<std::uint32_t>(rect.y));
  std::int64_t left = std::max<std::int64_t>(sx, 0);
  std::int64_t top = std::max<std::int64_t>(sy, 0);
  std::int64_t right = std::min<std::int64_t>(std::int64_t{sx} + rect.width, source->width);
  std::int64_t bottom = std::min<std::int64_t>(std::int64_t{sy} + rect.height, source->height);
  const std::size_t bytes = frame.stride * rect.height;
  // A rectangle wholly inside the source is written once, without clearing.
  const bool whole = left == sx && top == sy && right == std::int64_t{sx} + rect.width &&
                     bottom == std::int64_t{sy} + rect.height;
  const bool overlaps = right > left && bottom > top;
  frame.pixels = std::move(storage.room);
  if (whole) {
    // copy_pixels writes each byte once, unless the pixels are lent.
    frame.pixels.clear();
  } else if (frame.pixels.size() == bytes && overlaps) {
    // Storage of a capture of the same size: only what the source does not
    // hold is cleared, the rest is written over.
    clear_outside(frame.pixels, frame.stride, rect.height, static_cast<std::size_t>(left - sx),
                  static_cast<std::size_t>(top - sy), static_cast<std::size_t>(right - left),
                  static_cast<std::size_t>(bottom - top));
  } else {
    frame.pixels.assign(bytes, 0);
  }
  bool ok = true;
  if (overlaps) {
    const std::size_t offset =
        static_cast<std::size_t>(top - sy) * frame.stride + static_cast<std::size_t>(left - sx) * 4;
    bool use_shm = s.has_shm && s.method != CaptureMethod::get_image;
    // Lent pixels fill the whole frame: the room goes unused then.
    ok = grab(s, source->drawable, source->visual, source->depth, static_cast<int>(left), static_cast<int>(top),
              static_cast<int>(right - left), static_cast<int>(bottom - top), frame.pixels, offset, frame.stride,
              use_shm, whole && storage.lend ? &frame.lent : nullptr);
    if (frame.lent) frame.pixels = {};
  }
  if (source->pixmap != 0) XFreePixmap(d, source->pixmap);
  if (!ok) return std::nullopt;
  return frame;
}

// ---- input --------------------------------------------------------------------

std::size_t X11Platform::send_input(const std::vector<InputEvent>& batch) {
  State& s = *state_;
  LockGuard guard(s.lock);
  Display* d = s.display;
  if (!s.has_test) return 0;
  // Keeps the keyboard map current: the server tells every client of a change.
  s.absorb();
  std::size_t sent = 0;
  for (const InputEvent& e : batch) {
    Bool ok = False;
    if (e.kind == InputEvent::Kind::button) {
      unsigned button = e.code < 7 ? kMouseButtons[e.code] : 0;
      if (button != 0) ok = XTestFakeButtonEvent(d, button, e.up ? False : True, CurrentTime);
    } else {
      KeyCode code = keycode_for(d, keysym_for_virtual_key(e.code));
      if (code != 0) ok = XTestFakeKeyEvent(d, code, e.up ? False : True, CurrentTime);
    }
    if (!ok) break;
    ++sent;
  }
  XSync(d, False);
  return sent;
}

bool X11Platform::key_held(std::uint8_t vk) {
  State& s = *state_;
  LockGuard guard(s.lock);
  Display* d = s.display;
  if (is_mouse_code(vk)) {
    Window root, child;
    int rx, ry, wx, wy;
    unsigned mask = 0;
    XQueryPointer(d, s.root, &root, &child, &rx, &ry, &wx, &wy, &mask);
    unsigned button = kMouseButtons[vk];
    return button >= 1 && button <= 5 && (mask & (Button1Mask << (button - 1))) != 0;
  }
  std::vector<KeySym> syms;
  switch (vk) {
    case 16: syms = {XK_Shift_L, XK_Shift_R}; break;
    case 17: syms = {XK_Control_L, XK_Control_R}; break;
    case 18: syms = {XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R}; break;
    default:
      if (KeySym sym = keysym_for_virtual_key(vk)) syms = {sym};
  }
  if (syms.empty()) return false;
  char keys[32];
  XQueryKeymap(d, keys);
  for (KeySym sym : syms) {
    KeyCode code = keycode_for(d, sym);
    if (code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0) return true;
  }
  return false;
}

std::uint64_t X11Platform::idle_milliseconds() {
  State& s = *state_;
  LockGuard guard(s.lock);
  if (!s.has_screensaver) return 0;
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (!info) return 0;
  std::uint64_t idle = 0;
  if (XScreenSaverQueryInfo(s.display, s.root, info)) idle = info->idle;
  XFree(info);
  return idle;
}

// ---- clipboard ----------------------------------------------------------------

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
      serve(event.xselectionrequest);
      break;
    case PropertyNotify:
      if (event.xproperty.state == PropertyDelete) send_next_chunk(event.xproperty.window, event.xproperty.atom);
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
  wait_event(std::chrono::steady_clock::now(), [](const XEvent&) { return false; }, unused);
}

Time X11Platform::State::server_time() {
  // A zero-length append gives a PropertyNotify carrying the server's time.
  XChangeProperty(clip, clip_window, clock, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XFlush(clip);
  XEvent event;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  if (wait_event(deadline,
                 [&](const XEvent& e) {
                   return e.type == PropertyNotify && e.xproperty.window == clip_window && e.xproperty.atom == clock;
                 },
                 event)) {
    return event.xproperty.time;
  }
  return CurrentTime;
}

std::optional<Property> X11Platform::State::convert(Atom target, std::chrono::steady_clock::time_point answer_by,
                                                    std::chrono::steady_clock::time_point end, std::size_t most,
                                                    bool& busy) {
  XDeleteProperty(clip, clip_window, transfer);
  XConvertSelection(clip, clipboard, target, transfer, clip_window, CurrentTime);
  XFlush(clip);
  XEvent event;
  if (!wait_event(answer_by,
                  [&](const XEvent& e) {
                    return e.type == SelectionNotify && e.xselection.requestor == clip_window &&
                           e.xselection.selection == clipboard;
                  },
                  event)) {
    busy = true;
    return std::nullopt;
  }
  if (event.xselection.property == None) return std::nullopt;
  std::optional<Property> p = get_property(clip, clip_window, transfer, AnyPropertyType, true, units_for(most));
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
  Property whole;
  whole.format = 8;
  if (!announced.empty()) whole.bytes.reserve(announced[0]);
  while (true) {
    XEvent chunk_event;
    if (!wait_event(end,
                    [&](const XEvent& e) {
                      return e.type == PropertyNotify && e.xproperty.window == clip_window &&
                             e.xproperty.atom == transfer && e.xproperty.state == PropertyNewValue;
                    },
                    chunk_event)) {
      return std::nullopt;
    }
    std::optional<Property> chunk =
        get_property(clip, clip_window, transfer, AnyPropertyType, true, units_for(most - whole.bytes.size()));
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

void X11Platform::State::serve(const XSelectionRequestEvent& request) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = None;
  Atom property = request.property != None ? request.property : request.target;
  ErrorTrap trap(clip);
  if (owning && request.selection == clipboard) {
    if (request.target == targets) {
      std::vector<long> list = {static_cast<long>(targets), static_cast<long>(timestamp)};
      for (const ClipboardEntry& e : served) list.push_back(static_cast<long>(XInternAtom(clip, e.type.c_str(), False)));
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
        }
        reply.xselection.property = property;
        break;
      }
    }
  }
  XSendEvent(clip, request.requestor, False, 0, &reply);
  XFlush(clip);
}

void X11Platform::State::send_next_chunk(Window requestor, Atom property) {
  auto it = std::find_if(outgoing.begin(), outgoing.end(), [&](const Outgoing& o) {
    return o.requestor == requestor && o.property == property;
  });
  if (it == outgoing.end()) return;
  ErrorTrap trap(clip);
  if (it->finished) {
    XChangeProperty(clip, requestor, property, it->type, 8, PropModeReplace, nullptr, 0);
    XSelectInput(clip, requestor, NoEventMask);
    outgoing.erase(it);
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
      wait_event(std::chrono::steady_clock::now() + std::chrono::milliseconds(10),
                 [](const XEvent&) { return false; }, unused);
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
  std::optional<Property> list = s.convert(s.targets, start + kClipboardWait, end, kMostClipboardOffers * 4, busy);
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
    std::optional<Property> data = s.convert(offered[place], end, end, kMostClipboardBytes - bytes, slow);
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
    std::optional<Property> data = s.convert(target, answer_by, end, kMostClipboardBytes, busy);
    if (busy) return std::nullopt;
    if (data && data->format == 8) return data->type == XA_STRING ? latin1_to_utf8(data->bytes) : data->bytes;
  }
  return std::nullopt;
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
