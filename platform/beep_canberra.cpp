// SPDX-License-Identifier: MIT
#include "platform/beep_sound.h"

#include <QByteArray>

#include <canberra.h>
#include <dlfcn.h>

namespace ondrel::platform {

namespace {

// libcanberra as loaded at the first beep; never unloaded, since a sound
// call may still run when the program ends.
struct Canberra {
    // The pointer types come from the declarations in canberra.h, so each call through them is
    // checked against the library's own signatures although the functions are looked up at run
    // time.
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_change_props) changeProps = nullptr;
    decltype(&ca_context_play) play = nullptr;
    ca_context *context = nullptr;
    bool tried = false;

    bool load()
    {
        // One attempt only: after a failure context stays null, so each later beep gets false at
        // once without another dlopen.
        if (tried)
            return context != nullptr;
        tried = true;
        void *lib = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return false;
        create = reinterpret_cast<decltype(create)>(dlsym(lib, "ca_context_create"));
        changeProps = reinterpret_cast<decltype(changeProps)>(dlsym(lib, "ca_context_change_props"));
        play = reinterpret_cast<decltype(play)>(dlsym(lib, "ca_context_play"));
        if (!create || !changeProps || !play || create(&context) != CA_SUCCESS) {
            // A later load() judges success by context alone, so it must be null on every failure
            // path.
            context = nullptr;
            return false;
        }
        changeProps(context, CA_PROP_APPLICATION_NAME, "Ondrel", CA_PROP_APPLICATION_ID,
                    "io.github.ondrel.Ondrel", CA_PROP_APPLICATION_ICON_NAME, "io.github.ondrel.Ondrel",
                    nullptr);
        return true;
    }

    // True when the sound was started, or when the desktop wants silence.
    bool playInformation(const SoundSettings &s)
    {
        // An unset enabled counts as on. Silence is answered before load(), so a silenced desktop
        // never loads the library, and true keeps the caller from ringing the bell.
        if (s.enabled && !*s.enabled)
            return true;
        if (!load())
            return false;
        // Kept in a local because constData() below points into it and must stay valid during the
        // call.
        const QByteArray theme = s.theme.value_or(QString()).toUtf8();
        int result;
        // The properties are a null-terminated argument list, so the optional theme pair needs a
        // call of its own.
        if (theme.isEmpty()) {
            result = play(context, 0, CA_PROP_EVENT_ID, "dialog-information", CA_PROP_EVENT_DESCRIPTION,
                          "Ondrel message", nullptr);
        } else {
            result = play(context, 0, CA_PROP_EVENT_ID, "dialog-information", CA_PROP_EVENT_DESCRIPTION,
                          "Ondrel message", CA_PROP_CANBERRA_XDG_THEME_NAME, theme.constData(), nullptr);
        }
        return result == CA_SUCCESS;
    }
};

} // namespace

struct SoundBackend::State {
    Canberra canberra;
};

SoundBackend::SoundBackend() : d(std::make_unique<State>()) {}
SoundBackend::~SoundBackend() = default;

bool SoundBackend::playInformation(const SoundSettings &settings)
{
    return d->canberra.playInformation(settings);
}

} // namespace ondrel::platform
