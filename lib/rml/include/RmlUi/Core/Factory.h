#pragma once
// Registry of decorator instancers by type name.

#include "RmlUi/Core/Types.h"

namespace Rml {

class DecoratorInstancer;

class Factory {
public:
    // Not owned: the instancer must outlive Shutdown. A later registration of the name replaces it.
    static void RegisterDecoratorInstancer(const String& name, DecoratorInstancer* instancer);
    static DecoratorInstancer* GetDecoratorInstancer(const String& name);
};

}  // namespace Rml
