/*
 * Turns a two-letter animal code into a finished model: mesh, painted materials and register text.
 * build_animal looks the code up in a table of builders; most of them fill in a shape and a set of
 * painters and pass both to the shared quadruped function, while the turkey assembles its Animal
 * itself. Geometry has to come before materials, because materials_for picks materials by the
 * groups it finds in the finished mesh. The list in animal_codes and the table in build_animal are
 * kept by hand and must hold the same codes.
 */
#include "animals.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>

#include "quadruped.hpp"

namespace sample_data {

namespace {

// Coat colours.
constexpr PaintColour HOLSTEIN_BLACK{28, 27, 30}, HOLSTEIN_WHITE{238, 236, 230};
constexpr PaintColour HEREFORD_RED{138, 56, 30}, HEREFORD_WHITE{236, 230, 218};
constexpr PaintColour BAY{122, 64, 32}, BAY_POINTS{32, 26, 22};
constexpr PaintColour DONKEY_GREY{132, 126, 118}, DONKEY_PALE{212, 206, 196},
    DONKEY_DARK{66, 58, 52};
constexpr PaintColour PIG_PINK{236, 184, 168}, PIG_SNOUT{214, 138, 128};
constexpr PaintColour FLEECE{224, 213, 186}, SHEEP_FACE{40, 35, 33}, SHORN{226, 210, 186};
constexpr PaintColour GOAT{112, 96, 80}, GOAT_DARK{50, 42, 36};
constexpr PaintColour ALPACA{236, 226, 204}, ALPACA_LOCKS{218, 204, 176};
constexpr PaintColour HOOF{48, 42, 40}, EYE{18, 14, 12}, HORN{206, 194, 160}, UDDER{232, 172, 160};
constexpr PaintColour BRONZE{64, 46, 32}, BRONZE_SHEEN{124, 104, 62}, TURKEY_RED{196, 40, 42},
    TURKEY_BLUE{128, 156, 206}, BEAK{196, 176, 140}, TURKEY_LEGS{196, 120, 110};

// The painters that differ between animals; materials_for supplies the rest. Builders fill this by
// position, and since the members share one type, swapping two of them still compiles and just
// paints the wrong parts.
struct Paints {
    Painter coat, head, legs, hair;
};

// Makes an opaque material: "Coat" with size 512 gets the texture file coat.png, 512 by 512
// pixels. The name keeps its capitals because mesh groups are matched against it exactly. The two
// empty braces leave the opacity file and its painter unset.
Material textured(const std::string& name, int size, Painter paint) {
    std::string file = name;
    // std::tolower is undefined for negative values other than EOF, so each character is taken as
    // unsigned char.
    std::transform(file.begin(), file.end(), file.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return {name, file + ".png", size, std::move(paint), {}, {}};
}

// The materials of a quadruped that its mesh actually uses.
std::vector<Material> materials_for(const Mesh& mesh, const Paints& p) {
    // The whole palette is prepared first and the mesh then picks from it, so a builder need not
    // say which parts its animal has.
    std::map<std::string, Material> all;
    // Moving m in the same call that reads m.name works because emplace only passes references on,
    // and the pair copies its key before it moves the material.
    auto add = [&](Material m) { all.emplace(m.name, std::move(m)); };
    add(textured("Coat", 512, p.coat));
    add(textured("Head", 256, p.head));
    add(textured("Legs", 256, p.legs));
    // Hair is the one painter that may be left empty; it then falls back to a plain BAY_POINTS.
    add(textured("Hair", 128, p.hair ? p.hair : plain(BAY_POINTS)));
    add(textured("Hoof", 64, plain(HOOF, 0.1)));
    add(textured("Eye", 32, plain(EYE, 0.0)));
    add(textured("Horn", 128, tip(plain(HORN), plain({70, 64, 56}), 0.8, 0.15)));
    add(textured("Udder", 128, plain(UDDER, 0.04)));
    // The card materials are written out in full because they need an opacity file and painter,
    // which textured leaves unset. Their texture names therefore keep their capitals.
    add({"Hair2", "Hair2.png", 256, plain({58, 48, 40}, 0.15, 7), "Hair2_opacity.png",
         strands(24, 0.55, 3)});
    add({"GoatFur", "GoatFur.png", 256, plain(ALPACA_LOCKS, 0.1, 8), "Fur_Alpha.png",
         strands(16, 0.6, 5)});
    // Plumage is painted by the coat painter, so the turkey passes its feather pattern in that
    // slot.
    add(textured("Feathers", 512, p.coat));
    add(textured("Wattle", 64, plain(TURKEY_RED, 0.08)));
    add(textured("Beak", 64, plain(BEAK, 0.06)));
    std::vector<Material> used;
    // The result has one entry per mesh group, in group order. A group whose material was not
    // added above makes at throw std::out_of_range, so a new material name in the geometry needs
    // an entry here as well.
    for (const auto& g : mesh.groups) used.push_back(all.at(g.material));
    return used;
}

// Hair or fur cards hanging from the back and the neck, `per_side` on each flank.
void hang_cards(Mesh& mesh, const Quadruped& q, const Frame& f, const std::string& material,
                int per_side, double length, double width, unsigned seed) {
    // All draws come from this one seeded sequence. Adding or removing a draw, or changing
    // per_side, shifts the values of the cards that follow.
    Random rnd(seed);
    // The sign s mirrors y to give the two flanks. Each flank draws its own values, so the sides
    // are alike in density but are not mirror images.
    for (double s : {1.0, -1.0}) {
        for (int k = 0; k < per_side; ++k) {
            double x = rnd.uniform(f.back_x0, f.back_x1);
            double theta = rnd.uniform(0.15, 1.2);  // from the top line down the flank
            // The root lies on an elliptical section with half axes q.width and q.depth / 2,
            // pulled in 5 percent sideways and 0.01 down. With width 0.16, depth 0.3 and theta
            // 1.2, y is 0.16 * 0.95 * 0.932 = 0.142 and the root is 0.15 * 0.638 + 0.01 = 0.106
            // below the back.
            Vec3 root{x, s * q.width * 0.95 * std::sin(theta),
                      back_height(q, x) - 0.5 * q.depth * (1 - std::cos(theta)) - 0.01};
            double len = length * rnd.uniform(0.7, 1.15);
            card(mesh, material, root, {rnd.uniform(-0.15, 0.1), s * 0.3, -1.0},
                 {1.0, 0, rnd.uniform(-0.2, 0.2)}, len, width, {0, s, 0}, 0.1 * len, 3,
                 rnd.uniform(0, 0.5), rnd.uniform(0.5, 1.0));
        }
        // The neck gets a third as many cards, rounded down: 260 per side on the back gives 86 per
        // side here.
        for (int k = 0; k < per_side / 3; ++k) {
            double t = rnd.uniform(0.15, 0.95);
            Vec3 axis = f.neck_base + (f.neck_end - f.neck_base) * t;
            // The radius shrinks from the neck base towards the head, following the blend into the
            // body. With neck_r 0.06 and depth 0.3 it is 0.066 + 0.85 * 0.09 = 0.143 at t = 0.15,
            // but 0.071 at t = 0.95.
            double r = q.neck_r * 1.1 + (1 - t) * 0.3 * q.depth;
            double a = rnd.uniform(0.2, 1.3);
            // The angle a is measured from straight up in the y-z plane, not square to the neck.
            // Its range of 0.2 to 1.3 keeps roots off the top line and above the neck axis.
            Vec3 root = axis + Vec3{0, s * r * std::sin(a), r * std::cos(a)};
            double len = 0.8 * length * rnd.uniform(0.7, 1.1);
            card(mesh, material, root, {0, s * 0.15, -1.0}, {1.0, 0, 0.3}, len, width, {0, s, 0},
                 0.1 * len, 3, 0, 1);
        }
    }
}

// Shared path of the four-legged animals. The optional extra callback adds geometry that needs the
// Frame of the finished body, such as hair cards.
Animal quadruped(std::string code, std::string id, std::string file, const Quadruped& q,
                 const Paints& p, std::string caution,
                 const std::function<void(Mesh&, const Frame&)>& extra = {}) {
    Animal a;
    a.code = std::move(code);
    a.id = std::move(id);
    a.file = std::move(file);
    // The target height is the same number that shapes the body, so the register and the mesh
    // cannot drift apart.
    a.withers_target_m = q.withers;
    a.caution = std::move(caution);
    Frame f = build_quadruped(a.mesh, q);
    // The check is needed because calling an empty std::function throws. The callback must run
    // before materials_for, or the groups it adds would have no material in the list.
    if (extra) extra(a.mesh, f);
    a.withers_x = f.withers_x;
    a.materials = materials_for(a.mesh, p);
    return a;
}

// The leading space joins this to the sentence before it. Builders wrap their own text in
// std::string first, since two character pointers cannot be added.
const char* const SIMPLIFIED =
    " Built from smooth primitives for the sample data set, not scanned: proportions are "
    "typical, not measured.";

// Shape fields that are not set keep their defaults from Quadruped, here and in the other
// builders.
Animal dairy_cow() {
    Quadruped q;
    q.withers = 1.45, q.rump = 1.47, q.body_length = 1.75, q.depth = 0.78, q.width = 0.31;
    q.belly_sag = 0.08, q.squareness = 2.3, q.leg_r = 0.055, q.hoof_h = 0.07, q.hoof_r = 0.055;
    q.stance = 0.19, q.neck_length = 0.5, q.neck_angle = 22, q.neck_r = 0.17;
    q.head_length = 0.52, q.head_r = 0.12, q.muzzle_r = 0.085, q.head_angle = 55;
    q.ear_length = 0.17, q.ear_width = 0.08, q.ear_lift = 5, q.ear_back = 10;
    q.tail_length = 0.95, q.tail_r = 0.028, q.tail_lift = -75, q.tail_tuft = 0.05;
    q.udder = true, q.detail = 1.2;
    // Body and legs share this painter, so the socks are laid over the same patch pattern that the
    // body shows.
    Painter coat = patches(HOLSTEIN_WHITE, HOLSTEIN_BLACK, 0.5, 3, 11);
    Paints p{coat, top_stripe(plain(HOLSTEIN_BLACK), plain(HOLSTEIN_WHITE), 0.07, 0.3, 1.0),
             socks(coat, plain(HOLSTEIN_WHITE), 0.6), plain(HOLSTEIN_WHITE)};
    return quadruped("DC", "Dairy cow (Holstein)", "dairy_cow.obj", q, p,
                     std::string("Dehorned lactating cow standing at rest; the udder, dewlap and "
                                 "hair are smoothed and the tail hangs straight.") +
                         SIMPLIFIED);
}

Animal beef_bull() {
    Quadruped q;
    q.withers = 1.42, q.rump = 1.44, q.body_length = 1.9, q.depth = 0.88, q.width = 0.42;
    q.belly_sag = 0.04, q.squareness = 2.5, q.leg_r = 0.075, q.hoof_h = 0.08, q.hoof_r = 0.07;
    q.stance = 0.24, q.neck_length = 0.45, q.neck_angle = 24, q.neck_r = 0.25, q.crest = 0.08;
    q.head_length = 0.5, q.head_r = 0.16, q.muzzle_r = 0.11, q.head_angle = 45;
    q.ear_length = 0.14, q.ear_width = 0.075, q.ear_lift = 0, q.ear_back = 15;
    q.tail_length = 0.9, q.tail_r = 0.032, q.tail_lift = -75, q.tail_tuft = 0.06;
    q.horns = Horns::BullShort, q.horn_length = 0.3, q.detail = 1.3;
    // The white is passed into body, head, legs and hair separately; a change to the Hereford
    // marking has to be made in each slot.
    Paints p{underside(plain(HEREFORD_RED), plain(HEREFORD_WHITE), 0.09),
             tip(plain(HEREFORD_RED), plain(HEREFORD_WHITE), 0.2, 0.08),
             socks(plain(HEREFORD_RED), plain(HEREFORD_WHITE), 0.45), plain(HEREFORD_WHITE)};
    return quadruped("BB", "Beef bull (Hereford)", "beef_bull.obj", q, p,
                     std::string("Mature bull in show stance; the crest, dewlap, sheath and "
                                 "loose skin are smoothed into the barrel.") +
                         SIMPLIFIED);
}

Animal calf() {
    Quadruped q;
    q.withers = 0.92, q.rump = 0.93, q.body_length = 0.95, q.depth = 0.4, q.width = 0.15;
    q.belly_sag = 0.02, q.leg_r = 0.035, q.hoof_h = 0.045, q.hoof_r = 0.033, q.stance = 0.1;
    q.neck_length = 0.32, q.neck_angle = 30, q.neck_r = 0.09;
    q.head_length = 0.33, q.head_r = 0.085, q.muzzle_r = 0.06, q.head_angle = 45;
    q.ear_length = 0.11, q.ear_width = 0.05, q.ear_lift = 5, q.ear_back = 10;
    q.tail_length = 0.55, q.tail_r = 0.015, q.tail_lift = -75, q.tail_tuft = 0.025;
    // This repeats the colour scheme of dairy_cow with its own pattern values, so a change to the
    // Holstein look belongs in both builders.
    Painter coat = patches(HOLSTEIN_WHITE, HOLSTEIN_BLACK, 0.45, 3, 23);
    Paints p{coat, top_stripe(plain(HOLSTEIN_BLACK), plain(HOLSTEIN_WHITE), 0.08, 0.2, 1.0),
             socks(coat, plain(HOLSTEIN_WHITE), 0.6), plain(HOLSTEIN_WHITE)};
    return quadruped("CA", "Calf (Holstein, 3 months)", "calf.obj", q, p,
                     std::string("Young calf standing; long legs and a large head for its size, "
                                 "coat and joints smoothed.") +
                         SIMPLIFIED);
}

Animal horse() {
    Quadruped q;
    q.withers = 1.62, q.rump = 1.6, q.body_length = 1.6, q.depth = 0.72, q.width = 0.29;
    q.belly_sag = 0.03, q.squareness = 2.0, q.leg_r = 0.045, q.hoof_h = 0.08, q.hoof_r = 0.065;
    q.stance = 0.15, q.neck_length = 0.85, q.neck_angle = 48, q.neck_r = 0.15, q.crest = 0.04;
    q.head_length = 0.6, q.head_r = 0.11, q.muzzle_r = 0.075, q.head_angle = 62;
    q.ear_length = 0.14, q.ear_width = 0.05, q.ear_lift = 75, q.ear_back = 10;
    // The tail gets its volume from tail_bush, where the cattle and the donkey set tail_tuft.
    // Together with mane it forms the solid hair that the caution text warns about.
    q.tail_length = 0.85, q.tail_r = 0.04, q.tail_lift = -35, q.tail_bush = 0.09;
    q.mane = 0.09, q.detail = 1.6;
    Painter bay = plain(BAY, 0.05, 31);
    Paints p{bay, tip(bay, plain({70, 44, 30}), 0.8), socks(bay, plain(BAY_POINTS), 0.55),
             plain(BAY_POINTS, 0.12, 32)};
    return quadruped("HO", "Horse (bay, riding)", "horse.obj", q, p,
                     std::string("Riding horse standing at rest; mane and tail are solid bodies, "
                                 "so their areas stand in for loose hair that wind would lift.") +
                         SIMPLIFIED);
}

Animal donkey() {
    Quadruped q;
    q.withers = 1.15, q.rump = 1.17, q.body_length = 1.2, q.depth = 0.55, q.width = 0.23;
    q.belly_sag = 0.04, q.leg_r = 0.04, q.hoof_h = 0.06, q.hoof_r = 0.045, q.stance = 0.12;
    q.neck_length = 0.55, q.neck_angle = 35, q.neck_r = 0.13;
    q.head_length = 0.52, q.head_r = 0.11, q.muzzle_r = 0.085, q.head_angle = 50;
    q.ear_length = 0.27, q.ear_width = 0.085, q.ear_lift = 70, q.ear_back = 15;
    q.tail_length = 0.6, q.tail_r = 0.02, q.tail_lift = -70, q.tail_tuft = 0.04, q.mane = 0.05;
    Painter grey = plain(DONKEY_GREY, 0.06, 41);
    // Painters nest from the inside out: underside wraps the grey base, and top_stripe wraps that
    // result. The legs take the bare grey, without either marking.
    Paints p{top_stripe(underside(grey, plain(DONKEY_PALE), 0.12), plain(DONKEY_DARK), 0.025),
             tip(grey, plain(DONKEY_PALE), 0.7, 0.1), grey, plain(DONKEY_DARK)};
    return quadruped("DO", "Donkey", "donkey.obj", q, p,
                     std::string("Standard donkey standing; the long ears are held upright and "
                                 "the short mane is a solid ridge.") +
                         SIMPLIFIED);
}

Animal pig() {
    Quadruped q;
    q.withers = 0.82, q.rump = 0.84, q.body_length = 1.35, q.depth = 0.55, q.width = 0.27;
    q.belly_sag = 0.04, q.squareness = 2.6, q.leg_r = 0.04, q.hoof_h = 0.05, q.hoof_r = 0.04;
    q.stance = 0.15, q.neck_length = 0.3, q.neck_angle = 0, q.neck_r = 0.2;
    q.head_length = 0.36, q.head_r = 0.15, q.muzzle_r = 0.07, q.head_angle = 15;
    q.muzzle = Muzzle::Snout;
    q.ear_length = 0.19, q.ear_width = 0.11, q.ear_lift = 55, q.ear_back = -25;
    q.tail_length = 0.2, q.tail_r = 0.012, q.tail_curl = true;
    Painter pink = plain(PIG_PINK, 0.04, 51);
    // The hair slot repeats the skin painter, because an empty one would fall back to BAY_POINTS.
    Paints p{pink, tip(pink, plain(PIG_SNOUT), 0.95, 0.03), pink, pink};
    return quadruped("PI", "Pig (Large White)", "pig.obj", q, p,
                     std::string("Finishing pig standing with pricked ears; skin folds and "
                                 "bristles are left out.") +
                         SIMPLIFIED);
}

// Builds both Suffolk entries. Legs, hooves, ears and head are shared; the flag changes the trunk,
// neck and tail radius, so the fleece is a larger body (width 0.3 against 0.19) and not a layer
// added over the shorn one.
Animal sheep(bool fleece) {
    Quadruped q;
    q.leg_r = 0.025, q.hoof_h = 0.04, q.hoof_r = 0.03, q.stance = 0.11;
    q.head_length = 0.28, q.head_r = 0.075, q.muzzle_r = 0.05, q.head_angle = 40;
    q.ear_length = 0.1, q.ear_width = 0.045, q.ear_lift = -5, q.ear_back = 15;
    q.tail_length = 0.15, q.tail_lift = -60, q.neck_angle = 38, q.head_angle = 55;
    if (fleece) {
        q.withers = 0.78, q.rump = 0.8, q.body_length = 1.02, q.depth = 0.52, q.width = 0.3;
        q.belly_sag = 0.03, q.squareness = 2.4, q.neck_length = 0.24, q.neck_r = 0.13;
        q.tail_r = 0.04;
    } else {
        q.withers = 0.72, q.rump = 0.73, q.body_length = 0.9, q.depth = 0.4, q.width = 0.19;
        q.belly_sag = 0.02, q.squareness = 2.1, q.neck_length = 0.3, q.neck_r = 0.075;
        q.tail_r = 0.025;
    }
    Painter face = plain(SHEEP_FACE, 0.04, 61);
    Painter coat = fleece ? wool(FLEECE, 0.35, 62) : plain(SHORN, 0.1, 63);
    // Face, legs and hair share the dark painter, so only the coat depends on the flag.
    Paints p{coat, face, face, face};
    if (fleece)
        return quadruped("SF", "Sheep, full fleece (Suffolk)", "sheep_fleece.obj", q, p,
                         std::string("Suffolk ewe a year into her fleece; the fleece is one smooth "
                                     "shell, its loose tips and staple gaps are not modelled.") +
                             SIMPLIFIED);
    return quadruped("SS", "Sheep, shorn (Suffolk)", "sheep_shorn.obj", q, p,
                     std::string("The same Suffolk ewe just after shearing, a separate body from "
                                 "the fleeced one; the skin is smoothed.") +
                         SIMPLIFIED);
}

Animal pygmy_goat() {
    Quadruped q;
    q.withers = 0.5, q.rump = 0.52, q.body_length = 0.62, q.depth = 0.3, q.width = 0.16;
    q.belly_sag = 0.03, q.leg_r = 0.022, q.hoof_h = 0.03, q.hoof_r = 0.022, q.stance = 0.08;
    q.neck_length = 0.25, q.neck_angle = 40, q.neck_r = 0.06;
    q.head_length = 0.2, q.head_r = 0.055, q.muzzle_r = 0.035, q.head_angle = 35;
    q.ear_length = 0.09, q.ear_width = 0.035, q.ear_lift = 15, q.ear_back = 30;
    q.tail_length = 0.08, q.tail_r = 0.015, q.tail_lift = 60;
    q.horns = Horns::GoatBack, q.horn_length = 0.13, q.beard = 0.07;
    Painter coat = plain(GOAT, 0.08, 71);
    Paints p{top_stripe(coat, plain(GOAT_DARK), 0.04), tip(coat, plain(GOAT_DARK), 0.6),
             socks(coat, plain(GOAT_DARK), 0.5), plain(GOAT_DARK)};
    // The callback hangs 260 cards on the back and 86 on the neck for each side, 692 in all.
    // "Hair2" must match the name in materials_for, which supplies the opacity map.
    return quadruped(
        "GP", "Pygmy goat", "pygmy_goat.obj", q, p,
        std::string("Adult pygmy goat; its shaggy coat is a few hundred flat hair "
                    "cards whose see-through gaps count as solid in the areas.") +
            SIMPLIFIED,
        [q](Mesh& mesh, const Frame& f) { hang_cards(mesh, q, f, "Hair2", 260, 0.13, 0.045, 77); });
}

Animal suri_alpaca() {
    Quadruped q;
    q.withers = 0.92, q.rump = 0.9, q.body_length = 0.9, q.depth = 0.4, q.width = 0.2;
    q.belly_sag = 0.02, q.leg_r = 0.028, q.hoof_h = 0.035, q.hoof_r = 0.03, q.stance = 0.1;
    q.neck_length = 0.72, q.neck_angle = 78, q.neck_r = 0.075;
    q.head_length = 0.24, q.head_r = 0.065, q.muzzle_r = 0.045, q.head_angle = 12;
    q.ear_length = 0.12, q.ear_width = 0.04, q.ear_lift = 80, q.ear_back = 5;
    q.tail_length = 0.2, q.tail_r = 0.035, q.tail_lift = -40;
    Painter coat = plain(ALPACA, 0.05, 81);
    Paints p{coat, coat, coat, coat};
    // Works like the goat, with longer and denser cards: 360 plus 120 per side, 960 in all, with
    // those on the back 0.14 to 0.23 long.
    return quadruped(
        "SA", "Alpaca (Suri)", "suri_alpaca.obj", q, p,
        std::string("Suri alpaca in full fibre; the hanging locks are flat fur cards "
                    "whose see-through gaps count as solid in the areas.") +
            SIMPLIFIED,
        [q](Mesh& mesh, const Frame& f) { hang_cards(mesh, q, f, "GoatFur", 360, 0.2, 0.04, 88); });
}

// Fills the Animal by hand because there is no Quadruped to take the height or the Frame from. The
// mesh is still built before materials_for reads its groups.
Animal turkey() {
    Animal a;
    a.code = "TK";
    a.id = "Turkey (Bronze tom)";
    a.file = "turkey.obj";
    a.withers_target_m = 0.74;
    a.caution = std::string(
                    "Bronze tom with the tail fanned; the withers value is the height of "
                    "its back, and the feathers are one smooth shell.") +
                SIMPLIFIED;
    a.withers_x = build_turkey(a.mesh, 1.4);
    // Hair stays empty: build_turkey adds no Hair group, so the fallback painter is made but never
    // listed.
    Paints p{feathers(BRONZE, BRONZE_SHEEN, 18, 91),
             tip(plain(TURKEY_RED), plain(TURKEY_BLUE), 0.6),
             plain(TURKEY_LEGS, 0.05),
             {}};
    a.materials = materials_for(a.mesh, p);
    return a;
}

}  // namespace

// This order carries through to the models in the data set and its JSON files. The reference stays
// valid for the rest of the program, since the vector is static.
const std::vector<std::string>& animal_codes() {
    static const std::vector<std::string> codes{"DC", "BB", "CA", "HO", "DO", "PI",
                                                "SF", "SS", "GP", "SA", "TK"};
    return codes;
}

Animal build_animal(const std::string& code) {
    // Built once, even when several pool threads arrive together, and only read afterwards. The
    // sheep need lambdas because their builder takes an argument.
    static const std::map<std::string, std::function<Animal()>> builders{
        {"DC", dairy_cow},
        {"BB", beef_bull},
        {"CA", calf},
        {"HO", horse},
        {"DO", donkey},
        {"PI", pig},
        {"SF", [] { return sheep(true); }},
        {"SS", [] { return sheep(false); }},
        {"GP", pygmy_goat},
        {"SA", suri_alpaca},
        {"TK", turkey}};
    auto it = builders.find(code);
    // Codes match exactly, so "dc" is rejected as well as an unknown code.
    if (it == builders.end()) throw std::invalid_argument("No sample animal with code " + code);
    return it->second();
}

}  // namespace sample_data
