#pragma once

#include <QRect>

// Window geometry is designed in twips (1/1440 inch): 15 to a pixel at 96 dpi.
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
