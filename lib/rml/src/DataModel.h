#pragma once
// A data model: bound variables and callbacks, the views that show them and the event controllers
// that call back into the application.

#include "DataExpression.h"
#include "RmlUi/Core/DataModelConstructor.h"
#include "RmlUi/Core/EventListener.h"
#include "RmlUi/Core/Types.h"

namespace Rml {

class DataModel;

// One binding on one element, re-evaluated when a variable it reads changes.
class DataView {
public:
    DataView(Element* element, DataExpression expression);
    virtual ~DataView() = default;
    // Re-evaluates and applies the value when it changed.
    virtual void Update(DataModel& model) = 0;
    // The variables the view reads.
    virtual const StringList& GetVariableNames() const { return expression_.GetVariableNames(); }

    Element* GetElement() const { return element_; }
    int GetDepth() const { return depth_; }

protected:
    Element* element_;
    DataExpression expression_;
    int depth_ = 0;
};

class DataModel {
public:
    DataModel(const String& name, Context* context);
    ~DataModel();
    DataModel(const DataModel&) = delete;
    DataModel& operator=(const DataModel&) = delete;

    const String& GetName() const { return name_; }
    Context* GetContext() const { return context_; }

    bool BindVariable(const String& name, DataGetFunc get, DataSetFunc set);
    bool BindEventCallback(const String& name, DataEventFunc func);
    bool RegisterTransform(const String& name, DataTransformFunc func);

    // False for a name that is not bound.
    bool GetVariable(const String& name, Variant& out) const;
    bool SetVariable(const String& name, const Variant& value);
    bool HasVariable(const String& name) const { return variables_.count(name) != 0; }
    const DataEventFunc* GetEventCallback(const String& name) const;
    const DataTransformFunc* GetTransform(const String& name) const;

    void DirtyVariable(const String& name);
    bool IsVariableDirty(const String& name) const;
    void DirtyAllVariables();

    void AddView(UniquePtr<DataView> view);
    void AddController(Element* element, const String& event_type, DataExpression expression);
    // Drops every view and controller of the element.
    void OnElementRemove(const Element* element);

    // Updates the views of dirty variables and the views added since the last update.
    void Update(bool clear_dirty);
    bool HasWork() const { return all_dirty_ || !dirty_.empty() || !new_views_.empty(); }

    // True while the model exists (elements may still hold a pointer to a removed model).
    static bool IsLive(const DataModel* model);
    // Every live model, for dropping the views of an element that goes.
    static const UnorderedSet<DataModel*>& GetLiveModels();
    bool IsBound(const Element* element) const { return bound_elements_.count(element) != 0; }

private:
    struct Variable {
        DataGetFunc get;
        DataSetFunc set;
    };
    class Controller;

    String name_;
    Context* context_;
    UnorderedMap<String, Variable> variables_;
    UnorderedMap<String, DataEventFunc> events_;
    UnorderedMap<String, DataTransformFunc> transforms_;
    UnorderedSet<String> dirty_;
    bool all_dirty_ = false;  // every variable, without naming each (DirtyAllVariables)
    Vector<UniquePtr<DataView>> views_;
    Vector<DataView*> new_views_;
    Vector<DataView*> pending_;  // Update's list, kept for its storage
    Vector<UniquePtr<Controller>> controllers_;
    UnorderedSet<const Element*> bound_elements_;
};

// The model in scope for an element (its own or an ancestor's), if it is still alive.
DataModel* FindDataModel(Element* element);
// Updates every model of the context.
void UpdateContextDataModels(Context* context, bool clear_dirty);

}  // namespace Rml
