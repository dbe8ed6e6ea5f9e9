#pragma once
// A handle to a data model: flags variables as changed so their views update in Context::Update.

#include "RmlUi/Core/Types.h"

namespace Rml {

class DataModel;

class DataModelHandle {
public:
    DataModelHandle(DataModel* model = nullptr) : model_(model) {}

    // True when the variable's views will be updated in the next Context::Update.
    bool IsVariableDirty(const String& variable_name) const;
    // Only top-level names; an unknown name is ignored.
    void DirtyVariable(const String& variable_name);
    void DirtyAllVariables();

    explicit operator bool() const { return model_ != nullptr; }

private:
    DataModel* model_;
};

}  // namespace Rml
