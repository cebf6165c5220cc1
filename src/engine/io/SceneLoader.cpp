/*
 * Turns parsed JSON into live object trees, for scenes and templates alike. Objects are first
 * created without running hooks and their fields filled, while references between objects wait in
 * a queue. The references are then resolved, and only if the shared error list is still empty do
 * the loaded callbacks and the hooks run; otherwise the roots are destroyed and the list is handed
 * back. A nested template has its own file context for references and limits but writes to the
 * same error list, so a problem deep inside it fails the outermost load.
 */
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

namespace {

// A reference read before its target may exist. The assign callback stores the found object in the
// field and returns false when the object does not suit it; objectPath and field serve only the
// error text.
struct PendingRef {
    std::string path;
    std::string objectPath;
    std::string field;  // "Type.field"
    std::function<bool(SceneObject*)> assign;
};

/// One file's references, resolved once all its objects exist.
class FileContext final : public LoadContext {
public:
    /// `file` must outlive the context (it is the loader's own argument).
    FileContext(const std::string& file, LoadErrors& errors) : file_(file), errors_(errors) {}
    // Rejects a temporary string at compile time, since file_ is a reference and would dangle.
    FileContext(std::string&& file, LoadErrors& errors) = delete;

    // Only queues the reference: the target may stand later in the same file, so the lookup waits
    // for Resolve.
    void AddReference(const std::string& path, std::function<bool(SceneObject*)> assign) override {
        if (!whereObject_) {
            refs_.push_back({path, {}, {}, std::move(assign)});
            return;
        }
        // Copied here because the pointers from SetWhere are valid only while the current field
        // loads, and Resolve runs much later.
        refs_.push_back({path, *whereObject_, *whereType_ + "." + *whereField_, std::move(assign)});
    }
    /// The field being loaded; its object path and name are only copied when a reference needs
    /// them, since instantiating a template loads many fields and few references.
    void SetWhere(const std::string& objectPath, const std::string& type, const std::string& field) {
        // The caller keeps these three strings alive until ClearWhere.
        whereObject_ = &objectPath;
        whereType_ = &type;
        whereField_ = &field;
    }
    void ClearWhere() { whereObject_ = whereType_ = whereField_ = nullptr; }
    const std::string& file() const { return file_; }
    LoadErrors& errors() { return errors_; }
    void Error(const std::string& objectPath, const std::string& message) { Error(objectPath, {}, message); }
    void Error(const std::string& objectPath, std::string field, std::string message) {
        errors_.push_back({.file = file_, .objectPath = objectPath, .field = std::move(field), .message = std::move(message)});
    }

    // Counted per context, so a nested template starts again from zero and its components do not
    // use up the outer file's limits.
    int colliders = 0, renderers = 0;
    bool overLimit = false;

    // Roots the first path name is looked up among, or (template) the single root.
    std::vector<SceneObject*> sceneRoots;
    // When set, Lookup uses this root alone and ignores sceneRoots.
    SceneObject* templateRoot = nullptr;

    // Splits each queued path, finds the object and hands it to the field. "@Base/Door#Lock"
    // becomes path "Base/Door" and type "Lock". A failure is recorded and the loop goes on, so one
    // load lists all its broken references.
    void Resolve() {
        for (auto& r : refs_) {
            // Drops the leading "@" without checking it, so a queued path must have at least that
            // one character.
            std::string path = r.path.substr(1);
            std::string type;
            if (const size_t hash = path.find('#'); hash != std::string::npos) {
                type = path.substr(hash + 1);
                path = path.substr(0, hash);
            }
            SceneObject* found = Lookup(path);
            if (!found) {
                Broken(r, "no such object");
                continue;
            }
            if (!type.empty()) {
                const TypeInfo* t = TypeRegistry::Get().Find(type);
                // A type name the registry does not know and a component the object lacks give the
                // same message.
                if (!t || !found->GetComponent(*t)) {
                    Broken(r, "no " + type + " there");
                    continue;
                }
            }
            if (!r.assign(found)) Broken(r, "the object has no component of the field's type");
        }
        // Broken has moved strings out of the failed entries, so none may be used again; a second
        // Resolve finds nothing to do.
        refs_.clear();
    }

private:
    // Moves the place out of the entry, so it may be called once per reference; Resolve leaves the
    // entry right after it.
    void Broken(PendingRef& r, const std::string& why) {
        errors_.push_back({.file = file_,
                           .objectPath = std::move(r.objectPath),
                           .field = std::move(r.field),
                           .message = "broken reference \"" + r.path + "\": " + why});
    }
    // In a template the path starts below the root, and an empty path is the root itself. In a
    // scene the first name picks a root object and the rest is searched below it.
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
            // Roots may share a name, so a miss below one goes on to the next: with two roots
            // "Camp", "Camp/Fire" finds the Fire under the second when the first has none.
            if (t) return &t->gameObject();
        }
        return nullptr;
    }

    const std::string& file_;
    LoadErrors& errors_;
    const std::string* whereObject_ = nullptr;
    const std::string* whereType_ = nullptr;
    const std::string* whereField_ = nullptr;
    std::vector<PendingRef> refs_;
};

