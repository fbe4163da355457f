#pragma once

#include <optional>

// The window manager of the X display the application is on.
namespace WindowManager {

// Whether a window manager runs there: the root window names a check window that names itself
// (_NET_SUPPORTING_WM_CHECK, as every current window manager sets it). nullopt when the
// application is not on X11 (Wayland has its compositor, offscreen nothing to manage).
std::optional<bool> running();

} // namespace WindowManager
