#pragma once
// Scenes (assets/scenes/<Name>.json: {"objects": [ ... ]}) and templates (assets/resources/<path>.json: one
// object) share one object form:
//   {"name": "Tree", "tag": "Tree", "layer": "Obstacle" | 9, "active": true, "persistent": false,
//    "transform": {"position": [x,y,z], "rotation": [ex,ey,ez], "scale": [x,y,z] | s},
//    "components": [{"type": "Tree", "enabled": true, <field>: value, ...}],
//    "children": [ ...objects... ]}
// or {"template": "Items/Wood", ...overrides} to nest a template: name, tag, layer, active and transform
// replace the template's; "components" entries set fields of the template root's component of that type
// (or add one); "children" are added after the template's own.
// References between objects of one file are strings: "@a/b" is the object at path a/b (in a template,
// from the root's children; "@" alone is the root; in a scene, the first name is a root object), and
// "@a/b#Type" also requires a component of that type there.
#include <string>
#include <vector>

#include "engine/core/JsonFwd.h"
#include "engine/core/MainLoop.h"
#include "engine/core/Result.h"

namespace engine {

class SceneLoader {
public:
    /// Most colliders and renderers one scene or template file may make: a file with tens of thousands
    /// would stall physics or drawing for minutes, so it is refused as broken instead.
    static constexpr int kMaxCollidersPerFile = 2048;
    static constexpr int kMaxRenderersPerFile = 8192;
    /// Installs itself as the loop's scene loader (MainLoop::LoadScene goes through it).
    static void Install();
    /// Loads assets/scenes/<name>.json into the loop (objects created in file order, hooks as they activate).
    /// A scene with problems builds nothing; its errors list every one, each naming file, object path
    /// and field.
    static Result<void> LoadScene(MainLoop& loop, const std::string& name);
    /// Builds objects from an already parsed scene document (tests use it with inline JSON).
    static Result<void> LoadSceneJson(MainLoop& loop, const Json& doc, const std::string& fileName);
    /// Instantiates a template for the game: a template that fails is fatal to the run (AssetErrors),
    /// its problems are logged and nullptr comes back.
    static SceneObject* Instantiate(std::string_view templatePath, Transform* parent = nullptr);
    static SceneObject* Instantiate(std::string_view templatePath, const Vec3& position, const Quat& rotation,
                                    Transform* parent = nullptr);
    /// Instantiates from an object document: the new root, or every problem (nothing is kept then).
    static Result<SceneObject*> InstantiateJson(const Json& object, const std::string& fileName, Transform* parent);
    /// Checks a template without keeping anything (loads it under an inactive holder and destroys it).
    static Result<void> ValidateTemplate(std::string_view templatePath);
    /// Reads a template and everything a copy of it reads (nested templates, materials, meshes, sounds)
    /// into their caches, so the first copy made in the middle of play reads and parses nothing. Builds
    /// one copy under an inactive holder, which runs no hook, and destroys it. A template that cannot be
    /// read stays unreported here: its first copy reports it.
    static void Preload(std::string_view templatePath);
};

/// Shorthand used by game code: instantiate a template by resource path.
inline SceneObject* Instantiate(std::string_view templatePath, Transform* parent = nullptr) {
    return SceneLoader::Instantiate(templatePath, parent);
}
inline SceneObject* Instantiate(std::string_view templatePath, const Vec3& position, const Quat& rotation,
                                Transform* parent = nullptr) {
    return SceneLoader::Instantiate(templatePath, position, rotation, parent);
}

}  // namespace engine