// Takes only the message, since ctx.Error adds the file, object path and field itself.
std::string ValueError(const char* expected, const Json& j) { return detail::ReadError(expected, j).message; }

// Accepts exactly three numbers, whole or fractional, and leaves out untouched when it returns
// false.
bool ReadVec3(const Json& j, Vec3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    for (int i = 0; i < 3; ++i)
        if (!j[i].is_number()) return false;
    out = Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
    return true;
}

// Holds nothing but the loop. What belongs to one file lives in the FileContext passed along,
// which lets Build call itself for a nested template with another context.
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

// Serves plain objects and template overrides alike: a key that is absent changes nothing, so the
// template's value stays. A bad value is recorded and the next key is still read, to report as
// many problems as possible in one load.
void Builder::ApplyHeader(const Json& doc, SceneObject& o, FileContext& ctx, const std::string& path) {
    if (auto it = doc.find("tag"); it != doc.end()) {
        if (it->is_string()) o.SetTag(it->get<std::string>());
        else ctx.Error(path, "tag", ValueError("a string", *it));
    }
    if (auto it = doc.find("layer"); it != doc.end()) {
        // A number must be a JSON integer from 0 to 31, so 9 is taken and 9.0 is refused. A name
        // counts only when NameToLayer gives a non-negative layer.
        if (it->is_number_integer() && it->get<int>() >= 0 && it->get<int>() < 32) {
            o.SetLayer(it->get<int>());
        } else if (it->is_string() && Layers::NameToLayer(it->get<std::string>()) >= 0) {
            o.SetLayer(Layers::NameToLayer(it->get<std::string>()));
        } else {
            ctx.Error(path, "layer", ValueError("a layer number 0..31 or a layer name", *it));
        }
    }
    if (auto it = doc.find("active"); it != doc.end()) {
        if (it->is_boolean()) o.SetActiveSilently(it->get<bool>());
        else ctx.Error(path, "active", ValueError("a bool", *it));
    }
    if (auto it = doc.find("persistent"); it != doc.end()) {
        if (it->is_boolean()) o.SetPersistent(it->get<bool>());
        else ctx.Error(path, "persistent", ValueError("a bool", *it));
    }
    if (auto it = doc.find("transform"); it != doc.end()) {
        if (!it->is_object()) {
            ctx.Error(path, "transform", ValueError("an object", *it));
        } else {
            Transform& t = o.transform();
            for (auto f = it->begin(); f != it->end(); ++f) {
                Vec3 v;
                if (f.key() == "position") {
                    if (ReadVec3(f.value(), v)) t.SetLocalPosition(v);
                    else ctx.Error(path, "transform.position", ValueError("[x, y, z]", f.value()));
                } else if (f.key() == "rotation") {
                    if (ReadVec3(f.value(), v)) t.SetLocalEulerAngles(v);
                    else ctx.Error(path, "transform.rotation", ValueError("[x, y, z] degrees", f.value()));
                } else if (f.key() == "scale") {
                    // A single number stands for the same scale on the three axes, so it is tried
                    // before the list form.
                    if (f.value().is_number()) t.SetLocalScale(Vec3(f.value().get<float>()));
                    else if (ReadVec3(f.value(), v)) t.SetLocalScale(v);
                    else ctx.Error(path, "transform.scale", ValueError("[x, y, z] or a number", f.value()));
                } else {
                    ctx.Error(path, "transform", "unknown field \"" + f.key() + "\"");
                }
            }
        }
    }
}

