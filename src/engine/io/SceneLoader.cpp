#include "engine/io/SceneLoader.h"

#include <set>
#include <span>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Scratch.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/AssetErrors.h"
#include "engine/io/JsonResource.h"
#include "engine/io/Resources.h"

namespace engine {

std::string LoadResult::Message() const {
    std::string m;
    for (size_t i = 0; i < errors.size(); ++i) {
        if (i) m += "\n";
        m += errors[i];
    }
    return m;
}

namespace {

struct PendingRef {
    std::string path;
    std::string where;  // "file: object path: Type.field"
    std::function<bool(SceneObject*)> assign;
};

/// One file's references, resolved once all its objects exist.
class FileContext final : public LoadContext {
public:
    /// `file` must outlive the context (it is the loader's own argument).
    FileContext(const std::string& file, std::vector<std::string>& errors) : file_(file), errors_(errors) {}
    FileContext(std::string&& file, std::vector<std::string>& errors) = delete;

    void AddReference(const std::string& path, std::function<bool(SceneObject*)> assign) override {
        refs_.push_back({path, Where(), std::move(assign)});
    }
    /// The field being loaded; its "file: object path: Type.field" is only spelled out when a
    /// reference needs it, since instantiating a template loads many fields and few references.
    void SetWhere(const std::string& objectPath, const std::string& type, const std::string& field) {
        whereObject_ = &objectPath;
        whereType_ = &type;
        whereField_ = &field;
    }
    void ClearWhere() { whereObject_ = whereType_ = whereField_ = nullptr; }
    std::string Where() const {
        if (!whereObject_) return file_;
        return file_ + ": " + *whereObject_ + ": " + *whereType_ + "." + *whereField_;
    }
    const std::string& file() const { return file_; }
    std::vector<std::string>& errors() { return errors_; }
    void Error(const std::string& objectPath, const std::string& message) {
        errors_.push_back(file_ + ": " + objectPath + ": " + message);
    }

    int colliders = 0, renderers = 0;
    bool overLimit = false;

    // Roots the first path name is looked up among, or (template) the single root.
    std::vector<SceneObject*> sceneRoots;
    SceneObject* templateRoot = nullptr;

    void Resolve() {
        for (auto& r : refs_) {
            std::string path = r.path.substr(1);
            std::string type;
            if (const size_t hash = path.find('#'); hash != std::string::npos) {
                type = path.substr(hash + 1);
                path = path.substr(0, hash);
            }
            SceneObject* found = Lookup(path);
            if (!found) {
                errors_.push_back(r.where + ": broken reference \"" + r.path + "\": no such object");
                continue;
            }
            if (!type.empty()) {
                const TypeInfo* t = TypeRegistry::Get().Find(type);
                if (!t || !found->GetComponent(*t)) {
                    errors_.push_back(r.where + ": broken reference \"" + r.path + "\": no " + type + " there");
                    continue;
                }
            }
            if (!r.assign(found))
                errors_.push_back(r.where + ": broken reference \"" + r.path +
                                  "\": the object has no component of the field's type");
        }
        refs_.clear();
    }

private:
    SceneObject* Lookup(const std::string& path) const {
        if (templateRoot) {
            if (path.empty()) return templateRoot;
            Transform* t = templateRoot->transform().Find(path);
            return t ? &t->gameObject() : nullptr;
        }
        const size_t slash = path.find('/');
        const std::string first = path.substr(0, slash);
        for (SceneObject* root : sceneRoots) {
            if (root->name() != first) continue;
            if (slash == std::string::npos) return root;
            Transform* t = root->transform().Find(path.substr(slash + 1));
            if (t) return &t->gameObject();
        }
        return nullptr;
    }

    const std::string& file_;
    std::vector<std::string>& errors_;
    const std::string* whereObject_ = nullptr;
    const std::string* whereType_ = nullptr;
    const std::string* whereField_ = nullptr;
    std::vector<PendingRef> refs_;
};

std::string ValueError(const char* expected, const Json& j) { return detail::ReadError(expected, j); }

bool ReadVec3(const Json& j, Vec3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    for (int i = 0; i < 3; ++i)
        if (!j[i].is_number()) return false;
    out = Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
    return true;
}

class Builder {
public:
    explicit Builder(MainLoop& loop) : loop_(loop) {}

