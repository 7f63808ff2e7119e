// SPDX-License-Identifier: MIT
#pragma once
// The beep's sound, one of two backends that CMake picks: libcanberra
// (beep_canberra.cpp) where its header is there at build time, else none
// (beep_bell.cpp), which leaves every beep to the X bell.

#include "platform/beep.h"

#include <memory>

namespace ondrel::platform {

class SoundBackend {
public:
    SoundBackend();
    ~SoundBackend();
    SoundBackend(const SoundBackend &) = delete;
    SoundBackend &operator=(const SoundBackend &) = delete;

    // Plays the desktop's "dialog-information" sound in the theme settings
    // name. True when the sound was started, or when settings want silence;
    // false when it could not be (then the caller rings the bell). Called on
    // the sound thread only; may block as long as the sound server does.
    bool playInformation(const SoundSettings &settings);

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace ondrel::platform