// Called once for each component about to be added, as the check itself does the counting.
bool Builder::WithinLimits(const TypeInfo& type, FileContext& ctx, const std::string& path) {
    if (ctx.overLimit) return false;
    // Looked up once, on the first call, so the component types must be registered before the
    // first load. A type not found then is not counted.
    static const TypeInfo* const collider = TypeRegistry::Get().Find("Collider");
    static const TypeInfo* const renderer = TypeRegistry::Get().Find("Renderer");
    const char* what = nullptr;
    int limit = 0;
    // The count goes up before the comparison: the 2048th collider passes and the 2049th is
    // refused.
    if (collider && type.IsA(*collider) && ++ctx.colliders > SceneLoader::kMaxCollidersPerFile) {
        what = "colliders";
        limit = SceneLoader::kMaxCollidersPerFile;
    } else if (renderer && type.IsA(*renderer) && ++ctx.renderers > SceneLoader::kMaxRenderersPerFile) {
        what = "renderers";
        limit = SceneLoader::kMaxRenderersPerFile;
    }
    if (!what) return true;
    // Stays set for the rest of the file, so later calls refuse at once without a second error.
    ctx.overLimit = true;
    ctx.Error(path, "more than " + std::to_string(limit) + " " + what + " in one file; refused");
    return false;
}

// Creates or finds the component for each entry and loads its fields through the type's registered
// loaders. With mergeIntoExisting, used for template overrides, an entry changes the component the
// template already made and adds one only when there is none.
void Builder::ApplyComponents(const Json& list, SceneObject& o, FileContext& ctx, const std::string& path,
                              bool mergeIntoExisting) {
    if (!list.is_array()) {
        ctx.Error(path, "components", ValueError("a list", list));
        return;
    }
    for (const Json& cj : list) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            ctx.Error(path, "components", "each entry needs \"type\": \"<ComponentName>\"");
            continue;
        }
        const std::string typeName = cj["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::Get().Find(typeName);
        if (!type) {
            ctx.Error(path, "unknown component type \"" + typeName + "\"");
            continue;
        }
        Component* c = mergeIntoExisting ? o.GetComponent(*type) : nullptr;
        // Only new components count towards the limits. Past them the rest of the list is dropped,
        // which loses nothing since the recorded error already dooms the load.
        if (!c && !WithinLimits(*type, ctx, path)) return;
        // An object already has its transform, so a Transform entry sets fields on that one
        // instead of adding another.
        if (!c) c = (type == &Transform::StaticType()) ? &o.transform() : o.AddComponent(*type);
        if (!c) {
            ctx.Error(path, "component type \"" + typeName + "\" cannot be created");
            continue;
        }
        for (auto f = cj.begin(); f != cj.end(); ++f) {
            // "type" and "enabled" are handled by the loader itself and are not looked up among
            // the type's fields.
            if (f.key() == "type") continue;
            if (f.key() == "enabled") {
                if (f.value().is_boolean()) c->SetEnabled(f.value().get<bool>());
                else ctx.Error(path, typeName + ".enabled", ValueError("a bool", f.value()));
                continue;
            }
            const FieldInfo* field = type->FindField(f.key());
            if (!field) {
                ctx.Error(path, typeName, "unknown field \"" + f.key() + "\"");
                continue;
            }
            // Set before the load, because the loader may call AddReference, which takes the place
            // from here.
            ctx.SetWhere(path, typeName, f.key());
            try {
                // The field's loader knows only what is wrong with the value; file, object path
                // and field name are added here.
                if (Result<void> read = field->load(*c, f.value(), ctx); !read)
                    ctx.errors().push_back(std::move(read).TakeError().At(ctx.file(), path, typeName + "." + f.key()));
            } catch (const std::exception& e) {
                ctx.Error(path, typeName + "." + f.key(), e.what());
            }
            // Must follow each load, also one that threw: typeName lives only for this entry, and
            // the pointer to it would go stale.
            ctx.ClearWhere();
        }
    }
}

