/*
 * Easing curves for animations: EaseIn maps a progress t in [0, 1] to an eased value for each
 * curve type, and operator() clamps t and builds the out and in-out directions by mirroring and
 * halving that one in-curve. Parse turns a name such as "sine-in-out" into a Tween. BounceOut is
 * the only helper and serves just the bounce curve.
 */
#include "RmlUi/Core/Tween.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

namespace Rml {

namespace {
constexpr float kPi = 3.14159265358979f;

// Four parabolas meet at 1/2.75, 2/2.75 and 2.5/2.75, and the curve ends at exactly 1: at t = 1
// the offset is 0.125/2.75, and 7.5625 times its square is 0.015625, which added to 0.984375 gives
// 1.
float BounceOut(float t) {
    // Piecewise parabolas of a ball losing height on each bounce.
    if (t < 1.f / 2.75f) return 7.5625f * t * t;
    if (t < 2.f / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}
}  // namespace

float Tween::EaseIn(Type type, float t) {
    switch (type) {
        // Dips below zero before rising: at t = 0.5 it gives 0.25 * (1.3508 - 1.70158), about
        // -0.088.
        case Back: {
            constexpr float s = 1.70158f;
            return t * t * ((s + 1.f) * t - s);
        }
        case Bounce:
            return 1.f - BounceOut(1.f - t);
        case Circular:
            return 1.f - std::sqrt(std::max(0.f, 1.f - t * t));
        case Cubic:
            return t * t * t;
        case Elastic: {
            // The ends are returned directly because at t = 0 the formula leaves a tiny nonzero
            // value; at t = 1 it already gives 1.
            if (t <= 0.f || t >= 1.f) return t;
            constexpr float p = 0.3f;
            constexpr float s = p / 4.f;
            const float u = t - 1.f;
            return -std::pow(2.f, 10.f * u) * std::sin((u - s) * 2.f * kPi / p);
        }
        case Exponential:
            // 2^(-10) is not zero, so t = 0 is special-cased to start at exactly 0.
            return t <= 0.f ? 0.f : std::pow(2.f, 10.f * (t - 1.f));
        case Linear:
            return t;
        case Quadratic:
            return t * t;
        case Quartic:
            return t * t * t * t;
        case Quintic:
            return t * t * t * t * t;
        case Sine:
            return 1.f - std::cos(t * kPi * 0.5f);
    }
    return t;
}

float Tween::operator()(float t) const {
    // The negated test also sends NaN to 0.
    if (!(t > 0.f)) t = 0.f;
    if (t > 1.f) t = 1.f;
    switch (direction_) {
        case In:
            return EaseIn(type_, t);
        case Out:
            return 1.f - EaseIn(type_, 1.f - t);
        case InOut:
            // Each half squeezes the whole in-curve into half the time and half the height; with
            // Quadratic, t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
            if (t < 0.5f) return 0.5f * EaseIn(type_, 2.f * t);
            return 0.5f + 0.5f * (1.f - EaseIn(type_, 2.f - 2.f * t));
    }
    return t;
}

bool Tween::Parse(const std::string& text, Tween& out) {
    static constexpr std::array<std::pair<std::string_view, Type>, 11> kTypes{{
        {"back", Back},
        {"bounce", Bounce},
        {"circular", Circular},
        {"cubic", Cubic},
        {"elastic", Elastic},
        {"exponential", Exponential},
        {"linear", Linear},
        {"quadratic", Quadratic},
        {"quartic", Quartic},
        {"quintic", Quintic},
        {"sine", Sine},
    }};
    static constexpr std::array<std::pair<std::string_view, Direction>, 3> kDirections{{
        {"-in-out", InOut},
        {"-in", In},
        {"-out", Out},
    }};
    const std::string_view s(text);
    for (const auto& [name, type] : kTypes) {
        if (s.substr(0, name.size()) != name) continue;
        const std::string_view rest = s.substr(name.size());
        for (const auto& [suffix, direction] : kDirections) {
            if (rest == suffix) {
                out = Tween(type, direction);
                return true;
            }
        }
        // No type name is a prefix of another, so once a name matches only its direction can fail;
        // a bare type such as "linear" with no suffix is refused and out is left unchanged.
        return false;
    }
    return false;
}

}  // namespace Rml
