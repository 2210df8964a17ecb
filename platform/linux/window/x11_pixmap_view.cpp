// The window drawn on X11 through a pixmap of the server's (x11_pixmap_view.h).
// Uses: SDL's window-manager info (the display connection and the window), Xlib's images.
// Cannot: draw on a visual other than true or direct colour of depth 24, 8 bits a channel: SDL's
// window surface serves there.
#include "platform/linux/window/x11_pixmap_view.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "platform/linux/window/row_fingerprint.h"

namespace platform::pixmap_view {
namespace {

// Rows are sent in bands of at most this many window pixels, so that a scaled band's buffer
// stays small.
constexpr int kBandPixels = 64 * 1024;

struct View {
  Display* display = nullptr;
  Window window = 0;
  Pixmap pixmap = 0;
  GC gc = nullptr;
  int depth = 0;
  int width = 0;  // in picture pixels
  int height = 0;
  int scale = 1;
  std::vector<std::uint64_t> rowPrints;  // of each row as the pixmap holds it
};

View view;

// The picture's pixels as Xlib reads them: 0x00RRGGBB in 32 bits, in the host's byte order.
XImage ImageOf(const std::uint32_t* pixels, int width, int height, int pixelsPerRow) {
  XImage image{};
  image.width = width;
  image.height = height;
  image.format = ZPixmap;
  // Xlib only reads the pixels of an image it puts.
  image.data = const_cast<char*>(  // NOLINT(cppcoreguidelines-pro-type-const-cast)
      reinterpret_cast<const char*>(pixels));
  image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = image.byte_order;
  image.bitmap_pad = 32;
  image.depth = view.depth;
  image.bytes_per_line = pixelsPerRow * 4;
  image.bits_per_pixel = 32;
  image.red_mask = 0xFF0000;
  image.green_mask = 0xFF00;
  image.blue_mask = 0xFF;
  XInitImage(&image);
  return image;
}

bool ServerTakes32BitPixels(Display* display, int depth) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  bool found = false;
  for (int i = 0; i < count; ++i)
    found = found || (formats[i].depth == depth && formats[i].bits_per_pixel == 32);
  if (formats != nullptr) XFree(formats);
  return found;
}

void CopyToWindow(int firstRow, int endRow) {
  XCopyArea(view.display, view.pixmap, view.window, view.gc, 0, firstRow * view.scale,
            static_cast<unsigned>(view.width * view.scale),
            static_cast<unsigned>((endRow - firstRow) * view.scale), 0, firstRow * view.scale);
}

}  // namespace

int Open(SDL_Window* window, int width, int height, int scale, std::string* reason) {
  Close();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    *reason = "not an X11 window";
    return -1;
  }
  Display* display = info.info.x11.display;
  Window xwindow = info.info.x11.window;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, xwindow, &attributes) == 0) {
    *reason = "the window's attributes cannot be read";
    return -1;
  }
  const Visual* visual = attributes.visual;
  // The pixels go to the window as SDL's surface would send them: a direct-colour visual (as
  // Xvfb gives) is taken with its colormap as it stands.
  if (visual == nullptr || (visual->c_class != TrueColor && visual->c_class != DirectColor) ||
      visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF ||
      attributes.depth != 24 || !ServerTakes32BitPixels(display, attributes.depth)) {
    *reason = "the window's visual is not 0x00RRGGBB in 32 bits";
    return -1;
  }
  const auto pixmapWidth = static_cast<unsigned>(width * scale);
  const auto pixmapHeight = static_cast<unsigned>(height * scale);
  Pixmap pixmap = XCreatePixmap(display, xwindow, pixmapWidth, pixmapHeight,
                                static_cast<unsigned>(attributes.depth));
  // A pixmap the server could not make is an error of the window's connection (logged);
  // asking for its size tells whether it stands.
  Window root = 0;
  int x = 0;
  int y = 0;
  unsigned w = 0;
  unsigned h = 0;
  unsigned border = 0;
  unsigned depth = 0;
  const bool made = XGetGeometry(display, pixmap, &root, &x, &y, &w, &h, &border, &depth) != 0;
  if (!made || w != pixmapWidth || h != pixmapHeight) {
    if (made) XFreePixmap(display, pixmap);
    *reason = "the X server made no pixmap of the window's size";
    return -1;
  }
  XGCValues values{};
  values.graphics_exposures = False;
  values.foreground = 0;
  GC gc = XCreateGC(display, pixmap, GCGraphicsExposures | GCForeground, &values);
  XFillRectangle(display, pixmap, gc, 0, 0, pixmapWidth, pixmapHeight);
  view = {.display = display,
          .window = xwindow,
          .pixmap = pixmap,
          .gc = gc,
          .depth = attributes.depth,
          .width = width,
          .height = height,
          .scale = scale,
          .rowPrints = {}};
  const std::vector<std::uint32_t> black(static_cast<size_t>(width), 0);
  view.rowPrints.assign(static_cast<size_t>(height), RowFingerprint(black.data(), black.size()));
  Repaint();
  return 0;
}

