// The interaction code's part in an element's end: contexts and data models forget the element,
// and its event dispatcher goes.

#include "InteractionHooks.h"

#include "ContextInteraction.h"
#include "DataModel.h"
#include "ElementAccess.h"
#include "EventDispatcher.h"
#include "RmlUi/Core/Context.h"

namespace Rml {
namespace Detail {

void DestroyEventDispatcher(Element* element) {
    for (ContextInteraction* state : GetAllInteractions()) state->Forget(element);
    // Not element->data_model alone: children need not carry their model's pointer.
    for (DataModel* model : DataModel::GetLiveModels())
        if (model->IsBound(element)) model->OnElementRemove(element);
    EventDispatcher*& dispatcher = ElementAccess::Of(element).event_dispatcher;
    delete dispatcher;
    dispatcher = nullptr;
}

}  // namespace Detail
}  // namespace Rml
