// SPDX-License-Identifier: MIT
#include "platform/gvariant.h"

namespace ondrel::platform::desktop {

std::optional<QString> gvariantString(const QString &printed)
{
    QString s = printed.trimmed();
    // A lone quote would otherwise pass as its own closing quote.
    if (s.size() < 2)
        return std::nullopt;
    const QChar quote = s.front();
    if ((quote != u'\'' && quote != u'"') || s.back() != quote)
        return std::nullopt;
    QString out;
    for (qsizetype i = 1; i + 1 < s.size(); ++i) {
        QChar c = s[i];
        // The bound keeps an escape from swallowing the closing quote: in 'a\' (size 4) the
        // backslash at 2 fails 2 + 2 < 4 and stays.
        if (c == u'\\' && i + 2 < s.size()) {
            c = s[++i];
            if (c == u'n') c = u'\n';
            else if (c == u't') c = u'\t';
        }
        out += c;
    }
    return out;
}

} // namespace ondrel::platform::desktop
