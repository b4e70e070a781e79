// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "flashmarks.h"

class QWidget;

// How the window looks and speaks apart from its state: the fixed grey it has always had,
// with texts readable on it whatever the desktop's theme, and each box's name, range and help
// for tooltips, What's This and screen readers.
namespace WindowLook {

void paintBackground(QWidget *window);
void describeBoxes(const FlashMarks::Boxes &boxes);

} // namespace WindowLook
