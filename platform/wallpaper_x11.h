// SPDX-License-Identifier: MIT
#pragma once
// X11 probes shared by the wallpaper providers.

namespace ondrel::platform {

// True when a compositing manager owns _NET_WM_CM_S<screen> of the default
// screen. False without an X connection.
bool x11CompositingManagerRunning();

} // namespace ondrel::platform
