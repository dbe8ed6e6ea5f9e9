#pragma once
// Entry points through which the layout/style/painting code calls the interaction code (events,
// input, data models, animations, decorators, custom elements). Declared here, defined there.

#include <utility>

#include "RmlUi/Core/Context.h"
#include "RmlUi/Core/Element.h"
#include "RmlUi/Core/ElementText.h"
#include "RmlUi/Core/PropertyDictionary.h"

namespace Rml {
namespace Detail {

// Context lifetime and per-frame work.
ContextInteraction* CreateContextInteraction(Context* context);
void DestroyContextInteraction(Context* context, ContextInteraction* interaction);
// Start of Context::Update: hover re-test and data models.
void UpdateInteraction(Context* context);
// Data models only (LoadDocument, between "load" and the first layout).
void UpdateDataModels(Context* context);
// A document leaves its context (closed or context removed): drop hover/focus/active references.
void OnDocumentUnloaded(Context* context, ElementDocument* document);

// Per element, before its properties are computed in Context::Update; true while a transition of
// the element is still running.
bool UpdateAnimations(Element* element, double time);
// The matched rules of an element changed; called before the new values are computed.
void OnStyleDefinitionChange(Element* element, const PropertyDictionary& old_sheet,
                             const PropertyDictionary& new_sheet);

// Element lifetime.
void DestroyEventDispatcher(Element* element);
void DestroyDecoration(Element* element);

// Painting: after background and border, before the element's content.
void RenderDecorators(Element* element);
// A decorator not of this engine, drawn live in a replayed frame (index into the element's list).
void RenderLiveDecorator(Element* element, int index);
// The fill child of <progress>.
bool IsProgressFill(const Element* element);
// Rml::Shutdown and Rml::ReleaseTextures.
void ReleaseDecoratorResources();

// Document building.
ElementPtr InstanceCustomElement(const String& tag);
void OnElementAttributesParsed(Element* element);
void OnTextWithDataExpression(ElementText* text, const String& raw_translated);
// One @spritesheet block of a style sheet.
void AddSpritesheet(const String& name, const String& source_path,
                    const Vector<std::pair<String, String>>& declarations, int line);

}  // namespace Detail
}  // namespace Rml
