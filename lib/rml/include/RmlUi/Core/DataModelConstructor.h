#pragma once
// Binds application variables and callbacks to a data model, before its documents are loaded.

#include <functional>
#include <type_traits>

#include "RmlUi/Core/DataModelHandle.h"
#include "RmlUi/Core/Types.h"
#include "RmlUi/Core/Variant.h"

namespace Rml {

class Event;
class DataModel;
class DataTypeRegister {};

using DataGetFunc = std::function<void(Variant&)>;
using DataSetFunc = std::function<void(const Variant&)>;
using DataEventFunc = std::function<void(DataModelHandle, Event&, const VariantList&)>;
using DataTransformFunc = std::function<Variant(const VariantList&)>;
template <typename T>
using DataEventMemberFunc = void (T::*)(DataModelHandle, Event&, const VariantList&);

class DataModelConstructor {
public:
    DataModelConstructor() = default;
    explicit DataModelConstructor(DataModel* model) : model_(model) {}

    // Binds a scalar (bool, integer, floating point) or a String. The data must outlive the model.
    template <typename T>
    bool Bind(const String& name, T* ptr) {
        static_assert(std::is_arithmetic_v<T> || std::is_same_v<T, String>,
                      "Bind takes a pointer to a scalar or a String");
        if (!ptr) return false;
        DataGetFunc get = [ptr](Variant& out) { out = ToVariant(*ptr); };
        DataSetFunc set = [ptr](const Variant& in) { in.GetInto(*ptr); };
        return BindVariable(name, std::move(get), std::move(set));
    }

    bool BindFunc(const String& name, DataGetFunc get_func, DataSetFunc set_func = {});
    bool BindEventCallback(const String& name, DataEventFunc event_func);

    template <typename T>
    bool BindEventCallback(const String& name, DataEventMemberFunc<T> member_func, T* object) {
        if (!member_func || !object) return false;
        return BindEventCallback(name,
                                 [member_func, object](DataModelHandle handle, Event& event, const VariantList& args) {
                                     (object->*member_func)(handle, event, args);
                                 });
    }

    bool RegisterTransformFunc(const String& name, DataTransformFunc transform_func);

    DataModelHandle GetModelHandle() const { return DataModelHandle(model_); }

    explicit operator bool() const { return model_ != nullptr; }

private:
    bool BindVariable(const String& name, DataGetFunc get, DataSetFunc set);

    // Integers travel as 64-bit values and floating point as double, so that an unsigned 8-bit
    // value shows as a number, not as a character.
    template <typename T>
    static Variant ToVariant(const T& value) {
        if constexpr (std::is_same_v<T, bool>)
            return Variant(value);
        else if constexpr (std::is_same_v<T, String>)
            return Variant(value);
        else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
            return Variant((long long)value);
        else if constexpr (std::is_integral_v<T>)
            return Variant((unsigned long long)value);
        else
            return Variant(double(value));
    }

    DataModel* model_ = nullptr;
};

}  // namespace Rml
