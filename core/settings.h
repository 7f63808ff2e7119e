// SPDX-License-Identifier: MIT
#pragma once
// The settings sections of the profile file: names, defaults, load and save.

#include <cstdint>
#include <string>

#include "core/profilestore.h"

namespace ondrel::core {

using Color = uint32_t; // 0x00BBGGRR, red in the low byte

namespace key {
inline constexpr char kPosSection[] = "Position & Size Seting";
inline constexpr char kOptSection[] = "Option Seting";
inline constexpr char kWinPosX[] = "WinPosX";
inline constexpr char kWinPosY[] = "WinPosY";
inline constexpr char kWinPosW[] = "WinPosW";
inline constexpr char kWinPosH[] = "WinPosH";
inline constexpr char kIniCheckFlag[] = "IniCheckFlag";
inline constexpr char kMinimized[] = "Minimized";
inline constexpr char kFontColor1[] = "fontColor1";
inline constexpr char kFontColor2[] = "fontColor2";
inline constexpr char kFontColor3[] = "fontColor3";
inline constexpr char kFontColor4[] = "fontColor4";
inline constexpr char kFontName[] = "fontName";
inline constexpr char kFontBold[] = "fontBold";
inline constexpr char kMessageBeep[] = "MessageBeep";
inline constexpr char kShowToday[] = "ShowToday";
// The desktop-widget toggles of the window menu, written only once flipped.
inline constexpr char kOnAllDesktops[] = "OnAllDesktops";
inline constexpr char kKeepBelow[] = "KeepBelow";
inline constexpr char kHideTaskbar[] = "HideTaskbar";
// The national holidays on the page and in the day message; on when missing,
// written only once flipped.
inline constexpr char kNationalHoliday[] = "NationalHoliday";
// A window at the time of each alarm of the user's calendars; off when
// missing, written only once flipped.
inline constexpr char kEventReminders[] = "EventReminders";
// The traditional calendar's toggles; off when missing, written only once flipped.
inline constexpr char kRokuyo[] = "Rokuyo";
inline constexpr char kKyureki[] = "Kyureki";
inline constexpr char kWareki[] = "Wareki";
inline constexpr char kWeekStartMonday[] = "WeekStartMonday";
} // namespace key

inline constexpr char kDefaultFontName[] = "ＭＳ Ｐゴシック"; // UTF-8
constexpr int32_t kDefaultWidth = 320;
constexpr int32_t kDefaultHeight = 240;
constexpr Color kDefaultColor1 = 65280;   // lime
constexpr Color kDefaultColor2 = 255;     // red
constexpr Color kDefaultColor3 = 8388736; // purple
constexpr Color kDefaultColor4 = 32768;   // green

struct FontOptions {
    Color fontColor1 = kDefaultColor1; // weekdays, date and time labels
    Color fontColor2 = kDefaultColor2; // Sundays, holidays, substitute holidays
    Color fontColor3 = kDefaultColor3; // Saturdays
    Color fontColor4 = kDefaultColor4; // hatch of marked days
    std::string fontName = kDefaultFontName; // UTF-8
    int32_t fontBold = 0;                    // non-zero: bold
};

struct Settings {
    int32_t Left = 0, Top = 0, Width = kDefaultWidth, Height = kDefaultHeight;
    FontOptions font;
    int32_t MessageBeep = 0; // the stored integers; non-zero means on
    int32_t ShowToday = 0;
    int32_t OnAllDesktops = 0;
    int32_t KeepBelow = 0;
    int32_t HideTaskbar = 0;
    int32_t NationalHoliday = 1; // on unless the file says 0
    int32_t EventReminders = 0;
    int32_t Rokuyo = 0;          // the traditional calendar's toggles
    int32_t Kyureki = 0;
    int32_t Wareki = 0;
    int32_t WeekStartMonday = 0;
};

// Decimal text of value: a minus sign for negatives, no leading zeros.
std::string IntText(int32_t value);

// Settings writes go through ProfileStore::writeSettings: one that fails
// (the file locked by another copy too long, a read-only file) is tried
// again with the next settings write of the same store. Each returns false
// when its change did not reach the file.

// Writes "IniCheckFlag" = "1" in both sections when the low 16 bits of the
// stored one in "Position & Size Seting" are zero (missing included).
bool EnsureIniCheckFlag(ProfileStore &store);

// Reads every setting in the stored order; missing keys give the defaults.
// The face name is converted from code page 932 to UTF-8.
Settings LoadSettings(ProfileStore &store);

// Writes the placement and the six font keys (not the toggles, not
// "Minimized", not "IniCheckFlag"). The face name is written in code page 932,
// cut to 254 bytes at a character; a name with characters code page 932
// lacks, or with a line break, is not written (the stored face stays).
bool SaveSettings(ProfileStore &store, const Settings &settings);

// What the main window writes when it closes: "Minimized", then what
// SaveSettings writes, as one change of the file.
bool WriteAtClose(ProfileStore &store, int32_t isMinimized, const Settings &settings);

// Writes the placement alone: "WinPosX", "WinPosY", "WinPosW", "WinPosH".
bool SavePlacement(ProfileStore &store, const Settings &settings);

// "Minimized" of "Position & Size Seting", read (default 0) and written.
int32_t ReadMinimized(ProfileStore &store);
bool WriteMinimized(ProfileStore &store, int32_t isMinimized);

// Writes one toggle of "Option Seting" ("MessageBeep", "ShowToday",
// "NationalHoliday" or a desktop-widget toggle) as "1" or "0".
bool WriteToggle(ProfileStore &store, const char *toggleKey, int32_t on);

// "NationalHoliday" of "Option Seting" as the day message reads it: true
// unless the stored integer is 0.
bool ReadNationalHoliday(ProfileStore &store);

} // namespace ondrel::core
