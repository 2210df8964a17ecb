// The window drawn through shared-memory buffers on its own Wayland surface
// (wayland_shm_view.h).
// Uses: SDL's window-manager info (the wl_display and wl_surface), libwayland-client on an event
// queue of its own (the wl_shm global, the buffers' releases), memfd for the buffers.
// Cannot: scale by a fraction: the picture is shown at a whole scale from the window's top left
// corner, the rest of a larger buffer black.
#include "platform/linux/window/wayland_shm_view.h"

#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>

#include "platform/linux/window/sdl_renderer_view.h"

namespace platform::shm_view {
namespace {

// Two buffers take turns while the compositor still reads the last one; a third only where it
// holds both. None is ever waited for: a compositor that keeps all three gets the oldest back.
constexpr int kMostBuffers = 3;

struct Buffer {
  wl_buffer* buffer = nullptr;
  std::uint32_t* pixels = nullptr;  // width by height, 0x00RRGGBB as the picture's
  int width = 0;
  int height = 0;
  int scale = 1;       // window pixels a picture pixel, as last drawn into it
  bool busy = false;   // the compositor may read it until it says it is released
  unsigned drawn = 0;  // the show that last drew it: the oldest is taken back first
};

struct View {
  SDL_Window* window = nullptr;
  wl_display* display = nullptr;
  wl_surface* surface = nullptr;
  wl_event_queue* queue = nullptr;
  wl_shm* shm = nullptr;
  int pictureWidth = 0;
  int pictureHeight = 0;
  std::array<Buffer, kMostBuffers> buffers;
  Buffer* shown = nullptr;  // the last buffer committed
  unsigned shows = 0;
};

View view;

void Released(void* data, wl_buffer*) {
  static_cast<Buffer*>(data)->busy = false;
}
const wl_buffer_listener kBufferListener = {Released};

void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (view.shm != nullptr || std::strcmp(interface, wl_shm_interface.name) != 0) return;
  view.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

void Destroy(Buffer* buffer) {
  if (buffer->buffer != nullptr) wl_buffer_destroy(buffer->buffer);
  if (buffer->pixels != nullptr)
    munmap(buffer->pixels, static_cast<size_t>(buffer->width) * buffer->height * 4);
  *buffer = Buffer{};
}

// A buffer of width by height pixels, black (a new memfd reads as zeros).
bool Create(Buffer* buffer, int width, int height) {
  Destroy(buffer);
  const size_t bytes = static_cast<size_t>(width) * height * 4;
  if (width <= 0 || height <= 0 || bytes > INT32_MAX) return false;
  int fd = memfd_create("tokinura-picture", MFD_CLOEXEC);
  if (fd < 0) return false;
  if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    close(fd);
    return false;
  }
  void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) {
    close(fd);
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(view.shm, fd, static_cast<int32_t>(bytes));
  buffer->buffer =
      wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  buffer->pixels = static_cast<std::uint32_t*>(pixels);
  buffer->width = width;
  buffer->height = height;
  wl_buffer_add_listener(buffer->buffer, &kBufferListener, buffer);
  return true;
}

// The window's size in buffer pixels, and the buffer scale that SDL gives its surface: the
// pixels over the layout size where that is whole, else 0 (SDL shrinks the buffer through a
// viewport and keeps the buffer scale at 1).
void BufferSize(int* width, int* height, int* bufferScale) {
  int layoutWidth = 0, layoutHeight = 0;
  SDL_GetWindowSize(view.window, &layoutWidth, &layoutHeight);
  SDL_GetWindowSizeInPixels(view.window, width, height);
  if (*width <= 0 || *height <= 0) {
    *width = view.pictureWidth;
    *height = view.pictureHeight;
  }
  *bufferScale = 0;
  if (layoutWidth > 0 && layoutHeight > 0 && *width % layoutWidth == 0 &&
      *width / layoutWidth == *height / layoutHeight && *height % layoutHeight == 0)
    *bufferScale = *width / layoutWidth;
}

Buffer* FreeBuffer(int width, int height) {
  Buffer* chosen = nullptr;
  for (Buffer& buffer : view.buffers) {
    if (buffer.buffer != nullptr && !buffer.busy && buffer.width == width &&
        buffer.height == height)
      return &buffer;
  }
  // One of another size, or a slot not used yet, is made anew.
  for (Buffer& buffer : view.buffers) {
    if (buffer.busy && buffer.width == width && buffer.height == height) continue;
    chosen = &buffer;
    break;
  }
  if (chosen == nullptr) {
    // All held: the oldest is drawn over rather than the window left behind.
    for (Buffer& buffer : view.buffers) {
      if (&buffer != view.shown && (chosen == nullptr || buffer.drawn < chosen->drawn))
        chosen = &buffer;
    }
    return chosen;
  }
  return Create(chosen, width, height) ? chosen : nullptr;
}

// The whole picture into the buffer, each pixel a scale by scale block from the top left.
void Draw(const Surface& picture, Buffer* buffer, int scale) {
  const int width = std::min(picture.width, view.pictureWidth);
  const int height = std::min(picture.height, view.pictureHeight);
  if (buffer->scale != scale) {
    std::fill_n(buffer->pixels, static_cast<size_t>(buffer->width) * buffer->height, 0);
    buffer->scale = scale;
  }
  const int columns = std::min(width, buffer->width / scale);
  const int rows = std::min(height, buffer->height / scale);
  for (int y = 0; y < rows; ++y) {
    const std::uint32_t* from = &picture.pixels[static_cast<size_t>(y) * picture.width];
    std::uint32_t* to = buffer->pixels + static_cast<size_t>(y) * scale * buffer->width;
    if (scale == 1) {
      std::memcpy(to, from, static_cast<size_t>(columns) * 4);
      continue;
    }
    for (int x = 0; x < columns; ++x)
      std::fill_n(to + static_cast<size_t>(x) * scale, scale, from[x]);
    for (int copy = 1; copy < scale; ++copy)
      std::memcpy(to + static_cast<size_t>(copy) * buffer->width, to,
                  static_cast<size_t>(columns) * scale * 4);
  }
}

}  // namespace