    /// Creates `doc` (an object or a template reference) under `parent`, not yet activated.
    SceneObject* Build(const Json& doc, Transform* parent, FileContext& ctx, const std::string& parentPath,
                       int depth);

private:
    void ApplyHeader(const Json& doc, SceneObject& o, FileContext& ctx, const std::string& path);
    /// Counts the colliders and renderers a file makes; false (reported once) past the limits.
    static bool WithinLimits(const TypeInfo& type, FileContext& ctx, const std::string& path);
    void ApplyComponents(const Json& list, SceneObject& o, FileContext& ctx, const std::string& path,
                         bool mergeIntoExisting);
    MainLoop& loop_;
};

void Builder::ApplyHeader(const Json& doc, SceneObject& o, FileContext& ctx, const std::string& path) {
    if (auto it = doc.find("tag"); it != doc.end()) {
        if (it->is_string()) o.SetTag(it->get<std::string>());
        else ctx.Error(path, "tag: " + ValueError("a string", *it));
    }
    if (auto it = doc.find("layer"); it != doc.end()) {
        if (it->is_number_integer() && it->get<int>() >= 0 && it->get<int>() < 32) {
            o.SetLayer(it->get<int>());
        } else if (it->is_string() && Layers::NameToLayer(it->get<std::string>()) >= 0) {
            o.SetLayer(Layers::NameToLayer(it->get<std::string>()));
        } else {
            ctx.Error(path, "layer: " + ValueError("a layer number 0..31 or a layer name", *it));
        }
    }
    if (auto it = doc.find("active"); it != doc.end()) {
        if (it->is_boolean()) o.SetActiveSilently(it->get<bool>());
        else ctx.Error(path, "active: " + ValueError("a bool", *it));
    }
    if (auto it = doc.find("persistent"); it != doc.end()) {
        if (it->is_boolean()) o.SetPersistent(it->get<bool>());
        else ctx.Error(path, "persistent: " + ValueError("a bool", *it));
    }
    if (auto it = doc.find("transform"); it != doc.end()) {
        if (!it->is_object()) {
            ctx.Error(path, "transform: " + ValueError("an object", *it));
        } else {
            Transform& t = o.transform();
            for (auto f = it->begin(); f != it->end(); ++f) {
                Vec3 v;
                if (f.key() == "position") {
                    if (ReadVec3(f.value(), v)) t.SetLocalPosition(v);
                    else ctx.Error(path, "transform.position: " + ValueError("[x, y, z]", f.value()));
                } else if (f.key() == "rotation") {
                    if (ReadVec3(f.value(), v)) t.SetLocalEulerAngles(v);
                    else ctx.Error(path, "transform.rotation: " + ValueError("[x, y, z] degrees", f.value()));
                } else if (f.key() == "scale") {
                    if (f.value().is_number()) t.SetLocalScale(Vec3(f.value().get<float>()));
                    else if (ReadVec3(f.value(), v)) t.SetLocalScale(v);
                    else ctx.Error(path, "transform.scale: " + ValueError("[x, y, z] or a number", f.value()));
                } else {
                    ctx.Error(path, "transform: unknown field \"" + f.key() + "\"");
                }
            }
        }
    }
}

bool Builder::WithinLimits(const TypeInfo& type, FileContext& ctx, const std::string& path) {
    if (ctx.overLimit) return false;
    static const TypeInfo* const collider = TypeRegistry::Get().Find("Collider");
    static const TypeInfo* const renderer = TypeRegistry::Get().Find("Renderer");
    const char* what = nullptr;
    int limit = 0;
    if (collider && type.IsA(*collider) && ++ctx.colliders > SceneLoader::kMaxCollidersPerFile) {
        what = "colliders";
        limit = SceneLoader::kMaxCollidersPerFile;
    } else if (renderer && type.IsA(*renderer) && ++ctx.renderers > SceneLoader::kMaxRenderersPerFile) {
        what = "renderers";
        limit = SceneLoader::kMaxRenderersPerFile;
    }
    if (!what) return true;
    ctx.overLimit = true;
    ctx.Error(path, "more than " + std::to_string(limit) + " " + what + " in one file; refused");
    return false;
}

void Builder::ApplyComponents(const Json& list, SceneObject& o, FileContext& ctx, const std::string& path,
                              bool mergeIntoExisting) {
    if (!list.is_array()) {
        ctx.Error(path, "components: " + ValueError("a list", list));
        return;
    }
    for (const Json& cj : list) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            ctx.Error(path, "components: each entry needs \"type\": \"<ComponentName>\"");
            continue;
        }
        const std::string typeName = cj["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::Get().Find(typeName);
        if (!type) {
            ctx.Error(path, "unknown component type \"" + typeName + "\"");
            continue;
        }
        Component* c = mergeIntoExisting ? o.GetComponent(*type) : nullptr;
        if (!c && !WithinLimits(*type, ctx, path)) return;
        if (!c) c = (type == &Transform::StaticType()) ? &o.transform() : o.AddComponent(*type);
        if (!c) {
            ctx.Error(path, "component type \"" + typeName + "\" cannot be created");
            continue;
        }
        for (auto f = cj.begin(); f != cj.end(); ++f) {
            if (f.key() == "type") continue;
            if (f.key() == "enabled") {
                if (f.value().is_boolean()) c->SetEnabled(f.value().get<bool>());
                else ctx.Error(path, typeName + ".enabled: " + ValueError("a bool", f.value()));
                continue;
            }
            const FieldInfo* field = type->FindField(f.key());
            if (!field) {
                ctx.Error(path, typeName + ": unknown field \"" + f.key() + "\"");
                continue;
            }
            ctx.SetWhere(path, typeName, f.key());
            std::string err;
            try {
                err = field->load(*c, f.value(), ctx);
            } catch (const std::exception& e) {
                err = e.what();
            }
            ctx.ClearWhere();
            if (!err.empty()) ctx.Error(path, typeName + "." + f.key() + ": " + err);
        }
    }
}

SceneObject* Builder::Build(const Json& doc, Transform* parent, FileContext& ctx, const std::string& parentPath,
                            int depth) {
    if (depth > 32) {
        ctx.Error(parentPath, "templates nest too deeply (a template includes itself?)");
        return nullptr;
    }
    if (!doc.is_object()) {
        ctx.Error(parentPath.empty() ? "<root>" : parentPath, "object: " + ValueError("an object", doc));
        return nullptr;
    }
    static const std::set<std::string> kKeys = {"name",       "tag",        "layer",    "active", "transform",
                                                "components", "children",   "template", "persistent"};
    SceneObject* o = nullptr;
    std::string name = doc.contains("name") && doc["name"].is_string() ? doc["name"].get<std::string>() : "";
    if (auto it = doc.find("template"); it != doc.end()) {
        if (!it->is_string()) {
            ctx.Error(parentPath.empty() ? name : parentPath + "/" + name, "template: " + ValueError("a resource path", *it));
            return nullptr;
        }
        const std::string tpl = it->get<std::string>();
        const Result<const JsonResource&> tdoc = Resources::LoadJson(tpl);
        if (!tdoc) {
            ctx.Error(parentPath.empty() ? (name.empty() ? tpl : name) : parentPath + "/" + (name.empty() ? tpl : name),
                      "template \"" + tpl + "\": " + tdoc.error().Text());
            return nullptr;
        }
        // The nested template resolves its own references against its own root.
        FileContext inner(tdoc->file, ctx.errors());
        o = Build(tdoc->json, parent, inner, "", depth + 1);
        if (!o) return nullptr;
        inner.templateRoot = o;
        inner.Resolve();
        if (!name.empty()) o->SetName(name);
        const std::string path = parentPath.empty() ? o->name() : parentPath + "/" + o->name();
        ApplyHeader(doc, *o, ctx, path);
        if (auto c = doc.find("components"); c != doc.end()) ApplyComponents(*c, *o, ctx, path, true);
        if (auto ch = doc.find("children"); ch != doc.end()) {
            if (!ch->is_array()) ctx.Error(path, "children: " + ValueError("a list", *ch));
            else
                for (const Json& cd : *ch) Build(cd, &o->transform(), ctx, path, depth + 1);
        }
        for (auto k = doc.begin(); k != doc.end(); ++k)
            if (!kKeys.count(k.key())) ctx.Error(path, "unknown field \"" + k.key() + "\"");
        return o;
    }
    if (name.empty()) name = "Object";
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    // Built inactive (silently) so no hook runs before the whole file exists.
    o = loop_.CreateObject(name, nullptr, false);
    if (parent) o->transform().SetParent(parent, false);
    o->SetActiveSilently(true);
    for (auto k = doc.begin(); k != doc.end(); ++k)
        if (!kKeys.count(k.key())) ctx.Error(path, "unknown field \"" + k.key() + "\"");
    if (doc.contains("name") && !doc["name"].is_string()) ctx.Error(path, "name: " + ValueError("a string", doc["name"]));
    ApplyHeader(doc, *o, ctx, path);
    if (auto c = doc.find("components"); c != doc.end()) ApplyComponents(*c, *o, ctx, path, false);
    if (auto ch = doc.find("children"); ch != doc.end()) {
        if (!ch->is_array()) ctx.Error(path, "children: " + ValueError("a list", *ch));
        else
            for (const Json& cd : *ch) Build(cd, &o->transform(), ctx, path, depth + 1);
    }
    return o;
}

void CollectPreOrder(SceneObject* o, std::vector<Ref<SceneObject>>& out) {
    out.emplace_back(o);
    for (Transform* c : o->transform().children()) CollectPreOrder(&c->gameObject(), out);
}

/// Turns built objects live in file order: each component's OnCreate then OnEnable before the next.
void Activate(MainLoop& loop, std::span<SceneObject* const> roots, std::span<const char> rootActive) {
    // Handles, since a hook may destroy objects further down the list.
    Scratch<Ref<SceneObject>> refs;
    for (SceneObject* r : roots) CollectPreOrder(r, *refs);
    for (size_t i = 0; i < roots.size(); ++i) {
        roots[i]->SetActiveSilently(rootActive[i] != 0);
        roots[i]->RefreshActiveInHierarchy(false);
    }
    for (auto& r : *refs) {
        SceneObject* o = r.Get();
        if (!o || !o->activeInHierarchy()) continue;
        for (size_t i = 0; i < o->components().size(); ++i) {
            Component* c = o->components()[i].get();
            if (c->runtime().destroyed || c == &o->transform()) continue;
            if (!o->activeInHierarchy()) break;
            loop.OnComponentLive(*c);
        }
    }
}

void RunLoaded(SceneObject& o) {
    for (const auto& c : o.components())
        if (const auto& loaded = c->Type().loaded) loaded(*c);
    for (Transform* k : o.transform().children()) RunLoaded(k->gameObject());
}

LoadResult Finish(MainLoop& loop, FileContext& ctx, std::span<SceneObject* const> roots, std::span<const char> rootActive) {
    ctx.Resolve();
    LoadResult result;
    result.errors = ctx.errors();
    if (!result.ok()) {
        for (SceneObject* r : roots) loop.Destroy(r);
        // Inside a frame the rest of it may still use objects destroyed earlier: they go at its end.
        if (!loop.InFrame()) loop.FlushDestroyed();
        return result;
    }
    for (SceneObject* r : roots) RunLoaded(*r);
    Activate(loop, roots, rootActive);
    return result;
}

}  // namespace

