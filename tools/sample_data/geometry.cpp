/*
 * Builds textured triangle meshes from a few swept shapes. Tubes and ellipsoids are first reduced
 * to a list of cross-sections, which stitch joins into a closed-round skin; cards lay down their
 * own two-vertex rows. All of them append through add_vertex and add_face, so several shapes can
 * share one mesh and one material group. Triangles wind counter-clockwise seen from outside, which
 * depends on the order of the section axes. The random generator at the end is independent of the
 * meshes and draws its numbers from its own state alone.
 */
#include "geometry.hpp"

#include <algorithm>
#include <numbers>

namespace sample_data {

// Positions and uvs grow together, so the returned zero-based index is valid for both lists.
int Mesh::add_vertex(Vec3 p, double u, double v) {
    positions.push_back(p);
    uvs.push_back({u, v});
    return static_cast<int>(positions.size()) - 1;
}

void Mesh::add_face(const std::string& material, int a, int b, int c) {
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const Group& g) { return g.material == material; });
    // A material's group is created on its first face, so groups stand in order of first use.
    if (it == groups.end()) it = groups.insert(groups.end(), Group{material, {}});
    it->faces.push_back({a, b, c});
}

std::size_t Mesh::triangle_count() const {
    std::size_t n = 0;
    for (const auto& g : groups) n += g.faces.size();
    return n;
}

namespace {

constexpr double PI = std::numbers::pi;

// One cross-section of a surface of revolution-like sheet: centre, two axes and
// half-widths; a zero-size section is a pole.
struct Section {
    Vec3 centre, side_axis, up_axis;
    double side = 0, up = 0;
    double v = 0;
    bool pole() const { return side <= 0 && up <= 0; }
};

// Bends a sine or cosine towards a rounded rectangle. Exponent 2 leaves it unchanged; exponent 4
// lifts 0.5 to about 0.71. The sign is put back afterwards because pow of a negative base with a
// fractional power is not a number.
double shaped(double c, double exponent) {
    double a = std::pow(std::abs(c), 2.0 / exponent);
    return c < 0 ? -a : a;
}

// Stitches consecutive sections into quads; next to a pole only the triangle
// that keeps its area is made.
void stitch(Mesh& mesh, const std::string& material, const std::vector<Section>& sections,
            int around, double squareness, double u0, double u1) {
    std::vector<int> prev, cur;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const Section& s = sections[i];
        cur.clear();
        // Runs to around inclusive: the last vertex repeats the first one's position but carries
        // u1 instead of u0, so the texture does not run backwards across the seam.
        for (int j = 0; j <= around; ++j) {
            double t = static_cast<double>(j) / around;
            double th = 2 * PI * t;
            Vec3 p = s.centre + s.side_axis * (s.side * shaped(std::cos(th), squareness)) +
                     s.up_axis * (s.up * shaped(std::sin(th), squareness));
            // At a pole the vertices coincide but keep separate u values, shifted by half a step.
            // The last would pass the end, 1.125 for around = 4 and a range of 0 to 1, hence the
            // clamp to u1, which assumes u0 <= u1.
            double u = u0 + (u1 - u0) * (s.pole() ? (j + 0.5) / around : t);
            cur.push_back(mesh.add_vertex(p, std::min(u, u1), s.v));
        }
        if (i > 0) {
            bool prev_pole = sections[i - 1].pole();
            for (int j = 0; j < around; ++j) {
                // Each quad is split in two. This triangle has its edge on the previous section
                // and the next one on the current section; an edge on a pole has no length, so
                // that triangle is skipped.
                if (!prev_pole) mesh.add_face(material, prev[j], prev[j + 1], cur[j]);
                if (!s.pole()) mesh.add_face(material, cur[j], prev[j + 1], cur[j + 1]);
            }
        }
        std::swap(prev, cur);
    }
}

