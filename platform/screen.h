#pragma once

namespace platform {

// The screen's twips per pixel, horizontally and vertically: 1440 divided by
// its logical dots per inch (15 at 96 dots per inch, also without a screen).
float ScreenTwipsPerPixelX();
float ScreenTwipsPerPixelY();

}  // namespace platform