void SceneLoader::Install() {
    MainLoop::SetSceneLoader([](MainLoop& loop, const std::string& name) {
        LoadResult r = LoadScene(loop, name);
        if (!r.ok()) {
            // A scene the game asked for and cannot have leaves nothing to play.
            AssetErrors::Fatal("scene \"" + name + "\" failed to load: " + r.errors.front());
            for (size_t i = 1; i < r.errors.size(); ++i) Log::Error("{}", r.errors[i]);
            return false;
        }
        return true;
    });
}

LoadResult SceneLoader::LoadScene(MainLoop& loop, const std::string& name) {
    LoadResult result;
    const std::string file = Resources::FindAsset("scenes/" + name + ".json");
    if (file.empty()) {
        result.errors.push_back(Resources::Root() + "/scenes/" + name + ".json: scene not found");
        return result;
    }
    const Result<std::string> text = Resources::ReadFile(file);
    if (!text) {
        result.errors.push_back(text.error().Text());
        return result;
    }
    const Result<Json> doc = Resources::ParseJson(*text, file);
    if (!doc) {
        result.errors.push_back(doc.error().Text());
        return result;
    }
    loop.SetSceneName(name);
    return LoadSceneJson(loop, *doc, file);
}

LoadResult SceneLoader::LoadSceneJson(MainLoop& loop, const Json& doc, const std::string& fileName) {
    std::vector<std::string> errors;
    FileContext ctx(fileName, errors);
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        LoadResult r;
        r.errors.push_back(fileName + ": a scene is {\"objects\": [...]}");
        return r;
    }
    for (auto k = doc.begin(); k != doc.end(); ++k)
        if (k.key() != "objects" && k.key() != "name") errors.push_back(fileName + ": unknown field \"" + k.key() + "\"");
    Builder b(loop);
    std::vector<SceneObject*> roots;
    std::vector<char> rootActive;
    for (const Json& od : doc["objects"]) {
        SceneObject* o = b.Build(od, nullptr, ctx, "", 0);
        if (!o) continue;
        roots.push_back(o);
        rootActive.push_back(o->activeSelf() ? 1 : 0);
        o->SetActiveSilently(false);
    }
    ctx.sceneRoots = roots;
    return Finish(loop, ctx, roots, rootActive);
}

