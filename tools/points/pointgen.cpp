// Writes the dot demo's two point files: POINTS1.DAT, a sphere, and points2.dat, a torus.
// Both have the same number of points in the same order: point (i, j) of the sphere, on
// meridian i and latitude j, becomes point (i, j) of the torus, around the ring at the same
// angle and round the tube at twice the latitude. So the equator opens out to the torus's
// outer rim and both poles close in to its inner rim while the demo morphs one into the other.
//
// Usage: pointgen OUT_DIR
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int Meridians = 32;
constexpr int Latitudes = 18;
constexpr int PointCount = Meridians * Latitudes;
constexpr double SphereRadius = 60.0;
constexpr double RingRadius = 42.0;
constexpr double TubeRadius = 20.0;
constexpr double Pi = 3.14159265358979323846;

struct Point {
    int x, y, z;
};

int whole(double v) {
    return int(std::lround(v));
}

double ringAngle(int i) {
    return 2.0 * Pi * i / Meridians;
}
// Latitudes between the poles, the poles themselves left out.
double latitude(int j) {
    return -Pi / 2.0 + Pi * (j + 0.5) / Latitudes;
}

Point spherePoint(int i, int j) {
    double a = ringAngle(i), b = latitude(j);
    return {whole(SphereRadius * std::cos(b) * std::cos(a)),
            whole(SphereRadius * std::cos(b) * std::sin(a)), whole(SphereRadius * std::sin(b))};
}

Point torusPoint(int i, int j) {
    double a = ringAngle(i), b = 2.0 * latitude(j);
    double r = RingRadius + TubeRadius * std::cos(b);
    return {whole(r * std::cos(a)), whole(r * std::sin(a)), whole(TubeRadius * std::sin(b))};
}

bool writeSphere(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "%d points: a sphere, %d meridians of %d\r\n", PointCount, Meridians,
                 Latitudes);
    for (int i = 0; i < Meridians; ++i)
        for (int j = 0; j < Latitudes; ++j) {
            Point p = spherePoint(i, j);
            std::fprintf(f, "%5d %5d %5d\r\n", p.x, p.y, p.z);
        }
    return std::fclose(f) == 0;
}

// Here every point ends its line, so the first point of each ring carries a remark.
bool writeTorus(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "%d points: a torus, %d rings of %d\r\n", PointCount, Meridians, Latitudes);
    for (int i = 0; i < Meridians; ++i)
        for (int j = 0; j < Latitudes; ++j) {
            Point p = torusPoint(i, j);
            std::fprintf(f, "%5d %5d %5d", p.x, p.y, p.z);
            if (j == 0) std::fprintf(f, "   ring %d of %d, inner rim first", i + 1, Meridians);
            std::fprintf(f, "\r\n");
        }
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pointgen OUT_DIR\n");
        return 2;
    }
    std::string out = argv[1];
    if (!writeSphere(out + "/POINTS1.DAT") || !writeTorus(out + "/points2.dat")) {
        std::fprintf(stderr, "pointgen: cannot write into %s\n", out.c_str());
        return 1;
    }
    return 0;
}
