// SPDX-License-Identifier: MIT
#include "platform/beep.h"

#include <QApplication>

#include "platform/config.h"

#if ONDREL_HAVE_CANBERRA
#include <canberra.h>
#endif

namespace ondrel::platform {

#if ONDREL_HAVE_CANBERRA
namespace {

// One context for the whole process: the sound plays asynchronously, so the
// context must outlive the call that started it.
ca_context *soundContext()
{
    static ca_context *context = [] {
        ca_context *c = nullptr;
        if (ca_context_create(&c) != CA_SUCCESS)
            return static_cast<ca_context *>(nullptr);
        ca_context_change_props(c, CA_PROP_APPLICATION_NAME, "Ondrel",
                                CA_PROP_APPLICATION_ID, "ondrel", nullptr);
        return c;
    }();
    return context;
}

bool playInformationSound()
{
    ca_context *c = soundContext();
    if (!c)
        return false;
    return ca_context_play(c, 0, CA_PROP_EVENT_ID, "dialog-information",
                           CA_PROP_EVENT_DESCRIPTION, "Ondrel message", nullptr)
        == CA_SUCCESS;
}

} // namespace
#endif

void MessageBeepInformation()
{
#if ONDREL_HAVE_CANBERRA
    if (playInformationSound())
        return;
#endif
    QApplication::beep();
}

} // namespace ondrel::platform
