#pragma once
// Procedural coat textures: colours, patches, socks and markings painted in
// texture space, and the see-through strand maps of hair and fur cards.

#include <cstdint>
#include <functional>

#include "imaging/image.hpp"

namespace sample_data {

/// A colour while it is painted: channels on the 0..255 scale kept as doubles, so
/// that mixes and shading round once, when a texel is written.
struct PaintColour {
    double r = 0, g = 0, b = 0;
};
PaintColour mix(PaintColour a, PaintColour b, double t);

/// Colour of texture point (u, v); v = 0 is the bottom row of the picture.
using Painter = std::function<PaintColour(double u, double v)>;
/// Grey value 0..1 of texture point (u, v).
using GreyPainter = std::function<double(double u, double v)>;

/// Smooth value noise in 0..1, repeating every `period` cells along u (so a tube's
/// seam does not show), with several octaves.
double fractal_noise(double u, double v, int period, unsigned seed, int octaves = 4);

/// A plain coat: the colour with a fine grain of +-`grain`.
Painter plain(PaintColour colour, double grain = 0.06, unsigned seed = 1);
/// Two colours in irregular patches; `share` of the area takes `patch`.
Painter patches(PaintColour base, PaintColour patch, double share, int cells, unsigned seed);
/// `lower` below v = `split` (socks and points of the legs), `upper` above.
Painter socks(Painter upper, Painter lower, double split);
/// The underside of a tube (u near 0.75) in `belly`, blending over `width` of u.
Painter underside(Painter top, Painter belly, double width);
/// A stripe along the top of a tube (u near 0.25), `width` of u wide, from v0 to v1.
Painter top_stripe(Painter base, Painter stripe, double width, double v0 = 0, double v1 = 1);
/// `b` from v = `from` on (the muzzle end of a head), blended over `soft`.
Painter tip(Painter a, Painter b, double from, double soft = 0.05);
/// Feather rows: dark bars across v with a sheen.
Painter feathers(PaintColour dark, PaintColour sheen, int rows, unsigned seed);
/// Curly wool: a pale base with shadowed curls.
Painter wool(PaintColour base, double shadow, unsigned seed);

/// Strands running along v for hair and fur cards: 1 on a strand, 0 between, the
/// strands thinning toward the tip (v = 0).
GreyPainter strands(int count, double thickness, unsigned seed);

imaging::Image paint(int width, int height, const Painter& painter);
imaging::Image paint_grey(int width, int height, const GreyPainter& painter);

}  // namespace sample_data
