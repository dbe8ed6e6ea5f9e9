// Data models: bound variables, views on elements, event controllers, and their update in
// Context::Update.

#include "DataModel.h"

#include <algorithm>

#include "ContextInteraction.h"
#include "ElementAccess.h"
#include "EventDispatcher.h"
#include "InteractionHooks.h"
#include "RmlUi/Core/Context.h"
#include "RmlUi/Core/Core.h"
#include "RmlUi/Core/Element.h"
#include "RmlUi/Core/ElementText.h"
#include "RmlUi/Core/Event.h"
#include "RmlUi/Core/Log.h"
#include "RmlUi/Core/StringUtilities.h"
#include "RmlUi/Core/SystemInterface.h"

namespace Rml {

namespace {
// Registry of every DataModel that has been constructed and not yet destroyed. It is a
// function-local static, so it exists before the first model registers itself. Controllers,
// handles and FindDataModel hold raw model pointers, and each of them checks this set before using
// one.
UnorderedSet<DataModel*>& LiveModels() {
    static UnorderedSet<DataModel*> models;
    return models;
}

// Counts the element itself and each of its ancestors, so a parentless element gives 1 and its
// child gives 2. A view takes this value once, when it is built, and Update uses it to run
// ancestors' views before their descendants'.
int DepthOf(const Element* element) {
    int depth = 0;
    for (const Element* e = element; e; e = e->GetParentNode()) ++depth;
    return depth;
}

// ---- Views ---------------------------------------------------------------------------------------

// "{{ expr }}" inside a text node. The substituted text goes through TranslateString again, and
// the element is touched only when that text changed.
class TextView final : public DataView {
public:
    // Each piece is either literal text or a parsed expression, as is_expression says. Expression
    // pieces leave literal empty.
    struct Piece {
        String literal;
        DataExpression expression;
        bool is_expression = false;
    };

    // The base class gets an empty expression because this view's expressions live in the pieces.
    // The variable names of all pieces are merged without duplicates, so "{{a}} of {{a + b}}"
    // reads [a, b]. The override below returns this merged list instead of the base's empty one.
    TextView(ElementText* text, Vector<Piece> pieces) : DataView(text, DataExpression()), pieces_(std::move(pieces)) {
        for (const Piece& piece : pieces_)
            for (const String& v : piece.expression.GetVariableNames())
                if (std::find(variables_.begin(), variables_.end(), v) == variables_.end()) variables_.push_back(v);
    }

    const StringList& GetVariableNames() const override { return variables_; }