void Close() {
  if (view.display != nullptr) {
    XFreeGC(view.display, view.gc);
    XFreePixmap(view.display, view.pixmap);
    XFlush(view.display);
  }
  view = {};
}

bool IsOpen() {
  return view.display != nullptr;
}

void Show(const Surface& picture, int firstRow, int endRow) {
  if (!IsOpen()) return;
  const int width = std::min(picture.width, view.width);
  endRow = std::min({endRow, picture.height, view.height});
  if (width <= 0 || firstRow < 0 || firstRow >= endRow) return;
  const std::uint32_t* pixels = picture.pixels.data();
  for (int y = firstRow; y < endRow; ++y)
    view.rowPrints[static_cast<size_t>(y)] =
        RowFingerprint(&pixels[static_cast<size_t>(y) * picture.width], static_cast<size_t>(width));
  const int scale = view.scale;
  if (scale == 1) {
    XImage image = ImageOf(&pixels[static_cast<size_t>(firstRow) * picture.width], width,
                           endRow - firstRow, picture.width);
    XPutImage(view.display, view.pixmap, view.gc, &image, 0, 0, 0, firstRow,
              static_cast<unsigned>(width), static_cast<unsigned>(endRow - firstRow));
  } else {
    const int bandRows = std::max(1, kBandPixels / (width * scale * scale));
    std::vector<std::uint32_t> band(static_cast<size_t>(width) * scale *
                                    std::min(bandRows, endRow - firstRow) * scale);
    for (int top = firstRow; top < endRow; top += bandRows) {
      const int rows = std::min(bandRows, endRow - top);
      for (int r = 0; r < rows; ++r) {
        const std::uint32_t* from = &pixels[static_cast<size_t>(top + r) * picture.width];
        std::uint32_t* first = &band[static_cast<size_t>(r) * scale * width * scale];
        for (int x = 0; x < width; ++x)
          std::fill_n(&first[static_cast<size_t>(x) * scale], scale, from[x]);
        for (int copy = 1; copy < scale; ++copy)
          std::copy_n(first, width * scale, first + static_cast<size_t>(copy) * width * scale);
      }
      XImage image = ImageOf(band.data(), width * scale, rows * scale, width * scale);
      XPutImage(view.display, view.pixmap, view.gc, &image, 0, 0, 0, top * scale,
                static_cast<unsigned>(width * scale), static_cast<unsigned>(rows * scale));
    }
  }
  CopyToWindow(firstRow, endRow);
  XFlush(view.display);
}

void Repaint() {
  if (!IsOpen()) return;
  CopyToWindow(0, view.height);
  XFlush(view.display);
}

bool RowShown(const Surface& picture, int row) {
  if (!IsOpen() || row < 0 || row >= picture.height) return false;
  if (row >= view.height) return true;  // outside the window: nothing to show
  const int width = std::min(picture.width, view.width);
  return RowFingerprint(&picture.pixels[static_cast<size_t>(row) * picture.width],
                        static_cast<size_t>(width)) == view.rowPrints[static_cast<size_t>(row)];
}

// Read in bands, so that no second full-screen buffer is ever held; a block's top left window
// pixel stands for it.
void ReadShown(Surface* picture) {
  if (!IsOpen()) return;
  const int width = std::min(picture->width, view.width);
  const int height = std::min(picture->height, view.height);
  if (width <= 0) return;
  const int scale = view.scale;
  const int bandRows = std::max(1, kBandPixels / (width * scale * scale));
  for (int top = 0; top < height; top += bandRows) {
    const int rows = std::min(bandRows, height - top);
    XImage* image =
        XGetImage(view.display, view.pixmap, 0, top * scale, static_cast<unsigned>(width * scale),
                  static_cast<unsigned>(rows * scale), AllPlanes, ZPixmap);
    if (image == nullptr) return;  // the server's error is logged; the rest stays as it was
    for (int r = 0; r < rows; ++r) {
      std::uint32_t* to = &picture->pixels[static_cast<size_t>(top + r) * picture->width];
      for (int x = 0; x < width; ++x)
        to[x] = static_cast<std::uint32_t>(XGetPixel(image, x * scale, r * scale)) & 0xFFFFFF;
    }
    XDestroyImage(image);
  }
}

}  // namespace platform::pixmap_view
