// SPDX-License-Identifier: MIT
// The network module's one exported symbol.

#include <cstring>

#include "calendars/net/netparts.h"

namespace {

const ondrel::calendars::NetModule kModule = {
    ondrel::calendars::MakeHttpTransport, ondrel::calendars::SecretServiceOnBus,
    ondrel::calendars::LookupSecret,      ondrel::calendars::StoreSecret,
    ondrel::calendars::ClearSecret,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const ondrel::calendars::NetModule *ondrel_net_module(
    const char *version)
{
    // The table's layout is the one of the program built beside it.
    return version && std::strcmp(version, ONDREL_VERSION) == 0 ? &kModule : nullptr;
}
