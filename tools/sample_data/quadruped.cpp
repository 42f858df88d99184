/*
 * Builds a four-legged animal from one set of measurements, as overlapping tubes and ellipsoids
 * that go into one mesh under material names such as Coat, Head and Legs. build_quadruped runs the
 * parts in order. barrel_sections shapes the trunk and, through section_x, fixes the x positions
 * on which the neck, legs and udder are placed. neck_and_head returns the points that ears, horns,
 * mane and beard start from, so it has to run before them. The nose points toward +x, z is up and
 * y = 0 is the middle plane.
 */
#include "quadruped.hpp"

#include <algorithm>
#include <numbers>

namespace sample_data {

namespace {

constexpr double DEG = std::numbers::pi / 180.0;

// Scales a segment count by the detail factor, dropping the fraction but never going below 4: 14
// at detail 0.2 is 2.8, cut to 2, and so becomes 4.
int segs(double n, const Quadruped& q) {
    return std::max(4, static_cast<int>(n * q.detail));
}

// The barrel's control sections from the buttock (t = 0) to the chest (t = 1):
// top line, underline and half width, each as a share of the body plan.
struct Section {
    double t, top, bottom, width;
};

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// The entries must stay in rising order of t, because back_height searches them in sequence and
// barrel_span takes the first and last as the ends. The sag is subtracted in full only at t =
// 0.45: withers 1.4, depth 0.7 and sag 0.05 put the underline there at 0.65.
std::vector<Section> barrel_sections(const Quadruped& q) {
    const double under = q.withers - q.depth;
    return {
        {0.00, q.rump - 0.06 * q.depth, q.rump - 0.62 * q.depth, 0.75},
        {0.18, q.rump, under - 0.3 * q.belly_sag + 0.12 * q.depth, 0.97},
        {0.45, lerp(q.rump, q.withers, 0.45) - 0.015 * q.depth, under - q.belly_sag, 1.04},
        {0.70, lerp(q.rump, q.withers, 0.8), under - 0.6 * q.belly_sag, 1.0},
        {0.86, q.withers, under, 0.9},
        {1.00, q.withers - 0.12 * q.depth, under + 0.1 * q.depth, 0.72},
    };
}

constexpr double BARREL_CAP = 0.55;

// x of the first and last barrel ring, so that the rounded ends reach ±length/2.
std::pair<double, double> barrel_span(const Quadruped& q) {
    // Each end ring is pulled inward by the length of its dome: the mean of its two half-widths
    // times BARREL_CAP. Half-widths of 0.3 and 0.2 give 0.1375. barrel passes the same constant to
    // the tube, and the two must agree for the body to keep its length.
    auto s = barrel_sections(q);
    auto cap = [&](const Section& e) {
        return 0.5 * (e.width * q.width + 0.5 * (e.top - e.bottom)) * BARREL_CAP;
    };
    return {-0.5 * q.body_length + cap(s.front()), 0.5 * q.body_length - cap(s.back())};
}

// Here t is a share of the distance between the end rings, not of the whole body length, since the
// domes lie beyond t = 0 and t = 1.
double section_x(const Quadruped& q, double t) {
    auto [x0, x1] = barrel_span(q);
    return lerp(x0, x1, t);
}

void barrel(Mesh& mesh, const Quadruped& q) {
    std::vector<Ring> rings;
    for (const Section& s : barrel_sections(q)) {
        // The axis runs midway between top line and underline, with half their distance as the
        // upright half-width. A top of 1.4 and a bottom of 0.7 give a centre at 1.05 and a
        // half-height of 0.35.
        rings.push_back({{section_x(q, s.t), 0, 0.5 * (s.top + s.bottom)},
                         s.width * q.width,
                         0.5 * (s.top - s.bottom)});
    }
    TubeStyle style;
    style.around = segs(96, q);
    style.along = segs(120, q);
    style.cap_rings = segs(14, q);
    style.cap_length = BARREL_CAP;
    style.squareness = q.squareness;
    tube(mesh, "Coat", rings, style);
}

struct NeckHead {
    Vec3 base, end, poll, dir, up, chin;
};

NeckHead neck_and_head(Mesh& mesh, const Quadruped& q) {
    NeckHead n;
    const double x_front = section_x(q, 1.0);
    // The base lies behind the last barrel ring, so neck and trunk overlap and need no shared
    // vertices.
    n.base = {x_front - 0.06 * q.body_length, 0, q.withers - 0.42 * q.depth};
    Vec3 ndir{std::cos(q.neck_angle * DEG), 0, std::sin(q.neck_angle * DEG)};
    n.end = n.base + ndir * q.neck_length;
    // A quarter turn of ndir in the xz plane: straight up for a level neck. A positive crest
    // shifts the middle ring along it and arches the neck.
    Vec3 nup = normalized(Vec3{-ndir.z, 0, ndir.x});
    Vec3 mid = (n.base + n.end) * 0.5 + nup * q.crest;
    TubeStyle neck;
    neck.around = segs(64, q);
    neck.along = segs(48, q);
    neck.cap_rings = segs(8, q);
    neck.v0 = 0.0;
    neck.v1 = 0.35;
    tube(mesh, "Coat",
         {{n.base, 0.78 * q.width, 0.37 * q.depth},
          {mid, lerp(0.78 * q.width, q.neck_r * 0.85, 0.55), lerp(0.37 * q.depth, q.neck_r, 0.55)},
          {n.end, q.neck_r * 0.8, q.neck_r}},
         neck);

    // A positive head angle points the nose down. At 30 degrees dir is about (0.87, 0, −0.5) and
    // up is (0.5, 0, 0.87), perpendicular to it.
    n.dir = {std::cos(q.head_angle * DEG), 0, -std::sin(q.head_angle * DEG)};
    n.up = {std::sin(q.head_angle * DEG), 0, std::cos(q.head_angle * DEG)};
    n.poll = n.end + n.up * (0.35 * q.head_r) + n.dir * (0.25 * q.head_r);
    const double hl = q.head_length;
    const Vec3 back = n.poll - n.dir * (0.1 * hl);
    TubeStyle head;
    head.around = segs(64, q);
    head.along = segs(48, q);
    head.cap_rings = segs(10, q);
    head.cap_length = 0.7;
    if (q.muzzle == Muzzle::Snout) head.end = Cap::Flat;
    std::vector<Ring> rings{
        {back, 0.95 * q.head_r, q.head_r},
        {n.poll + n.dir * (0.3 * hl), 0.9 * q.head_r, q.head_r},
        {n.poll + n.dir * (0.65 * hl) - n.up * (0.15 * q.head_r), 0.45 * (q.head_r + q.muzzle_r),
         0.55 * (q.head_r + q.muzzle_r)},
        {n.poll + n.dir * (hl - 0.5 * q.muzzle_r) - n.up * (0.25 * q.head_r), q.muzzle_r,
         q.muzzle_r},
    };
    // A snout narrows to almost muzzle width by the third ring. Its last ring moves out to the
    // full head length because a flat end adds no dome, whereas the other muzzles stop half a
    // muzzle radius short to leave room for one.
    if (q.muzzle == Muzzle::Snout) {
        rings[2].side = rings[2].up = 0.9 * q.muzzle_r;
        rings.back().at = n.poll + n.dir * hl - n.up * (0.2 * q.head_r);
    }
    tube(mesh, "Head", rings, head);
    // Cheeks and jaw: the deep back of the head below the eyes.
    if (q.muzzle == Muzzle::Long) {
        Vec3 side{0, 1, 0};
        ellipsoid(mesh, "Head", n.poll + n.dir * (0.3 * hl) - n.up * (0.45 * q.head_r),
                  n.dir * (0.32 * hl), side * (0.8 * q.head_r), n.up * (0.75 * q.head_r),
                  segs(48, q), segs(32, q));
    }
    n.chin = n.poll + n.dir * (0.55 * hl) - n.up * (1.05 * q.head_r);

    // Eyes on both sides, a little forward of the poll.
    for (double s : {1.0, -1.0}) {
        Vec3 eye = n.poll + n.dir * (0.22 * hl) + Vec3{0, s * 0.82 * q.head_r, 0} -
                   n.up * (0.05 * q.head_r);
        // The eye reaches 0.82 + 0.16 = 0.98 head radii sideways, while the nearby head rings are
        // 0.9 to 0.95 wide, so just its outer part stands out.
        ellipsoid(mesh, "Eye", eye, Vec3{0.2, 0.16, 0.16} * q.head_r, segs(16, q), segs(10, q));
    }
    return n;
}

void ears(Mesh& mesh, const Quadruped& q, const NeckHead& n) {
    for (double s : {1.0, -1.0}) {
        Vec3 root = n.poll + Vec3{0, s * 0.6 * q.head_r, 0} + n.up * (0.45 * q.head_r);
        double lift = q.ear_lift * DEG, back = q.ear_back * DEG;
        // A unit vector: with both angles 0 it points straight sideways, lift raises it and back
        // turns it toward the tail. The sign s mirrors it for the other ear.
        Vec3 out{-std::sin(back) * std::cos(lift), s * std::cos(back) * std::cos(lift),
                 std::sin(lift)};
        Vec3 tip = root + out * q.ear_length;
        // Despite its name this lowers the tip only for a negative lift; otherwise it raises the
        // tip by 4 percent of the ear length.
        Vec3 droop{0, 0, q.ear_lift < 0 ? -0.15 * q.ear_length : 0.04 * q.ear_length};
        TubeStyle style;
        style.around = segs(24, q);
        style.along = segs(16, q);
        style.cap_rings = segs(6, q);
        // An ear lifted steeply runs nearly along z, which would then give the cross-section no
        // clear direction to lean toward, so x takes over above 45 degrees.
        style.up_hint = q.ear_lift > 45 ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
        tube(mesh, "Head",
             {{root, 0.45 * q.ear_width, 0.18 * q.ear_width},
              {root + out * (0.45 * q.ear_length) + droop * 0.5, q.ear_width, 0.22 * q.ear_width},
              {tip + droop, 0.25 * q.ear_width, 0.12 * q.ear_width}},
             style);
    }
}

void horns(Mesh& mesh, const Quadruped& q, const NeckHead& n) {
    if (q.horns == Horns::None) return;
    const double l = q.horn_length;
    for (double s : {1.0, -1.0}) {
        Vec3 root = n.poll + Vec3{0, s * 0.55 * q.head_r, 0} + n.up * (0.5 * q.head_r);
        std::vector<Ring> rings;
        // The offsets scale with the horn length but the radii are fixed, so a longer horn gets
        // slimmer in proportion. The other branch serves each remaining kind and sweeps back
        // toward −x.
        if (q.horns == Horns::BullShort) {
            rings = {{root, 0.045, 0.045},
                     {root + Vec3{0.02 * l, s * 0.55 * l, 0.05 * l}, 0.035, 0.035},
                     {root + Vec3{0.2 * l, s * 0.85 * l, 0.25 * l}, 0.02, 0.02},
                     {root + Vec3{0.35 * l, s * 0.9 * l, 0.45 * l}, 0.006, 0.006}};
        } else {
            rings = {{root, 0.028, 0.028},
                     {root + Vec3{-0.15 * l, s * 0.1 * l, 0.55 * l}, 0.022, 0.022},
                     {root + Vec3{-0.55 * l, s * 0.22 * l, 0.8 * l}, 0.014, 0.014},
                     {root + Vec3{-0.95 * l, s * 0.32 * l, 0.65 * l}, 0.004, 0.004}};
        }
        TubeStyle style;
        style.around = segs(24, q);
        style.along = segs(32, q);
        style.cap_rings = segs(4, q);
        tube(mesh, "Horn", rings, style);
    }
}

void leg(Mesh& mesh, const Quadruped& q, Vec3 hip, bool hind) {
    const double r = q.leg_r, y = hip.y;
    // The joint sits higher in a hind leg: withers of 1.4 give 0.504 behind and 0.378 in front.
    const double knee = (hind ? 0.36 : 0.27) * q.withers;
    const double fetlock = q.hoof_h + 0.09 * q.withers;
    const double under = q.withers - q.depth;
    const double L = q.body_length;
    std::vector<Ring> rings;
    if (hind) {
        rings = {{hip, 2.0 * r, 3.0 * r},
                 // The stifle stays tucked into the flank instead of bulging below it.
                 {{hip.x + 0.015 * L, y, under + 0.2 * q.depth}, 1.4 * r, 1.55 * r},
                 {{hip.x - 0.04 * L, y, knee}, 0.95 * r, 1.25 * r},
                 {{hip.x - 0.03 * L, y, fetlock}, 0.95 * r, 1.05 * r},
                 {{hip.x - 0.015 * L, y, q.hoof_h + 0.01}, 0.8 * r, 0.85 * r}};
    } else {
        rings = {{hip, 1.8 * r, 2.6 * r},
                 {{hip.x + 0.02 * L, y, under}, 1.5 * r, 1.9 * r},
                 {{hip.x + 0.01 * L, y, knee}, 1.1 * r, 1.15 * r},
                 {{hip.x, y, fetlock}, 0.95 * r, 1.05 * r},
                 {{hip.x + 0.015 * L, y, q.hoof_h + 0.01}, 0.8 * r, 0.85 * r}};
    }
    TubeStyle style;
    style.around = segs(40, q);
    style.along = segs(64, q);
    style.cap_rings = segs(6, q);
    // The leg runs mostly along z, so x is the usable hint. It makes the second half-width of each
    // ring the front-to-back one.
    style.up_hint = {1, 0, 0};
    style.v0 = 1.0;  // v falls toward the hoof, so socks and points sit low
    style.v1 = 0.0;
    tube(mesh, "Legs", rings, style);

    Vec3 foot = rings.back().at;
    TubeStyle hoof;
    hoof.around = segs(32, q);
    hoof.along = segs(6, q);
    hoof.cap_rings = segs(4, q);
    hoof.end = Cap::Flat;
    hoof.up_hint = {1, 0, 0};
    // The first hoof ring shares its height with the last leg ring, so the two tubes overlap
    // there. The last ring lies at z = 0 with a flat cap and forms the sole.
    tube(mesh, "Hoof",
         {{{foot.x, y, q.hoof_h + 0.01}, 0.85 * q.hoof_r, 0.85 * q.hoof_r},
          {{foot.x + 0.1 * q.hoof_r, y, 0.5 * q.hoof_h}, 0.95 * q.hoof_r, 0.97 * q.hoof_r},
          {{foot.x + 0.25 * q.hoof_r, y, 0.0}, q.hoof_r, 1.1 * q.hoof_r}},
         hoof);
}

void tail(Mesh& mesh, const Quadruped& q) {
    const double x_back = -0.5 * q.body_length;
    Vec3 root{x_back + 0.04 * q.body_length, 0, q.rump - 0.1 * q.depth};
    const double tl = q.tail_length, lift = q.tail_lift * DEG;
    Vec3 out{-std::cos(lift), 0, std::sin(lift)};
    std::vector<Ring> rings{{root, q.tail_r, q.tail_r}};
    if (q.tail_curl) {
        // The curl starts at c and turns 0.9 radians per ring, 5.4 in total or about 309 degrees.
        // Meanwhile its radius shrinks from 0.2 to 0.08 of the tail length, and a steady drift
        // along y turns the circle into an open spiral.
        Vec3 c = root + Vec3{-0.25 * tl, 0, 0};
        for (int k = 0; k <= 6; ++k) {
            double a = k * 0.9;
            double rr = 0.2 * tl * (1 - 0.1 * k);
            rings.push_back({c + Vec3{-rr * std::sin(a), 0.08 * tl * k, rr * std::cos(a) - rr},
                             q.tail_r * (1 - 0.1 * k), q.tail_r * (1 - 0.1 * k)});
        }
    } else {
        Vec3 bend = root + out * (0.2 * tl);
        rings.push_back({bend, 0.9 * q.tail_r, 0.9 * q.tail_r});
        // A negative lift lets the tail hang nearly straight down from the bend; zero or more
        // carries it on along out.
        if (q.tail_lift < 0) {
            rings.push_back(
                {bend + Vec3{-0.03 * tl, 0, -0.4 * tl}, 0.7 * q.tail_r, 0.7 * q.tail_r});
            rings.push_back(
                {bend + Vec3{-0.02 * tl, 0, -0.8 * tl}, 0.55 * q.tail_r, 0.55 * q.tail_r});
        } else {
            rings.push_back({bend + out * (0.5 * tl), 0.6 * q.tail_r, 0.6 * q.tail_r});
        }
    }
    TubeStyle style;
    style.around = segs(24, q);
    style.along = segs(48, q);
    style.cap_rings = segs(4, q);
    style.up_hint = {1, 0, 0};
    tube(mesh, "Coat", rings, style);
    if (q.tail_tuft > 0) {
        Vec3 end = rings.back().at;
        // The half-height is 2.2 tufts around a centre 1.2 below the tail's end, so the hair
        // reaches 1 tuft above that end and hides it.
        ellipsoid(mesh, "Hair", end + Vec3{0, 0, -1.2 * q.tail_tuft},
                  Vec3{0.8, 0.8, 2.2} * q.tail_tuft, segs(20, q), segs(14, q));
    }
    if (q.tail_bush > 0) {
        // A horse's tail: hair falling from the dock, widening toward the hocks.
        Vec3 dock = rings[1].at;
        const double b = q.tail_bush;
        TubeStyle hair;
        hair.around = segs(40, q);
        hair.along = segs(64, q);
        hair.cap_rings = segs(6, q);
        hair.up_hint = {1, 0, 0};
        hair.cap_length = 0.5;
        tube(mesh, "Hair",
             {{dock + Vec3{0.02, 0, 0.02}, 0.6 * b, 0.7 * b},
              {dock + Vec3{-0.1 * b - 0.05, 0, -0.3 * tl}, 0.75 * b, 1.0 * b},
              {dock + Vec3{-0.08 * b - 0.06, 0, -0.75 * tl}, 0.7 * b, 1.1 * b},
              {dock + Vec3{-0.02, 0, -1.05 * tl}, 0.5 * b, 0.8 * b}},
             hair);
    }
}

void udder(Mesh& mesh, const Quadruped& q) {
    const double under = q.withers - q.depth - q.belly_sag;
    Vec3 c{section_x(q, 0.18) + 0.12 * q.body_length, 0, under - 0.02};
    ellipsoid(mesh, "Udder", c, Vec3{0.17, 0.13, 0.11} * (q.depth / 0.78), segs(40, q),
              segs(24, q));
    for (double sx : {1.0, -1.0}) {
        for (double sy : {1.0, -1.0}) {
            // At a depth of 0.78 this point lies inside the ellipsoid (0.17 + 0.21 + 0.30 = 0.68,
            // below 1), so the teat's upper end is hidden. These offsets do not scale with the
            // depth.
            Vec3 top = c + Vec3{sx * 0.07, sy * 0.06, -0.06};
            TubeStyle style;
            style.around = segs(16, q);
            style.along = segs(8, q);
            style.cap_rings = segs(4, q);
            tube(mesh, "Udder", {{top, 0.018, 0.018}, {top + Vec3{0, 0, -0.09}, 0.014, 0.014}},
                 style);
        }
    }
}

void mane(Mesh& mesh, const Quadruped& q, const NeckHead& n) {
    Vec3 ndir = normalized(n.end - n.base);
    Vec3 nup = normalized(Vec3{-ndir.z, 0, ndir.x});
    TubeStyle style;
    style.around = segs(24, q);
    style.along = segs(48, q);
    style.cap_rings = segs(4, q);
    style.up_hint = nup;
    std::vector<Ring> rings;
    for (double t : {0.1, 0.45, 0.8, 1.0}) {
        Vec3 axis = n.base + (n.end - n.base) * t;
        // Estimates the neck's radius at t, reaching neck_r from t = 0.625 onward. The ring centre
        // is then set half a mane beyond 0.92 of that radius, which sinks the lower edge of the
        // hair slightly into the neck.
        double r = lerp(0.37 * q.depth, q.neck_r, std::min(1.0, t * 1.6));
        rings.push_back({axis + nup * (0.92 * r + 0.5 * q.mane), 0.035, 0.5 * q.mane});
    }
    // One more ring above the poll carries the hair from the neck onto the head.
    rings.push_back({n.poll + n.up * (0.8 * q.head_r), 0.03, 0.4 * q.mane});
    tube(mesh, "Hair", rings, style);
}

}  // namespace

// Interpolates the top line linearly between sections, whereas the tube is smooth, so between
// sections the result is an approximation. At t = 0.78, halfway from 0.70 to 0.86, it is the mean
// of those two tops. An x beyond either end ring gets that ring's top.
double back_height(const Quadruped& q, double x) {
    auto s = barrel_sections(q);
    double t = (x - section_x(q, 0)) / (section_x(q, 1) - section_x(q, 0));
    if (t <= s.front().t) return s.front().top;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (t <= s[i].t)
            return lerp(s[i - 1].top, s[i].top, (t - s[i - 1].t) / (s[i].t - s[i - 1].t));
    }
    return s.back().top;
}

