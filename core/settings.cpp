// SPDX-License-Identifier: MIT
#include "core/settings.h"

#include "core/sjis.h"

namespace ondrel::core {

namespace {

// What a profile line can hold of a face name: code page 932, no line breaks.
bool storableFaceName(std::string_view cp932, bool encodable)
{
    if (!encodable)
        return false;
    for (const char c : cp932) {
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    }
    return true;
}

} // namespace

std::string IntText(int32_t value)
{
    return std::to_string(value);
}

void EnsureIniCheckFlag(ProfileStore &store)
{
    const int32_t v = store.getInt(key::kPosSection, key::kIniCheckFlag, 0);
    if ((static_cast<uint32_t>(v) & 0xFFFFu) == 0) {
        store.write(key::kPosSection, key::kIniCheckFlag, "1");
        store.write(key::kOptSection, key::kIniCheckFlag, "1");
    }
}

Settings LoadSettings(ProfileStore &store)
{
    Settings s;
    s.Left = store.getInt(key::kPosSection, key::kWinPosX, 0);
    s.Top = store.getInt(key::kPosSection, key::kWinPosY, 0);
    s.Width = store.getInt(key::kPosSection, key::kWinPosW, kDefaultWidth);
    s.Height = store.getInt(key::kPosSection, key::kWinPosH, kDefaultHeight);

    const auto color = [&](const char *k, Color def) {
        return static_cast<Color>(store.getInt(key::kOptSection, k, static_cast<int32_t>(def)));
    };
    s.font.fontColor1 = color(key::kFontColor1, kDefaultColor1);
    s.font.fontColor2 = color(key::kFontColor2, kDefaultColor2);
    s.font.fontColor3 = color(key::kFontColor3, kDefaultColor3);
    s.font.fontColor4 = color(key::kFontColor4, kDefaultColor4);

    const std::string defaultFace = sjis::fromUtf8(kDefaultFontName);
    s.font.fontName = sjis::toUtf8(store.getString(key::kOptSection, key::kFontName, defaultFace));
    s.font.fontBold = store.getInt(key::kOptSection, key::kFontBold, 0);

    s.MessageBeep = store.getInt(key::kOptSection, key::kMessageBeep, 0);
    s.ShowToday = store.getInt(key::kOptSection, key::kShowToday, 0);
    return s;
}

void SaveSettings(ProfileStore &store, const Settings &settings)
{
    store.write(key::kPosSection, key::kWinPosX, IntText(settings.Left));
    store.write(key::kPosSection, key::kWinPosY, IntText(settings.Top));
    store.write(key::kPosSection, key::kWinPosW, IntText(settings.Width));
    store.write(key::kPosSection, key::kWinPosH, IntText(settings.Height));

    const FontOptions &f = settings.font;
    store.write(key::kOptSection, key::kFontColor1, IntText(static_cast<int32_t>(f.fontColor1)));
    store.write(key::kOptSection, key::kFontColor2, IntText(static_cast<int32_t>(f.fontColor2)));
    store.write(key::kOptSection, key::kFontColor3, IntText(static_cast<int32_t>(f.fontColor3)));
    store.write(key::kOptSection, key::kFontColor4, IntText(static_cast<int32_t>(f.fontColor4)));

    // A face the file can't hold (characters outside code page 932, a line
    // break) keeps the stored one rather than writing a mangled name. A long
    // one is cut to what a read gives back, so the next start reads it whole.
    bool ok = true;
    std::string face = sjis::fromUtf8(f.fontName, &ok);
    if (storableFaceName(face, ok)) {
        face.resize(sjis::boundary(face, kProfileBufferSize - 1));
        store.write(key::kOptSection, key::kFontName, face);
    }
    store.write(key::kOptSection, key::kFontBold, IntText(f.fontBold));
}

int32_t ReadMinimized(ProfileStore &store)
{
    return store.getInt(key::kPosSection, key::kMinimized, 0);
}

void WriteMinimized(ProfileStore &store, int32_t isMinimized)
{
    store.write(key::kPosSection, key::kMinimized, IntText(isMinimized));
}

void WriteToggle(ProfileStore &store, const char *toggleKey, int32_t on)
{
    store.write(key::kOptSection, toggleKey, on != 0 ? "1" : "0");
}

} // namespace ondrel::core