    // Change detection has two levels. First, each expression's value is compared with the value
    // stored when the text was last made. If every value is equal, the view returns without
    // formatting. Second, the built text is compared with the last text, because different values
    // can format the same way: under ToText's three decimals, 2.0001 and 2.0 both give "2".
    void Update(DataModel& model) override {
        // The same values give the same text: no formatting when none changed.
        bool same = applied_ && values_.size() == pieces_.size();
        values_.resize(pieces_.size());
        for (size_t i = 0; i < pieces_.size(); ++i)
            if (pieces_[i].is_expression) {
                Variant v = pieces_[i].expression.Evaluate(model);
                // Once one value differs, same stays false and every later value is stored as
                // well, so values_ always matches the text being built.
                if (same && v == values_[i]) continue;
                same = false;
                values_[i] = std::move(v);
            }
        if (same) return;
        String value;
        for (size_t i = 0; i < pieces_.size(); ++i)
            value += pieces_[i].is_expression ? DataExpression::ToText(values_[i]) : pieces_[i].literal;
        // The comparison uses the untranslated text. Translation runs only when that text changed.
        if (applied_ && value == last_value_) return;
        applied_ = true;
        last_value_ = value;
        String translated = value;
        // translated starts as a copy of value, so the untranslated text is applied when there is
        // no system interface.
        if (SystemInterface* system = GetSystemInterface()) system->TranslateString(translated, value);
        // The constructor takes an ElementText, so element_ is one here.
        static_cast<ElementText*>(element_)->SetText(translated);
    }

private:
    Vector<Piece> pieces_;
    StringList variables_;
    String last_value_;
    Vector<Variant> values_;  // of the expressions, when last_value_ was made
    // Stays false until the first text is written. This forces the first Update to write, even
    // when the values equal their defaults.
    bool applied_ = false;
};

// The view has two modes. In conditional mode (data-attrif-*), the attribute is present with an
// empty value while the expression is true, and absent otherwise. In the other mode (data-attr-*),
// the attribute holds the value's text.
class AttributeView final : public DataView {
public:
    AttributeView(Element* e, DataExpression x, String attribute, bool conditional)
        : DataView(e, std::move(x)), attribute_(std::move(attribute)), conditional_(conditional) {}
    void Update(DataModel& model) override {
        const Variant value = expression_.Evaluate(model);
        if (conditional_) {
            // A value that does not convert, such as the empty value of an unknown variable,
            // counts as false and removes the attribute.
            const bool on = value.Get<bool>(false);
            if (on && !element_->HasAttribute(attribute_))
                element_->SetAttribute(attribute_, String());
            else if (!on && element_->HasAttribute(attribute_))
                element_->RemoveAttribute(attribute_);
            return;
        }
        const String text = DataExpression::ToText(value);
        // The comparison is against the attribute as the element holds it now, not a cached value.
        // A change made to the attribute elsewhere is therefore overwritten the next time this
        // view updates.
        const Variant* current = element_->GetAttribute(attribute_);
        if (!current || current->Get<String>() != text) element_->SetAttribute(attribute_, text);
    }

private:
    String attribute_;
    bool conditional_;
};

// Toggles one class by the truth of the expression. It calls SetClass only when the class state
// differs.
class ClassView final : public DataView {
public:
    ClassView(Element* e, DataExpression x, String class_name)
        : DataView(e, std::move(x)), class_(std::move(class_name)) {}
    void Update(DataModel& model) override {
        // An unconvertible value falls back to false, so the class is removed.
        const bool on = expression_.Evaluate(model).Get<bool>(false);
        if (element_->IsClassSet(class_) != on) element_->SetClass(class_, on);
    }

private:
    String class_;
};

// Sets one inline property from the value's text. Empty text removes the inline property instead,
// which leaves the stylesheet's value in force.
class StyleView final : public DataView {
public:
    StyleView(Element* e, DataExpression x, String property)
        : DataView(e, std::move(x)), property_(std::move(property)) {}
    void Update(DataModel& model) override {
        const String value = DataExpression::ToText(expression_.Evaluate(model));
        // The comparison uses the last text this view applied. It does not use the element's
        // current property, so a change made to the property elsewhere persists until the value
        // changes.
        if (applied_ && value == last_) return;
        applied_ = true;
        last_ = value;
        if (value.empty())
            element_->RemoveProperty(property_);
        else
            element_->SetProperty(property_, value);
    }

private:
    String property_;
    String last_;
    bool applied_ = false;
};

// data-if (display: none when false) and data-visible (visibility: hidden when false).
class ConditionView final : public DataView {
public:
    // property and hidden_value are kept as raw pointers. The call sites pass string literals, and
    // any other argument must outlive the view.
    ConditionView(Element* e, DataExpression x, const char* property, const char* hidden_value)
        : DataView(e, std::move(x)), property_(property), hidden_value_(hidden_value) {}
    void Update(DataModel& model) override {
        const bool shown = expression_.Evaluate(model).Get<bool>(false);
        // state_ starts at -1, which is neither 0 nor 1, so the first Update always applies. Being
        // shown removes the inline property rather than setting a visible value.
        if (state_ == int(shown)) return;
        state_ = int(shown);
        if (shown)
            element_->RemoveProperty(property_);
        else
            element_->SetProperty(property_, hidden_value_);
    }

private:
    const char* property_;
    const char* hidden_value_;
    int state_ = -1;
};

// Splits "Hello {{name}}!" into literals and expressions; false when a "{{" is not closed or an
// expression does not parse.
bool SplitTemplate(const String& text, Vector<TextView::Piece>& pieces, String& error) {
    // The walk produces pieces in order: "Hello {{name}}!" gives literal "Hello ", expression
    // name, literal "!". Text without "{{" gives one literal piece, and empty text gives none. On
    // failure, pieces may already hold the earlier pieces, so callers discard the vector.
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find("{{", pos);
        if (open == String::npos) {
            pieces.push_back({text.substr(pos), DataExpression(), false});
            break;
        }
        if (open > pos) pieces.push_back({text.substr(pos, open - pos), DataExpression(), false});
        // The first "}}" after the opening closes the expression, so a "}}" inside a quoted string
        // ends it early. "{{}}" hands empty text to Parse, which decides whether that is an error.
        const size_t close = text.find("}}", open + 2);
        if (close == String::npos) {
            error = "missing '}}'";
            return false;
        }
        TextView::Piece piece;
        piece.is_expression = true;
        if (!piece.expression.Parse(text.substr(open + 2, close - open - 2), false, error)) return false;
        pieces.push_back(std::move(piece));
        pos = close + 2;
    }
    return true;
}

// The context's own models are searched when it has interaction state. Otherwise every interaction
// is searched in turn, and the first model with the name wins.
DataModel* FindModelByName(Context* context, const String& name) {
    auto search = [&name](ContextInteraction* state) -> DataModel* {
        auto it = state->data_models.find(name);
        return it == state->data_models.end() ? nullptr : it->second.get();
    };
    if (ContextInteraction* interaction = ElementAccess::InteractionOf(context)) return search(interaction);
    for (ContextInteraction* state : GetAllInteractions())
        if (DataModel* model = search(state)) return model;
    return nullptr;
}

}  // namespace

