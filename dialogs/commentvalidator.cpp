// SPDX-License-Identifier: MIT
#include "dialogs/commentvalidator.h"

#include <vector>

#include "core/schedule.h"
#include "core/sjis.h"

namespace ondrel {

namespace {

// Code-page-932 bytes of the code point starting at text[i]; its length in
// UTF-16 units goes to *units.
int charBytes(const QString &text, int i, int *units)
{
    const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size()
        && text.at(i + 1).isLowSurrogate();
    *units = pair ? 2 : 1;
    // Converting only this one character's units makes the result its own size, so LimitComment
    // can add the sizes up and take them off one by one.
    const QByteArray utf8 = text.mid(i, *units).toUtf8();
    return static_cast<int>(core::sjis::byteLength(std::string_view(utf8.constData(), utf8.size())));
}

// A CR LF pair shrinks by one unit, so pos moves back for each pair that lies wholly before it:
// "a\r\nb" with pos 3 becomes "a b" with pos 2.
void joinLines(QString &text, int &pos)
{
    QString out;
    out.reserve(text.size());
    int newPos = pos;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            if (i + 1 < pos)
                --newPos; // the pair becomes one space
            // The CR adds nothing; the LF adds the space on the next turn.
            continue;
        }
        out.append(c == u'\r' || c == u'\n' ? QChar(u' ') : c);
    }
    text = out;
    pos = newPos;
}

} // namespace

void LimitComment(QString &text, int &pos)
{
    joinLines(text, pos);
    pos = qBound(0, pos, int(text.size()));

    struct Char {
        int start, units, bytes;
    };
    std::vector<Char> chars;
    chars.reserve(text.size());
    std::size_t total = 0;
    for (int i = 0; i < text.size();) {
        int units = 1;
        const int bytes = charBytes(text, i, &units);
        chars.push_back({i, units, bytes});
        total += bytes;
        i += units;
    }
    if (total <= core::kMaxCommentBytes)
        return;

    std::vector<bool> drop(chars.size(), false);
    // Characters ending at or before pos, last first.
    int k = -1;
    // Stays -1 when pos is 0. A surrogate pair that pos would split ends after pos and is not
    // counted.
    for (std::size_t j = 0; j < chars.size() && chars[j].start + chars[j].units <= pos; ++j)
        k = int(j);
    int removedBeforePos = 0;
    // Whole characters go, so the total may end below the limit: one byte over, with a two-byte
    // character before pos, leaves it one byte under.
    for (; k >= 0 && total > core::kMaxCommentBytes; --k) {
        drop[k] = true;
        total -= chars[k].bytes;
        removedBeforePos += chars[k].units;
    }
    // Reached with bytes still over only when everything before pos is gone. What it drops lies
    // after pos, so removedBeforePos stays as it is.
    for (int j = int(chars.size()) - 1; j >= 0 && total > core::kMaxCommentBytes; --j) {
        if (!drop[j]) {
            drop[j] = true;
            total -= chars[j].bytes;
        }
    }
    QString kept;
    kept.reserve(text.size());
    for (std::size_t j = 0; j < chars.size(); ++j)
        if (!drop[j])
            kept.append(QStringView(text).mid(chars[j].start, chars[j].units));
    text = kept;
    pos = qBound(0, pos - removedBeforePos, int(text.size()));
}

QValidator::State CommentValidator::validate(QString &input, int &pos) const
{
    // The text is corrected in place through the references, which is why every input can be
    // reported as acceptable.
    LimitComment(input, pos);
    return Acceptable;
}

} // namespace ondrel