// Returns null only when no object was created for this document, and has then recorded an error,
// so the caller has nothing to clean up. A child that fails is not checked for: its error is
// enough to fail the whole load.
SceneObject* Builder::Build(const Json& doc, Transform* parent, FileContext& ctx, const std::string& parentPath,
                            int depth) {
    // Children and nested templates both add one. The root is at depth 0, depth 32 is still built
    // and 33 is refused, which ends a template that includes itself.
    if (depth > 32) {
        ctx.Error(parentPath, "templates nest too deeply (a template includes itself?)");
        return nullptr;
    }
    if (!doc.is_object()) {
        ctx.Error(parentPath.empty() ? "<root>" : parentPath, "object", ValueError("an object", doc));
        return nullptr;
    }
    static const std::set<std::string> kKeys = {"name",       "tag",        "layer",    "active", "transform",
                                                "components", "children",   "template", "persistent"};
    SceneObject* o = nullptr;
    std::string name = doc.contains("name") && doc["name"].is_string() ? doc["name"].get<std::string>() : "";
    if (auto it = doc.find("template"); it != doc.end()) {
        if (!it->is_string()) {
            ctx.Error(parentPath.empty() ? name : parentPath + "/" + name, "template", ValueError("a resource path", *it));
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
        // The empty parent path makes error paths inside the template start at its own root,
        // matching the template file they are reported with.
        o = Build(tdoc->json, parent, inner, "", depth + 1);
        if (!o) return nullptr;
        inner.templateRoot = o;
        // Runs before the overrides, so the template's references cannot pick a child added by the
        // outer file. A reference set by an override is assigned later, when the outer context
        // resolves, and so wins over the template's.
        inner.Resolve();
        // Without a name of its own the copy keeps the one from the template.
        if (!name.empty()) o->SetName(name);
        const std::string path = parentPath.empty() ? o->name() : parentPath + "/" + o->name();
        ApplyHeader(doc, *o, ctx, path);
        // Passes the outer context: overrides and added children belong to the outer file, for
        // references, limits and errors.
        if (auto c = doc.find("components"); c != doc.end()) ApplyComponents(*c, *o, ctx, path, true);
        if (auto ch = doc.find("children"); ch != doc.end()) {
            if (!ch->is_array()) ctx.Error(path, "children", ValueError("a list", *ch));
            else
                for (const Json& cd : *ch) Build(cd, &o->transform(), ctx, path, depth + 1);
        }
        for (auto k = doc.begin(); k != doc.end(); ++k)
            if (!kKeys.count(k.key())) ctx.Error(path, "unknown field \"" + k.key() + "\"");
        return o;
    }
    if (name.empty()) name = "Object";
    // Used in error messages and for the children's paths, as in "Camp/Fire" for Fire under Camp.
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    // Built inactive (silently) so no hook runs before the whole file exists.
    o = loop_.CreateObject(name, nullptr, false);
    if (parent) o->transform().SetParent(parent, false);
    // The default for a document without "active"; it has to come before ApplyHeader, which may
    // switch the object off.
    o->SetActiveSilently(true);
    for (auto k = doc.begin(); k != doc.end(); ++k)
        if (!kKeys.count(k.key())) ctx.Error(path, "unknown field \"" + k.key() + "\"");
    if (doc.contains("name") && !doc["name"].is_string()) ctx.Error(path, "name", ValueError("a string", doc["name"]));
    ApplyHeader(doc, *o, ctx, path);
    if (auto c = doc.find("components"); c != doc.end()) ApplyComponents(*c, *o, ctx, path, false);
    if (auto ch = doc.find("children"); ch != doc.end()) {
        if (!ch->is_array()) ctx.Error(path, "children", ValueError("a list", *ch));
        else
            for (const Json& cd : *ch) Build(cd, &o->transform(), ctx, path, depth + 1);
    }
    return o;
}

// Lists a parent before its children and siblings in order, which makes the hooks run in file
// order.
void CollectPreOrder(SceneObject* o, std::vector<Ref<SceneObject>>& out) {
    out.emplace_back(o);
    for (Transform* c : o->transform().children()) CollectPreOrder(&c->gameObject(), out);
}

/// Turns built objects live in file order: each component's OnCreate then OnEnable before the next.
void Activate(MainLoop& loop, std::span<SceneObject* const> roots, std::span<const char> rootActive) {
    // Handles, since a hook may destroy objects further down the list.
    Scratch<Ref<SceneObject>> refs;
    // The list is complete before the first hook runs, so objects that hooks create are not in it.
    for (SceneObject* r : roots) CollectPreOrder(r, *refs);
    for (size_t i = 0; i < roots.size(); ++i) {
        // All roots get their declared state before any hook runs, so a hook that looks at another
        // root finds it as the file says.
        roots[i]->SetActiveSilently(rootActive[i] != 0);
        roots[i]->RefreshActiveInHierarchy(false);
    }
    for (auto& r : *refs) {
        SceneObject* o = r.Get();
        // Skips objects a hook has destroyed and those that are switched off or stand under an
        // inactive parent.
        if (!o || !o->activeInHierarchy()) continue;
        // Walks by index and reads the size anew each time, since a hook may add components to
        // this object and move the list.
        for (size_t i = 0; i < o->components().size(); ++i) {
            Component* c = o->components()[i].get();
            if (c->runtime().destroyed || c == &o->transform()) continue;
            // Checked again for each component, as the hook of the one before may have switched
            // the object off.
            if (!o->activeInHierarchy()) break;
            loop.OnComponentLive(*c);
        }
    }
}

// Calls the types' loaded callbacks, parent before children and on inactive objects too. The loops
// walk the real lists, so a callback must not add or remove components or children.
void RunLoaded(SceneObject& o) {
    for (const auto& c : o.components())
        if (const auto& loaded = c->Type().loaded) loaded(*c);
    for (Transform* k : o.transform().children()) RunLoaded(k->gameObject());
}

// The common end of scene and template loads; rootActive holds one flag for each root, in the same
// order. On failure it moves the error list out, so the caller must use the returned result and
// not its own list.
Result<void> Finish(MainLoop& loop, FileContext& ctx, std::span<SceneObject* const> roots,
                    std::span<const char> rootActive) {
    ctx.Resolve();
    // The list also holds what Build and nested templates recorded, so one problem anywhere
    // discards the whole load before any loaded callback or hook has run.
    if (!ctx.errors().empty()) {
        for (SceneObject* r : roots) loop.Destroy(r);
        // Inside a frame the rest of it may still use objects destroyed earlier: they go at its end.
        if (!loop.InFrame()) loop.FlushDestroyed();
        return std::move(ctx.errors());
    }
    for (SceneObject* r : roots) RunLoaded(*r);
    Activate(loop, roots, rootActive);
    return {};
}

/// Logs every problem of a load the game cannot go on without; the first one ends the run.
void ReportFatal(const std::string& what, const LoadErrors& errors) {
    // Needs at least one error, as it reads the first without a check.
    AssetErrors::Fatal(what + " failed to load: " + errors.front().Text());
    for (size_t i = 1; i < errors.size(); ++i) Log::Error("{}", errors[i].Text());
}

}  // namespace

