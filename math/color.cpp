// vKColor3f: components, tolerant equality and the RGB-HSL conversions.
#include "math/color.h"

#include <algorithm>
#include <cmath>

#include "math/tolerances.h"

using vk::math::kSingleTolerance;

// Holds a colour as three floats that are stored unclamped, which is what lets INVALID carry -1.
// The HSL conversions are static and touch no stored colour; HSLtoRGB asks HueToRGB for each
// channel, at hues a third of a turn apart.
const vKColor3f vKColor3f::WHITE(Components{}, 1.0f, 1.0f, 1.0f);
const vKColor3f vKColor3f::BLACK(Components{}, 0.0f, 0.0f, 0.0f);
const vKColor3f vKColor3f::RED(Components{}, 1.0f, 0.0f, 0.0f);
const vKColor3f vKColor3f::GREEN(Components{}, 0.0f, 1.0f, 0.0f);
const vKColor3f vKColor3f::INVALID(Components{}, -1.0f, -1.0f, -1.0f);

vKColor3f::vKColor3f() : m_rgb{1.0f, 1.0f, 1.0f} {}

vKColor3f::vKColor3f(float r, float g, float b) : m_rgb{r, g, b} {}

vKColor3f::vKColor3f(unsigned r, unsigned g, unsigned b)
    : m_rgb{static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
            static_cast<float>(b) / 255.0f} {}

vKColor3f::vKColor3f(const float* rgb) : m_rgb{rgb[0], rgb[1], rgb[2]} {}

void vKColor3f::setRGB(float r, float g, float b) {
    m_rgb[0] = r;
    m_rgb[1] = g;
    m_rgb[2] = b;
}

float vKColor3f::R() const {
    return m_rgb[0];
}
float vKColor3f::G() const {
    return m_rgb[1];
}
float vKColor3f::B() const {
    return m_rgb[2];
}
float& vKColor3f::R() {
    return m_rgb[0];
}
float& vKColor3f::G() {
    return m_rgb[1];
}
float& vKColor3f::B() {
    return m_rgb[2];
}
void vKColor3f::setR(float r) {
    m_rgb[0] = r;
}
void vKColor3f::setG(float g) {
    m_rgb[1] = g;
}
void vKColor3f::setB(float b) {
    m_rgb[2] = b;
}
float vKColor3f::operator[](int i) const {
    return m_rgb[i];
}
float& vKColor3f::operator[](int i) {
    return m_rgb[i];
}
// The pointer aliases the colour's own storage: writes through it change the colour, and it dies
// with the object.
vKColor3f::operator float*() {
    return m_rgb;
}
vKColor3f::operator const float*() const {
    return m_rgb;
}

bool vKColor3f::operator==(const vKColor3f& other) const {
    for (int i = 0; i < 3; ++i) {
        const float difference = m_rgb[i] - other.m_rgb[i];
        // Written as a negated <= so that a NaN difference counts as unequal; a plain > would let
        // it pass.
        if (!(std::fabs(static_cast<double>(difference)) <= kSingleTolerance)) {
            return false;
        }
    }
    return true;
}

bool vKColor3f::operator!=(const vKColor3f& other) const {
    return !(*this == other);
}

void vKColor3f::RGBtoHSL(double r, double g, double b, double* h, double* s, double* l) {
    r /= 255.0;
    g /= 255.0;
    b /= 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double lightness = (mx + mn) / 2.0;
    const double delta = mx - mn;
    double hue = 0.0;
    double saturation = 0.0;
    // Grey has no spread, and dividing by delta would fail, so hue and saturation stay 0.
    if (delta != 0.0) {
        saturation = lightness < 0.5 ? delta / (mx + mn) : delta / (2.0 - mx - mn);
        // Each term runs from 1/2 for the largest channel to 2/3 for the smallest; the halves
        // cancel in the differences below.
        const double dR = ((mx - r) / 6.0 + delta / 2.0) / delta;
        const double dG = ((mx - g) / 6.0 + delta / 2.0) / delta;
        const double dB = ((mx - b) / 6.0 + delta / 2.0) / delta;
        // Exact comparison works because mx is a copy of one channel. On a tie the earlier branch
        // wins with the same hue: yellow gives 2/3 - 1/2 = 1/6, so h = 40.
        if (r == mx) {
            hue = dB - dG;
        } else if (g == mx) {
            hue = 1.0 / 3.0 + dR - dB;
        } else {
            hue = 2.0 / 3.0 + dG - dR;
        }
        // Reds with more blue than green come out negative: magenta gives -1/6, wrapped to 5/6, so
        // h = 200.
        if (hue < 0.0) {
            hue += 1.0;
        }
        if (hue > 1.0) {
            hue -= 1.0;
        }
    }
    *h = hue * 240.0;
    *s = saturation * 240.0;
    *l = lightness * 240.0;
}

void vKColor3f::HSLtoRGB(double h, double s, double l, double* r, double* g, double* b) {
    h /= 240.0;
    s /= 240.0;
    l /= 240.0;
    double red = l, green = l, blue = l;
    if (s != 0.0) {
        // t2 is the highest channel level and t1 the lowest, with l as their mean. For h = 0, s =
        // 240, l = 120 they are 1 and 0, giving 255, 0, 0.
        const double t2 = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
        const double t1 = 2.0 * l - t2;
        red = HueToRGB(t1, t2, h + 1.0 / 3.0);
        green = HueToRGB(t1, t2, h);
        blue = HueToRGB(t1, t2, h - 1.0 / 3.0);
    }
    *r = red * 255.0;
    *g = green * 255.0;
    *b = blue * 255.0;
}

double vKColor3f::HueToRGB(double t1, double t2, double x) {
    if (x < 0.0) {
        x += 1.0;
    }
    if (x > 1.0) {
        x -= 1.0;
    }
    // The tests must stay in ascending order, since each relies on the earlier ones having failed:
    // a rise up to 1/6, t2 up to 1/2, a fall up to 2/3, then t1. With levels 0 and 1, x = 1/12
    // gives 0.5.
    if (6.0 * x < 1.0) {
        return t1 + (t2 - t1) * 6.0 * x;
    }
    if (2.0 * x < 1.0) {
        return t2;
    }
    if (3.0 * x < 2.0) {
        return t1 + (t2 - t1) * (2.0 / 3.0 - x) * 6.0;
    }
    return t1;
}