Frame build_quadruped(Mesh& mesh, const Quadruped& q) {
    barrel(mesh, q);
    NeckHead n = neck_and_head(mesh, q);
    ears(mesh, q, n);
    horns(mesh, q, n);
    const double xf = section_x(q, 0.88) - 0.03 * q.body_length;
    const double xh = section_x(q, 0.12);
    // The left legs stand a little wider apart than the right ones, as in a relaxed stance,
    // so that all four legs show from the side.
    for (double s : {1.0, -1.0}) {
        // Only the +y side is shifted, its front leg forward and its hind leg back: for a body
        // length of 2 each moves by 0.15.
        const double stride = s > 0 ? 0.075 * q.body_length : 0.0;
        // Hip heights are set below the top line, within the barrel's height, so that the leg tops
        // merge into the trunk.
        leg(mesh, q, {xf + stride, s * q.stance, q.withers - 0.4 * q.depth}, false);
        leg(mesh, q, {xh - stride, s * q.stance, q.rump - 0.3 * q.depth}, true);
    }
    tail(mesh, q);
    if (q.udder) udder(mesh, q);
    if (q.mane > 0) mane(mesh, q, n);
    if (q.beard > 0) {
        TubeStyle style;
        style.around = segs(20, q);
        style.along = segs(16, q);
        style.cap_rings = segs(4, q);
        tube(mesh, "Hair",
             {{n.chin, 0.025, 0.02},
              {n.chin + Vec3{-0.01, 0, -0.5 * q.beard}, 0.02, 0.018},
              {n.chin + Vec3{-0.025, 0, -q.beard}, 0.006, 0.006}},
             style);
    }
    Frame f;
    f.poll = n.poll;
    f.chin = n.chin;
    f.neck_base = n.base;
    f.neck_end = n.end;
    f.back_x0 = section_x(q, 0.05);
    f.back_x1 = section_x(q, 0.9);
    // The withers lie just behind where the neck leaves the back; a steep neck
    // starts further back over the shoulders.
    const double neck_back = n.base.x - 0.37 * q.depth * std::sin(q.neck_angle * DEG) - 0.01;
    // With a depth of 0.7 the neck's back edge lies about 0.23 behind its base at 60 degrees but
    // only 0.01 at 0 degrees. The smaller x wins, so the withers never come out ahead of section
    // 0.86.
    f.withers_x = std::min(section_x(q, 0.86), neck_back);
    return f;
}

}  // namespace sample_data
