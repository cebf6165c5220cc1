#pragma once
// What a component's header includes: Component with its hooks, timed routines and delayed calls,
// Transform, SceneObject and Ref. Nothing of JSON: the .cpp that registers the class's fields includes
// engine/core/TypeRegistry.h.
#include "engine/core/SceneObject.h"
