// The scale of the Wayland desktop's output as the user set it, also where it is not a whole
// number: Wayland tells clients only the whole scale above it (wl_output's scale) and SDL only
// the layout's size, so the output's own pixels are asked for on a connection of our own.
#pragma once

namespace platform::wayland_output {

// The output's pixels over its layout pixels (largest side over largest side, so a turned
// output counts the same); 0 when either size is unknown.
double ScaleOf(int pixelWidth, int pixelHeight, int layoutWidth, int layoutHeight);

// The first output's scale, given its size in layout pixels; 0 where it cannot be told.
double FirstOutputScale(int layoutWidth, int layoutHeight);

}  // namespace platform::wayland_output
