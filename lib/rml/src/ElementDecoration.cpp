// Instancing, regeneration and drawing of an element's decorators.

#include "ElementDecoration.h"

#include <utility>

#include "ContextInteraction.h"
#include "ElementAccess.h"
#include "FrameState.h"
#include "InteractionHooks.h"
#include "RmlUi/Core/Context.h"
#include "RmlUi/Core/DecoratorInstancer.h"
#include "RmlUi/Core/Element.h"
#include "RmlUi/Core/ElementUtilities.h"
#include "RmlUi/Core/Factory.h"
#include "RmlUi/Core/Log.h"
#include "RmlUi/Core/StringUtilities.h"
#include "TextureDatabase.h"

namespace Rml {

namespace {
// Instanced lists by declaration text and declaring file; a failed declaration is an empty list.
UnorderedMap<String, Vector<SharedPtr<Decorator>>>& DecoratorCache() {
    // Keyed by the declaration text and the declaring file's path, joined with a newline. Entries
    // leave only when ReleaseDecoratorResources clears the map. Each element keeps its own shared
    // copies of a list, so clearing the map leaves in-use decorators alive.
    static UnorderedMap<String, Vector<SharedPtr<Decorator>>> cache;
    return cache;
}

// Splits on commas outside parentheses and double quotes.
StringList SplitTopLevel(const String& text) {
    StringList items;
    String current;
    int depth = 0;
    bool quoted = false;
    // Depth counts open parentheses and never goes below zero, so a stray ')' stays as text. A
    // double quote toggles quoting, so commas in quoted text do not split. Example: "image(a.png),
    // gradient(horizontal, #f00 #00f)" gives two items.
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '(')
            ++depth;
        else if (!quoted && c == ')' && depth > 0)
            --depth;
        if (c == ',' && depth == 0 && !quoted) {
            items.push_back(StringUtilities::StripWhitespace(current));
            current.clear();
            continue;
        }
        current += c;
    }
    // The last item is pushed even when empty, so a trailing comma gives an empty item; it has no
    // '(' and fails the whole list below.
    items.push_back(StringUtilities::StripWhitespace(current));
    return items;
}

// Builds the list item by item. Any failing item logs a warning and discards the whole list, so a
// declaration instances either all its decorators or none.
Vector<SharedPtr<Decorator>> InstanceList(const String& text, const String& source_path) {
    Vector<SharedPtr<Decorator>> list;
    const String trimmed = StringUtilities::StripWhitespace(text);
    // An empty or "none" declaration gives an empty list without a warning.
    if (trimmed.empty() || trimmed == "none") return list;
    for (const String& item : SplitTopLevel(trimmed)) {
        const size_t open = item.find('(');
        // The last ')' is used, so nested parentheses stay in the arguments: "image(url(a))" gives
        // type "image" and arguments "url(a)".
        const size_t close = item.rfind(')');
        if (open == String::npos || close == String::npos || close < open) {
            Log::Message(Log::LT_WARNING, "Decorator '%s' is not of the form type(arguments).", item.c_str());
            return {};
        }
        const String type = StringUtilities::StripWhitespace(item.substr(0, open));
        const String arguments = item.substr(open + 1, close - open - 1);
        DecoratorInstancer* instancer = Factory::GetDecoratorInstancer(type);
        if (!instancer) {
            Log::Message(Log::LT_WARNING, "Decorator type '%s' is unknown.", type.c_str());
            return {};
        }
        const PropertySpecification& specification = instancer->GetPropertySpecification();
        PropertyDictionary properties;
        if (!specification.ParsePropertyDeclaration(properties, "decorator", arguments)) {
            Log::Message(Log::LT_WARNING, "Decorator '%s' has invalid arguments '%s'.", type.c_str(),
                         arguments.c_str());
            return {};
        }
        // Properties that the arguments leave out take the instancer's defaults before instancing.
        specification.SetPropertyDefaults(properties);
        SharedPtr<Decorator> decorator =
            instancer->InstanceDecorator(type, properties, DecoratorInstancerInterface(source_path));
        if (!decorator) {
            Log::Message(Log::LT_WARNING, "Decorator '%s' could not be instanced.", item.c_str());
            return {};
        }
        list.push_back(std::move(decorator));
    }
    return list;
}
}  // namespace

// Each handle goes back to the decorator at the same index, so this must run before decorators is
// replaced; null handles are skipped. Clearing data_valid makes the next render regenerate.
void ElementDecoration::ReleaseData(Element*) {
    for (size_t i = 0; i < data.size() && i < decorators.size(); ++i)
        if (data[i]) decorators[i]->ReleaseElementData(data[i]);
    data.clear();
    data_valid = false;
}

// Allocated on first use and owned through the element state's raw pointer; DestroyDecoration
// frees it.
ElementDecoration& GetDecoration(Element* element) {
    ElementDecoration*& decoration = ElementAccess::Of(element).decoration;
    if (!decoration) decoration = new ElementDecoration();
    return *decoration;
}