namespace {

struct Placement {
    Vec3 position;
    Quat rotation;
};

/// Builds a copy of `object` under `parent`; a placement (world values) is applied before any hook
/// runs, so OnCreate and OnEnable see where the copy stands.
LoadResult InstantiatePlaced(const Json& object, const std::string& fileName, Transform* parent,
                             const Placement* place, SceneObject*& out) {
    out = nullptr;
    MainLoop& loop = MainLoop::Current();
    std::vector<std::string> errors;
    FileContext ctx(fileName, errors);
    Builder b(loop);
    SceneObject* o = b.Build(object, nullptr, ctx, "", 0);
    if (!o) {
        LoadResult r;
        r.errors = errors;
        return r;
    }
    const bool active = o->activeSelf();
    o->SetActiveSilently(false);
    if (parent) o->transform().SetParent(parent, false);
    if (place) {
        o->transform().SetPosition(place->position);
        o->transform().SetRotation(place->rotation);
    }
    ctx.templateRoot = o;
    SceneObject* const roots[] = {o};
    const char rootActive[] = {active ? char{1} : char{0}};
    LoadResult r = Finish(loop, ctx, roots, rootActive);
    if (r.ok()) out = o;
    return r;
}

SceneObject* InstantiateResource(std::string_view templatePath, Transform* parent, const Placement* place) {
    const Result<const JsonResource&> doc = Resources::LoadJson(templatePath);
    // The game cannot go on without the objects it asks for: a broken template ends the run.
    if (!doc) {
        AssetErrors::Fatal("template \"" + std::string(templatePath) + "\" failed to load: " + doc.error().Text());
        return nullptr;
    }
    SceneObject* out = nullptr;
    // The file as found when the template was first read: no look-up on disk for every copy.
    LoadResult r = InstantiatePlaced(doc->json, doc->file, parent, place, out);
    if (!r.ok()) {
        AssetErrors::Fatal("template \"" + std::string(templatePath) + "\" failed to load: " + r.errors.front());
        for (size_t i = 1; i < r.errors.size(); ++i) Log::Error("{}", r.errors[i]);
        return nullptr;
    }
    return out;
}

}  // namespace

