// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

// Window geometry is designed in twips (1/1440 inch): 15 to a pixel at 96 dpi.
// A pixel here is Qt's device-independent pixel. Qt 6 turns the screen's DPI
// into a device pixel ratio and keeps the logical DPI at 96 (measured on X11:
// 96 and 144 dpi screens, Xft.dpi 144, QT_FONT_DPI 144 and QT_SCALE_FACTOR 1.5
// and 2 all report 96), so 15 twips to a pixel follows the screen's logical DPI.
inline constexpr int twips_per_pixel = 15;

constexpr int twips_to_pixels(int twips)
{
    return (twips >= 0 ? twips + twips_per_pixel / 2 : twips - twips_per_pixel / 2) / twips_per_pixel;
}

constexpr int pixels_to_twips(int pixels)
{
    return pixels * twips_per_pixel;
}

constexpr QRect twips_rect(int left, int top, int width, int height)
{
    return QRect(twips_to_pixels(left), twips_to_pixels(top), twips_to_pixels(width), twips_to_pixels(height));
}
