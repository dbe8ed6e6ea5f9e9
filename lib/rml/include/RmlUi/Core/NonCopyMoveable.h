#pragma once
// Base class of objects that are neither copied nor moved (interfaces, contexts, elements).

namespace Rml {

class NonCopyMoveable {
public:
    NonCopyMoveable() = default;
    ~NonCopyMoveable() = default;
    NonCopyMoveable(const NonCopyMoveable&) = delete;
    NonCopyMoveable& operator=(const NonCopyMoveable&) = delete;
    NonCopyMoveable(NonCopyMoveable&&) = delete;
    NonCopyMoveable& operator=(NonCopyMoveable&&) = delete;
};

}  // namespace Rml
