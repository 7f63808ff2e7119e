// SPDX-License-Identifier: MIT
#include "core/settings.h"

#include "core/sjis.h"

namespace ondrel::core {

namespace {

// What a profile line can hold of a face name: code page 932, no line breaks.
bool storableFaceName(std::string_view cp932, bool encodable)
{
    // By now an unencodable character is already a plain '?' in cp932, so only this flag tells it
    // from a '?' the user typed.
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

bool EnsureIniCheckFlag(ProfileStore &store)
{
    const int32_t v = store.getInt(key::kPosSection, key::kIniCheckFlag, 0);
    // Only the low 16 bits count: 65536 is taken as unset and written again, while 65537 and -1
    // are taken as set.
    if ((static_cast<uint32_t>(v) & 0xFFFFu) != 0)
        return true;
    // Both sections get the flag in one call, though only the position section's copy is tested
    // above.
    return store.writeSettings({{key::kPosSection, key::kIniCheckFlag, "1"},
                                {key::kOptSection, key::kIniCheckFlag, "1"}});
}

Settings LoadSettings(ProfileStore &store)
{
    Settings s;
    s.Left = store.getInt(key::kPosSection, key::kWinPosX, 0);
    s.Top = store.getInt(key::kPosSection, key::kWinPosY, 0);
    s.Width = store.getInt(key::kPosSection, key::kWinPosW, kDefaultWidth);
    s.Height = store.getInt(key::kPosSection, key::kWinPosH, kDefaultHeight);

    // Colors pass through the store as signed integers. The casts here and in settingsWrites
    // mirror each other, so a value with the top bit set is written as a negative number and comes
    // back with the same bits.
    const auto color = [&](const char *k, Color def) {
        return static_cast<Color>(store.getInt(key::kOptSection, k, static_cast<int32_t>(def)));
    };
    s.font.fontColor1 = color(key::kFontColor1, kDefaultColor1);
    s.font.fontColor2 = color(key::kFontColor2, kDefaultColor2);
    s.font.fontColor3 = color(key::kFontColor3, kDefaultColor3);
    s.font.fontColor4 = color(key::kFontColor4, kDefaultColor4);

    // The store takes and gives code page 932, so the default is encoded first; the toUtf8 below
    // then suits both a stored name and the default.
    const std::string defaultFace = sjis::fromUtf8(kDefaultFontName);
    s.font.fontName = sjis::toUtf8(store.getString(key::kOptSection, key::kFontName, defaultFace));
    s.font.fontBold = store.getInt(key::kOptSection, key::kFontBold, 0);

    s.MessageBeep = store.getInt(key::kOptSection, key::kMessageBeep, 0);
    s.ShowToday = store.getInt(key::kOptSection, key::kShowToday, 0);
    s.OnAllDesktops = store.getInt(key::kOptSection, key::kOnAllDesktops, 0);
    s.KeepBelow = store.getInt(key::kOptSection, key::kKeepBelow, 0);
    s.HideTaskbar = store.getInt(key::kOptSection, key::kHideTaskbar, 0);
    // The one toggle that defaults to 1. ReadNationalHoliday uses the same default; change both
    // together, or the day message and the loaded settings disagree when the key is missing.
    s.NationalHoliday = store.getInt(key::kOptSection, key::kNationalHoliday, 1);
    s.EventReminders = store.getInt(key::kOptSection, key::kEventReminders, 0);
    s.Rokuyo = store.getInt(key::kOptSection, key::kRokuyo, 0);
    s.Kyureki = store.getInt(key::kOptSection, key::kKyureki, 0);
    s.Wareki = store.getInt(key::kOptSection, key::kWareki, 0);
    s.WeekStartMonday = store.getInt(key::kOptSection, key::kWeekStartMonday, 0);
    return s;
}

namespace {

std::vector<ProfileWrite> placementWrites(const Settings &settings)
{
    return {{key::kPosSection, key::kWinPosX, IntText(settings.Left)},
            {key::kPosSection, key::kWinPosY, IntText(settings.Top)},
            {key::kPosSection, key::kWinPosW, IntText(settings.Width)},
            {key::kPosSection, key::kWinPosH, IntText(settings.Height)}};
}

// Builds the list that SaveSettings and WriteAtClose share, starting from the placement so that
// SavePlacement writes the same four keys. The toggles are left out: they reach the file through
// WriteToggle.
std::vector<ProfileWrite> settingsWrites(const Settings &settings)
{
    std::vector<ProfileWrite> w = placementWrites(settings);

    const FontOptions &f = settings.font;
    w.push_back({key::kOptSection, key::kFontColor1, IntText(static_cast<int32_t>(f.fontColor1))});
    w.push_back({key::kOptSection, key::kFontColor2, IntText(static_cast<int32_t>(f.fontColor2))});
    w.push_back({key::kOptSection, key::kFontColor3, IntText(static_cast<int32_t>(f.fontColor3))});
    w.push_back({key::kOptSection, key::kFontColor4, IntText(static_cast<int32_t>(f.fontColor4))});

    // A face the file can't hold (characters outside code page 932, a line
    // break) keeps the stored one rather than writing a mangled name. A long
    // one is cut to what a read gives back, so the next start reads it whole.
    bool ok = true;
    std::string face = sjis::fromUtf8(f.fontName, &ok);
    if (storableFaceName(face, ok)) {
        // Cut only after the check, so a line break anywhere in the full name still keeps the
        // stored face. boundary never exceeds the text's size, so resize can only shorten it, and
        // a double-byte character is never split.
        face.resize(sjis::boundary(face, kProfileBufferSize - 1));
        w.push_back({key::kOptSection, key::kFontName, face});
    }
    w.push_back({key::kOptSection, key::kFontBold, IntText(f.fontBold)});
    return w;
}

ProfileWrite minimizedWrite(int32_t isMinimized)
{
    return {key::kPosSection, key::kMinimized, IntText(isMinimized)};
}

} // namespace

bool SavePlacement(ProfileStore &store, const Settings &settings)
{
    return store.writeSettings(placementWrites(settings));
}

bool SaveSettings(ProfileStore &store, const Settings &settings)
{
    return store.writeSettings(settingsWrites(settings));
}

// Gathers everything into one list for a single writeSettings call, so the minimized state and the
// settings go to the file together rather than as two separate writes.
bool WriteAtClose(ProfileStore &store, int32_t isMinimized, const Settings &settings)
{
    std::vector<ProfileWrite> w{minimizedWrite(isMinimized)};
    // The returned list is a temporary that lives until the loop ends and nobody else uses it, so
    // its entries can be moved out.
    for (ProfileWrite &s : settingsWrites(settings))
        w.push_back(std::move(s));
    return store.writeSettings(std::move(w));
}

int32_t ReadMinimized(ProfileStore &store)
{
    return store.getInt(key::kPosSection, key::kMinimized, 0);
}

bool WriteMinimized(ProfileStore &store, int32_t isMinimized)
{
    return store.writeSettings({minimizedWrite(isMinimized)});
}

// Any non-zero value is stored as "1", so an integer such as 5 read from a hand-edited file is not
// kept once its toggle is written. The key always goes to the option section, where LoadSettings
// looks for the toggles.
bool WriteToggle(ProfileStore &store, const char *toggleKey, int32_t on)
{
    return store.writeSettings({{key::kOptSection, toggleKey, on != 0 ? "1" : "0"}});
}

// Reads the store at each call rather than a loaded Settings, so it needs no LoadSettings first.
bool ReadNationalHoliday(ProfileStore &store)
{
    return store.getInt(key::kOptSection, key::kNationalHoliday, 1) != 0;
}

} // namespace ondrel::core
