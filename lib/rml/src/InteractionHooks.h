#pragma once
// The one way from the core up to the interaction part.
//
// The library is two layers. The core (documents, style sheets, cascade, layout, text, painting,
// the element API) is the lower one; the interaction part (input, events, data models,
// transitions, decorators and textures, custom elements) is built on it and includes the core's
// headers freely. The core includes no header of the interaction part but this one, and every
// call it makes upward is one of the functions below. Each group names the interaction files that
// define it and the core files that call it. The interaction part's state sits behind opaque
// pointers the core only carries (ElementAccess.h). INTERNALS.md lists the files of each layer.

#include <utility>

#include "RmlUi/Core/Context.h"
#include "RmlUi/Core/Element.h"
#include "RmlUi/Core/ElementText.h"
#include "RmlUi/Core/PropertyDictionary.h"

namespace Rml {
namespace Detail {

// Context lifetime and per-frame work (ContextInput.cpp, DataModel.cpp); called by Context.cpp.
ContextInteraction* CreateContextInteraction(Context* context);
void DestroyContextInteraction(Context* context, ContextInteraction* interaction);
// Start of Context::Update: hover re-test and data models.
void UpdateInteraction(Context* context);
// Data models only (LoadDocument, between "load" and the first layout); DataModel.cpp.
void UpdateDataModels(Context* context);
// A document leaves its context (closed or context removed): drop hover/focus/active references.
void OnDocumentUnloaded(Context* context, ElementDocument* document);

// Transitions (Transition.cpp), called by the cascade (StyleCascade.cpp).
// Per element, before its properties are computed in Context::Update; true while a transition of
// the element is still running.
bool UpdateAnimations(Element* element, double time);
// The matched rules of an element changed; called before the new values are computed.
void OnStyleDefinitionChange(Element* element, const PropertyDictionary& old_sheet,
                             const PropertyDictionary& new_sheet);

// Element lifetime, called by ~Element.
void DestroyEventDispatcher(Element* element);  // InteractionHooks.cpp
void DestroyDecoration(Element* element);       // ElementDecoration.cpp

// Painting (ElementDecoration.cpp, CustomElements.cpp), called by Painter.cpp.
// After background and border, before the element's content.
void RenderDecorators(Element* element);
// A decorator not of this engine, drawn live in a replayed frame (index into the element's list).
void RenderLiveDecorator(Element* element, int index);
// An element class of the interaction part whose OnRender draws nothing: <progress>, its fill,
// <handle>.
bool DrawsNothingInOnRender(const Element* element);
// Rml::Shutdown and Rml::ReleaseTextures (Core.cpp).
void ReleaseDecoratorResources();

// Document building (CustomElements.cpp, DataModel.cpp, Decorator.cpp), called by DocumentBuilder.cpp
// and StyleSheetParser.cpp.
ElementPtr InstanceCustomElement(const String& tag);
void OnElementAttributesParsed(Element* element);
void OnTextWithDataExpression(ElementText* text, const String& raw_translated);
// One @spritesheet block of a style sheet.
void AddSpritesheet(const String& name, const String& source_path,
                    const Vector<std::pair<String, String>>& declarations, int line);

}  // namespace Detail
}  // namespace Rml
