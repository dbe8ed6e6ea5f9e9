/*
 * Aliases the standard containers and smart pointers under engine names, defines the handle types
 * exchanged with the application's interfaces, and forward-declares the core classes. Headers can
 * then name those classes by pointer or reference without including their definitions.
 */
#pragma once
// Basic types of the document engine: strings, containers, handles.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "RmlUi/Core/Colour.h"
#include "RmlUi/Core/Matrix4.h"
#include "RmlUi/Core/Vector2.h"

namespace Rml {

using byte = unsigned char;
using String = std::string;
using StringList = std::vector<String>;

template <typename T>
using Vector = std::vector<T>;
template <typename K, typename V>
using UnorderedMap = std::unordered_map<K, V>;
// Also a plain std::unordered_map, identical to UnorderedMap; Dictionary and ElementAttributes are
// built on it.
template <typename K, typename V>
using SmallUnorderedMap = std::unordered_map<K, V>;
template <typename T>
using UnorderedSet = std::unordered_set<T>;
template <typename T>
using UniquePtr = std::unique_ptr<T>;
template <typename T>
using SharedPtr = std::shared_ptr<T>;
// Arguments are perfect-forwarded to std::make_unique, so rvalues are moved into the constructor.
template <typename T, typename... Args>
inline UniquePtr<T> MakeUnique(Args&&... args) {
    return std::make_unique<T>(std::forward<Args>(args)...);
}
// std::make_shared places the object and its reference count in one allocation.
template <typename T, typename... Args>
inline SharedPtr<T> MakeShared(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
}

// Handles given out by the application's interfaces; 0 always means "none".
using TextureHandle = uintptr_t;
using CompiledGeometryHandle = uintptr_t;
using DecoratorDataHandle = uintptr_t;
using FileHandle = uintptr_t;

// A Unicode code point.
enum class Character : char32_t { Null = 0, Replacement = 0xfffd };

// Declarations only: pointers and references to these compile without their headers, but calling
// members or taking sizes needs the full definitions.
class Element;
class ElementDocument;
class ElementText;
class Context;
class Variant;
class Property;
class RenderInterface;
class SystemInterface;
class FileInterface;
class EventListener;
class Event;
class DataModelConstructor;
class DataTypeRegister;

using ElementPtr = UniquePtr<Element>;
using ElementList = Vector<Element*>;
using Dictionary = SmallUnorderedMap<String, Variant>;
using ElementAttributes = Dictionary;
using VariantList = Vector<Variant>;

}  // namespace Rml