// ---- DataView ------------------------------------------------------------------------------------

DataView::DataView(Element* element, DataExpression expression)
    : element_(element), expression_(std::move(expression)), depth_(DepthOf(element)) {}

// ---- Controller: a data-event-* listener ---------------------------------------------------------

class DataModel::Controller final : public EventListener {
public:
    // Listens for one event type on one element and runs the parsed statements against the model.
    // AddController registers the listener, and the model's destructor detaches it.
    Controller(DataModel* model, Element* element, String event_type, DataExpression expression)
        : model_(model), element_(element), event_type_(std::move(event_type)), expression_(std::move(expression)) {}

    void ProcessEvent(Event& event) override {
        // An event reaching a controller whose model has been destroyed does nothing.
        if (DataModel::IsLive(model_)) expression_.Execute(*model_, event);
    }

    Element* GetElement() const { return element_; }
    const String& GetEventType() const { return event_type_; }

private:
    DataModel* model_;
    Element* element_;
    String event_type_;
    DataExpression expression_;
};

// ---- DataModel -----------------------------------------------------------------------------------

DataModel::DataModel(const String& name, Context* context) : name_(name), context_(context) {
    // This is paired with the erase in the destructor, so IsLive is true exactly between
    // construction and destruction.
    LiveModels().insert(this);
}

// The model leaves the live set first. Then each controller is detached from its element's
// dispatcher before controllers_ frees it. An element without a dispatcher is skipped.
DataModel::~DataModel() {
    LiveModels().erase(this);
    for (auto& controller : controllers_) {
        if (EventDispatcher* dispatcher = FindEventDispatcher(controller->GetElement()))
            dispatcher->DetachEvent(EventSpecificationInterface::GetOrInsert(controller->GetEventType()).id,
                                    controller.get(), false);
    }
}

// The const_cast only matches the set's element type for the lookup. A null pointer is never live.
bool DataModel::IsLive(const DataModel* model) {
    return model && LiveModels().count(const_cast<DataModel*>(model)) != 0;
}

const UnorderedSet<DataModel*>& DataModel::GetLiveModels() { return LiveModels(); }

bool DataModel::BindVariable(const String& name, DataGetFunc get, DataSetFunc set) {
    // Variables and event callbacks share one namespace. A name bound as either one cannot be
    // bound again as either.
    if (name.empty() || variables_.count(name) || events_.count(name)) {
        Log::Message(Log::LT_WARNING, "Data model '%s': the name '%s' is empty or already bound.", name_.c_str(),
                     name.c_str());
        return false;
    }
    variables_.emplace(name, Variable{std::move(get), std::move(set)});
    return true;
}

bool DataModel::BindEventCallback(const String& name, DataEventFunc func) {
    if (name.empty() || !func || variables_.count(name) || events_.count(name)) {
        Log::Message(Log::LT_WARNING, "Data model '%s': the event callback name '%s' is empty or already bound.",
                     name_.c_str(), name.c_str());
        return false;
    }
    events_.emplace(name, std::move(func));
    return true;
}

bool DataModel::RegisterTransform(const String& name, DataTransformFunc func) {
    // Transforms have their own namespace. Registering a name again replaces the earlier function
    // without a warning.
    if (name.empty() || !func) return false;
    transforms_[name] = std::move(func);
    return true;
}

bool DataModel::GetVariable(const String& name, Variant& out) const {
    auto it = variables_.find(name);
    // A variable bound without a getter reads as if it were not bound.
    if (it == variables_.end() || !it->second.get) return false;
    it->second.get(out);
    return true;
}

bool DataModel::SetVariable(const String& name, const Variant& value) {
    auto it = variables_.find(name);
    // The name is marked dirty after the setter runs, so the views reading it are re-evaluated at
    // the next Update.
    if (it == variables_.end() || !it->second.set) return false;
    it->second.set(value);
    DirtyVariable(name);
    return true;
}

