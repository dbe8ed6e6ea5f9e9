// Elements of this engine with behaviour of their own, chosen by tag.

#include <typeinfo>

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

bool DrawsNothingInOnRender(const Element* element) {
    const std::type_info& type = typeid(*element);
    if (type == typeid(ElementProgress) || type == typeid(ElementHandle)) return true;
    // The fill child of <progress>.
    const Element* parent = element->GetParentNode();
    return parent && typeid(*parent) == typeid(ElementProgress) && element->GetTagName() == "fill";
}

}  // namespace Detail
}  // namespace Rml
