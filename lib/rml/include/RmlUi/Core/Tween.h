#pragma once
#include <string>

namespace Rml {

// Easing curve of a transition: maps progress t in [0, 1] to the blend factor.
class Tween {
public:
    enum Type { Back, Bounce, Circular, Cubic, Elastic, Exponential, Linear, Quadratic, Quartic, Quintic, Sine };
    enum Direction { In = 1, Out = 2, InOut = 3 };

    Tween(Type type = Linear, Direction direction = Out) : type_(type), direction_(direction) {}

    // The blend factor at progress t; t is clamped to [0, 1].
    float operator()(float t) const;

    Type GetType() const { return type_; }
    Direction GetDirection() const { return direction_; }

    // Parses "NAME-in", "NAME-out" or "NAME-in-out"; a bare name is rejected.
    static bool Parse(const std::string& text, Tween& out);

    bool operator==(const Tween& other) const { return type_ == other.type_ && direction_ == other.direction_; }

private:
    static float EaseIn(Type type, float t);

    Type type_;
    Direction direction_;
};

}  // namespace Rml