// Closes an open end with a fan around the centre. It has its own rim vertices because the whole
// cap uses a single texture point, unlike the skin. `reverse` flips the winding so that the start
// cap faces backwards, away from the tube.
void flat_cap(Mesh& mesh, const std::string& material, const Section& s, int around,
              double squareness, double u_mid, double v, bool reverse) {
    int c = mesh.add_vertex(s.centre, u_mid, v);
    std::vector<int> ring;
    for (int j = 0; j <= around; ++j) {
        double th = 2 * PI * j / around;
        Vec3 p = s.centre + s.side_axis * (s.side * shaped(std::cos(th), squareness)) +
                 s.up_axis * (s.up * shaped(std::sin(th), squareness));
        ring.push_back(mesh.add_vertex(p, u_mid, v));
    }
    for (int j = 0; j < around; ++j) {
        if (reverse)
            mesh.add_face(material, c, ring[j + 1], ring[j]);
        else
            mesh.add_face(material, c, ring[j], ring[j + 1]);
    }
}

// Passes exactly through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the slope there.
Vec3 catmull_rom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, double t) {
    double t2 = t * t, t3 = t2 * t;
    return 0.5 * ((2 * p1) + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 +
                  (3 * p1 - p0 - 3 * p2 + p3) * t3);
}

double smooth_mix(double a, double b, double t) {
    double s = t * t * (3 - 2 * t);
    return a + (b - a) * s;
}

// Removes from the hint its part along t, which must be a unit vector. A hint parallel to t leaves
// nothing, so the x axis is tried, then the y axis; t cannot be parallel to both.
Vec3 any_perpendicular(Vec3 t, Vec3 hint) {
    Vec3 b = hint - t * dot(hint, t);
    if (norm(b) < 1e-6) b = Vec3{1, 0, 0} - t * t.x;
    if (norm(b) < 1e-6) b = Vec3{0, 1, 0} - t * t.y;
    return normalized(b);
}

}  // namespace

void tube(Mesh& mesh, const std::string& material, const std::vector<Ring>& rings,
          const TubeStyle& style) {
    const std::size_t n = rings.size();
    if (n < 2) return;
    // Sample the axis and the half-widths; the section size follows a smooth step
    // between control points so it never overshoots.
    struct Sample {
        Vec3 at;
        double side, up;
    };
    std::vector<Sample> samples;
    for (int k = 0; k <= style.along; ++k) {
        // Maps the sample to a ring interval i and a fraction t. With 3 rings and along = 4,
        // sample 3 gives g = 1.5, so i = 1 and t = 0.5. The last sample would give i = 2, so the
        // clamp makes it i = 1, t = 1. style.along must be at least 1.
        double g = static_cast<double>(k) * (n - 1) / style.along;
        std::size_t i = std::min(static_cast<std::size_t>(g), n - 2);
        double t = g - i;
        Vec3 p0 = rings[i > 0 ? i - 1 : 0].at, p1 = rings[i].at, p2 = rings[i + 1].at,
             p3 = rings[std::min(i + 2, n - 1)].at;
        samples.push_back({catmull_rom(p0, p1, p2, p3, t),
                           smooth_mix(rings[i].side, rings[i + 1].side, t),
                           smooth_mix(rings[i].up, rings[i + 1].up, t)});
    }
    // Tangents and a parallel-transported frame, so sections never twist.
    std::vector<Vec3> tangents(samples.size());
    for (std::size_t k = 0; k < samples.size(); ++k) {
        Vec3 a = samples[k > 0 ? k - 1 : 0].at;
        Vec3 b = samples[std::min(k + 1, samples.size() - 1)].at;
        tangents[k] = normalized(b - a);
    }
    std::vector<Section> body;
    Vec3 up = any_perpendicular(tangents[0], style.up_hint);
    for (std::size_t k = 0; k < samples.size(); ++k) {
        // The previous section's up serves as the hint, so the frame turns only as far as the axis
        // bends; up_hint decides just the first section.
        if (k > 0) up = any_perpendicular(tangents[k], up);
        Vec3 side = normalized(cross(up, tangents[k]));
        body.push_back({samples[k].at, side, up, samples[k].side, samples[k].up, 0});
    }

    std::vector<Section> all;
    auto cap_rings = [&](const Section& end, Vec3 outward, bool leading) {
        std::vector<Section> cap;
        double r = 0.5 * (end.side + end.up) * style.cap_length;
        // Goes from the tip down to k = 1; k = 0 would repeat the body's own end section.
        for (int k = style.cap_rings; k >= 1; --k) {
            double phi = 0.5 * PI * k / style.cap_rings;
            Section s = end;
            s.centre = end.centre + outward * (r * std::sin(phi));
            // cos(pi / 2) is not exactly zero in floating point, and pole() needs an exact zero to
            // recognise the tip.
            double c = k == style.cap_rings ? 0.0 : std::cos(phi);
            s.side = end.side * c;
            s.up = end.up * c;
            cap.push_back(s);
        }
        if (!leading) std::reverse(cap.begin(), cap.end());
        return cap;
    };
    if (style.start == Cap::Round) {
        auto cap = cap_rings(body.front(), tangents.front() * -1.0, true);
        all.insert(all.end(), cap.begin(), cap.end());
    }
    std::size_t body_start = all.size();
    all.insert(all.end(), body.begin(), body.end());
    std::size_t body_end = all.size();
    if (style.end == Cap::Round) {
        auto cap = cap_rings(body.back(), tangents.back(), false);
        all.insert(all.end(), cap.begin(), cap.end());
    }
    // Spreads v evenly by section number, not by length, across round caps and body together.
    for (std::size_t k = 0; k < all.size(); ++k)
        all[k].v = style.v0 + (style.v1 - style.v0) * k / std::max<std::size_t>(1, all.size() - 1);
    stitch(mesh, material, all, style.around, style.squareness, style.u0, style.u1);
    double u_mid = 0.5 * (style.u0 + style.u1);
    if (style.start == Cap::Flat)
        flat_cap(mesh, material, all[body_start], style.around, style.squareness, u_mid,
                 all[body_start].v, true);
    if (style.end == Cap::Flat)
        flat_cap(mesh, material, all[body_end - 1], style.around, style.squareness, u_mid,
                 all[body_end - 1].v, false);
}

