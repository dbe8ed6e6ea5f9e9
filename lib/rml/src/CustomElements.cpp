// Elements of this engine with behaviour of their own, chosen by tag.

#include "ContextInteraction.h"
#include "InteractionHooks.h"
#include "RmlUi/Core/ElementHandle.h"
#include "RmlUi/Core/ElementProgress.h"
#include "RmlUi/Core/Log.h"

namespace Rml {
namespace Detail {

ElementPtr InstanceCustomElement(const String& tag) {
    if (tag == "progress") return MakeUnique<ElementProgress>(tag);
    if (tag == "progressbar") {
        Log::Message(Log::LT_WARNING, "The <progressbar> tag is deprecated; use <progress>.");
        return MakeUnique<ElementProgress>(tag);
    }
    if (tag == "handle") return MakeUnique<ElementHandle>(tag);
    return nullptr;
}

}  // namespace Detail
}  // namespace Rml
