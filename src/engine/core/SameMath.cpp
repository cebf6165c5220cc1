// The float trigonometry the game and its physics lean on, worked out the same way on every build.
// C libraries round the last bit of sinf, atan2f or hypotf differently, and a replay that must match
// the desktop's byte for byte drifts apart from one such bit after a minute of play. These
// definitions stand in for the C library's across the whole program (Bullet's calls included). The
// work is done in doubles with nothing but IEEE arithmetic and square roots, which every platform
// rounds alike, so the float results come out the same everywhere and correctly rounded in practice.
//
// No <cmath> here: its declarations of these very functions carry exception specifications.

namespace {

constexpr double kPi = 3.14159265358979311600e+00;
constexpr double kHalfPi = 1.57079632679489655800e+00;
constexpr double kQuarterPi = 7.85398163397448278999e-01;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
// pi/2 in three parts of 33 bits: k * part is exact for the k that floats reach in play.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624871116645580e-21;

bool IsNan(double x) { return x != x; }
bool IsInf(double x) { return x - x != 0 && !IsNan(x); }
bool SignBit(double x) { return x < 0 || (x == 0 && 1 / x < 0); }
double Abs(double x) { return x < 0 ? -x : x; }
double Floor(double x) { return __builtin_floor(x); }
double Sqrt(double x) { return __builtin_sqrt(x); }

// Taylor series on |r| <= pi/4; the first term left out is below 1e-23.
double SinPoly(double r) {
    const double r2 = r * r;
    double p = 1.0 / 51090942171709440000.0;  // 1/21!
    p = p * r2 - 1.0 / 121645100408832000.0;
    p = p * r2 + 1.0 / 355687428096000.0;
    p = p * r2 - 1.0 / 1307674368000.0;
    p = p * r2 + 1.0 / 6227020800.0;
    p = p * r2 - 1.0 / 39916800.0;
    p = p * r2 + 1.0 / 362880.0;
    p = p * r2 - 1.0 / 5040.0;
    p = p * r2 + 1.0 / 120.0;
    p = p * r2 - 1.0 / 6.0;
    return r + r * r2 * p;
}

double CosPoly(double r) {
    const double r2 = r * r;
    double p = 1.0 / 2432902008176640000.0;  // 1/20!
    p = p * r2 - 1.0 / 6402373705728000.0;
    p = p * r2 + 1.0 / 20922789888000.0;
    p = p * r2 - 1.0 / 87178291200.0;
    p = p * r2 + 1.0 / 479001600.0;
    p = p * r2 - 1.0 / 3628800.0;
    p = p * r2 + 1.0 / 40320.0;
    p = p * r2 - 1.0 / 720.0;
    p = p * r2 + 1.0 / 24.0;
    p = p * r2 - 0.5;
    return 1.0 + r2 * p;
}

// sin and cos together: x less the nearest multiple of pi/2, then the quadrant picks the series.
void SinCos(double x, double& s, double& c) {
    if (IsNan(x) || IsInf(x)) {
        s = c = x - x;
        return;
    }
    // Euler angles are mostly zero on two axes. The series gives +0 and 1 for either zero, so say so
    // at once.
    if (x == 0) {
        s = 0;
        c = 1;
        return;
    }
    const double k = Floor(x * kTwoOverPi + 0.5);
    double r = x - k * kHalfPi1;
    r -= k * kHalfPi2;
    r -= k * kHalfPi3;
    const double ps = SinPoly(r), pc = CosPoly(r);
    switch (static_cast<int>(k - 4.0 * Floor(k * 0.25))) {
        case 0: s = ps, c = pc; break;
        case 1: s = pc, c = -ps; break;
        case 2: s = -ps, c = -pc; break;
        default: s = -pc, c = ps; break;
    }
}

// atan by halving the angle twice (|x| <= tan(pi/16) after), then its series.
double Atan(double x) {
    if (IsNan(x)) return x;
    const bool negative = x < 0;
    if (negative) x = -x;
    const bool inverted = x > 1;
    if (inverted) x = 1 / x;
    x = x / (1 + Sqrt(1 + x * x));
    x = x / (1 + Sqrt(1 + x * x));
    const double x2 = x * x;
    double p = 1.0 / 29;
    for (int n = 27; n >= 3; n -= 2) p = 1.0 / n - x2 * p;
    double r = 4 * (x - x * x2 * p);
    if (inverted) r = kHalfPi - r;
    return negative ? -r : r;
}

double Atan2(double y, double x) {
    if (IsNan(x) || IsNan(y)) return x + y;
    const double sy = SignBit(y) ? -1.0 : 1.0;
    if (IsInf(x) && IsInf(y)) return sy * (x > 0 ? kQuarterPi : 3 * kQuarterPi);
    if (x == 0) return y == 0 ? (SignBit(x) ? sy * kPi : y) : sy * kHalfPi;
    if (y == 0) return SignBit(x) ? sy * kPi : y;
    const double a = Atan(y / x);
    if (x > 0) return a;
    return sy > 0 ? a + kPi : a - kPi;
}

}  // namespace

extern "C" {

float sinf(float x) {
    double s, c;
    SinCos(x, s, c);
    return static_cast<float>(s);
}

float cosf(float x) {
    double s, c;
    SinCos(x, s, c);
    return static_cast<float>(c);
}

void sincosf(float x, float* s, float* c) {
    double ds, dc;
    SinCos(x, ds, dc);
    *s = static_cast<float>(ds);
    *c = static_cast<float>(dc);
}

float tanf(float x) {
    double s, c;
    SinCos(x, s, c);
    return static_cast<float>(s / c);
}

float atanf(float x) { return static_cast<float>(Atan(x)); }

float atan2f(float y, float x) { return static_cast<float>(Atan2(y, x)); }

float asinf(float x) {
    const double d = x;
    if (!(Abs(d) <= 1)) return static_cast<float>((d - d) / (d - d));
    return static_cast<float>(Atan2(d, Sqrt((1 - d) * (1 + d))));
}

float acosf(float x) {
    const double d = x;
    if (!(Abs(d) <= 1)) return static_cast<float>((d - d) / (d - d));
    return static_cast<float>(Atan2(Sqrt((1 - d) * (1 + d)), d));
}

// Squares of floats are exact in doubles, so only the sum and the root round.
float hypotf(float x, float y) {
    const double a = x, b = y;
    if (IsInf(a) || IsInf(b)) return __builtin_inff();
    return static_cast<float>(Sqrt(a * a + b * b));
}
}