const DataEventFunc* DataModel::GetEventCallback(const String& name) const {
    auto it = events_.find(name);
    return it == events_.end() ? nullptr : &it->second;
}

const DataTransformFunc* DataModel::GetTransform(const String& name) const {
    auto it = transforms_.find(name);
    return it == transforms_.end() ? nullptr : &it->second;
}

void DataModel::DirtyVariable(const String& name) {
    // Unknown names are ignored, so dirty_ holds only bound names and HasWork never reports work
    // for a stray name.
    if (variables_.count(name)) dirty_.insert(name);
}

bool DataModel::IsVariableDirty(const String& name) const {
    return (all_dirty_ && variables_.count(name)) || dirty_.count(name) != 0;
}

void DataModel::DirtyAllVariables() {
    // This is a no-op on a model without variables, which keeps HasWork false there.
    if (!variables_.empty()) all_dirty_ = true;
}

// new_views_ is a non-owning list that makes the next Update evaluate the view once, even if
// nothing is dirty. bound_elements_ lets OnElementRemove skip elements that have no bindings.
void DataModel::AddView(UniquePtr<DataView> view) {
    bound_elements_.insert(view->GetElement());
    new_views_.push_back(view.get());
    views_.push_back(std::move(view));
}

void DataModel::AddController(Element* element, const String& event_type, DataExpression expression) {
    auto controller = MakeUnique<Controller>(this, element, event_type, std::move(expression));
    // The listener is added for the bubbling phase (false). The destructor detaches it with the
    // same flag.
    element->AddEventListener(event_type, controller.get(), false);
    bound_elements_.insert(element);
    controllers_.push_back(std::move(controller));
}

// Unbound elements return at once. new_views_ holds raw pointers into views_, so it is pruned
// before views_ destroys the views.
void DataModel::OnElementRemove(const Element* element) {
    if (!bound_elements_.erase(element)) return;
    std::erase_if(new_views_, [element](const DataView* v) { return v->GetElement() == element; });
    std::erase_if(views_, [element](const UniquePtr<DataView>& v) { return v->GetElement() == element; });
    // The element is going: its dispatcher goes with it, so the controllers need no detaching.
    std::erase_if(controllers_, [element](const UniquePtr<Controller>& c) { return c->GetElement() == element; });
}

// Each round picks the views that are new or that read a dirty variable, sorts them by depth, and
// updates them. With clear_dirty, the names that were dirty at the start of a round are cleared
// after it. Any other name that a view's update dirtied survives and starts another round. Without
// clear_dirty, one round runs and the dirty state is kept.
void DataModel::Update(bool clear_dirty) {
    // Views can add views (and assignments can dirty variables); a few rounds settle that.
    for (int round = 0; round < 10; ++round) {
        if (!all_dirty_ && dirty_.empty() && new_views_.empty()) break;
        // The vector is taken from the member so its storage is reused. It is put back at the end
        // of the round.
        Vector<DataView*> pending = std::move(pending_);  // the storage of the last update, reused
        pending.clear();
        for (const auto& view : views_) {
            const bool is_new =
                !new_views_.empty() && std::find(new_views_.begin(), new_views_.end(), view.get()) != new_views_.end();
            bool reads_dirty = false;
            for (const String& v : view->GetVariableNames())
                if ((all_dirty_ && variables_.count(v)) || (!dirty_.empty() && dirty_.count(v))) {
                    reads_dirty = true;
                    break;
                }
            if (is_new || reads_dirty) pending.push_back(view.get());
        }
        // This is cleared before any update runs, so views that an update adds are listed for the
        // next round.
        new_views_.clear();
        // Snapshots are taken of what this round handles. all_dirty_ is reset only if it was set
        // when the round began.
        const bool handled_all = all_dirty_;
        UnorderedSet<String> handled;
        if (clear_dirty && !dirty_.empty()) handled = dirty_;
        // A stable sort keeps document order among views at the same depth.
        if (pending.size() > 1)
            std::stable_sort(pending.begin(), pending.end(),
                             [](const DataView* a, const DataView* b) { return a->GetDepth() < b->GetDepth(); });
        for (DataView* view : pending) {
            // A view can remove other views (through the element tree); skip those.
            const bool alive = std::any_of(views_.begin(), views_.end(),
                                           [view](const UniquePtr<DataView>& v) { return v.get() == view; });
            if (alive) view->Update(*this);
        }
        pending_ = std::move(pending);
        // This is the single pass used by Detail::UpdateDataModels.
        if (!clear_dirty) break;
        for (const String& name : handled) dirty_.erase(name);
        if (handled_all) all_dirty_ = false;
    }
    // Anything still dirty after the tenth round is cleared here without another update.
    if (clear_dirty) {
        dirty_.clear();
        all_dirty_ = false;
    }
}

