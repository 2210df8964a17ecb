// The Wayland output's own scale, fractions included (wayland_output.h).
// Uses: libwayland-client on a connection of its own, wl_output's current mode.
// Cannot: tell the outputs apart: the first output's scale stands for the window's.
#include "platform/linux/window/wayland_output.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

namespace platform::wayland_output {
namespace {

struct Output {
  wl_output* output = nullptr;
  int width = 0;
  int height = 0;
};

void Geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
              const char*, int32_t) {}
void Mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  auto* output = static_cast<Output*>(data);
  output->width = width;
  output->height = height;
}
void Done(void*, wl_output*) {}
void Scale(void*, wl_output*, int32_t) {}
void Text(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {Geometry, Mode, Done, Scale, Text, Text};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* output = static_cast<Output*>(data);
  if (output->output != nullptr || std::strcmp(interface, wl_output_interface.name) != 0) return;
  output->output =
      static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
  wl_output_add_listener(output->output, &kOutputListener, output);
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

}  // namespace

double ScaleOf(int pixelWidth, int pixelHeight, int layoutWidth, int layoutHeight) {
  int pixels = std::max(pixelWidth, pixelHeight), layout = std::max(layoutWidth, layoutHeight);
  return pixels > 0 && layout > 0 ? static_cast<double>(pixels) / layout : 0;
}

double FirstOutputScale(int layoutWidth, int layoutHeight) {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return 0;
  Output output;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &output);
  // The first round trip brings the globals, the second the output's modes.
  wl_display_roundtrip(display);
  wl_display_roundtrip(display);
  if (output.output != nullptr) wl_output_destroy(output.output);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return ScaleOf(output.width, output.height, layoutWidth, layoutHeight);
}

}  // namespace platform::wayland_output