void SceneLoader::Install() {
    // Only loads that go through the loop become fatal here; a direct call of LoadScene just
    // returns its errors.
    MainLoop::SetSceneLoader([](MainLoop& loop, const std::string& name) {
        Result<void> r = LoadScene(loop, name);
        // A scene the game asked for and cannot have leaves nothing to play.
        if (!r) ReportFatal("scene \"" + name + "\"", r.errors());
        return r.ok();
    });
}

Result<void> SceneLoader::LoadScene(MainLoop& loop, const std::string& name) {
    const std::string file = Resources::FindAsset("scenes/" + name + ".json");
    if (file.empty())
        return LoadError{.file = Resources::Root() + "/scenes/" + name + ".json", .message = "scene not found"};
    Result<std::string> text = Resources::ReadFile(file);
    if (!text) return std::move(text).TakeErrors();
    Result<Json> doc = Resources::ParseJson(*text, file);
    if (!doc) return std::move(doc).TakeErrors();
    // Set before building, so hooks that run during the load already see the new name. A missing
    // or malformed file returns earlier and leaves the old name.
    loop.SetSceneName(name);
    return LoadSceneJson(loop, *doc, file);
}

Result<void> SceneLoader::LoadSceneJson(MainLoop& loop, const Json& doc, const std::string& fileName) {
    LoadErrors errors;
    FileContext ctx(fileName, errors);
    // Without an objects list there is nothing to walk, so this problem is returned alone.
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
        return LoadError{.file = fileName, .message = "a scene is {\"objects\": [...]}"};
    // An unknown key fails the load, but the objects are still built so that their problems appear
    // in the same list.
    for (auto k = doc.begin(); k != doc.end(); ++k)
        if (k.key() != "objects" && k.key() != "name")
            errors.push_back({.file = fileName, .message = "unknown field \"" + k.key() + "\""});
    Builder b(loop);
    std::vector<SceneObject*> roots;
    // Plain char rather than bool, because a vector of bool packs its bits and cannot be passed as
    // a span.
    std::vector<char> rootActive;
    for (const Json& od : doc["objects"]) {
        SceneObject* o = b.Build(od, nullptr, ctx, "", 0);
        if (!o) continue;
        roots.push_back(o);
        // Remembers the declared state, then switches the root off so its whole tree stays
        // inactive until Activate restores it.
        rootActive.push_back(o->activeSelf() ? 1 : 0);
        o->SetActiveSilently(false);
    }
    // Set once the roots are all built, which lets an object refer to a root further down the
    // file.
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
Result<SceneObject*> InstantiatePlaced(const Json& object, const std::string& fileName, Transform* parent,
                                       const Placement* place) {
    MainLoop& loop = MainLoop::Current();
    LoadErrors errors;
    FileContext ctx(fileName, errors);
    Builder b(loop);
    SceneObject* o = b.Build(object, nullptr, ctx, "", 0);
    // Build has recorded the reason, so the list is not empty.
    if (!o) return errors;
    const bool active = o->activeSelf();
    o->SetActiveSilently(false);
    if (parent) o->transform().SetParent(parent, false);
    if (place) {
        // Comes after attaching to the parent, since world values are worked out against it: under
        // an unrotated, unscaled parent at x 10, a placement at x 12 gives a local x of 2.
        o->transform().SetPosition(place->position);
        o->transform().SetRotation(place->rotation);
    }
    ctx.templateRoot = o;
    SceneObject* const roots[] = {o};
    const char rootActive[] = {active ? char{1} : char{0}};
    Result<void> r = Finish(loop, ctx, roots, rootActive);
    // Finish has already destroyed the copy, so o must not be used on this path.
    if (!r) return std::move(r).TakeErrors();
    return o;
}

SceneObject* InstantiateResource(std::string_view templatePath, Transform* parent, const Placement* place) {
    const Result<const JsonResource&> doc = Resources::LoadJson(templatePath);
    // The game cannot go on without the objects it asks for: a broken template ends the run.
    if (!doc) {
        ReportFatal("template \"" + std::string(templatePath) + "\"", doc.errors());
        return nullptr;
    }
    // The file as found when the template was first read: no look-up on disk for every copy.
    const Result<SceneObject*> r = InstantiatePlaced(doc->json, doc->file, parent, place);
    if (!r) {
        ReportFatal("template \"" + std::string(templatePath) + "\"", r.errors());
        return nullptr;
    }
    return *r;
}

}  // namespace

