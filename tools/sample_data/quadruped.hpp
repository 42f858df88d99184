#pragma once
// A parametric four-legged animal: barrel, neck, head, legs with hooves, ears,
// tail and the optional parts that tell the species apart.

#include "geometry.hpp"

namespace sample_data {

enum class Horns { None, BullShort, GoatBack };
enum class Muzzle { Long, Snout };

/// Body plan in metres, nose toward +x, right flank toward −y, hooves on z = 0.
struct Quadruped {
    double withers = 1.4;      ///< top of the shoulders
    double rump = 1.4;         ///< top of the hips
    double body_length = 1.7;  ///< barrel, chest to buttock
    double depth = 0.75;       ///< chest depth at the girth
    double width = 0.32;       ///< half width of the barrel
    double belly_sag = 0.05;   ///< how far the belly hangs below the chest line
    double squareness = 2.2;   ///< barrel cross-section (2: ellipse, larger: boxier)

    double leg_r = 0.07;   ///< cannon radius; the upper leg is thicker
    double hoof_h = 0.07;  ///< hoof height
    double hoof_r = 0.06;
    double stance = 0.2;  ///< half the lateral distance between the legs

    double neck_length = 0.6;
    double neck_angle = 25;  ///< degrees above horizontal
    double neck_r = 0.22;    ///< neck radius at the head end (larger at the body)
    double crest = 0.0;      ///< extra height of a crest or hump over the neck base

    double head_length = 0.5;
    double head_r = 0.13;    ///< cranium radius
    double muzzle_r = 0.09;  ///< muzzle radius
    double head_angle = 45;  ///< degrees below horizontal
    Muzzle muzzle = Muzzle::Long;

    double ear_length = 0.2;
    double ear_width = 0.07;
    double ear_lift = 10;  ///< degrees above horizontal (negative: droop)
    double ear_back = 20;  ///< degrees swept back

    double tail_length = 0.8;
    double tail_r = 0.03;
    double tail_lift = -80;  ///< degrees, start direction (−90: straight down)
    double tail_tuft = 0.0;  ///< radius of the switch at its end (0: none)
    double tail_bush = 0.0;  ///< radius of a full hair tail (horse), 0 for none
    bool tail_curl = false;  ///< a pig's curled tail

    Horns horns = Horns::None;
    double horn_length = 0.2;
    bool udder = false;
    double mane = 0.0;   ///< height of an upright mane ridge (0: none)
    double beard = 0.0;  ///< goat beard length (0: none)

    double detail = 1.0;  ///< tessellation factor
};

/// Landmarks of a built animal, for the hair and fur cards laid on it.
struct Frame {
    Vec3 poll;             ///< top of the head behind the ears
    Vec3 chin;             ///< underside of the jaw
    Vec3 neck_base;        ///< where the neck leaves the barrel (axis)
    Vec3 neck_end;         ///< where the neck meets the head (axis)
    double withers_x = 0;  ///< x of the top of the shoulders
    double back_x0 = 0;    ///< rear end of the back line
    double back_x1 = 0;    ///< front end of the back line
};

/// Builds the animal into `mesh` with the materials "Coat", "Head", "Legs",
/// "Hoof", "Eye" and, where present, "Horn", "Udder", "Hair".
Frame build_quadruped(Mesh& mesh, const Quadruped& q);

/// Height of the barrel's top line at x (the back, including the rise to the withers).
double back_height(const Quadruped& q, double x);

}  // namespace sample_data
