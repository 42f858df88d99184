// The turkey: a deep-breasted body, a fanned tail, drooping wings, an S-curved
// neck with a bare head, beak, snood and wattle, and thin legs standing on toes.

#include <algorithm>
#include <numbers>

#include "animals.hpp"

namespace sample_data {

namespace {

constexpr double DEG = std::numbers::pi / 180.0;

TubeStyle style(int around, int along, double detail) {
    TubeStyle s;
    s.around = std::max(6, static_cast<int>(around * detail));
    s.along = std::max(4, static_cast<int>(along * detail));
    s.cap_rings = std::max(3, static_cast<int>(6 * detail));
    return s;
}

// `x` shifts the leg fore or aft, so that a stride shows both legs from the side.
void leg_and_foot(Mesh& mesh, double x, double y, double detail) {
    TubeStyle s = style(24, 32, detail);
    // Feathered thigh into the body, bare shank down to the foot.
    tube(mesh, "Feathers",
         {{{0.02 + 0.3 * x, y, 0.46}, 0.075, 0.09}, {{0.6 * x, y, 0.33}, 0.05, 0.06}}, s);
    s.up_hint = {1, 0, 0};
    tube(mesh, "Legs",
         {{{0.6 * x, y, 0.36}, 0.03, 0.03},
          {{0.01 + 0.85 * x, y, 0.2}, 0.02, 0.02},
          {{0.02 + x, y, 0.03}, 0.018, 0.018}},
         s);
    const double r = 0.011;
    TubeStyle toe = style(16, 12, detail);
    toe.end = Cap::Round;
    toe.cap_length = 0.8;
    for (double a : {-28.0, 0.0, 28.0, 180.0}) {
        double len = a == 180.0 ? 0.06 : (a == 0.0 ? 0.12 : 0.1);
        Vec3 dir{std::cos(a * DEG), std::sin(a * DEG) * (y > 0 ? 1 : -1), 0};
        Vec3 root{0.02 + x, y, r};
        tube(mesh, "Legs",
             {{root + Vec3{0, 0, 0.006}, r * 1.2, r * 1.2}, {root + dir * len, r * 0.8, r}}, toe);
    }
}

}  // namespace

double build_turkey(Mesh& mesh, double detail) {
    auto n = [&](int k) { return std::max(6, static_cast<int>(k * detail)); };
    // Body and the full breast in front of it.
    ellipsoid(mesh, "Feathers", {-0.04, 0, 0.52}, {0.44, 0, 0.06}, {0, 0.29, 0}, {-0.05, 0, 0.23},
              n(96), n(64));
    ellipsoid(mesh, "Feathers", {0.2, 0, 0.5}, {0.22, 0, -0.05}, {0, 0.26, 0}, {0.06, 0, 0.25},
              n(72), n(48));
    // Wings folded along the flanks, tips drooping.
    for (double s : {1.0, -1.0}) {
        ellipsoid(mesh, "Feathers", {-0.08, s * 0.27, 0.5}, {0.36, 0, -0.1}, {0, 0.05, 0},
                  {0.03, 0, 0.17}, n(64), n(40));
    }
    // The fanned tail: feathers radiating from the rump, cupped so that the outer ones sweep
    // back and the fan still reads as a fan from the side.
    const Vec3 hub{-0.4, 0, 0.62};
    const int feathers = 19;
    for (int k = 0; k < feathers; ++k) {
        double a = (-80.0 + 160.0 * k / (feathers - 1)) * DEG;
        const double side = std::sin(a);
        Vec3 dir = normalized(Vec3{-0.3 - 0.65 * side * side, side, std::cos(a)});
        TubeStyle s = style(20, 24, detail);
        s.up_hint = {1, 0, 0};
        tube(mesh, "Feathers",
             {{hub, 0.03, 0.01}, {hub + dir * 0.3, 0.055, 0.012}, {hub + dir * 0.52, 0.06, 0.01}},
             s);
    }
    // Neck rising in an S from the breast to the head.
    TubeStyle neck = style(40, 48, detail);
    tube(
        mesh, "Feathers",
        {{{0.28, 0, 0.66}, 0.09, 0.1}, {{0.36, 0, 0.8}, 0.06, 0.06}, {{0.34, 0, 0.93}, 0.04, 0.04}},
        neck);
    tube(mesh, "Head", {{{0.34, 0, 0.9}, 0.038, 0.038}, {{0.35, 0, 0.99}, 0.035, 0.035}}, neck);
    ellipsoid(mesh, "Head", {0.38, 0, 1.01}, {0.055, 0.035, 0.038}, n(40), n(28));
    for (double s : {1.0, -1.0})
        ellipsoid(mesh, "Eye", {0.39, s * 0.032, 1.02}, {0.008, 0.006, 0.008}, n(12), n(8));
    // Beak, the snood over it and the wattle under the throat.
    TubeStyle beak = style(20, 12, detail);
    tube(mesh, "Beak", {{{0.42, 0, 1.0}, 0.016, 0.014}, {{0.47, 0, 0.99}, 0.004, 0.004}}, beak);
    TubeStyle soft = style(20, 24, detail);
    tube(mesh, "Wattle",
         {{{0.41, 0, 1.04}, 0.01, 0.01},
          {{0.45, 0, 1.01}, 0.009, 0.009},
          {{0.46, 0, 0.95}, 0.006, 0.006}},
         soft);
    soft.up_hint = {1, 0, 0};
    tube(mesh, "Wattle",
         {{{0.4, 0, 0.98}, 0.012, 0.014},
          {{0.39, 0, 0.92}, 0.014, 0.02},
          {{0.36, 0, 0.86}, 0.01, 0.014}},
         soft);
    // The beard hanging from the breast.
    tube(mesh, "Beak", {{{0.36, 0, 0.62}, 0.012, 0.012}, {{0.38, 0, 0.48}, 0.008, 0.008}}, beak);
    leg_and_foot(mesh, 0.08, 0.09, detail);
    leg_and_foot(mesh, -0.07, -0.09, detail);
    return -0.05;
}

}  // namespace sample_data
