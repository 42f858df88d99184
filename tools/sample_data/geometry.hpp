#pragma once
// Smooth primitives for the sample animals: tubes along splines with tapered,
// rounded cross-sections, ellipsoids and thin cards, all into one textured mesh.

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace sample_data {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline Vec3 operator*(double s, Vec3 a) {
    return a * s;
}
inline double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double norm(Vec3 a) {
    return std::sqrt(dot(a, a));
}
inline Vec3 normalized(Vec3 a) {
    double n = norm(a);
    return n > 0 ? a * (1.0 / n) : Vec3{};
}

/// A triangle mesh whose every vertex has its own texture coordinate, with its
/// faces grouped by material in order of first use.
struct Mesh {
    struct Group {
        std::string material;
        std::vector<std::array<int, 3>> faces;
    };
    std::vector<Vec3> positions;
    std::vector<std::array<double, 2>> uvs;
    std::vector<Group> groups;

    int add_vertex(Vec3 p, double u, double v);
    void add_face(const std::string& material, int a, int b, int c);
    std::size_t triangle_count() const;
};

/// One control point of a tube: where its axis passes and its cross-section
/// half-widths (`side` across, `up` in the plane of the bend reference).
struct Ring {
    Vec3 at;
    double side = 0;
    double up = 0;
};

/// How a tube ends: a rounded dome, or a flat disc (a hoof's sole on the ground).
enum class Cap { Round, Flat };

struct TubeStyle {
    int around = 32;    ///< segments around the cross-section
    int along = 32;     ///< segments along the spline
    int cap_rings = 8;  ///< rings in each rounded end cap
    Cap start = Cap::Round;
    Cap end = Cap::Round;
    double cap_length = 1.0;  ///< rounded cap length as a share of the end radius
    double squareness = 2.0;  ///< superellipse exponent of the cross-section (2: ellipse)
    Vec3 up_hint{0, 0, 1};    ///< direction the section's `up` half-width leans toward
    double u0 = 0, u1 = 1, v0 = 0, v1 = 1;  ///< texture rectangle the tube maps onto
};

/// A closed tube through the control points (Catmull-Rom), its section
/// interpolated smoothly between them; u runs around the tube, v along it.
void tube(Mesh& mesh, const std::string& material, const std::vector<Ring>& rings,
          const TubeStyle& style);

/// An ellipsoid with half-axes along the given orthogonal directions.
void ellipsoid(Mesh& mesh, const std::string& material, Vec3 centre, Vec3 axis_x, Vec3 axis_y,
               Vec3 axis_z, int around, int along);
inline void ellipsoid(Mesh& mesh, const std::string& material, Vec3 centre, Vec3 radii, int around,
                      int along) {
    ellipsoid(mesh, material, centre, {radii.x, 0, 0}, {0, radii.y, 0}, {0, 0, radii.z}, around,
              along);
}

/// A thin strip (one sheet, seen from both sides) from `root` along `down`, `width` wide across
/// `across`, bent by `sag` (metres) toward `bend`; v runs from root (1) to tip (0).
void card(Mesh& mesh, const std::string& material, Vec3 root, Vec3 down, Vec3 across, double length,
          double width, Vec3 bend, double sag, int segments, double u0, double u1);

/// A deterministic random stream (splitmix64), the same numbers on every run.
class Random {
  public:
    explicit Random(unsigned long long seed) : state_(seed) {}
    unsigned long long next();
    /// Uniform in [lo, hi).
    double uniform(double lo, double hi);

  private:
    unsigned long long state_;
};

}  // namespace sample_data
