// SPDX-License-Identifier: MIT
// The beep without libcanberra: no sound of its own, so every beep the
// desktop has not silenced is the X bell.
#include "platform/beep_sound.h"

namespace ondrel::platform {

struct SoundBackend::State {};

SoundBackend::SoundBackend() = default;
SoundBackend::~SoundBackend() = default;

bool SoundBackend::playInformation(const SoundSettings &settings)
{
    return settings.enabled && !*settings.enabled;
}

} // namespace ondrel::platform
