#pragma once

namespace korvane {

// A window made from a plain QWidget is told to screen readers as a "filler" (a part of some
// other window); registers that the widgets of class `className` (its meta-object's name,
// namespace included), when they are windows, are told as windows (role frame).
void tellAsWindow(const char* className);

}  // namespace korvane
