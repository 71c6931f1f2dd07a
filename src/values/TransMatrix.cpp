// Products and inversion of affine transformations.
#include <vorncommon/values/TransMatrix.h>

#include <cmath>

namespace VornCommon {

TransMatrix TransMatrix::operator*(const TransMatrix& m) const {
    return TransMatrix(a * m.a + b * m.c, a * m.b + b * m.d, c * m.a + d * m.c, c * m.b + d * m.d,
                       e * m.a + f * m.c + m.e, e * m.b + f * m.d + m.f);
}

TransMatrix& TransMatrix::mulRight(const TransMatrix& m) {
    *this = *this * m;
    return *this;
}

TransMatrix& TransMatrix::mulLeft(const TransMatrix& m) {
    *this = m * *this;
    return *this;
}

namespace {

// Inverse in double precision, so that the float results are rounded once.
bool invert(const double m[6], double out[6]) {
    double det = m[0] * m[3] - m[1] * m[2];
    if (det == 0 || !std::isfinite(det)) return false;
    if (m[1] == 0 && m[2] == 0) {
        // Scaling plus translation: keep 1/a exact instead of d/(a*d).
        out[0] = 1 / m[0];
        out[1] = 0;
        out[2] = 0;
        out[3] = 1 / m[3];
        out[4] = -m[4] / m[0];
        out[5] = -m[5] / m[3];
    } else {
        out[0] = m[3] / det;
        out[1] = -m[1] / det;
        out[2] = -m[2] / det;
        out[3] = m[0] / det;
        out[4] = (m[2] * m[5] - m[3] * m[4]) / det;
        out[5] = (m[1] * m[4] - m[0] * m[5]) / det;
    }
    for (int i = 0; i < 6; ++i) {
        if (!std::isfinite(out[i])) return false;
    }
    return true;
}

} // namespace

bool TransMatrix::reverse() {
    double m[6] = {a, b, c, d, e, f};
    double inv[6];
    bool ok;
    if (a == 0) {
        // Turn a quarter-turn matrix into a scaling by following it with a 90-degree rotation
        // R = (0 1 -1 0 0 0); then inverse(M) = R followed by inverse(M R).
        double n[6] = {-m[1], m[0], -m[3], m[2], -m[5], m[4]};
        double ninv[6];
        ok = invert(n, ninv);
        if (ok) {
            // R followed by ninv: (0, 1, -1, 0, 0, 0) * ninv.
            inv[0] = ninv[2];
            inv[1] = ninv[3];
            inv[2] = -ninv[0];
            inv[3] = -ninv[1];
            inv[4] = ninv[4];
            inv[5] = ninv[5];
        }
    } else {
        ok = invert(m, inv);
    }
    if (!ok) {
        init();
        return false;
    }
    a = static_cast<float>(inv[0]);
    b = static_cast<float>(inv[1]);
    c = static_cast<float>(inv[2]);
    d = static_cast<float>(inv[3]);
    e = static_cast<float>(inv[4]);
    f = static_cast<float>(inv[5]);
    return true;
}

} // namespace VornCommon