int Open(SDL_Window* window, int width, int height, std::string* reason) {
  Close();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND ||
      info.info.wl.display == nullptr || info.info.wl.surface == nullptr) {
    *reason = "SDL gives no Wayland surface";
    return -1;
  }
  view.window = window;
  view.display = info.info.wl.display;
  view.surface = info.info.wl.surface;
  view.pictureWidth = width;
  view.pictureHeight = height;
  // A queue of our own: SDL's dispatch never runs our listeners, nor we SDL's.
  view.queue = wl_display_create_queue(view.display);
  auto* display = static_cast<wl_display*>(wl_proxy_create_wrapper(view.display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(display), view.queue);
  wl_registry* registry = wl_display_get_registry(display);
  wl_proxy_wrapper_destroy(display);
  wl_registry_add_listener(registry, &kRegistryListener, nullptr);
  wl_display_roundtrip_queue(view.display, view.queue);
  wl_registry_destroy(registry);
  if (view.shm == nullptr) {
    *reason = "the compositor offers no shared-memory buffers (wl_shm)";
    Close();
    return -1;
  }
  // Every buffer of the picture's size can be made before the window shows.
  if (FreeBuffer(width, height) == nullptr) {
    *reason = "no shared-memory buffer of the picture's size could be made";
    Close();
    return -1;
  }
  return 0;
}

void Close() {
  for (Buffer& buffer : view.buffers) Destroy(&buffer);
  if (view.shm != nullptr) wl_shm_destroy(view.shm);
  if (view.queue != nullptr) wl_event_queue_destroy(view.queue);
  view = View{};
}

bool IsOpen() {
  return view.shm != nullptr;
}

int DrawScale() {
  int width = 0, height = 0, bufferScale = 0;
  BufferSize(&width, &height, &bufferScale);
  return renderer_view::WholeScale(view.pictureWidth, view.pictureHeight, width, height);
}

void Show(const Surface& picture, int firstRow, int endRow) {
  if (!IsOpen()) return;
  wl_display_dispatch_queue_pending(view.display, view.queue);  // releases read by SDL's pump
  int width = 0, height = 0, bufferScale = 0;
  BufferSize(&width, &height, &bufferScale);
  Buffer* buffer = FreeBuffer(width, height);
  if (buffer == nullptr) return;
  const int scale = renderer_view::WholeScale(view.pictureWidth, view.pictureHeight, width, height);
  // Only the changed rows are new to the compositor, unless the buffer's layout changed.
  const Buffer* before = view.shown;
  const bool wholeBuffer = before == nullptr || before->width != buffer->width ||
                           before->height != buffer->height || before->scale != scale;
  // The buffer may be older than the one on display: the whole picture is drawn into it.
  Draw(picture, buffer, scale);
  buffer->busy = true;
  buffer->drawn = ++view.shows;
  view.shown = buffer;
  if (bufferScale > 0 && wl_proxy_get_version(reinterpret_cast<wl_proxy*>(view.surface)) >=
                             WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION)
    wl_surface_set_buffer_scale(view.surface, bufferScale);
  wl_surface_attach(view.surface, buffer->buffer, 0, 0);
  if (!wholeBuffer && wl_proxy_get_version(reinterpret_cast<wl_proxy*>(view.surface)) >=
                          WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
    wl_surface_damage_buffer(view.surface, 0, firstRow * scale, buffer->width,
                             (endRow - firstRow) * scale);
  } else {
    wl_surface_damage(view.surface, 0, 0, INT32_MAX, INT32_MAX);
  }
  wl_surface_commit(view.surface);
  wl_display_flush(view.display);
}

bool RowShown(const Surface& picture, int row) {
  const Buffer* buffer = view.shown;
  if (buffer == nullptr) return false;
  const int scale = buffer->scale;
  if (row >= buffer->height / scale || row >= view.pictureHeight) return true;  // not on show
  const int columns = std::min({picture.width, view.pictureWidth, buffer->width / scale});
  const std::uint32_t* from = &picture.pixels[static_cast<size_t>(row) * picture.width];
  const std::uint32_t* at = buffer->pixels + static_cast<size_t>(row) * scale * buffer->width;
  if (scale == 1) return std::memcmp(from, at, static_cast<size_t>(columns) * 4) == 0;
  for (int x = 0; x < columns; ++x) {
    if (at[static_cast<size_t>(x) * scale] != from[x]) return false;
  }
  return true;
}

void ReadShown(Surface* picture) {
  const Buffer* buffer = view.shown;
  if (buffer == nullptr) return;
  const int scale = buffer->scale;
  const int columns = std::min({picture->width, view.pictureWidth, buffer->width / scale});
  const int rows = std::min({picture->height, view.pictureHeight, buffer->height / scale});
  for (int y = 0; y < rows; ++y) {
    const std::uint32_t* at = buffer->pixels + static_cast<size_t>(y) * scale * buffer->width;
    std::uint32_t* to = &picture->pixels[static_cast<size_t>(y) * picture->width];
    for (int x = 0; x < columns; ++x) to[x] = at[static_cast<size_t>(x) * scale];
  }
}

}  // namespace platform::shm_view
