// SPDX-License-Identifier: MIT
#pragma once
// Holds a schedule comment to what the profile file can take back whole: one
// line of at most core::kMaxCommentBytes code-page-932 bytes.

#include <QValidator>

namespace ondrel {

// Turns line breaks (CR, LF, CR LF) into single spaces and, while the text is
// over the byte limit, drops whole characters just before pos (the cursor
// after an edit: the end of what was typed, pasted or committed), then from
// the end when pos reaches 0. pos is moved with the text. Characters code
// page 932 lacks count one byte, as the '?' they would become; "記録" refuses
// them later with a message.
void LimitComment(QString &text, int &pos);

class CommentValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

} // namespace ondrel
