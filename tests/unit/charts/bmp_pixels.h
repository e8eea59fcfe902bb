// Reading charts drawn as BMP by the chart kit, for the pixel tests (BMP is
// read here without a decoder).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

// Pixels (r, g, b) of a 24-bit bottom-up BMP made by makeChart.
struct Bitmap {
    explicit Bitmap(const std::vector<unsigned char>& bmp) : data(bmp) {
        width = read32(18);
        height = read32(22);
    }
    uint32_t read32(size_t at) const {
        return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
    }
    int rgb(int x, int y) const {
        const size_t row = (3 * width + 3) & ~3u;
        const size_t at = 54 + (height - 1 - y) * row + 3 * x;
        return data[at + 2] << 16 | data[at + 1] << 8 | data[at];
    }
    // Pixels in the rectangle whose colour is not the given one.
    int countOther(int x0, int y0, int x1, int y1, int colour) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += rgb(x, y) != colour;
        return n;
    }
    int countNear(int x0, int y0, int x1, int y1, int colour) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const int c = rgb(x, y);
                int d = 0;
                for (int s = 0; s < 24; s += 8) d += std::abs(((c >> s) & 0xff) - ((colour >> s) & 0xff));
                n += d < 60;
            }
        return n;
    }
    // A colour far from grey (a scale or map colour, not the background).
    bool colourful(int x, int y) const {
        const int c = rgb(x, y);
        const int r = c >> 16 & 0xff, g = c >> 8 & 0xff, b = c & 0xff;
        return std::max({r, g, b}) - std::min({r, g, b}) > 100;
    }
    std::vector<unsigned char> data;
    uint32_t width, height;
};
