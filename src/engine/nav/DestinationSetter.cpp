/*
 * Passes the target's position to the object's PathAgent through Apply(), which OnFrame() repeats,
 * so a destination given to the agent elsewhere is replaced at the next frame.
 */
#include "engine/nav/DestinationSetter.h"

#include "engine/core/TypeRegistry.h"
#include "engine/nav/PathAgent.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(DestinationSetter) { b.Field("target", &DestinationSetter::target); }

void DestinationSetter::OnCreate() {
    agent_ = GetComponent<PathAgent>();
    if (PathAgent* a = agent_.Get()) a->AttachSetter(this);
}

void DestinationSetter::Apply() {
    PathAgent* agent = agent_.Get();
    if (!agent) {
        // The agent may have been added after this component.
        agent_ = GetComponent<PathAgent>();
        agent = agent_.Get();
        // With no agent yet, nothing is kept, and the next call looks for one again.
        if (!agent) return;
        agent->AttachSetter(this);
    }
    if (const Transform* t = target.Get()) {
        agent->SetDestination(t->position());
    } else {
        agent->ClearDestination();
    }
}

void DestinationSetter::OnFrame() { Apply(); }

}  // namespace engine