LoadResult SceneLoader::InstantiateJson(const Json& object, const std::string& fileName, Transform* parent,
                                        SceneObject*& out) {
    return InstantiatePlaced(object, fileName, parent, nullptr, out);
}

SceneObject* SceneLoader::Instantiate(std::string_view templatePath, Transform* parent) {
    return InstantiateResource(templatePath, parent, nullptr);
}

SceneObject* SceneLoader::Instantiate(std::string_view templatePath, const Vec3& position, const Quat& rotation,
                                      Transform* parent) {
    const Placement place{position, rotation};
    return InstantiateResource(templatePath, parent, &place);
}

LoadResult SceneLoader::ValidateTemplate(std::string_view templatePath) {
    const Result<const JsonResource&> doc = Resources::LoadJson(templatePath);
    if (!doc) {
        LoadResult r;
        r.errors.push_back(doc.error().Text());
        return r;
    }
    MainLoop& loop = MainLoop::Current();
    SceneObject* holder = loop.CreateObject("validate", nullptr, false);
    SceneObject* out = nullptr;
    LoadResult r = InstantiateJson(doc->json, doc->file, &holder->transform(), out);
    loop.Destroy(holder);
    if (!loop.InFrame()) loop.FlushDestroyed();
    return r;
}

}  // namespace engine
