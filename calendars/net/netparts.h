// SPDX-License-Identifier: MIT
#pragma once
// The network module's parts, as its entry point hands them out.

#include "calendars/netmodule.h"

namespace ondrel::calendars {

HttpTransport *MakeHttpTransport();
// The words for an HTTP status that is not a success.
QString StatusWords(int status);

bool SecretServiceOnBus();
SecretAnswer LookupSecret(const QByteArray &url, const QByteArray &user);
QString StoreSecret(const QByteArray &url, const QByteArray &user, const QByteArray &password,
                    const QByteArray &label);
QString ClearSecret(const QByteArray &url, const QByteArray &user);

} // namespace ondrel::calendars
