// Screen capture on X11: the game window's own picture through XComposite
// while a compositing manager runs, else the root window, through MIT-SHM
// when the server offers it.
#include "platform/linux/x11_error_trap.h"
#include "platform/linux/x11_state.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xcomposite.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

namespace brindlet {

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

namespace {

// The screen's visual: what root captures and pixmaps without colour masks
// are read with.
Visual* screen_visual(X11Platform::State& s) REQUIRES(s.lock) { return DefaultVisual(s.display, s.screen); }

}  // namespace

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
  std::int64_t width = 0;  // of the drawable
  std::int64_t height = 0;
  std::int64_t x = 0;  // where the client's (0, 0) lies in it
  std::int64_t y = 0;
  Pixmap pixmap = 0;  // to free afterwards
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
            in_frame_order(image, screen_visual(s))) {
          *lent = std::shared_ptr<const std::uint8_t>(segment, reinterpret_cast<const std::uint8_t*>(image->data));
        } else if (ok) {
          copy_pixels(image, pixels, offset, stride, screen_visual(s));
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
  copy_pixels(image, pixels, offset, stride, screen_visual(s));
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
    source = CaptureSource{s.root,    screen_visual(s), s.depth, DisplayWidth(d, s.screen), DisplayHeight(d, s.screen),
                           origin->x, origin->y,        0};
  }

  CapturedFrame frame;
  frame.width = rect.width;
  frame.height = rect.height;
  frame.stride = static_cast<std::uint64_t>(rect.width) * 4;

  // The rectangle in the source, added in 32 bits like screen positions, and
  // the part of it the source holds; the rest stays zero.
  std::int32_t sx =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(source->x) + static_cast<std::uint32_t>(rect.x));
  std::int32_t sy =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(source->y) + static_cast<std::uint32_t>(rect.y));
  std::int64_t left = std::max<std::int64_t>(sx, 0);
  std::int64_t top = std::max<std::int64_t>(sy, 0);
  std::int64_t right = std::min<std::int64_t>(std::int64_t{sx} + rect.width, source->width);
  std::int64_t bottom = std::min<std::int64_t>(std::int64_t{sy} + rect.height, source->height);
  const std::size_t bytes = frame.stride * rect.height;
  // A rectangle wholly inside the source is written once, without clearing.
  const bool whole =
      left == sx && top == sy && right == std::int64_t{sx} + rect.width && bottom == std::int64_t{sy} + rect.height;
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

}  // namespace brindlet
