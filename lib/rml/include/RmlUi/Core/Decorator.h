#pragma once
// Draws extra content behind an element's own content; instanced from "decorator" values.

#include "RmlUi/Core/Texture.h"
#include "RmlUi/Core/Types.h"

namespace Rml {

class Decorator {
public:
    Decorator() = default;
    virtual ~Decorator() = default;
    Decorator(const Decorator&) = delete;
    Decorator& operator=(const Decorator&) = delete;

    // Per-element data (0 = none), made when the element's box or decorator changes.
    virtual DecoratorDataHandle GenerateElementData(Element* element) const = 0;
    virtual void ReleaseElementData(DecoratorDataHandle element_data) const = 0;
    virtual void RenderElement(Element* element, DecoratorDataHandle element_data) const = 0;

    int GetNumTextures() const { return int(textures_.size()); }
    // Index 0 always gives a texture (possibly empty); other indices out of range give null.
    const Texture* GetTexture(int index = 0) const;

protected:
    // -1 for an empty texture; the index of an equal texture already added; else a new index.
    int AddTexture(const Texture& texture);

private:
    Vector<Texture> textures_;
};

}  // namespace Rml