namespace Detail {

// Data is released while the decorators still exist. The pointer is reset so a later GetDecoration
// starts fresh.
void DestroyDecoration(Element* element) {
    ElementDecoration*& decoration = ElementAccess::Of(element).decoration;
    if (!decoration) return;
    decoration->ReleaseData(element);
    delete decoration;
    decoration = nullptr;
}

void RenderDecorators(Element* element) {
    const Property* property = element->GetProperty(PropertyId::Decorator);
    const bool declared = property && property->unit == Property::DECORATOR;
    // Elements that never declared decorators skip allocation. An element that had some still goes
    // on, so its old decorators can be dropped.
    if (!declared && !ElementAccess::Of(element).decoration) return;

    ElementDecoration& decoration = GetDecoration(element);
    // Compared as held, without copying the declaration text every frame.
    static const Variant no_value;
    static const String no_source;
    // With no declaration the static empty Variant stands in. It differs from a stored declaration
    // and forces re-instancing.
    const Variant& value = declared ? property->value : no_value;
    const String& source = declared && property->source ? property->source->path : no_source;
    const float dp_ratio = ElementUtilities::GetDensityIndependentPixelRatio(element);
    // A changed density-independent pixel ratio also re-instances. Old data is released first
    // because it belongs to the old list.
    if (!decoration.instanced || value != decoration.value || source != decoration.source ||
        dp_ratio != decoration.dp_ratio) {
        const String text = value.Get<String>();
        decoration.ReleaseData(element);
        decoration.value = value;
        decoration.source = source;
        decoration.dp_ratio = dp_ratio;
        decoration.instanced = true;
        const String key = text + '\n' + source;
        auto& cache = DecoratorCache();
        auto it = cache.find(key);
        // Failed declarations are cached as empty lists too, so a bad declaration warns once
        // instead of every frame.
        if (it == cache.end()) it = cache.emplace(key, InstanceList(text, source)).first;
        decoration.decorators = it->second;
    }
    if (decoration.decorators.empty()) return;

    const Box& box = element->GetBox();
    const Vector2f padding = box.GetSize(Box::PADDING);
    const Vector2f border = box.GetSize(Box::BORDER);
    const auto& computed = element->GetComputedValues();
    // Element data depends on box sizes, opacity and image colour. Any change regenerates data for
    // every decorator, keeping data index-aligned with decorators.
    if (!decoration.data_valid || padding != decoration.padding_size || border != decoration.border_size ||
        computed.opacity() != decoration.opacity || computed.image_color() != decoration.image_color) {
        decoration.ReleaseData(element);
        decoration.padding_size = padding;
        decoration.border_size = border;
        decoration.opacity = computed.opacity();
        decoration.image_color = computed.image_color();
        for (const auto& decorator : decoration.decorators)
            decoration.data.push_back(decorator->GenerateElementData(element));
        decoration.data_valid = true;
    }
    // The first decorator of the list is drawn on top. Decorators from outside the engine may
    // draw differently every frame: a recorded frame keeps a call to them instead of their geometry.
    Context* context = element->GetContext();
    Vector<DrawCommand>*& recording = ElementAccess::FrameOf(context).recording;
    // Counts down from the last index, so the first decorator is drawn last, on top.
    for (size_t i = decoration.decorators.size(); i-- > 0;) {
        const Decorator* decorator = decoration.decorators[i].get();
        if (!recording || IsImageDecorator(decorator)) {
            decorator->RenderElement(element, decoration.data[i]);
            continue;
        }
        DrawCommand command{DrawCommand::Kind::Decorator};
        command.element = element;
        command.index = int(i);
        recording->push_back(command);
        // Recording is nulled while the decorator draws, so its geometry does not also land in the
        // recorded frame; the outer pointer is restored afterwards.
        Vector<DrawCommand>* outer = std::exchange(recording, nullptr);
        decorator->RenderElement(element, decoration.data[i]);
        recording = outer;
    }
}

// Replays a recorded Decorator command by its index. Returns silently when the data was released
// or the index is outside the current lists.
void RenderLiveDecorator(Element* element, int index) {
    ElementDecoration* decoration = ElementAccess::Of(element).decoration;
    if (!decoration || !decoration->data_valid || index < 0 || size_t(index) >= decoration->data.size() ||
        size_t(index) >= decoration->decorators.size())
        return;
    decoration->decorators[size_t(index)]->RenderElement(element, decoration->data[size_t(index)]);
}

// Elements keep their shared decorator lists until their declaration, source or pixel ratio next
// changes.
void ReleaseDecoratorResources() {
    NoteSharedChange();
    DecoratorCache().clear();
    TextureDatabase::ReleaseAll(nullptr);
}

}  // namespace Detail
}  // namespace Rml