DataModel* FindDataModel(Element* element) {
    // The nearest element with a model decides the result. If that model has been destroyed, the
    // result is null and the search does not continue to outer ancestors.
    for (Element* e = element; e; e = e->GetParentNode()) {
        if (DataModel* model = ElementAccess::Of(e).data_model) return DataModel::IsLive(model) ? model : nullptr;
    }
    return nullptr;
}

// The function returns early unless some model has dirty variables or new views.
void UpdateContextDataModels(Context* context, bool clear_dirty) {
    ContextInteraction* interaction = ElementAccess::InteractionOf(context);
    if (!interaction) return;
    bool work = false;
    for (auto& [name, model] : interaction->data_models) work = work || model->HasWork();
    if (!work) return;
    // The list's storage is kept between frames.
    static Vector<DataModel*> storage;
    // The storage is moved out of the static, so a call that starts while this one is running
    // finds it empty and allocates its own.
    Vector<DataModel*> models = std::move(storage);
    models.clear();
    for (auto& [name, model] : interaction->data_models) models.push_back(model.get());
    for (DataModel* model : models)
        if (DataModel::IsLive(model)) model->Update(clear_dirty);
    storage = std::move(models);
}

// ---- Public handles ------------------------------------------------------------------------------

bool DataModelHandle::IsVariableDirty(const String& variable_name) const {
    // Handles keep a raw pointer. Once the model is destroyed, each call returns false or does
    // nothing.
    return DataModel::IsLive(model_) && model_->IsVariableDirty(variable_name);
}

void DataModelHandle::DirtyVariable(const String& variable_name) {
    if (DataModel::IsLive(model_)) model_->DirtyVariable(variable_name);
}

void DataModelHandle::DirtyAllVariables() {
    if (DataModel::IsLive(model_)) model_->DirtyAllVariables();
}

bool DataModelConstructor::BindVariable(const String& name, DataGetFunc get, DataSetFunc set) {
    return DataModel::IsLive(model_) && model_->BindVariable(name, std::move(get), std::move(set));
}

bool DataModelConstructor::BindFunc(const String& name, DataGetFunc get_func, DataSetFunc set_func) {
    // A getter is required here, while the setter may be empty.
    if (!get_func) return false;
    return BindVariable(name, std::move(get_func), std::move(set_func));
}

bool DataModelConstructor::BindEventCallback(const String& name, DataEventFunc event_func) {
    return DataModel::IsLive(model_) && model_->BindEventCallback(name, std::move(event_func));
}

bool DataModelConstructor::RegisterTransformFunc(const String& name, DataTransformFunc transform_func) {
    return DataModel::IsLive(model_) && model_->RegisterTransform(name, std::move(transform_func));
}

// ---- Context's data-model calls ------------------------------------------------------------------

DataModelConstructor Context::CreateDataModel(const String& model_name, DataTypeRegister*) {
    if (!interaction) return DataModelConstructor();
    auto& models = interaction->data_models;
    // Empty and duplicate names return an empty constructor, and its calls fail the liveness
    // check.
    if (model_name.empty() || models.count(model_name)) {
        Log::Message(Log::LT_ERROR, "Data model name '%s' already exists or is empty.", model_name.c_str());
        return DataModelConstructor();
    }
    auto model = MakeUnique<DataModel>(model_name, this);
    // The pointer is taken before the map takes ownership, so the constructor refers to the
    // map-owned model.
    DataModel* raw = model.get();
    models.emplace(model_name, std::move(model));
    return DataModelConstructor(raw);
}

DataModelConstructor Context::GetDataModel(const String& model_name) {
    if (!interaction) return DataModelConstructor();
    auto it = interaction->data_models.find(model_name);
    return it == interaction->data_models.end() ? DataModelConstructor() : DataModelConstructor(it->second.get());
}

bool Context::RemoveDataModel(const String& model_name) {
    if (!interaction) return false;
    auto it = interaction->data_models.find(model_name);
    if (it == interaction->data_models.end()) return false;
    // Take it out of the map before it is destroyed, in case a destructor looks it up.
    UniquePtr<DataModel> model = std::move(it->second);
    interaction->data_models.erase(it);
    // The model leaves the live set here, so elements and handles that still point at it treat it
    // as gone.
    model.reset();
    return true;
}

