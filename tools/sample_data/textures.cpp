/*
 * Builds procedural textures as closures over (u, v) and rasterises them into images. An integer
 * hash gives repeatable lattice values, which are interpolated into noise and summed over octaves;
 * the colour painters turn that noise into grain, patches, curls and feather rows, or blend two
 * other painters by a clamped ramp. The closures capture by value, so a returned painter stays
 * usable after its arguments are gone. Nothing is evaluated until the paint functions call the
 * closure once per texel.
 */
#include "textures.hpp"

#include <algorithm>
#include <cmath>

namespace sample_data {

namespace {

std::uint32_t hash(int x, int y, unsigned seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Wraps the column so that noise closes around u; the second modulo handles negative x. With
// period 24, column 24 reads column 0 and column -1 reads 23. Rows are not wrapped, so v has no
// such repeat. The period must be positive.
double lattice(int x, int y, int period, unsigned seed) {
    int px = ((x % period) + period) % period;
    return (hash(px, y, seed) & 0xFFFFFF) / double(0xFFFFFF);
}

double value_noise(double u, double v, int period, unsigned seed) {
    double x = u * period, y = v * period;
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    double fx = x - x0, fy = y - y0;
    // Smoothstep weights have zero slope at the lattice points, so no creases show along cell
    // borders: 0.25 becomes 0.15625, while 0, 0.5 and 1 stay put.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    double a = lattice(x0, y0, period, seed), b = lattice(x0 + 1, y0, period, seed);
    double c = lattice(x0, y0 + 1, period, seed), d = lattice(x0 + 1, y0 + 1, period, seed);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

double clamp01(double x) {
    return std::clamp(x, 0.0, 1.0);
}

PaintColour scaled(PaintColour c, double s) {
    return {c.r * s, c.g * s, c.b * s};
}

// Distance in u around a tube, so 0.99 and 0.01 are neighbours.
double u_distance(double u, double centre) {
    double d = std::abs(u - centre);
    return std::min(d, 1.0 - d);
}

}  // namespace

PaintColour mix(PaintColour a, PaintColour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double fractal_noise(double u, double v, int period, unsigned seed, int octaves) {
    double sum = 0, amp = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        // Doubling a whole period keeps each octave seamless in u, and the shifted seed stops
        // octaves from sharing values where their lattice points coincide.
        sum += amp * value_noise(u, v, period << o, seed + 17u * o);
        total += amp;
        amp *= 0.5;
    }
    // Dividing by the summed amplitudes (1.875 for four octaves) keeps the result in 0..1; at
    // least one octave is needed, or this is 0/0.
    return sum / total;
}

Painter plain(PaintColour colour, double grain, unsigned seed) {
    return [=](double u, double v) {
        double n = fractal_noise(u, v, 24, seed, 3) - 0.5;
        return scaled(colour, 1.0 + 2 * grain * n);
    };
}

Painter patches(PaintColour base, PaintColour patch, double share, int cells, unsigned seed) {
    Painter grain_base = plain(base, 0.04, seed + 1), grain_patch = plain(patch, 0.08, seed + 2);
    return [=](double u, double v) {
        double n = fractal_noise(u, v, cells, seed, 4);
        // The threshold that leaves roughly `share` of the area in patches.
        double edge = 0.5 + 0.28 * (0.5 - share) * 2;
        // Ramps over 0.02 of noise centred on the edge. A share of 0.25 puts the edge at 0.64, so
        // noise of 0.63 is pure base and 0.65 pure patch.
        double t = clamp01((n - edge) / 0.02 + 0.5);
        return mix(grain_base(u, v), grain_patch(u, v), t);
    };
}

Painter socks(Painter upper, Painter lower, double split) {
    return [=](double u, double v) {
        // The blend is 0.04 of v tall, centred on the split: for 0.3, all lower at 0.28 and all
        // upper at 0.32.
        double t = clamp01((split - v) / 0.04 + 0.5);
        return mix(upper(u, v), lower(u, v), t);
    };
}

Painter underside(Painter top, Painter belly, double width) {
    return [=](double u, double v) {
        // The ramp scales with the width, which must be above zero: 0.2 gives full belly up to
        // 0.17 from the centre line and none beyond 0.23.
        double t = clamp01((width - u_distance(u, 0.75)) / (0.3 * width) + 0.5);
        return mix(top(u, v), belly(u, v), t);
    };
}

Painter top_stripe(Painter base, Painter stripe, double width, double v0, double v1) {
    return [=](double u, double v) {
        // Only the sides of the stripe are blended; its ends at v0 and v1 are hard cuts.
        if (v < v0 || v > v1) return base(u, v);
        double t = clamp01((width - u_distance(u, 0.25)) / (0.3 * width) + 0.5);
        return mix(base(u, v), stripe(u, v), t);
    };
}

Painter tip(Painter a, Painter b, double from, double soft) {
    return [=](double u, double v) {
        double t = clamp01((v - from) / soft + 0.5);
        return mix(a(u, v), b(u, v), t);
    };
}

Painter feathers(PaintColour dark, PaintColour sheen, int rows, unsigned seed) {
    return [=](double u, double v) {
        // Shifts the row borders by up to 0.3 of a row, so the bars are not ruler-straight.
        double jitter = 0.3 * fractal_noise(u, v, 16, seed, 2);
        double f = v * rows + jitter;
        double frac = f - std::floor(f);
        double edge = frac > 0.8 ? 0.45 : 1.0;  // pale barred tips of the feathers
        double n = fractal_noise(u, v, 32, seed + 5, 2);
        return scaled(mix(dark, sheen, 0.6 * n * frac), edge == 1.0 ? 1.0 : 1.6);
    };
}

Painter wool(PaintColour base, double shadow, unsigned seed) {
    return [=](double u, double v) {
        double n = fractal_noise(u, v, 40, seed, 3);
        // The sine turns smooth noise into bands that follow its contours, nearly three cycles
        // over the full 0..1 range.
        double curl = std::sin(n * 18.0);
        return scaled(base, 1.0 - shadow * (0.5 - 0.5 * curl) * n);
    };
}

GreyPainter strands(int count, double thickness, unsigned seed) {
    return [=](double u, double v) {
        double s = u * count;
        int k = static_cast<int>(std::floor(s));
        // The huge period keeps strand numbers from wrapping onto each other; lattice rows 0 and 1
        // give each strand separate values for offset and length.
        double wobble = 0.15 * (lattice(k, 0, 1 << 20, seed) - 0.5);
        double centre = k + 0.5 + wobble + 0.08 * std::sin(v * 9.0 + k);
        double half = 0.5 * thickness * (0.25 + 0.75 * v);
        // Only the strand of the point's own cell is tested, so anything reaching past the cell
        // border is cut off. The centre strays at most 0.155 from the middle, so a thickness up to
        // 0.69 always fits.
        double d = std::abs(s - centre);
        double end = 0.1 * lattice(k, 1, 1 << 20, seed);  // strands end at different lengths
        if (v < end) return 0.0;
        return d < half ? 1.0 : 0.0;
    };
}

imaging::Image paint(int width, int height, const Painter& painter) {
    imaging::Image image(width, height, 3);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.row(y);
        // Image row 0 is the top, hence the flip; the half offsets sample texel centres.
        double v = 1.0 - (y + 0.5) / height;
        for (int x = 0; x < width; ++x) {
            PaintColour c = painter((x + 0.5) / width, v);
            // Shading can push a channel past 255, and the narrowing cast would wrap 300 to 44
            // without the clamp.
            row[3 * x + 0] = static_cast<std::uint8_t>(std::lround(std::clamp(c.r, 0.0, 255.0)));
            row[3 * x + 1] = static_cast<std::uint8_t>(std::lround(std::clamp(c.g, 0.0, 255.0)));
            row[3 * x + 2] = static_cast<std::uint8_t>(std::lround(std::clamp(c.b, 0.0, 255.0)));
        }
    }
    return image;
}

imaging::Image paint_grey(int width, int height, const GreyPainter& painter) {
    imaging::Image image(width, height, 1);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.row(y);
        double v = 1.0 - (y + 0.5) / height;
        for (int x = 0; x < width; ++x)
            row[x] = static_cast<std::uint8_t>(
                std::lround(255.0 * clamp01(painter((x + 0.5) / width, v))));
    }
    return image;
}

}  // namespace sample_data
