// SPDX-License-Identifier: MIT
// The network module's Secret Service calls, through libsecret; each blocks
// and runs on the secret store's own thread.

// glib's headers first: they name struct members "signals", which Qt defines as
// a macro.
#include <gio/gio.h>
#include <libsecret/secret.h>

#include "calendars/net/netparts.h"

namespace ondrel::calendars {

namespace {

// Finds, stores and removes passwords as items marked by three attributes: a fixed application
// value, the url and the user. The three calls must pass the same attributes, or a password stored
// by one is not found by the others. Failures come back as words to show, and an empty string
// means success. The check for the service is separate and asks the session bus directly.
const SecretSchema *schema()
{
    // Not matched by name, so items stored by secret-tool with the same
    // attributes are found.
    static const SecretSchema s = {
        "io.github.ondrel.Ondrel.Calendar",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"url", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// Takes over the error and frees it, so callers must not touch it afterwards. A null error gives
// the general words.
QString words(GError *error)
{
    QString text = QStringLiteral("パスワードの保管場所（Secret Service）が使えません");
    if (error) {
        if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED)
            text = QStringLiteral("パスワードの保管場所が開けられませんでした（ロックされています）");
        g_error_free(error);
    }
    return text;
}

} // namespace

bool SecretServiceOnBus()
{
    GError *error = nullptr;
    // libsecret keeps the bus and the service it found; a new check looks again.
    secret_service_disconnect();
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    // The shared connection would end the whole program when the bus goes away.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    bool found = false;
    // Asks first whether the service is running now. The answer is waited for at most 3000 ms.
    GVariant *owned = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 3000,
        nullptr, &error);
    if (owned) {
        gboolean b = FALSE;
        g_variant_get(owned, "(b)", &b);
        found = b;
        g_variant_unref(owned);
    }
    // The same variable goes to the next call, and GLib needs it to be null there.
    g_clear_error(&error);
    if (!found) {
        // A service that is not running still counts if the bus can start it on demand.
        GVariant *names = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                                                      G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 3000,
                                                      nullptr, &error);
        if (names) {
            GVariantIter *iter = nullptr;
            g_variant_get(names, "(as)", &iter);
            const gchar *name = nullptr;
            // "&s" lends a pointer into names instead of copying, so names is released only after
            // the loop.
            while (g_variant_iter_next(iter, "&s", &name))
                found = found || g_strcmp0(name, "org.freedesktop.secrets") == 0;
            g_variant_iter_free(iter);
            g_variant_unref(names);
        }
        g_clear_error(&error);
    }
    g_object_unref(bus);
    return found;
}

SecretAnswer LookupSecret(const QByteArray &u, const QByteArray &n)
{
    GError *error = nullptr;
    gchar *pw = secret_password_lookup_sync(schema(), nullptr, &error, "application", "ondrel", "url",
                                            u.constData(), "user", n.constData(), nullptr);
    // Three outcomes: an error gives words, a null without an error means that nothing is stored,
    // and otherwise the password is returned. Callers tell the first two apart by the error text.
    if (error)
        return {std::nullopt, words(error)};
    if (!pw)
        return {std::nullopt, QString()};
    // Copied into a QString first, since the buffer belongs to libsecret and is wiped when freed.
    QString password = QString::fromUtf8(pw);
    secret_password_free(pw);
    return {password, QString()};
}

QString StoreSecret(const QByteArray &u, const QByteArray &n, const QByteArray &p, const QByteArray &l)
{
    GError *error = nullptr;
    // An item with the same attributes is replaced, so storing again changes the password and
    // leaves no duplicate. The label is only for display and plays no part in lookups.
    const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, l.constData(),
                                                   p.constData(), nullptr, &error, "application", "ondrel",
                                                   "url", u.constData(), "user", n.constData(), nullptr);
    if (!ok || error)
        return words(error);
    return QString();
}

QString ClearSecret(const QByteArray &u, const QByteArray &n)
{
    GError *error = nullptr;
    // The return value is left aside because it is also false when no item matched; removing a
    // password that isn't there counts as success.
    secret_password_clear_sync(schema(), nullptr, &error, "application", "ondrel", "url", u.constData(),
                               "user", n.constData(), nullptr);
    if (error)
        return words(error);
    return QString();
}

} // namespace ondrel::calendars