// For callers that deal with a failure themselves: nothing is logged as fatal.
Result<SceneObject*> SceneLoader::InstantiateJson(const Json& object, const std::string& fileName, Transform* parent) {
    return InstantiatePlaced(object, fileName, parent, nullptr);
}

SceneObject* SceneLoader::Instantiate(std::string_view templatePath, Transform* parent) {
    return InstantiateResource(templatePath, parent, nullptr);
}

SceneObject* SceneLoader::Instantiate(std::string_view templatePath, const Vec3& position, const Quat& rotation,
                                      Transform* parent) {
    // Passed by pointer but only used during the call, so a local is enough.
    const Placement place{position, rotation};
    return InstantiateResource(templatePath, parent, &place);
}

void SceneLoader::Preload(std::string_view templatePath) {
    // Whatever is wrong is found again, and reported, when the game asks for its first copy.
    if (!Resources::LoadJson(templatePath) || !MainLoop::HasCurrent()) return;
    (void)ValidateTemplate(templatePath);
}

// Builds a real copy, so it finds the same problems as Instantiate, then throws it away. It needs
// a current loop.
Result<void> SceneLoader::ValidateTemplate(std::string_view templatePath) {
    Result<const JsonResource&> doc = Resources::LoadJson(templatePath);
    if (!doc) return std::move(doc).TakeErrors();
    MainLoop& loop = MainLoop::Current();
    // The inactive holder keeps the copy inactive in the hierarchy, so Activate skips it. The
    // types' loaded callbacks still run.
    SceneObject* holder = loop.CreateObject("validate", nullptr, false);
    Result<SceneObject*> r = InstantiateJson(doc->json, doc->file, &holder->transform());
    // Takes the copy with it, so the pointer in r is not to be used afterwards; only its errors
    // are read.
    loop.Destroy(holder);
    if (!loop.InFrame()) loop.FlushDestroyed();
    if (!r) return std::move(r).TakeErrors();
    return {};
}

}  // namespace engine
