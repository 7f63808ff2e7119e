// SPDX-License-Identifier: MIT
#pragma once
// Hint timings for the whole application: a hint (a day's comment) appears
// 200 ms after the pointer comes to rest on its control and stays up 10 s,
// long enough to be read.

class QPoint;
class QRect;
class QString;
class QWidget;

namespace ondrel::platform {

constexpr int kHintWakeUpMs = 200;   // pointer at rest -> hint shown
constexpr int kHintDisplayMs = 10000; // hint shown -> hint hidden

// Installs both timings on the running QApplication: the wake-up delay
// through the application style, the display time for every widget whose
// own tool tip is not empty (widgets that give per-item hints, such as item
// views, keep their own handling). Calling it again changes nothing.
void InstallHintTiming();

// Shows text as the hint of widget at globalPos for the display time, until
// the pointer leaves area (widget coordinates; empty: the whole widget).
// Text that looks like markup is shown as it stands, never rendered. Empty
// text hides any hint shown. For widgets that hint per part of themselves.
void ShowHint(const QPoint &globalPos, const QString &text, QWidget *widget, const QRect &area);

// The wake-up delay in force for widgets of the application style, in ms.
int HintWakeUpDelay();

} // namespace ondrel::platform
