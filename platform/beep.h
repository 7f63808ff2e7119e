// SPDX-License-Identifier: MIT
#pragma once
// The information beep: the desktop's "dialog-information" sound through
// libcanberra, else the X bell.

namespace ondrel::platform {

void MessageBeepInformation();

} // namespace ondrel::platform
