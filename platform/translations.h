// SPDX-License-Identifier: MIT
#pragma once
// Qt's own texts (message-box buttons, the edit boxes' menus) in Japanese,
// the language of the whole program, whatever the desktop's locale.

class QCoreApplication;

namespace ondrel::platform {

// Loads Qt's Japanese translation (qtbase_ja.qm) from Qt's translations
// folder and installs it in app, which owns it. Returns false, and leaves
// Qt's English texts, when the file is not installed.
bool InstallQtTranslations(QCoreApplication *app);

} // namespace ondrel::platform
