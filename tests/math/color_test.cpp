// vKColor3f: components, tolerant equality and the RGB-HSL round trip.
#include "math/color.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Color, ComponentsAndConstants) {
    // A default colour is white, not black.
    EXPECT_TRUE(vKColor3f() == vKColor3f::WHITE);
    EXPECT_EQ(vKColor3f::BLACK.R() + vKColor3f::BLACK.G() + vKColor3f::BLACK.B(), 0.0f);
    EXPECT_TRUE(vKColor3f::RED == vKColor3f(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(vKColor3f::GREEN == vKColor3f(0.0f, 1.0f, 0.0f));
    // INVALID is marked by -1, which lies outside the component range 0 to 1.
    EXPECT_EQ(vKColor3f::INVALID[2], -1.0f);

    // The unsigned suffix selects the constructor that divides by 255; float arguments are taken
    // as they are.
    const vKColor3f fromBytes(255u, 0u, 128u);
    EXPECT_EQ(fromBytes.R(), 1.0f);
    EXPECT_EQ(fromBytes.G(), 0.0f);
    EXPECT_EQ(fromBytes.B(), 128.0f / 255.0f);
    EXPECT_TRUE(fromBytes == vKColor3f(1.0f, 0.0f, 128.0f / 255.0f));
    // 0.502 differs from 128/255 by about 4e-5, far beyond the tolerance.
    EXPECT_TRUE(fromBytes != vKColor3f(1.0f, 0.0f, 0.502f));

    const float raw[3] = {0.1f, 0.2f, 0.3f};
    vKColor3f c(raw);
    EXPECT_EQ(c.G(), 0.2f);
    c.setR(0.5f);
    c.setG(0.6f);
    c.setB(0.7f);
    EXPECT_EQ(c[0], 0.5f);
    EXPECT_EQ(c[2], 0.7f);
    // Index, reference accessor and pointer conversion all reach the same three floats, so a write
    // through one is seen by the others. The pointer is valid only as long as the colour.
    c[1] = 0.9f;
    c.B() = 0.25f;
    c.R() += 0.25f;
    c.G() -= 0.5f;
    const float* p = c;
    EXPECT_EQ(p[0], 0.75f);
    // 0.9f - 0.5f need not round to exactly 0.4f, hence the small tolerance.
    EXPECT_NEAR(p[1], 0.4f, 1e-7f);
    EXPECT_EQ(p[2], 0.25f);
    float* q = c;
    q[0] = 0.0f;
    EXPECT_EQ(c.R(), 0.0f);
    c.setRGB(1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(c == vKColor3f::WHITE);
    const vKColor3f copy = c;
    EXPECT_EQ(copy[1], 1.0f);
}

TEST(Color, EqualityTolerance) {
    const vKColor3f a(0.5f, 0.5f, 0.5f);
    vKColor3f b = a;
    b.setG(std::nextafter(0.5f, 1.0f));  // 6e-8 apart
    EXPECT_TRUE(a == b);
    // Together with the case above this brackets the tolerance: one float step passes, while 3e-7,
    // about five steps at 0.5, does not.
    b.setG(0.5f + 3e-7f);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
}

TEST(Color, KnownHslValues) {
    // RGB runs to 255 and all of HSL to 240, so a hue of 120 degrees is 80. For (128, 0, 128) the
    // hue of 300 degrees becomes 200, and the lightness is 128 / 2 / 255 * 240 = 60.235.
    struct Case {
        double r, g, b, h, s, l;
    } const cases[] = {
        {255, 0, 0, 0, 240, 120},
        {0, 255, 0, 80, 240, 120},
        {0, 0, 255, 160, 240, 120},
        {255, 255, 255, 0, 0, 240},
        {0, 0, 0, 0, 0, 0},
        {255, 255, 0, 40, 240, 120},
        {128, 0, 128, 200, 240, 60.235294117647058},
    };
    for (const Case& c : cases) {
        double h, s, l;
        vKColor3f::RGBtoHSL(c.r, c.g, c.b, &h, &s, &l);
        EXPECT_NEAR(h, c.h, 1e-12);
        EXPECT_NEAR(s, c.s, 1e-12);
        EXPECT_NEAR(l, c.l, 1e-12);
    }
    double h, s, l;
    // Grey has no hue, and its largest and smallest channels are equal; hue and saturation must
    // come out as exactly 0, not as a division by zero.
    vKColor3f::RGBtoHSL(128, 128, 128, &h, &s, &l);
    EXPECT_EQ(h, 0.0);
    EXPECT_EQ(s, 0.0);
    double r, g, b;
    vKColor3f::HSLtoRGB(0, 240, 120, &r, &g, &b);
    EXPECT_NEAR(r, 255, 1e-12);
    EXPECT_NEAR(g, 0, 1e-12);
    EXPECT_NEAR(b, 0, 1e-12);
    // Without saturation each channel is just the rescaled lightness, 60 / 240 * 255 = 63.75.
    vKColor3f::HSLtoRGB(0, 0, 60, &r, &g, &b);
    EXPECT_EQ(r, 63.75);
    EXPECT_EQ(g, 63.75);
}

TEST(Color, RoundTripThroughHsl) {
    // The steps 15, 17 and 51 all divide 255, so each channel reaches both 0 and 255, giving 18 *
    // 16 * 6 = 1728 colours.
    for (int r = 0; r <= 255; r += 15) {
        for (int g = 0; g <= 255; g += 17) {
            for (int b = 0; b <= 255; b += 51) {
                double h, s, l, r2, g2, b2;
                vKColor3f::RGBtoHSL(r, g, b, &h, &s, &l);
                EXPECT_GE(h, 0.0);
                EXPECT_LE(h, 240.0);
                vKColor3f::HSLtoRGB(h, s, l, &r2, &g2, &b2);
                EXPECT_NEAR(r2, r, 1e-9);
                EXPECT_NEAR(g2, g, 1e-9);
                EXPECT_NEAR(b2, b, 1e-9);
            }
        }
    }
}

TEST(Color, HueToRgbPieces) {
    // The hue is a fraction of a turn. The value climbs from 0.2 to 0.8 up to 1/6, stays there to
    // 1/2, falls back by 2/3 and then rests at 0.2. At 0.1 it is 0.2 + 0.6 * 6 * 0.1 = 0.56. Hues
    // outside 0 to 1 are wrapped, so 1.3 acts as 0.3.
    EXPECT_DOUBLE_EQ(vKColor3f::HueToRGB(0.2, 0.8, 0.1), 0.2 + 0.6 * 0.6);
    EXPECT_EQ(vKColor3f::HueToRGB(0.2, 0.8, 0.3), 0.8);
    EXPECT_DOUBLE_EQ(vKColor3f::HueToRGB(0.2, 0.8, 0.6), 0.2 + 0.6 * (2.0 / 3.0 - 0.6) * 6);
    EXPECT_EQ(vKColor3f::HueToRGB(0.2, 0.8, 0.9), 0.2);
    EXPECT_EQ(vKColor3f::HueToRGB(0.2, 0.8, -0.7), 0.8);  // wrapped to 0.3
    EXPECT_EQ(vKColor3f::HueToRGB(0.2, 0.8, 1.3), 0.8);
}

}  // namespace