// The axes may be tilted, but axis_x cross axis_y must point along axis_z, or the faces turn
// inwards. Both end sections are forced to size zero, as in the tube's round caps, to count as
// poles.
void ellipsoid(Mesh& mesh, const std::string& material, Vec3 centre, Vec3 axis_x, Vec3 axis_y,
               Vec3 axis_z, int around, int along) {
    std::vector<Section> sections;
    for (int k = 0; k <= along; ++k) {
        double phi = -0.5 * PI + PI * k / along;
        double c = (k == 0 || k == along) ? 0.0 : std::cos(phi);
        Section s;
        s.centre = centre + axis_z * std::sin(phi);
        s.side_axis = normalized(axis_x);
        s.up_axis = normalized(axis_y);
        s.side = norm(axis_x) * c;
        s.up = norm(axis_y) * c;
        s.v = static_cast<double>(k) / along;
        sections.push_back(s);
    }
    stitch(mesh, material, sections, around, 2.0, 0.0, 1.0);
}

void card(Mesh& mesh, const std::string& material, Vec3 root, Vec3 down, Vec3 across, double length,
          double width, Vec3 bend, double sag, int segments, double u0, double u1) {
    Vec3 d = normalized(down), a = normalized(across) * (0.5 * width), b = normalized(bend);
    int prev_l = -1, prev_r = -1;
    for (int s = 0; s <= segments; ++s) {
        double t = static_cast<double>(s) / segments;
        double taper = 1.0 - 0.45 * t;
        Vec3 p = root + d * (length * t) + b * (sag * t * t);
        int l = mesh.add_vertex(p - a * taper, u0, 1.0 - t);
        int r = mesh.add_vertex(p + a * taper, u1, 1.0 - t);
        if (s > 0) {
            mesh.add_face(material, prev_l, prev_r, l);
            mesh.add_face(material, l, prev_r, r);
        }
        prev_l = l;
        prev_r = r;
    }
}

// SplitMix64: the state advances by a fixed odd step and a copy is scrambled. Unsigned overflow
// wraps by definition, so equal states give equal sequences on every platform.
unsigned long long Random::next() {
    unsigned long long z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double Random::uniform(double lo, double hi) {
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them into 0 up to but
    // excluding 1; a draw of 0.5 between 2 and 4 gives 3.
    return lo + (hi - lo) * static_cast<double>(next() >> 11) * 0x1.0p-53;
}

}  // namespace sample_data
