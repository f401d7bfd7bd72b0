/* vKColor3f: an RGB colour of three floats (normally in [0, 1]) with conversions between RGB
 * (0..255 scale) and HSL (0..240 scale for each of H, S and L), all exchanged as doubles. */
#ifndef VK_MATH_COLOR_H
#define VK_MATH_COLOR_H

#include "platform/export.h"

class VK_API vKColor3f {
public:
    static const vKColor3f WHITE;    // (1, 1, 1)
    static const vKColor3f BLACK;    // (0, 0, 0)
    static const vKColor3f RED;      // (1, 0, 0)
    static const vKColor3f GREEN;    // (0, 1, 0)
    static const vKColor3f INVALID;  // (-1, -1, -1)

    // White.
    vKColor3f();
    vKColor3f(float r, float g, float b);
    // Each value on the 0..255 scale, divided by 255 in single precision.
    vKColor3f(unsigned r, unsigned g, unsigned b);
    // The three floats at rgb.
    explicit vKColor3f(const float* rgb);

    void setRGB(float r, float g, float b);
    float R() const;
    float G() const;
    float B() const;
    float& R();
    float& G();
    float& B();
    void setR(float r);
    void setG(float g);
    void setB(float b);
    // Component i (0 r, 1 g, 2 b); i is not checked.
    float operator[](int i) const;
    float& operator[](int i);
    // Pointer to r (then g, b).
    operator float*();
    operator const float*() const;

    // Every |component difference|, formed in single precision, <= 1.0000000116860974e-7;
    // != is the exact negation.
    bool operator==(const vKColor3f& other) const;
    bool operator!=(const vKColor3f& other) const;

    // r, g, b on 0..255 to h, s, l on 0..240 (grey gives h = s = 0).
    static void RGBtoHSL(double r, double g, double b, double* h, double* s, double* l);
    // h, s, l on 0..240 to r, g, b on 0..255.
    static void HSLtoRGB(double h, double s, double l, double* r, double* g, double* b);
    // One channel of the HSL conversion: the hue position x (wrapped once into [0, 1]) between
    // the levels t1 and t2.
    static double HueToRGB(double t1, double t2, double x);

private:
    struct Components {};
    // Built at compile time, for the constants.
    constexpr vKColor3f(Components, float r, float g, float b) : m_rgb{r, g, b} {}

    float m_rgb[3];
};

#endif