// ---- Document-building hooks ---------------------------------------------------------------------

namespace Detail {

// Views update, but dirty flags are kept for a later call that clears them.
void UpdateDataModels(Context* context) { UpdateContextDataModels(context, false); }

void OnElementAttributesParsed(Element* element) {
    // The element becomes a model's root only when the name resolves and no ancestor already has a
    // model. The data-* bindings below still run against whatever model is in scope.
    if (const Variant* attribute = element->GetAttribute("data-model")) {
        const String name = attribute->Get<String>();
        DataModel* model = FindModelByName(element->GetContext(), name);
        if (!model)
            Log::Message(Log::LT_ERROR, "Could not locate data model '%s'.", name.c_str());
        else if (FindDataModel(element->GetParentNode()))
            Log::Message(Log::LT_ERROR, "Nested data models are not allowed ('%s').", name.c_str());
        else
            ElementAccess::Of(element).data_model = model;
    }

    // Collect first: views change attributes.
    Vector<std::pair<String, String>> bindings;
    // Sorting fixes the binding order by attribute name, for example data-attr-* before
    // data-class-* before data-if.
    for (const auto& [name, value] : element->GetAttributes())
        if (StringUtilities::StartsWith(name, "data-") && name != "data-model")
            bindings.emplace_back(name, value.Get<String>());
    if (bindings.empty()) return;
    std::sort(bindings.begin(), bindings.end());

    DataModel* model = FindDataModel(element);
    for (const auto& [name, value] : bindings) {
        // The "data-" prefix is removed, so "data-class-active" gives "class-active".
        const String kind = name.substr(5);
        if (!model) {
            Log::Message(Log::LT_WARNING, "Attribute '%s' on <%s> has no data model in scope.", name.c_str(),
                         element->GetTagName().c_str());
            continue;
        }
        // A prefix matches only when something follows it, so "data-class-" alone does not match.
        auto prefixed = [&kind](const char* prefix, String& rest) {
            if (!StringUtilities::StartsWith(kind, prefix)) return false;
            rest = kind.substr(std::char_traits<char>::length(prefix));
            return !rest.empty();
        };
        String rest;
        String error;
        DataExpression expression;
        // Only data-event-* values parse as statements. Parsing comes before the kind is checked,
        // so an unsupported attribute with a bad value is reported as a parse failure.
        const bool is_event = prefixed("event-", rest);
        if (!expression.Parse(value, is_event, error)) {
            Log::Message(Log::LT_WARNING, "Could not parse data expression '%s' of '%s': %s.", value.c_str(),
                         name.c_str(), error.c_str());
            continue;
        }
        if (is_event)
            model->AddController(element, rest, std::move(expression));
        else if (prefixed("attr-", rest))
            model->AddView(MakeUnique<AttributeView>(element, std::move(expression), rest, false));
        else if (prefixed("attrif-", rest))
            model->AddView(MakeUnique<AttributeView>(element, std::move(expression), rest, true));
        else if (prefixed("class-", rest))
            model->AddView(MakeUnique<ClassView>(element, std::move(expression), rest));
        else if (prefixed("style-", rest))
            model->AddView(MakeUnique<StyleView>(element, std::move(expression), rest));
        else if (kind == "if")
            model->AddView(MakeUnique<ConditionView>(element, std::move(expression), "display", "none"));
        else if (kind == "visible")
            model->AddView(MakeUnique<ConditionView>(element, std::move(expression), "visibility", "hidden"));
        else
            Log::Message(Log::LT_WARNING, "Data attribute '%s' is not supported.", name.c_str());
    }
}

// raw_translated has been translated once already. Each TextView update translates the substituted
// text again.
void OnTextWithDataExpression(ElementText* text, const String& raw_translated) {
    DataModel* model = FindDataModel(text);
    if (!model) return;  // outside a data model the braces stay plain text
    Vector<TextView::Piece> pieces;
    String error;
    // On any error, no view is added and the text node keeps its braces as written.
    if (!SplitTemplate(raw_translated, pieces, error)) {
        Log::Message(Log::LT_WARNING, "Could not parse data text '%s': %s.", raw_translated.c_str(), error.c_str());
        return;
    }
    model->AddView(MakeUnique<TextView>(text, std::move(pieces)));
}

}  // namespace Detail
}  // namespace Rml
